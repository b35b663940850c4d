// The trade window: accepts and their lock, money, the mouse on the boxes and buttons, remembered valuables
// and what the drawing shows for them.
#include "tests/windows/TradeFixture.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace
{

using zq::ItemBoxKind;
using zq::ItemBytes;
using zq::TradeWindow;
using zq::UiCall;
using zq::test::Frame;
using zq::test::kAcceptGiven;
using zq::test::kAcceptWithdrawn;
using zq::test::kTradeCancel;
using zq::test::moneyFrame;
using zq::test::tradeMoveFrame;

// The sound the tests expect in playedSounds() after a press on the accept or close button.
constexpr const char* kClick = "Sound/iButtonClick.wav";

// Tests drive the window with press() at window coordinates, then read what came out: frames from
// sent(), sounds from playedSounds(), wishes to the scene from requests, drawing from canvas. The
// first two hand over what has gathered since their last call, so a bare call to either just
// empties it before the next step. mouse.clicked tells whether the window used the click: false
// when it did, still true when the click is left for others.
class TradeWindowTest : public zq::test::TradeTest
{
protected:
    /// The accept button's colour in a drawn frame.
    std::uint32_t acceptButtonColour()
    {
        // Canvas calls pile up over draws. Without the clear, the search below would stop at the
        // button of an earlier frame and return its old colour.
        canvas.calls.clear();
        trade.prepare(canvas, zq::test::mouseAt(0, 0, false), registry, marks, "Hero", 0, window, 0.0f);
        for (const UiCall& call : callsOf(UiCall::Kind::Image))
        {
            // The button is recognised by its place and size alone, so moving it in the window
            // means changing this rectangle and the presses at (360, 395) as well.
            if (zq::test::sameRect(call.rect, zq::UiRect{357, 390, 24, 24}))
            {
                return call.colour;
            }
        }
        // gtest's fatal assertions need a void function, so this records the failure and goes on.
        // The 0 returned matches none of the expected colours.
        ADD_FAILURE() << "no accept button drawn";
        return 0;
    }

    zq::GuildRegistry registry;
    zq::GuildMarkCache marks;
};

TEST_F(TradeWindowTest, aPartnersChangeClearsBothAcceptsAndLocksTheButtonRedFor150Ticks)
{
    openTrade();
    // Inside the accept button, which spans x 357 to 381 and y 390 to 414.
    EXPECT_TRUE(press(360, 395));
    EXPECT_TRUE(trade.ownAccepted);
    EXPECT_EQ(sent(), std::vector<Frame>{kAcceptGiven});
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kClick});
    trade.onPartnerAccept(1);
    EXPECT_TRUE(trade.partnerAccepted);
    EXPECT_EQ(acceptButtonColour(), 0xffffffffu);

    trade.onPartnerAccept(2);
    EXPECT_FALSE(trade.ownAccepted);
    EXPECT_FALSE(trade.partnerAccepted);
    EXPECT_EQ(trade.acceptLock, 150);
    // Colours are packed with red in the lowest byte, so 0xff0000ff is opaque red, and white
    // leaves the art untinted.
    EXPECT_EQ(acceptButtonColour(), 0xff0000ffu);

    // While locked the button takes no click; the click stays for others.
    press(360, 395);
    EXPECT_TRUE(mouse.clicked);
    EXPECT_TRUE(sent().empty());
    for (int i = 0; i < 149; ++i)
    {
        trade.tick();
    }
    // 150 less 149 ticks leaves 1, so the lock is still on here. The next tick frees the button,
    // and one more must leave the counter at 0 instead of taking it below.
    EXPECT_EQ(trade.acceptLock, 1);
    trade.tick();
    EXPECT_EQ(acceptButtonColour(), 0xffffffffu);
    trade.tick();
    EXPECT_EQ(trade.acceptLock, 0);

    trade.onPartnerAccept(7); // unknown states change nothing
    EXPECT_EQ(trade.acceptLock, 0);
}

TEST_F(TradeWindowTest, offeringMoneyWithdrawsTheAcceptAndLocksOnlyWhenMoneyWasOffered)
{
    openTrade();
    trade.toggleAccept(session);
    // Drops the frame of the accept just given, so the next check sees only what offerMoney sends.
    sent();
    trade.offerMoney(500, session);
    // The order matters: the accept is withdrawn before the new sum goes out.
    EXPECT_EQ(sent(), (std::vector<Frame>{kAcceptWithdrawn, moneyFrame(500)}));
    EXPECT_FALSE(trade.ownAccepted);
    EXPECT_EQ(trade.acceptLock, 0);
    EXPECT_EQ(trade.requestedMoney, 500u);

    // Set by hand to stand for money already on offer. The first call found 0 here and set no
    // lock; the second finds 500 and locks for 150 ticks, though the sum rises.
    trade.ownMoney = 500;
    trade.offerMoney(1'000'000, session); // no accept given: nothing to withdraw
    EXPECT_EQ(sent(), std::vector<Frame>{moneyFrame(1'000'000)});
    EXPECT_EQ(trade.acceptLock, 150);
}

TEST_F(TradeWindowTest, aSecondAcceptNeedsConfirmationUntilTheCloseButtonClearsThatNeed)
{
    openTrade();
    press(360, 395);
    press(360, 395); // withdrawn
    EXPECT_EQ(sent(), (std::vector<Frame>{kAcceptGiven, kAcceptWithdrawn}));
    // Withdrawing an accept by the button is what raises this flag. From then on a press only sets
    // requests.confirmNeeded and neither accepts nor sends.
    EXPECT_TRUE(trade.confirmAccept);

    press(360, 395);
    EXPECT_TRUE(requests.confirmNeeded);
    EXPECT_FALSE(trade.ownAccepted);
    EXPECT_TRUE(sent().empty());
    // requests keeps its flags between presses, so it is reset here; otherwise the later check
    // that no confirmation is asked would read this old one.
    requests = {};

    playedSounds();
    EXPECT_TRUE(press(400, 400));
    EXPECT_EQ(sent(), std::vector<Frame>{kTradeCancel});
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kClick});
    EXPECT_TRUE(trade.isOpen); // until the server ends the trade
    press(360, 395);
    EXPECT_FALSE(requests.confirmNeeded);
    EXPECT_EQ(sent(), std::vector<Frame>{kAcceptGiven});

    // The money button asks the scene for the money box.
    press(290, 400);
    EXPECT_TRUE(requests.moneyClicked);
    EXPECT_FALSE(mouse.clicked);
}

TEST_F(TradeWindowTest, dropsIntoTheOwnBoxSendTheMoveOrLeaveTheClick)
{
    openTrade();
    const ItemBytes sword = item(zq::test::kSword, 2);
    ASSERT_TRUE(window.setSlot(bag(0, 0), sword));
    window.pickUp(bag(0, 0), audio);

    // Left of the box, and too low for a sword three cells high: the click stays.
    press(200, 300);
    EXPECT_TRUE(mouse.clicked);
    // The sword hangs by its centre, 30 units below its top. At y 335 the top is at 305, 1.75
    // cells below the box's start, so the nearest row is 2 and the sword would need rows 2 to 4,
    // running out of the box.
    press(285, 335);
    EXPECT_TRUE(mouse.clicked);
    EXPECT_TRUE(sent().empty());

    // The box's cells start at (275, 270): one unit left of or above that, a small item would round to cell 0 but
    // lies outside the box, and the click stays; on the corner it goes to slot 0.
    window.returnHeldItem();
    const ItemBytes apple = item(zq::test::kApple);
    ASSERT_TRUE(window.setSlot(bag(1, 1), apple));
    // The apple's centre on the corner puts its own corner half a cell outside, and it still lands
    // in slot 0. The test of the box's bounds is therefore made on the mouse point, apart from the
    // rounding to a cell.
    for (const auto& [x, y, dropped] :
         {std::tuple{274.0f, 270.0f, false}, {275.0f, 269.0f, false}, {275.0f, 270.0f, true}})
    {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        window.pickUp(bag(1, 1), audio);
        press(x, y);
        EXPECT_EQ(mouse.clicked, !dropped);
        EXPECT_EQ(sent(), dropped ? (std::vector<Frame>{kAcceptWithdrawn, tradeMoveFrame(0, bag(1, 1), apple, 0)})
                                  : std::vector<Frame>{});
        // Ends the round as a move that did not go through, so the next round can pick the apple
        // up from the same bag slot.
        window.finishMove(false);
    }
    window.inventory.take(bag(1, 1));
    window.pickUp(bag(0, 0), audio);

    // A bag item withdraws the accept even when none was given, then moves to the trade box.
    press(305, 300); // centre of a 1x3 item at column 1, row 0
    EXPECT_FALSE(mouse.clicked);
    EXPECT_EQ(sent(), (std::vector<Frame>{kAcceptWithdrawn, tradeMoveFrame(0, bag(0, 0), sword, 1)}));
    // The drop only asks the server; the window waits for the answer, which is played by hand
    // below.
    EXPECT_TRUE(window.waiting);

    // The answer puts it into the box; picking it back up while accepted withdraws the accept.
    context.inventory.onItemMoved(1, 1, sword, audio);
    trade.ownBox.put(1, sword);
    trade.ownAccepted = true;
    // Column 1, row 2: the lowest cell of the sword in slot 1. Any covered cell picks up the whole
    // item, and the hand notes its slot, 1, not the cell pressed.
    EXPECT_TRUE(press(301, 310));
    EXPECT_EQ(window.hand, (zq::HeldItem{sword, 1, ItemBoxKind::TradeBox}));
    EXPECT_EQ(trade.ownBox.ownerAt(1, 1), std::nullopt);
    EXPECT_EQ(sent(), std::vector<Frame>{kAcceptWithdrawn});

    // An item from the trade box itself goes back without a withdrawal.
    press(285, 300);
    EXPECT_EQ(sent(), std::vector<Frame>{tradeMoveFrame(1, 1, sword, 0)});
}

TEST_F(TradeWindowTest, refusedItemsUseTheClickAndSendNothing)
{
    openTrade();
    for (const int type : {471, 472, 473, 474})
    {
        // The hand is filled directly, so no bag slot needs to hold the item.
        window.hand = zq::HeldItem{item(type), bag(1, 1), ItemBoxKind::Inventory};
        press(285, 280);
        // A drop that misses the box leaves the click set, so a used click with nothing sent is
        // the mark of an item refused for its type.
        EXPECT_FALSE(mouse.clicked) << type;
        EXPECT_TRUE(sent().empty()) << type;
    }
}

// With an empty hand the same button sends the cancel and clears confirmAccept. While an item is
// held, it only plays its sound: no frame goes out and the pending confirmation stays.
TEST_F(TradeWindowTest, theCloseButtonWhileHoldingOnlyUsesTheClick)
{
    openTrade();
    window.hand = zq::HeldItem{item(zq::test::kApple), bag(1, 1), ItemBoxKind::Inventory};
    trade.confirmAccept = true;
    press(400, 400);
    EXPECT_FALSE(mouse.clicked);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kClick});
    EXPECT_TRUE(trade.confirmAccept);
}

TEST_F(TradeWindowTest, aTakenBackValuableFlagsItsWorseCopyInRedAndAsksForConfirmation)
{
    openTrade();
    trade.putPartnerItem(0, item(zq::test::kSword, 7));
    // Slots count along rows of eight, so 16 is column 0, row 2, the sword's last cell. Removing
    // by any covered cell takes the whole item and remembers it.
    trade.removePartnerItem(16); // a cell the sword covers
    EXPECT_EQ(trade.partnerBox.ownerAt(0, 0), std::nullopt);
    EXPECT_FALSE(trade.confirmAccept);

    // The same type comes back with 5 where 7 was shown before, so slot 3 is flagged. Taking the
    // first sword away did not yet ask for a confirmation; showing the worse one does.
    trade.putPartnerItem(3, item(zq::test::kSword, 5));
    EXPECT_EQ(trade.flaggedSlots, std::vector<int>{3});
    EXPECT_TRUE(trade.confirmAccept);
    press(360, 395);
    EXPECT_TRUE(requests.confirmNeeded);

    // The mouse stands outside the boxes and the hand is empty, so no hover or drop tint can add
    // to the red cells counted.
    trade.prepare(canvas, zq::test::mouseAt(0, 0, false), registry, marks, "Hero", 0, window, 0.0f);
    int redCells = 0;
    for (const UiCall& call : callsOf(UiCall::Kind::Image))
    {
        redCells += call.colour == 0xff1933ffu ? 1 : 0;
    }
    EXPECT_EQ(redCells, 3); // the three cells of the flagged sword
    canvas.calls.clear();
    trade.prepareOverlay(canvas, zq::test::mouseAt(0, 0, false), window, 0.0f);
    bool warned = false;
    for (const UiCall& call : callsOf(UiCall::Kind::Text))
    {
        warned = warned || (call.text == "T370" && call.rect.x == 335.0f);
    }
    EXPECT_TRUE(warned);

    // A trade with another partner forgets what this one showed.
    trade.close(1);
    // close(1) with a confirmation pending has already dropped the memory. Clearing the flag lets
    // the next open() meet its ordinary case of a new partner.
    trade.confirmAccept = false;
    openTrade("Other");
    trade.putPartnerItem(3, item(zq::test::kSword, 5));
    EXPECT_TRUE(trade.flaggedSlots.empty());
}

// open() forgets the remembered items only if the name differs and no confirmation is pending. In
// every case it clears confirmAccept itself, so it must read the flag before resetting it.
TEST_F(TradeWindowTest, aNewTradeForgetsTheValuablesOnlyOfAnotherPartnerWithoutAPendingConfirmation)
{
    struct Case
    {
        const char* what;
        bool confirmAccept;
        const char* partner;
        bool kept;
    };
    for (const Case& c : {Case{"another partner", false, "Other", false},
                          Case{"another partner while a confirmation is pending", true, "Other", true},
                          Case{"the same partner", false, "Partner", true}})
    {
        SCOPED_TRACE(c.what);
        TradeWindow fresh{textures, tables.gameData()};
        fresh.open("Partner", 120, 77);
        fresh.putPartnerItem(0, item(zq::test::kSword, 7));
        fresh.removePartnerItem(0); // taken back: remembered
        ASSERT_TRUE(fresh.rememberedItems[0].has_value());
        // Set after the item was taken back and just before open(), which decides by this value.
        fresh.confirmAccept = c.confirmAccept;
        fresh.open(c.partner, 120, 77);
        EXPECT_EQ(fresh.rememberedItems[0].has_value(), c.kept);
        EXPECT_FALSE(fresh.confirmAccept);
    }
}

// close() takes 0 for a done trade and 1 for a cancelled one. Done, it adds what still lies in the
// partner's box to the memory and keeps the rest, pending or not. Cancelled, it adds nothing, and
// a pending confirmation wipes what was there.
TEST_F(TradeWindowTest, anEndWhileAConfirmationIsPendingForgetsTheValuablesAndADoneTradeRemembersItsOffer)
{
    struct Case
    {
        const char* what;
        int result;
        bool confirmAccept;
        bool remembered; ///< the sword the partner showed and took back
        bool offered;    ///< the shield left in the partner's box at the end
    };
    const Case cases[] = {
        {"cancelled while a confirmation is pending", 1, true, false, false},
        {"cancelled", 1, false, true, false},
        {"done while a confirmation is pending", 0, true, true, true},
        {"done", 0, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TradeWindow fresh{textures, tables.gameData()};
        fresh.open("Partner", 120, 77);
        fresh.putPartnerItem(0, item(zq::test::kSword, 7));
        fresh.removePartnerItem(0);
        ASSERT_TRUE(fresh.rememberedItems[0].has_value());
        fresh.putPartnerItem(2, item(zq::test::kShield, 9));
        fresh.confirmAccept = c.confirmAccept;
        fresh.close(c.result);
        EXPECT_FALSE(fresh.isOpen);
        // Looks through all places of the memory, so the test does not depend on where an item is
        // stored.
        const auto rememberedOf = [&fresh](int type)
        {
            return std::any_of(fresh.rememberedItems.begin(), fresh.rememberedItems.end(),
                               [type](const auto& kept) { return kept.has_value() && kept->type == type; });
        };
        EXPECT_EQ(rememberedOf(zq::test::kSword), c.remembered);
        EXPECT_EQ(rememberedOf(zq::test::kShield), c.offered);
    }
}

TEST_F(TradeWindowTest, aHeldItemTintsItsFootprintByWhetherItFitsAndHoverShowsTheTooltip)
{
    openTrade();
    trade.ownBox.put(3, item(zq::test::kApple));
    const auto tints = [&](float x, float y)
    {
        canvas.calls.clear();
        trade.prepare(canvas, zq::test::mouseAt(x, y, false), registry, marks, "Hero", 0, window, 0.0f);
        std::vector<std::uint32_t> colours;
        for (const UiCall& call : callsOf(UiCall::Kind::Image))
        {
            // Keeps only the highlights of the own box: cells are 20 wide, the own box starts at y
            // 270 below the partner's, and white and the grey 0xffcccccc are the colours of cells
            // without a highlight.
            if (call.rect.width == 20.0f && call.rect.y >= 270.0f && call.colour != 0xffffffffu &&
                call.colour != 0xffccccccu)
            {
                colours.push_back(call.colour);
            }
        }
        return colours;
    };
    struct Case
    {
        int type;
        float x;
        float y;
        std::vector<std::uint32_t> colours;
    };
    const std::vector<std::uint32_t> fourCells(4, 0xffffb299u);
    const std::vector<std::uint32_t> refused(4, 0xff1933ffu);
    // The apple lies in column 3, row 0. A 2x2 shield centred at (295, 290) starts in column 0 and
    // fits; at (355, 290) it starts in column 3, meets the apple and turns all four cells red. The
    // jewel over the apple gets a green tint of its own instead of red, and at x 270, left of the
    // box, nothing is tinted.
    for (const Case& c : {Case{zq::test::kShield, 295, 290, fourCells}, Case{zq::test::kShield, 355, 290, refused},
                          Case{zq::test::kJewel, 345, 280, {0xff99ff80u}}, Case{zq::test::kShield, 270, 290, {}}})
    {
        window.hand = zq::HeldItem{item(c.type), bag(5, 5), ItemBoxKind::Inventory};
        EXPECT_EQ(tints(c.x, c.y), c.colours) << c.type << " at " << c.x;
    }

    // With an empty hand the hovered item lights up and its tooltip hangs from its top centre.
    window.hand.reset();
    EXPECT_EQ(tints(345, 275), std::vector<std::uint32_t>{0xffffb299u});
    canvas.calls.clear();
    trade.prepareOverlay(canvas, zq::test::mouseAt(345, 275, false), window, 0.0f);
    bool named = false;
    for (const UiCall& call : callsOf(UiCall::Kind::Text))
    {
        named = named || call.text.find("Potion 448") != std::string::npos;
    }
    EXPECT_TRUE(named);
}

TEST_F(TradeWindowTest, theLevelBracketFillsInItsNumberOnlyWhereTheTextAsksForIt)
{
    EXPECT_EQ(zq::withNumber("from %d up", 50), "from 50 up");
    // Only the first %d is replaced.
    EXPECT_EQ(zq::withNumber("%d%d", 3), "3%d");
    EXPECT_EQ(zq::withNumber("no number", 50), "no number");
    EXPECT_EQ(zq::withNumber("%", 50), "%");
    EXPECT_EQ(zq::withNumber("", 50), "");

    struct Case
    {
        int level;
        int threshold;
        zq::Rgb colour;
    };
    // The bracket is the highest threshold not above the level: 300 gives 300, while 299 falls to
    // 200. Levels under 10 have no such threshold and take the lowest one, so 0 gives 10.
    for (const Case& c : {Case{400, 300, {255, 153, 255}}, Case{300, 300, {255, 153, 255}},
                          Case{299, 200, {210, 230, 255}}, Case{100, 100, {0, 201, 24}}, Case{99, 50, {255, 150, 0}},
                          Case{49, 10, {255, 0, 0}}, Case{0, 10, {255, 0, 0}}})
    {
        EXPECT_EQ(zq::levelBracket(c.level), (zq::TradeLevelBracket{c.threshold, c.colour})) << c.level;
    }
}

TEST_F(TradeWindowTest, freePlacePointsAtTheFirstFreeCellAndNothingWhenFullOrClosed)
{
    EXPECT_EQ(trade.freePlace(zq::test::kSword), std::nullopt);
    openTrade();
    trade.ownBox.put(0, item(zq::test::kShield));
    const auto point = trade.freePlace(zq::test::kSword);
    ASSERT_TRUE(point.has_value());
    // freePlace returns a mouse point, not a slot, so it is turned back into a cell. The 2x2
    // shield fills columns 0 and 1 of the top rows, which makes column 2, row 0 the first start
    // for a 1x3 sword.
    EXPECT_EQ(zq::placementCell(point->first, point->second, 275, 270, 1, 3), (zq::GridCell{2, 0}));
    // A row of apples (dropping the shield under them) leaves no room three cells high.
    for (int column = 0; column < 8; ++column)
    {
        // Slots 8 to 15 are row 1, so row 0 stays free above them: enough for an apple, not for a
        // sword.
        trade.ownBox.put(column + 8, item(zq::test::kApple));
    }
    EXPECT_EQ(trade.freePlace(zq::test::kSword), std::nullopt);
    EXPECT_TRUE(trade.freePlace(zq::test::kApple).has_value());

    // The scene's pick-up leaves the accept alone.
    trade.ownAccepted = true;
    // Unlike a press on the box, which withdraws a given accept, this call sends nothing.
    trade.pickUp(8, window, audio);
    EXPECT_EQ(window.hand->sourceKind, ItemBoxKind::TradeBox);
    EXPECT_TRUE(sent().empty());
    // Column 1, row 1 is slot 9. The next three find nothing: slot 8 at x 277 was just emptied,
    // 270 is left of the box, and 440 is past its right edge at 275 + 8 * 20 = 435.
    EXPECT_EQ(trade.ownSlotUnder(zq::test::mouseAt(305, 292, false)), 9);
    EXPECT_EQ(trade.ownSlotUnder(zq::test::mouseAt(277, 292, false)), std::nullopt);
    EXPECT_EQ(trade.ownSlotUnder(zq::test::mouseAt(270, 292, false)), std::nullopt);
    EXPECT_EQ(trade.ownSlotUnder(zq::test::mouseAt(440, 292, false)), std::nullopt);
}

} // namespace
