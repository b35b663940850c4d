// The trade as the world scene drives it: request, answer, the partner's changes, money, confirmation, end.
#include "windows/TradeFlow.hpp"

#include "core/Audio.hpp"
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "net/ServerSession.hpp"
#include "net/SocialMessages.hpp"
#include "net/SocialRequests.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/SocialBoxKinds.hpp"
#include "windows/WindowSounds.hpp"

#include <utility>

namespace zq
{

namespace
{

// Turns the server's trade events, the answers of the boxes and the answers to item moves into
// calls on the windows in the context. Some state has to survive between calls: deferredEnd keeps
// a trade end that arrived during an item move until onItemMoved runs it, and confirmOffer keeps
// the offer serial that onAnswer compares. Money takes the longest path: onRequests opens the box,
// onAnswer parses and checks the amount, and the window shows it only once the server has
// answered. Messages and the close flag pile up until the scene takes them.
constexpr std::uint32_t kMaxTradeMoney = 2'000'000'000u;

SocialBox infoBox(const GameData& data, int text)
{
    return SocialBox{InfoBox, {data.text(text)}, 0xffffffff};
}

} // namespace

std::uint32_t parseTradeAmount(std::string_view text)
{
    std::uint64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
        {
            break;
        }
        // The value never exceeds the 32-bit maximum before the multiplication, so the 64-bit
        // product cannot overflow. For "5000000000" the last digit makes 5,000,000,000, which is
        // cut to 4,294,967,295 and then fails the limit in checkTradeMoney.
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), 0xffffffffu);
    }
    return static_cast<std::uint32_t>(value);
}

int checkTradeMoney(std::uint32_t amount, std::uint32_t money, std::uint32_t offered)
{
    // Tested first, so an amount that breaks both rules reports 1.
    if (amount > kMaxTradeMoney)
    {
        return 1;
    }
    // The standing offer counts as available because a new amount replaces it. With 100 in money
    // and 50 offered, 150 passes and 151 gives 2.
    if (static_cast<std::uint64_t>(amount) > static_cast<std::uint64_t>(money) + offered)
    {
        return 2;
    }
    return 0;
}

void TradeFlow::onSocialEvent(const SocialEvent& event, TradeContext& context)
{
    TradeWindow& trade = context.trade;
    switch (event.kind)
    {
    case SocialEventKind::TradeRequest:
    {
        // The name goes into the window only when the trade opens: the window compares it with the last partner's
        // to forget what that one showed. A held item goes back, unless an answer about it is on its way: that
        // answer says where it lies.
        if (!context.inventory.handAwaitsAnswer())
        {
            context.inventory.returnHeldItem();
        }
        // Converted for display only; the answer below hands the window the raw name, so its
        // partner comparison is between unconverted names.
        const std::string name = codePageToUtf8(event.name);
        context.boxes.push(
            SocialBox{TradeRequestBox, {context.data.formatText(418, name), context.data.text(419)}, 0xffffffff});
        break;
    }
    case SocialEventKind::TradeAnswer:
        // Answers 0 and 2 only leave a message; a value other than 0, 1 or 2 does nothing.
        if (event.value == 0)
        {
            messages.push_back(492);
        }
        else if (event.value == 2)
        {
            messages.push_back(493);
        }
        else if (event.value == 1)
        {
            trade.open(event.name, event.value16, event.amount);
            context.inventory.open(context.audio, false);
            // Stays set until end clears it.
            context.inventory.trading = true;
            closeSocialWindows = true;
        }
        break;
    case SocialEventKind::Trade38:
        trade.removePartnerItem(event.value);
        context.audio.play(kGetItemSound, 1.0f);
        break;
    case SocialEventKind::Trade39:
    {
        // The item's four bytes travel in one integer, lowest byte first: 0x04030201 unpacks to 1,
        // 2, 3, 4.
        const auto raw = static_cast<std::uint32_t>(event.amount2);
        const ItemBytes bytes{static_cast<std::uint8_t>(raw), static_cast<std::uint8_t>(raw >> 8),
                              static_cast<std::uint8_t>(raw >> 16), static_cast<std::uint8_t>(raw >> 24)};
        trade.putPartnerItem(event.value, bytes);
        context.audio.play(kGetItemSound, 1.0f);
        break;
    }
    case SocialEventKind::Trade3A:
        // The answer says only yes or no, so the amount comes from requestedMoney, which
        // offerMoney stored when it sent the request. A no leaves the offer at 0.
        trade.ownMoney = event.value != 0 ? trade.requestedMoney : 0;
        trade.offerChanged();
        break;
    case SocialEventKind::TradeMoney:
        trade.partnerMoney = static_cast<std::uint32_t>(event.amount);
        trade.offerChanged();
        break;
    case SocialEventKind::Trade3C:
        trade.onPartnerAccept(event.value);
        context.audio.play(kClickSound, 1.0f);
        break;
    case SocialEventKind::Trade3D:
        // The end must not overtake the answer of a move still on its way.
        if (context.inventory.waiting)
        {
            deferredEnd = event.value;
        }
        else
        {
            end(event.value, context);
        }
        break;
    default:
        break;
    }
}

void TradeFlow::end(std::uint8_t result, TradeContext& context)
{
    // Cleared first, so that a waiting end cannot run a second time. The result arrived by value
    // and is not touched by this.
    deferredEnd.reset();
    // Results other than 0, 2 and 3 end the trade without a message, and only 3 also closes the
    // current box.
    if (result == 0)
    {
        messages.push_back(494);
    }
    else if (result == 2)
    {
        messages.push_back(495);
    }
    else if (result == 3)
    {
        messages.push_back(496);
        context.boxes.closeCurrent();
    }
    InventoryWindow& inventory = context.inventory;
    // Only an item from the trade box is gone with the trade; a bag item goes back where it came from.
    if (inventory.hand && inventory.hand->sourceKind == ItemBoxKind::TradeBox)
    {
        inventory.forgetHeldItem();
    }
    else
    {
        inventory.returnHeldItem();
    }
    inventory.close();
    inventory.trading = false;
    context.trade.close(result);
    // The confirmation box is not cancelled by kind; a late yes to it fails the checks in
    // onAnswer.
    context.boxes.cancel(MoneyBox);
}

void TradeFlow::onRequests(TradeWindow::Requests& requests, TradeContext& context)
{
    if (requests.moneyClicked)
    {
        context.boxes.push(SocialBox{MoneyBox, {context.data.text(422)}, 0xffffffff});
    }
    if (requests.confirmNeeded)
    {
        // Ties the box to the offer as it stands now: asked at serial 7, a yes at serial 8 is
        // ignored.
        confirmOffer = context.trade.offerSerial;
        context.boxes.push(
            SocialBox{ConfirmBox,
                      {context.data.text(371), context.data.text(372), context.data.text(373), context.data.text(374)},
                      0xffffffff});
    }
    // Cleared once served, or the same click would open the boxes again on the next call.
    requests = TradeWindow::Requests{};
}

bool TradeFlow::onAnswer(const SocialBoxes::Answer& answer, TradeContext& context)
{
    TradeWindow& trade = context.trade;
    switch (answer.kind)
    {
    case TradeRequestBox:
        context.session.send(buildTradeAnswer(answer.yes ? 1 : 0));
        return true;
    case MoneyBox:
    {
        const std::uint32_t amount = parseTradeAmount(answer.text);
        // The trade's own money is passed as already offered, so raising an offer is measured
        // against the whole sum.
        const int check = checkTradeMoney(amount, context.inventory.money, trade.ownMoney);
        if (check == 1)
        {
            context.boxes.show(infoBox(context.data, 424));
        }
        else if (check == 2)
        {
            context.boxes.show(infoBox(context.data, 423));
        }
        else if (trade.isOpen)
        {
            trade.offerMoney(amount, context.session);
        }
        return true;
    }
    case ConfirmBox:
        // The yes answers the offer the box was asked for: after any change while the box was up (the
        // partner's lock may have run out meanwhile) it accepts nothing.
        if (answer.yes && trade.isOpen && trade.offerSerial == confirmOffer && trade.acceptLock == 0 &&
            !context.inventory.hand)
        {
            trade.toggleAccept(context.session);
        }
        return true;
    default:
        return false;
    }
}

void TradeFlow::onItemMoved(int destKind, int destSlot, const ItemBytes& bytes, TradeContext& context)
{
    InventoryWindow& inventory = context.inventory;
    // Read before the inventory handles the answer, because that may change the hand.
    const bool fromTradeBox = inventory.hand && inventory.hand->sourceKind == ItemBoxKind::TradeBox;
    inventory.onItemMoved(destKind, destSlot, bytes, context.audio);
    bool concernsTrade = fromTradeBox;
    if (destKind == static_cast<int>(ItemBoxKind::TradeBox))
    {
        context.trade.ownBox.put(destSlot, bytes);
        context.trade.offerChanged();
        concernsTrade = true;
    }
    // The moved item did not stay at a destination and came from the trade box, so it is put back
    // into the slot it was taken from.
    if (inventory.itemToReturn && inventory.itemToReturn->sourceKind == ItemBoxKind::TradeBox)
    {
        const HeldItem back = *inventory.takeItemToReturn();
        context.trade.ownBox.put(back.sourceSlot, back.bytes);
        context.trade.offerChanged();
        concernsTrade = true;
    }
    // Accepting pauses after a move that touched the trade box, whichever way the item went.
    if (concernsTrade && context.trade.isOpen)
    {
        context.trade.lockAccept();
    }
    // Must come last: end clears both trade boxes, so the item has to be placed before it. While
    // the inventory still waits, the end stays deferred.
    if (deferredEnd && !inventory.waiting)
    {
        end(*deferredEnd, context);
    }
}

std::vector<std::int32_t> TradeFlow::takeMessages()
{
    // Hands the list over and leaves an empty one, so each message is delivered once.
    return std::exchange(messages, {});
}

bool TradeFlow::takeCloseSocialWindows()
{
    return std::exchange(closeSocialWindows, false);
}

} // namespace zq
