// The world scene's side of the archer window, the event timer and the move list.
#include "windows/ArcherMoveSteps.hpp"

#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "data/GameData.hpp"
#include "net/EventMessages.hpp"
#include "net/ServerSession.hpp"
#include "windows/EventMenuWindow.hpp"
#include "windows/EventTimerWindow.hpp"
#include "windows/EventWindows.hpp"
#include "windows/TeleportWindow.hpp"
#include "windows/WindowSounds.hpp"

#include <algorithm>

namespace zq
{

namespace
{

// Turns server notices, window actions, keys and mouse picks into changes to the archer window,
// the event timer and the move list. Notices pass through applyArcherMessage, which refreshes the
// window's values before handing the notice on, and actions leave through runArcherAction as
// session requests. Neither closes the scene's own windows: they return flags in an ArcherOutcome,
// and the caller must act on them. The key and mouse steps likewise hand back what remains to be
// done, such as hiding the map or sending a chat line.
int resultTextId(int base, int value)
{
    // The cast makes a negative value huge, so one comparison covers 0 to 3. Base 911 with value 2
    // gives 913, while -1 or 4 gives 901 whatever the base is.
    return static_cast<std::uint32_t>(value) <= 3U ? base + value : 901;
}

} // namespace

bool isArcherMessage(const EventNotice& notice)
{
    const int kind = static_cast<int>(notice.kind);
    // This is a range test on the enum's order: a kind added between Named94 and Value9D would
    // count as an archer message too.
    return kind >= static_cast<int>(EventNoticeKind::Named94) && kind <= static_cast<int>(EventNoticeKind::Value9D);
}

ArcherOutcome applyArcherMessage(RivaruVadiviWindow& window, EventWindows& events, const EventNotice& notice,
                                 const ServerSession& session, const GameData& gameData, bool modalBoxOpen)
{
    ArcherOutcome outcome;
    if (!isArcherMessage(notice))
    {
        return outcome;
    }
    switch (notice.kind)
    {
    case EventNoticeKind::Named94:
    case EventNoticeKind::NameList:
        outcome.closeNpcWindow = true;
        outcome.closeInventory = true;
        outcome.closeCharacter = true;
        events.menu.mode = 0;
        break;
    case EventNoticeKind::Signal9704:
        outcome.closeInventory = true;
        outcome.closeCharacter = true;
        break;
    case EventNoticeKind::Value9703:
        events.dialog.box.showText(gameData.text(resultTextId(900, notice.value)), modalBoxOpen);
        break;
    case EventNoticeKind::Value9D:
        events.dialog.box.showText(gameData.text(resultTextId(911, notice.value)), modalBoxOpen);
        break;
    default:
        break;
    }
    // The session keeps the event values behind its first server setting.
    const auto& settings = session.serverSettings().values;
    // Element 0 is skipped, so setting 1 lands in value 0. The target must have room for one
    // element fewer than the settings, and the copy comes before onEvent so that the window
    // handles the notice with current values.
    std::transform(settings.begin() + 1, settings.end(), window.state.values.begin(),
                   [](std::uint32_t value) { return static_cast<std::int32_t>(value); });
    window.onEvent(notice);
    return outcome;
}

ArcherOutcome runArcherAction(const RivaruVadiviAction& action, EventWindows& events, const GameData& gameData,
                              bool modalBoxOpen, ServerSession& session, Audio& audio)
{
    ArcherOutcome outcome;
    switch (action.kind)
    {
    case 2:
    {
        std::vector<std::string> pages;
        // Both ends are included, which makes six pages.
        for (int id = 713; id <= 718; ++id)
        {
            pages.push_back(gameData.text(id));
        }
        events.dialog.box.showList(std::move(pages), modalBoxOpen);
        break;
    }
    case 3:
        // The casts in these requests keep the low bits alone: 300 sent as eight bits becomes 44,
        // so action.a must already be in range.
        session.sendRivaruVadivi95(static_cast<std::uint8_t>(action.a));
        break;
    case 4:
        session.sendRivaruVadivi97(static_cast<std::uint8_t>(action.a), static_cast<std::uint16_t>(action.b));
        break;
    case 5:
        session.sendRivaruVadiviText97(action.text);
        break;
    case 6:
        session.sendRivaruVadivi9D(action.text);
        break;
    case 7:
        outcome.closeInventory = true;
        outcome.closeCharacter = true;
        session.closeNpcDialog();
        audio.play(kClickSound);
        audio.play(kWindowSound);
        break;
    default:
        break;
    }
    return outcome;
}

RivaruVadiviState::Owned archerOwned(const Inventory& inventory, const std::function<int(int, int)>& stacks)
{
    // The list fills Owned by position: the two counts first, then whether such an item is in the
    // bag, each time for 0 before 1. Reordering Owned's members would silently mix them up.
    return {countBagItems(inventory, kArcherEventItem, 0, stacks),
            countBagItems(inventory, kArcherEventItem, 1, stacks),
            findBagItem(inventory, kArcherEventItem, 0).has_value(),
            findBagItem(inventory, kArcherEventItem, 1).has_value()};
}

void applyTimerMessage(EventTimerWindow& timer, const EventNotice& notice, double now)
{
    if (notice.kind == EventNoticeKind::RankingTable)
    {
        timer.setEntries(timerEntriesFrom(notice.ranking), now);
    }
}

bool handleToggleKeys(const Input& input, const ToggleKeyContext& context, TeleportWindow& moveList,
                      EventTimerWindow& timer, Audio& audio)
{
    // Set before the keys are read because the M branch tests it.
    moveList.enabled = context.moveListAvailable;
    const bool entry = context.textEntryActive;
    const bool side = context.sideWindowOpen;
    const bool free = !entry && !side;
    bool hideMap = false;
    bool mapShown = context.mapShown;
    // Clearing the local mapShown lets this work once per call, so M and H pressed in the same
    // frame give a single map click.
    const auto closeMap = [&]
    {
        if (mapShown)
        {
            mapShown = false;
            hideMap = true;
            audio.play(kClickSound);
        }
    };
    if (input.pressed[keys::letter('M')])
    {
        // Other windows are closed under the condition that no text entry or side window is active
        // and the list is available; otherwise M leaves them alone.
        if (free && moveList.enabled)
        {
            if (timer.open)
            {
                timer.open = false;
                audio.play(kClickSound);
            }
            closeMap();
        }
        moveList.handleClick(entry, side, audio);
    }
    // H is read after M, so with both pressed it closes a move list that the M step left open.
    if (input.pressed[keys::letter('H')])
    {
        if (free)
        {
            if (moveList.open)
            {
                moveList.open = false;
                audio.play(kClickSound);
            }
            closeMap();
        }
        timer.handleClick(entry, side, audio);
    }
    return hideMap;
}

std::optional<std::string> handleMoveListMouse(TeleportWindow& moveList, UiMouse& mouse, bool forceClose,
                                               const MoveRequirements& requirements, bool& used)
{
    std::optional<std::string> destination;
    // used is set on every call, including those that return no destination.
    used = moveList.handleMouse(mouse, forceClose, requirements, destination);
    if (!destination)
    {
        return std::nullopt;
    }
    return moveCommand(*destination);
}

} // namespace zq
