// The world scene's trade flow: the trade events, the money and confirmation boxes, and the end that waits
// for a move's answer.
#include "net/SocialMessages.hpp"
#include "tests/windows/TradeFixture.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using zq::ItemBoxKind;
using zq::ItemBytes;
using zq::SocialEvent;
using zq::SocialEventKind;
using zq::test::Frame;
using zq::test::kAcceptGiven;
using zq::test::moneyFrame;

SocialEvent tradeEvent(SocialEventKind kind, std::uint8_t value = 0)
{
    SocialEvent event;
    event.kind = kind;
    event.value = value;
    return event;
}

class TradeFlowTest : public zq::test::TradeTest
{
protected:
    // Goes through the flow as a server answer does: value 1 opens the trade, value16 becomes the
    // partner's level and amount the partner's guild.
    void startTrade()
    {
        SocialEvent answer = tradeEvent(SocialEventKind::TradeAnswer, 1);
        answer.name = "Partner";
        answer.value16 = 80;
        answer.amount = 12;
        flow.onSocialEvent(answer, context);
    }
};

TEST_F(TradeFlowTest, aRequestAsksTheHeroAndTheAnswerOpensTheTrade)
{
    const ItemBytes apple = item(zq::test::kApple);
    window.setSlot(bag(2, 2), apple);
    // The apple is in the hand when the request arrives. With no move under way the flow can put
    // it back by itself, which the checks below confirm.
    window.pickUp(bag(2, 2), audio);
    SocialEvent request = tradeEvent(SocialEventKind::TradeRequest);
    // The literal is split because a hex escape takes in all hex digits that follow, and "de"
    // would be read as part of it. The single byte 0xE4 comes out as the UTF-8 letter in the box
    // text.
    request.name = "Tr\xe4"
                   "der";
    flow.onSocialEvent(request, context);
    EXPECT_FALSE(window.hand.has_value()); // back in its slot
    EXPECT_NE(window.inventory.item(bag(2, 2)), nullptr);
    EXPECT_EQ(boxes.current.kind, 3);
    EXPECT_EQ(boxes.current.texts, (std::vector<std::string>{"Träder asks", "T419"}));

    ASSERT_TRUE(flow.onAnswer({3, true, ""}, context));
    EXPECT_EQ(sent(), (std::vector<Frame>{{0xC1, 0x04, 0x37, 0x01}}));

    // Unless an answer about the held item is on its way: that answer says where it lies (a move's target, the
    // ground, or the jewel's own cell when its use is refused), and it must find the item still in the hand.
    window.setSlot(bag(5, 0), item(zq::test::kSword, 2, 20));
    window.isOpen = true;
    // The drop needs a cell of the ground under the mouse to send its request.
    window.groundCell = zq::GroundCell{10, 20};
    // Three ways to leave an answer outstanding, each starting from a held item. The loop expects
    // one frame from each, which proves that the request went out before the trade request
    // arrives.
    const struct
    {
        const char* what;
        ItemBytes held;
        std::function<void()> awaitAnswer;
    } waits[] = {
        {"a move", apple, [&] { window.sendMove(session, ItemBoxKind::Inventory, bag(7, 7)); }},
        {"a drop", apple, [&] { window.dropHeldItem(session, audio); }},
        {"a jewel's use", item(zq::test::kJewel),
         [&]
         {
             zq::UiMouse onSword = zq::test::mouseAt(570.0f, 210.0f, true); // the sword's cell
             window.handleMouse(onSword, session, audio);
         }},
    };
    for (const auto& wait : waits)
    {
        SCOPED_TRACE(wait.what);
        window.setSlot(bag(2, 2), wait.held);
        window.pickUp(bag(2, 2), audio);
        wait.awaitAnswer();
        EXPECT_EQ(sent().size(), 1u);
        flow.onSocialEvent(request, context);
        // The hand still knows the slot the item came from, and that slot stays empty, so the item
        // exists once.
        EXPECT_EQ(window.hand, (zq::HeldItem{wait.held, bag(2, 2), ItemBoxKind::Inventory}));
        EXPECT_EQ(window.inventory.item(bag(2, 2)), nullptr);
        // Ends the wait by hand, since no answer comes in this test; the next round needs a free
        // hand.
        window.resetHand();
    }

    // Answers 0 and 2 leave a message each and open nothing.
    flow.onSocialEvent(tradeEvent(SocialEventKind::TradeAnswer, 0), context);
    flow.onSocialEvent(tradeEvent(SocialEventKind::TradeAnswer, 2), context);
    EXPECT_EQ(flow.takeMessages(), (std::vector<std::int32_t>{492, 493}));
    EXPECT_FALSE(trade.isOpen);

    startTrade();
    EXPECT_TRUE(trade.isOpen);
    EXPECT_EQ(trade.partnerLevel, 80);
    EXPECT_EQ(trade.partnerGuild, 12);
    EXPECT_TRUE(window.isOpen);
    EXPECT_TRUE(flow.takeCloseSocialWindows());

    // The partner's changes.
    SocialEvent put = tradeEvent(SocialEventKind::Trade39, 9);
    const ItemBytes shield = item(zq::test::kShield, 1);
    // The four item bytes travel as one number, first byte lowest, and the flow has to take them
    // apart in the same order.
    put.amount2 = static_cast<int>(shield[0] | (shield[1] << 8) | (shield[2] << 16) | (shield[3] << 24));
    // Drops the sounds gathered so far, so that the check below sees just the put and the removal.
    playedSounds();
    flow.onSocialEvent(put, context);
    ASSERT_NE(trade.partnerBox.slotBytes(9), nullptr);
    EXPECT_EQ(*trade.partnerBox.slotBytes(9), shield);
    // The item was put at slot 9, yet slot 18 removes it: the removal finds an item by another
    // cell it covers, not just by the slot it is stored under.
    flow.onSocialEvent(tradeEvent(SocialEventKind::Trade38, 18), context);
    EXPECT_EQ(trade.partnerBox.slotBytes(9), nullptr);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{"Sound/pGetItem.wav", "Sound/pGetItem.wav"}));
    SocialEvent money = tradeEvent(SocialEventKind::TradeMoney);
    // The amount is signed in the event but read as unsigned, so -1 stands for 4,294,967,295.
    money.amount = -1;
    flow.onSocialEvent(money, context);
    EXPECT_EQ(trade.partnerMoney, 4294967295u);
    // The own money changes when the server answers, not when it is asked for: result 1 turns the
    // requested 70 into the offer, result 0 sets the offer to zero.
    trade.requestedMoney = 70;
    flow.onSocialEvent(tradeEvent(SocialEventKind::Trade3A, 1), context);
    EXPECT_EQ(trade.ownMoney, 70u);
    flow.onSocialEvent(tradeEvent(SocialEventKind::Trade3A, 0), context);
    EXPECT_EQ(trade.ownMoney, 0u);
    flow.onSocialEvent(tradeEvent(SocialEventKind::Trade3C, 1), context);
    EXPECT_TRUE(trade.partnerAccepted);
}

// The partner asked for a trade: a new partner starts with nothing remembered of the last one, however that trade
// ended; the same partner again is still remembered.
TEST_F(TradeFlowTest, theAskedSideForgetsTheLastPartnersValuablesOnlyForAnotherPartner)
{
    // Plays the asked side in full: the request, the hero's yes and the answer that opens the
    // trade. The name comes in both events, and it decides whether the memory is kept.
    const auto askedBy = [&](const std::string& name)
    {
        SocialEvent request = tradeEvent(SocialEventKind::TradeRequest);
        request.name = name;
        flow.onSocialEvent(request, context);
        flow.onAnswer({3, true, ""}, context);
        SocialEvent answer = tradeEvent(SocialEventKind::TradeAnswer, 1);
        answer.name = name;
        answer.value16 = 80;
        flow.onSocialEvent(answer, context);
    };
    const auto partnerPuts = [&](int slot, const ItemBytes& bytes)
    {
        SocialEvent put = tradeEvent(SocialEventKind::Trade39, static_cast<std::uint8_t>(slot));
        put.amount2 = static_cast<int>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (bytes[3] << 24));
        flow.onSocialEvent(put, context);
    };
    const struct
    {
        const char* what;
        std::uint8_t end;
        const char* next;
        bool flagged;
    } cases[] = {
        {"another partner after a cancel", 0, "Other", false},
        {"another partner after a done trade", 1, "Other", false},
        {"the same partner again", 0, "Partner", true},
    };
    // Each round shows a sword with 7, takes it back, ends the trade and then sees one with 5. The
    // weaker sword is flagged only if the first is still remembered.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared by hand, because the last round's partner may be remembered and would spoil this
        // one.
        trade.rememberedItems = {};
        askedBy("Partner");
        partnerPuts(0, item(zq::test::kSword, 7));
        flow.onSocialEvent(tradeEvent(SocialEventKind::Trade38, 0), context); // shown and taken back
        flow.onSocialEvent(tradeEvent(SocialEventKind::Trade3D, c.end), context);
        ASSERT_FALSE(trade.isOpen);

        askedBy(c.next);
        ASSERT_TRUE(trade.isOpen);
        partnerPuts(3, item(zq::test::kSword, 5));
        EXPECT_EQ(trade.flaggedSlots, c.flagged ? std::vector<int>{3} : std::vector<int>{});
        EXPECT_EQ(trade.confirmAccept, c.flagged);
        // Ends the second trade and throws away its messages and frames, so the next round starts
        // with nothing left over.
        flow.onSocialEvent(tradeEvent(SocialEventKind::Trade3D, 0), context);
        flow.takeMessages();
        sent();
    }
}

TEST_F(TradeFlowTest, amountsAreReadSaturatedAndCheckedAgainstMoneyAndOfferIn64Bits)
{
    struct Parse
    {
        const char* text;
        std::uint32_t amount;
    };
    // Reading stops at the first character that is not a digit, so "12x34" gives 12 and "abc"
    // gives 0. A number above 4,294,967,295 stays at that limit instead of wrapping round to a
    // small one.
    for (const Parse& p : {Parse{"", 0}, Parse{"abc", 0}, Parse{"12x34", 12}, Parse{"4294967295", 4294967295u},
                           Parse{"4294967296", 4294967295u}, Parse{"99999999999999999999", 4294967295u}})
    {
        EXPECT_EQ(zq::parseTradeAmount(p.text), p.amount) << p.text;
    }

    struct Check
    {
        std::uint32_t amount;
        std::uint32_t money;
        std::uint32_t offered;
        int result;
    };
    // Result 1 means more than 2,000,000,000, and 2 more than the money and the present offer
    // together: 101 fails with 100 but passes with 100 and 1 offered. In the last case the sum is
    // 4,500,000,000; in 32 bits it would wrap to 205,032,704 and the amount would be refused.
    for (const Check& c :
         {Check{2'000'000'000u, 4'000'000'000u, 0, 0}, Check{2'000'000'001u, 4'000'000'000u, 0, 1},
          Check{101, 100, 0, 2}, Check{101, 100, 1, 0}, Check{1'000'000'000u, 3'000'000'000u, 1'500'000'000u, 0}})
    {
        EXPECT_EQ(zq::checkTradeMoney(c.amount, c.money, c.offered), c.result) << c.amount;
    }

    startTrade();
    requests.moneyClicked = true;
    // The flow clears the request as it opens the money box, so one click cannot open it twice.
    flow.onRequests(requests, context);
    EXPECT_FALSE(requests.moneyClicked);
    EXPECT_EQ(boxes.current.kind, 4);
    EXPECT_EQ(boxes.current.texts, std::vector<std::string>{"T422"});

    window.money = 3'000'000'000u;
    trade.ownMoney = 1'500'000'000u;
    // The same sum as in the table, now through the box: the money already offered counts as
    // available again, because the new amount replaces the old offer.
    flow.onAnswer({4, true, "1000000000"}, context);
    EXPECT_EQ(sent(), std::vector<Frame>{moneyFrame(1'000'000'000u)});

    // The two refusals have texts of their own: T424 for the upper limit and T423, further down,
    // for too little money. Neither sends a frame.
    flow.onAnswer({4, true, "2000000001"}, context);
    EXPECT_EQ(boxes.current.kind, 7);
    EXPECT_EQ(boxes.current.texts, std::vector<std::string>{"T424"});
    window.money = 10;
    trade.ownMoney = 0;
    flow.onAnswer({4, true, "11"}, context);
    EXPECT_EQ(boxes.current.texts, std::vector<std::string>{"T423"});
    EXPECT_TRUE(sent().empty());
}

// The confirmation answers the offer it was asked for: any change of either offer while the box is up voids
// its yes, also once the partner's lock has run out; an item in the hand holds the accept back like the button.
TEST_F(TradeFlowTest, theConfirmationAcceptsOnlyTheOfferItWasAskedFor)
{
    // Runs the lock down completely, so that a yes refused afterwards is refused because the offer
    // changed and not because the lock still holds.
    const auto waitOutTheLock = [&]
    {
        for (int i = 0; i < zq::TradeWindow::kLockTicks; ++i)
        {
            trade.tick();
        }
    };
    const auto partnerEvent = [&](SocialEventKind kind, std::uint8_t value, int amount = 0)
    {
        SocialEvent event = tradeEvent(kind, value);
        event.amount = amount;
        const ItemBytes apple = item(zq::test::kApple);
        // The highest byte is widened to unsigned before the shift, since moving it 24 places in a
        // plain int could reach the sign bit. The item is filled in for all kinds of event, though
        // only a put has a use for it.
        event.amount2 = static_cast<int>(static_cast<std::uint32_t>(apple[0]) | (apple[1] << 8) | (apple[2] << 16) |
                                         (static_cast<std::uint32_t>(apple[3]) << 24));
        flow.onSocialEvent(event, context);
    };
    struct Case
    {
        const char* what;
        std::function<void()> meanwhile;
        bool accepts;
    };
    // Each step runs after the box was shown and before its yes. Only the first leaves everything
    // as it was, and only there may the accept go out.
    const Case cases[] = {
        {"nothing changed", [] {}, true},
        {"the partner changed the offer and waited out the lock", [&] { trade.onPartnerAccept(2); }, false},
        {"the partner put another item in", [&] { partnerEvent(SocialEventKind::Trade39, 4); }, false},
        {"the partner took the item back", [&] { partnerEvent(SocialEventKind::Trade38, 3); }, false},
        {"the partner's money", [&] { partnerEvent(SocialEventKind::TradeMoney, 0, 5000); }, false},
        {"the own money went through", [&] { partnerEvent(SocialEventKind::Trade3A, 1); }, false},
        {"an item entered the own box",
         [&] { flow.onItemMoved(static_cast<int>(ItemBoxKind::TradeBox), 0, item(zq::test::kApple), context); }, false},
        {"an item is in the hand",
         [&] {
             window.hand = zq::HeldItem{item(zq::test::kApple), bag(0, 0), ItemBoxKind::Inventory};
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Ends the trade of the round before and empties the hand, which the last case leaves
        // full.
        trade.close(1);
        window.hand.reset();
        startTrade();
        partnerEvent(SocialEventKind::Trade39, 3); // the partner offers an apple
        ASSERT_NE(trade.partnerBox.slotBytes(3), nullptr);
        requests.confirmNeeded = true;
        flow.onRequests(requests, context);
        ASSERT_EQ(boxes.current.kind, 6);
        EXPECT_EQ(boxes.current.texts.size(), 4u);
        // The box goes away before its answer is handled, so the flow must remember by itself
        // which offer the question was about.
        boxes.closeCurrent();
        c.meanwhile();
        waitOutTheLock();
        sent();

        // A no sends nothing and does not use up the question: the yes after it still accepts in
        // the unchanged case.
        flow.onAnswer({6, false, ""}, context);
        EXPECT_TRUE(sent().empty());
        flow.onAnswer({6, true, ""}, context);
        EXPECT_EQ(sent(), c.accepts ? std::vector<Frame>{kAcceptGiven} : std::vector<Frame>{});
        EXPECT_EQ(trade.ownAccepted, c.accepts);
    }
}

TEST_F(TradeFlowTest, theEndWaitsForAMovesAnswerAndReturnsAHeldBagItem)
{
    startTrade();
    const ItemBytes sword = item(zq::test::kSword, 1);
    window.setSlot(bag(0, 0), sword);
    window.pickUp(bag(0, 0), audio);
    // Lays the sword into the own trade box. The window now waits for the server's answer, and
    // until then it is open where the sword belongs.
    press(305, 300);
    ASSERT_TRUE(window.waiting);
    sent();

    // Ending at once would lose track of the sword, so the flow keeps result 2 in deferredEnd and
    // leaves the trade open.
    flow.onSocialEvent(tradeEvent(SocialEventKind::Trade3D, 2), context);
    EXPECT_TRUE(trade.isOpen);
    EXPECT_EQ(flow.deferredEnd, std::optional<std::uint8_t>{2});

    // The move went into the trade box; then the end runs.
    flow.onItemMoved(1, 1, sword, context);
    EXPECT_FALSE(trade.isOpen);
    EXPECT_FALSE(window.isOpen);
    EXPECT_FALSE(window.trading);
    EXPECT_EQ(flow.takeMessages(), std::vector<std::int32_t>{495});

    // A bag item still in the hand at the end goes back to its slot.
    startTrade();
    window.setSlot(bag(4, 0), item(zq::test::kApple));
    window.pickUp(bag(4, 0), audio);
    // A money question makes no sense without a trade, so the end has to remove it as well.
    boxes.push(zq::SocialBox{4, {"money"}, 0xffffffff});
    flow.onSocialEvent(tradeEvent(SocialEventKind::Trade3D, 0), context);
    EXPECT_FALSE(window.hand.has_value());
    EXPECT_NE(window.inventory.item(bag(4, 0)), nullptr);
    EXPECT_EQ(boxes.current.kind, 0); // the money box is dropped
    EXPECT_EQ(flow.takeMessages(), std::vector<std::int32_t>{494});

    // An item from the trade box is gone with the trade; result 3 closes the shown box.
    startTrade();
    trade.ownBox.put(2, sword);
    // Picks the sword up from slot 2 of the own box, so the hand's source is the trade box and the
    // item must not go back into the bag.
    press(325, 275);
    ASSERT_EQ(window.hand->sourceKind, ItemBoxKind::TradeBox);
    boxes.push(zq::SocialBox{2, {"join"}, 0xffffffff});
    // The second push waits in the queue behind the first. Both must be gone afterwards, or the
    // queued money box would come up once the trade is over.
    boxes.push(zq::SocialBox{4, {"money"}, 0xffffffff});
    flow.onSocialEvent(tradeEvent(SocialEventKind::Trade3D, 3), context);
    EXPECT_FALSE(window.hand.has_value());
    EXPECT_FALSE(window.takeItemToReturn().has_value());
    EXPECT_EQ(boxes.current.kind, 0);
    EXPECT_FALSE(boxes.queued.has_value());
}

TEST_F(TradeFlowTest, anItemTakenBackFromTheOwnOfferLocksTheAcceptOnlyWhileItIsNotGiven)
{
    const ItemBytes sword = item(zq::test::kSword, 1);
    for (const bool accepted : {false, true})
    {
        SCOPED_TRACE(accepted ? "accepted" : "not accepted");
        startTrade();
        trade.ownBox.put(2, sword);
        trade.ownAccepted = accepted;
        // The quick move back into the bag: the item leaves the box without touching the accept.
        trade.pickUp(2, window, audio);
        // The second round uses another cell, because the sword moved in the first round still
        // lies at the start of the bag.
        const int into = bag(accepted ? 3 : 0, 0);
        window.sendMove(session, ItemBoxKind::Inventory, into);
        // The server's confirmation sets the lock of 150 ticks when the offer was not accepted.
        // With the accept given, the accept stays and no lock is set; the 0 also shows that
        // opening the trade again cleared the lock of the first round.
        flow.onItemMoved(static_cast<int>(ItemBoxKind::Inventory), into, sword, context);
        EXPECT_EQ(trade.ownAccepted, accepted);
        EXPECT_EQ(trade.acceptLock, accepted ? 0 : 150);
    }
}

TEST_F(TradeFlowTest, aRefusedMoveBackToTheTradeBoxLandsThereAndLocksTheAccept)
{
    startTrade();
    const ItemBytes sword = item(zq::test::kSword, 1);
    trade.ownBox.put(2, sword);
    press(325, 275);
    window.sendMove(session, ItemBoxKind::Inventory, bag(0, 0));
    // A box kind of 255 means the server refused the move. The slot 0 in that answer is not a
    // target: the sword returns to slot 2, where it was picked up, and the return counts as a
    // change that locks the accept.
    flow.onItemMoved(255, 0, sword, context);
    ASSERT_NE(trade.ownBox.slotBytes(2), nullptr);
    EXPECT_EQ(trade.acceptLock, 150);
}

} // namespace
