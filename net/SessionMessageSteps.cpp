// The dispatcher's steps for the item, NPC, event, trade/party/guild and assorted notice messages.
#include "net/EventMessages.hpp"
#include "net/ItemMessages.hpp"
#include "net/NoticeMessages.hpp"
#include "net/NpcMessages.hpp"
#include "net/NpcRequests.hpp"
#include "net/ServerSession.hpp"
#include "net/SocialMessages.hpp"

#include <algorithm>
#include <utility>

namespace zq
{

namespace
{
// Turns server frames into session events. Each step hands its frame to a parser; when the parser
// gives a record, the step wraps it in a `SessionEvent` and pushes it, and its return value tells
// the dispatcher whether the frame is dealt with. False normally means "not mine", but a level-up
// notice also returns false after its event is pushed. The server notice and event notice steps
// additionally update session state, before they push, so that state is already current when the
// event is queued.
constexpr std::uint32_t kSlowDownUnitMs = 960;
// The two `byteA` values that make a Points notice without a number an increase of the free
// points.
constexpr std::uint8_t kPointsAddedA = 200;
constexpr std::uint8_t kPointsAddedB = 202;

// The member pointer selects which field of the event receives the record. The compiler checks
// only that the types fit, so the caller must pair each kind with the field its readers expect. An
// rvalue record is moved in, an lvalue is copied.
template <typename Record, typename Member>
SessionEvent eventWith(SessionEventKind kind, Member SessionEvent::*member, Record&& record)
{
    SessionEvent event(kind, 0, {});
    event.*member = std::forward<Record>(record);
    return event;
}
} // namespace

bool ServerSession::handleServerNotice(std::span<const std::uint8_t> frame)
{
    std::optional<ServerNotice> notice = parseServerNotice(frame);
    if (!notice)
    {
        return false;
    }
    switch (notice->kind)
    {
    case ServerNoticeKind::Ping:
        // The ping is answered on the spot and leaves here, so it is the one recognised notice
        // that produces no event.
        sendRequest(buildEcho71());
        return true;
    case ServerNoticeKind::ServerClose:
        // The reconnect logic hears of both forms of the notice; with `byteA` at 0 the
        // entered-world flag keeps its value.
        mReconnect.onServerClose(notice->byteA);
        if (notice->byteA != 0)
        {
            // The server means it: the coming disconnect must not start a reconnect.
            mEnteredWorld = false;
        }
        break;
    case ServerNoticeKind::Points:
        // Points notices for other objects change nothing here but are still pushed as events
        // below.
        if (notice->id == mObjectIndex)
        {
            if (notice->hasNumber)
            {
                // A number replaces the total, while the other form adds to it: with 10 free
                // points, number 30 gives 30, but `byteA` 200 with `byteB` 5 gives 15.
                mHeroStats.freePoints = static_cast<int>(notice->number);
            }
            else if (notice->byteA == kPointsAddedA || notice->byteA == kPointsAddedB)
            {
                mHeroStats.freePoints += notice->byteB;
            }
        }
        break;
    case ServerNoticeKind::SlowDown:
        if (notice->byteA == 0)
        {
            // The deadline is replaced, not extended: `value16` 3 at `mNow` 10000 sets 12880,
            // whatever was set before.
            mSlowUntil = mNow + notice->value16 * kSlowDownUnitMs;
        }
        // Pushed for every slow-down notice, even when `byteA` is not 0 and no deadline was set,
        // and ahead of the notice's own event.
        pushEvent({SessionEventKind::ItemUseDone, 0, {}});
        break;
    default:
        break;
    }
    // The level-up signal is also read by the hero-value steps further down the chain.
    const bool stop = notice->kind != ServerNoticeKind::LevelUp;
    // The record is moved from here, so anything needed from it, such as the kind behind `stop`,
    // has to be read earlier.
    pushEvent(eventWith(SessionEventKind::ServerNotice, &SessionEvent::serverNotice, std::move(*notice)));
    return stop;
}

// Tries the item parsers one after another; the first that gives a value decides the event, so one
// frame yields at most one. List records are moved into the event, the small fixed ones are
// copied.
bool ServerSession::handleItemPacket(std::span<const std::uint8_t> frame)
{
    // The test is on the optional, not on the list: a parser result holding an empty list still
    // pushes an event and ends the step.
    if (std::optional<std::vector<GroundItemEntry>> items = parseGroundItems(frame))
    {
        pushEvent(eventWith(SessionEventKind::GroundItemsAppear, &SessionEvent::groundItems, std::move(*items)));
        return true;
    }
    if (std::optional<std::vector<std::uint16_t>> ids = parseGroundItemsVanish(frame))
    {
        pushEvent(eventWith(SessionEventKind::GroundItemsVanish, &SessionEvent::removedIds, std::move(*ids)));
        return true;
    }
    if (const std::optional<PickUpAnswer> pickUp = parsePickUp(frame))
    {
        pushEvent(eventWith(SessionEventKind::ItemPickedUp, &SessionEvent::pickUp, *pickUp));
        return true;
    }
    if (const std::optional<DropAnswer> drop = parseDropAnswer(frame))
    {
        pushEvent(eventWith(SessionEventKind::ItemDropped, &SessionEvent::drop, *drop));
        return true;
    }
    // This message has no record to pass on, so the event consists of its kind alone.
    if (isItemUseDone(frame))
    {
        pushEvent({SessionEventKind::ItemUseDone, 0, {}});
        return true;
    }
    if (const std::optional<ItemDeletedRecord> deleted = parseItemDeleted(frame))
    {
        pushEvent(eventWith(SessionEventKind::ItemDeleted, &SessionEvent::deleted, *deleted));
        return true;
    }
    if (const std::optional<DurabilityRecord> durability = parseDurability(frame))
    {
        pushEvent(eventWith(SessionEventKind::ItemDurability, &SessionEvent::durability, *durability));
        return true;
    }
    if (const std::optional<ItemPlacedRecord> placed = parseItemPlaced(frame))
    {
        pushEvent(eventWith(SessionEventKind::ItemPlaced, &SessionEvent::placed, *placed));
        return true;
    }
    if (std::optional<std::vector<StackPriceEntry>> prices = parseStackPrices(frame))
    {
        pushEvent(eventWith(SessionEventKind::StackPrices, &SessionEvent::stackPrices, std::move(*prices)));
        return true;
    }
    return false;
}

// Only forwards the answer; no item state changes here, so whoever reads the event has to apply
// it.
bool ServerSession::handleItemMoved(std::span<const std::uint8_t> frame)
{
    const std::optional<ItemMoveAnswer> moved = parseItemMoved(frame);
    if (!moved)
    {
        return false;
    }
    pushEvent(eventWith(SessionEventKind::ItemMoved, &SessionEvent::itemMoved, *moved));
    return true;
}

bool ServerSession::handleInventory(std::span<const std::uint8_t> frame)
{
    std::optional<std::vector<InventorySlot>> slots = parseInventory(frame);
    if (!slots)
    {
        return false;
    }
    pushEvent(eventWith(SessionEventKind::Inventory, &SessionEvent::inventory, std::move(*slots)));
    return true;
}

bool ServerSession::handleNpcMessage(std::span<const std::uint8_t> frame)
{
    std::optional<NpcEvent> npc = parseNpcEvent(frame);
    if (!npc)
    {
        return false;
    }
    pushEvent(eventWith(SessionEventKind::NpcEvent, &SessionEvent::npc, std::move(*npc)));
    return true;
}

bool ServerSession::handleEventNotice(std::span<const std::uint8_t> frame)
{
    std::optional<EventNotice> notice = parseEventNotice(frame);
    if (!notice)
    {
        return false;
    }
    // This must happen before the push, which moves the values away. The first value lands in
    // setting 1 and the eleventh in setting 11, so setting 0 survives. `std::transform` checks no
    // bounds, so the settings need one slot more than the notice has values. A negative value
    // wraps in the cast: -1 is stored as 4294967295.
    if (notice->kind == EventNoticeKind::ValueTable)
    {
        // The eleven event values follow the first server setting, which C1 DF sets on its own.
        std::transform(notice->values.begin(), notice->values.end(), mServerSettings.values.begin() + 1,
                       [](int value) { return static_cast<std::uint32_t>(value); });
    }
    pushEvent(eventWith(SessionEventKind::EventNotice, &SessionEvent::notice, std::move(*notice)));
    return true;
}

// One step serves all three families, because `parseSocialEvent` picks the family by opcode and
// returns the same record type for each.
bool ServerSession::handleSocialMessage(std::span<const std::uint8_t> frame)
{
    std::optional<SocialEvent> social = parseSocialEvent(frame);
    if (!social)
    {
        return false;
    }
    pushEvent(eventWith(SessionEventKind::SocialEvent, &SessionEvent::social, std::move(*social)));
    return true;
}

} // namespace zq
