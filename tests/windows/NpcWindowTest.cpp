// The NPC window as shop and vault: the requests its clicks and dialogs send, where held items go, the vault
// answers and the PIN-deferred withdrawals, driven by scripted mouse frames over the recording session.
#include "windows/NpcWindow.hpp"

#include "core/Input.hpp"
#include "data/ItemRules.hpp"
#include "data/TextFormat.hpp"
#include "tests/windows/InventoryFixture.hpp"
#include "tools/demodata/DemoData.hpp"
#include "ui/UiMouse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace
{

namespace keys = zq::keys;

using zq::HeldItem;
using zq::ItemBoxKind;
using zq::ItemBytes;
using Frame = std::vector<std::uint8_t>;

Frame buyFrame(int slot)
{
    return {0xC1, 0x04, 0x32, static_cast<std::uint8_t>(slot)};
}
Frame sellFrame(int slot)
{
    return {0xC1, 0x04, 0x33, static_cast<std::uint8_t>(slot)};
}
Frame moneyFrame(int direction, std::uint32_t amount)
{
    return {0xC1,
            0x08,
            0x81,
            static_cast<std::uint8_t>(direction),
            static_cast<std::uint8_t>(amount),
            static_cast<std::uint8_t>(amount >> 8),
            static_cast<std::uint8_t>(amount >> 16),
            static_cast<std::uint8_t>(amount >> 24)};
}
Frame moveFrame(int srcKind, int srcSlot, const ItemBytes& b, int dstKind, int dstSlot)
{
    return {0xC1, 0x0B, 0x24, static_cast<std::uint8_t>(srcKind), static_cast<std::uint8_t>(srcSlot), b[0],
            b[1], b[2], b[3], static_cast<std::uint8_t>(dstKind), static_cast<std::uint8_t>(dstSlot)};
}

class NpcWindowTest : public zq::test::InventoryTest
{
protected:
    NpcWindowTest()
    {
        for (const int id : {62, 63, 224, 230, 234, 239, 240, 241, 266, 401, 420, 421, 423, 424, 440, 441, 442})
        {
            tables.text(id, id == 62 ? "Buy %s" : id == 63 ? "Sell %s" : "T" + std::to_string(id));
        }
        npc.pad.random.seed(3);
    }

    /// One frame of the window's mouse routing with a click at (x, y); true when the click was used up.
    bool clickAt(float x, float y)
    {
        mouse = zq::UiMouse{};
        mouse.x = x;
        mouse.y = y;
        mouse.clicked = true;
        npc.handleMouse(mouse, window, session, audio);
        return !mouse.clicked;
    }

    /// One frame of the modal parts, with the keys pressed and a click when given.
    void dialogFrame(std::initializer_list<int> keys, std::string text = {}, std::optional<zq::Vec2> click = {})
    {
        input = zq::Input{};
        for (const int key : keys)
        {
            input.pressed[static_cast<std::size_t>(key)] = true;
        }
        input.text = std::move(text);
        mouse = zq::UiMouse{};
        if (click)
        {
            mouse.x = click->x;
            mouse.y = click->y;
            mouse.clicked = true;
        }
        npc.handleDialogInput(mouse, input, window, session, audio);
    }

    /// Clicks the digits on the open pad where its layout put them, then OK.
    void enterOnPad(std::string_view digits)
    {
        for (const char digit : digits)
        {
            const auto at =
                std::find(npc.pad.layout.begin(), npc.pad.layout.end(), digit - '0') - npc.pad.layout.begin();
            dialogFrame(
                {}, {},
                zq::Vec2{239.0f + 40.0f * static_cast<float>(at % 5), 166.0f + 40.0f * static_cast<float>(at / 5)});
        }
        dialogFrame({}, {}, zq::Vec2{300.0f, 245.0f});
    }

    /// The shop open with goods: a sword in slot 0 and a shield in slot 2.
    void openShop(bool repairs)
    {
        npc.open(1, repairs);
        const std::vector<zq::InventorySlot> goods{{0, item(zq::test::kSword)}, {2, item(zq::test::kShield)}};
        npc.setContents(goods);
        window.isOpen = true;
    }

    /// The inventory item in the hand, as the inventory window's pick-up leaves it.
    void holdFromBag(const ItemBytes& bytes, int slot)
    {
        ASSERT_TRUE(window.setSlot(slot, bytes));
        window.pickUp(slot, audio);
        playedSounds();
    }

    /// A money dialog opened by its button, the amount typed and Enter pressed.
    void moveMoney(bool withdraw, const std::string& amount)
    {
        ASSERT_TRUE(clickAt(withdraw ? 340.0f : 290.0f, 400.0f));
        ASSERT_TRUE(npc.moneyDialogOpen);
        EXPECT_EQ(npc.withdrawing, withdraw);
        dialogFrame({}, amount);
        dialogFrame({keys::kReturn});
        EXPECT_FALSE(npc.moneyDialogOpen);
    }

    /// The money dialog's OK button, drawn plain and lit under the mouse.
    static bool addOkPictures(zq::TextureCache& cache)
    {
        cache.addFlat("Interface/ok.jpg", 64, 32, 1, 0xff00a000);
        cache.addFlat("Interface/ok2.jpg", 64, 32, 1, 0xff00ff00);
        return true;
    }

    zq::ItemPrices prices;
    bool okPictures = addOkPictures(textures);
    zq::NpcWindow npc{textures, tables.gameData(), prices};
    zq::UiMouse mouse;
};

// Shop ---------------------------------------------------------------------------------------------------------

TEST_F(NpcWindowTest, goodsAreBoughtOneAtATime)
{
    openShop(false);
    EXPECT_TRUE(clickAt(280.0f, 60.0f)); // the sword's top cell
    EXPECT_TRUE(clickAt(280.0f, 95.0f)); // its third cell, before the answer
    EXPECT_EQ(sent(), std::vector<Frame>{buyFrame(0)});

    zq::NpcEvent answer{.kind = zq::NpcEventKind::BuyAnswer, .value = 255};
    zq::applyNpcEvent(answer, 0, npc, window, session, audio);
    EXPECT_FALSE(npc.buyPending);
    EXPECT_TRUE(playedSounds().empty()); // refused: nothing placed

    EXPECT_TRUE(clickAt(320.0f, 60.0f)); // the shield
    EXPECT_EQ(sent(), std::vector<Frame>{buyFrame(2)});
    const ItemBytes shield = item(zq::test::kShield);
    answer = zq::NpcEvent{
        .kind = zq::NpcEventKind::BuyAnswer,
        .value = bag(0, 0),
        .itemBytes = static_cast<std::uint32_t>(shield[0] | shield[1] << 8 | shield[2] << 16 | shield[3] << 24)};
    zq::applyNpcEvent(answer, 0, npc, window, session, audio);
    ASSERT_NE(window.inventory.item(bag(0, 0)), nullptr);
    EXPECT_EQ(window.inventory.item(bag(0, 0))->type, zq::test::kShield);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/pGetItem.wav"});

    EXPECT_FALSE(clickAt(300.0f, 60.0f)); // an empty cell: the click stays, the panel is still reported
}

TEST_F(NpcWindowTest, aDropSellsOnlyInsideTheSellingArea)
{
    openShop(false);
    const ItemBytes sword = item(zq::test::kSword, 2, 10);
    struct Case
    {
        float x;
        float y;
        bool consumed;
        bool sold;
    };
    const std::vector<Case> cases{
        {300.0f, 369.9f, true, true},  {300.0f, 370.0f, true, false},  // the button row returns it
        {454.0f, 200.0f, true, true},  {455.0f, 200.0f, false, false}, // five units past the panel
        {274.0f, 200.0f, true, false}, {300.0f, 49.0f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        window.waiting = false;
        window.hand.reset();
        holdFromBag(sword, bag(1, 1));
        EXPECT_EQ(clickAt(c.x, c.y), c.consumed);
        if (c.sold)
        {
            EXPECT_EQ(sent(), std::vector<Frame>{sellFrame(bag(1, 1))});
            EXPECT_TRUE(window.waiting);
            EXPECT_TRUE(window.hand.has_value());
        }
        else
        {
            EXPECT_TRUE(sent().empty());
            EXPECT_EQ(window.hand.has_value(), !c.consumed); // returned, or still held outside the area
            window.hand.reset();
            window.inventory.take(bag(1, 1));
        }
    }

    // The sell answer empties the hand, takes the money and words what the item fetched for the chat, as a pick-up
    // counts money; a refused sale puts the item back and says nothing.
    struct Answer
    {
        const char* what;
        bool held;
        int value;
        std::uint32_t total;
        std::optional<std::string> line;
        std::uint32_t money;
    };
    const Answer answers[] = {
        {"sold", true, 1, 4321, "Kris +2 sold for 3,321 T224.", 4321},
        {"refused", true, 0, 9999, std::nullopt, 1000},
        {"sold with nothing in the hand", false, 1, 1500, "Sold for 500 T224.", 1500},
        {"sold for nothing", true, 1, 1000, "Kris +2 sold for 0 T224.", 1000},
    };
    for (const Answer& a : answers)
    {
        SCOPED_TRACE(a.what);
        window.money = 1000;
        window.hand.reset();
        window.inventory.take(bag(1, 1));
        if (a.held)
        {
            holdFromBag(sword, bag(1, 1));
            window.waiting = true;
        }
        const zq::NpcEventResult result = zq::applyNpcEvent(
            zq::NpcEvent{.kind = zq::NpcEventKind::SellAnswer, .value = a.value, .amount = static_cast<int>(a.total)},
            0, npc, window, session, audio);
        EXPECT_EQ(result.moneyLine, a.line);
        EXPECT_FALSE(window.hand.has_value());
        EXPECT_FALSE(window.waiting);
        EXPECT_EQ(window.money, a.money);
        EXPECT_EQ(window.inventory.item(bag(1, 1)) != nullptr, a.held && a.value == 0) << "back in the bag";
    }
}

// Money that comes or goes by a purchase, a repair or the money update alone (a reward, a price, a fee, a trade) is
// worded for the chat as a sale is; a move between the bag and the vault, a refusal and an unchanged sum say nothing.
TEST_F(NpcWindowTest, moneyThatComesOrGoesIsWordedAsASaleIs)
{
    openShop(true);
    const ItemBytes sword = item(zq::test::kSword, 2, 10);
    const auto update = [](int flag, std::uint32_t money, std::uint32_t vault)
    {
        return zq::NpcEvent{.kind = zq::NpcEventKind::VaultMoney,
                            .value = flag,
                            .amount = static_cast<int>(money),
                            .amount2 = static_cast<int>(vault)};
    };
    const zq::NpcEvent bought{
        .kind = zq::NpcEventKind::BuyAnswer,
        .value = bag(2, 0),
        .itemBytes = static_cast<std::uint32_t>(sword[0] | sword[1] << 8 | sword[2] << 16 | sword[3] << 24)};
    struct Case
    {
        const char* what;
        std::vector<zq::NpcEvent> events; // the last one's line is read
        std::optional<std::string> line;
        std::uint32_t money;
        bool vaultSeen = true; // whether an earlier update told the vault's sum
    };
    const Case cases[] = {
        {"a reward", {update(1, 1200, 500)}, "Received 200 T224.", 1200},
        {"a price or a fee", {update(1, 900, 500)}, "Paid 100 T224.", 900},
        {"a purchase", {bought, update(1, 970, 500)}, "Kris +2 bought for 30 T224.", 970},
        {"a later payment", {bought, update(1, 1000, 500), update(1, 990, 500)}, "Paid 10 T224.", 990},
        {"into the vault", {update(1, 900, 600)}, std::nullopt, 900},
        {"out of the vault", {update(1, 1100, 400)}, std::nullopt, 1100},
        // A trade's payment as large as the vault's sum, before any update told that sum, is no move.
        {"a payment before the vault's sum was told", {update(1, 500, 500)}, "Paid 500 T224.", 500, false},
        {"a move once an update told the sum", {update(1, 1000, 500), update(1, 900, 600)}, std::nullopt, 900, false},
        {"the sum unchanged", {update(1, 1000, 500)}, std::nullopt, 1000},
        {"a refused move", {update(0, 5000, 0)}, std::nullopt, 1000},
        {"a repair",
         {zq::NpcEvent{.kind = zq::NpcEventKind::RepairAnswer, .amount = 880}},
         "Repaired for 120 T224.",
         880},
        {"a repair not paid", {zq::NpcEvent{.kind = zq::NpcEventKind::RepairAnswer, .amount = 0}}, std::nullopt, 1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        window.money = 1000;
        npc.vaultMoney = c.vaultSeen ? 500 : 0;
        npc.vaultMoneyKnown = c.vaultSeen;
        npc.boughtItem.reset();
        window.inventory.take(bag(2, 0));
        zq::NpcEventResult result;
        for (const zq::NpcEvent& event : c.events)
        {
            result = zq::applyNpcEvent(event, 251, npc, window, session, audio);
        }
        EXPECT_EQ(result.moneyLine, c.line);
        EXPECT_EQ(window.money, c.money);
    }
}

TEST_F(NpcWindowTest, itemsFromOtherBoxesAndUnsellableItemsAreNeverSold)
{
    openShop(false);
    for (const ItemBoxKind kind : {ItemBoxKind::Vault, ItemBoxKind::TradeBox, ItemBoxKind::ChaosMixBox})
    {
        const HeldItem held{item(zq::test::kApple), 5, kind};
        window.hand = held;
        EXPECT_TRUE(clickAt(300.0f, 200.0f));
        EXPECT_FALSE(window.hand.has_value());
        EXPECT_EQ(window.takeItemToReturn(), held);
    }
    // 471 and 435 have no definition in the kit tables; they are refused by type.
    for (const int type : {471, 474, 435})
    {
        window.hand = HeldItem{item(type), bag(0, 2), ItemBoxKind::Inventory};
        EXPECT_TRUE(clickAt(300.0f, 200.0f));
        EXPECT_TRUE(window.hand.has_value());
        EXPECT_FALSE(window.waiting);
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(playedSounds().empty()); // the shop's mouse plays nothing itself
}

TEST_F(NpcWindowTest, aValuableItemAsksFirst)
{
    openShop(false);
    const ItemBytes jewel = item(zq::test::kJewel);
    holdFromBag(jewel, bag(2, 2));
    EXPECT_TRUE(clickAt(300.0f, 200.0f));
    EXPECT_TRUE(npc.sellConfirmOpen);
    EXPECT_TRUE(sent().empty());

    dialogFrame({keys::kReturn}); // Enter does not confirm
    EXPECT_TRUE(npc.sellConfirmOpen);
    dialogFrame({}, {}, zq::Vec2{200.0f, 200.0f}); // a click elsewhere is swallowed
    EXPECT_TRUE(npc.sellConfirmOpen);
    EXPECT_FALSE(mouse.clicked);
    dialogFrame({keys::kEscape});
    EXPECT_FALSE(npc.sellConfirmOpen);
    EXPECT_FALSE(window.hand.has_value());
    ASSERT_NE(window.inventory.item(bag(2, 2)), nullptr); // back in its slot
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});

    // Level 5 makes a sword valuable; OK sells it.
    holdFromBag(item(zq::test::kSword, 5), bag(4, 0));
    EXPECT_TRUE(clickAt(300.0f, 200.0f));
    ASSERT_TRUE(npc.sellConfirmOpen);
    dialogFrame({}, {}, zq::Vec2{304.0f, 211.0f}); // OK, edges included
    EXPECT_FALSE(npc.sellConfirmOpen);
    EXPECT_EQ(sent(), std::vector<Frame>{sellFrame(bag(4, 0))});
    EXPECT_TRUE(window.waiting);

    // A jewel whose use on a bag item is on its way is neither sold nor asked about: a refused use puts it back in
    // its cell, where the bag would still show it sold.
    window.finishMove(false);
    window.inventory.take(bag(4, 0));
    holdFromBag(jewel, bag(2, 2));
    ASSERT_TRUE(window.setSlot(bag(5, 0), item(zq::test::kSword, 2, 20)));
    zq::UiMouse onSword{570.0f, 210.0f, true, true}; // the sword at column 5 of the right-hand panel
    window.handleMouse(onSword, session, audio);
    ASSERT_EQ(sent(), (std::vector<Frame>{{0xC1, 0x05, 0x26, static_cast<std::uint8_t>(bag(2, 2)),
                                           static_cast<std::uint8_t>(bag(5, 0))}}));
    EXPECT_TRUE(clickAt(300.0f, 200.0f));
    EXPECT_FALSE(npc.sellConfirmOpen);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(window.hand, (HeldItem{jewel, bag(2, 2), ItemBoxKind::Inventory}));
}

TEST_F(NpcWindowTest, repairModeAndRepairAll)
{
    openShop(false);
    EXPECT_FALSE(clickAt(290.0f, 370.0f)); // no repairs: the buy button position falls through to the goods
    EXPECT_FALSE(window.repairMode);

    openShop(true);
    EXPECT_TRUE(clickAt(290.0f, 370.0f));
    EXPECT_TRUE(window.repairMode);
    EXPECT_TRUE(clickAt(280.0f, 60.0f)); // goods in repair mode: consumed, nothing bought
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(clickAt(350.0f, 370.0f));
    EXPECT_FALSE(window.repairMode);
    EXPECT_TRUE(clickAt(375.0f, 365.0f));
    EXPECT_EQ(sent(), (std::vector<Frame>{Frame{0xC1, 0x05, 0x34, 255, 0}}));

    window.waiting = true; // clicks are ignored while a move waits, but the panel is used
    EXPECT_TRUE(clickAt(375.0f, 365.0f));
    EXPECT_TRUE(sent().empty());
}

TEST_F(NpcWindowTest, shopTooltipsShowTheBuyingPrice)
{
    openShop(false);
    mouse = zq::UiMouse{};
    mouse.x = 325.0f;
    mouse.y = 65.0f;
    npc.prepareOverlay(canvas, mouse, window, 0.0);
    const zq::ItemStats* shield = npc.box.item(2);
    ASSERT_NE(shield, nullptr);
    const std::string expected =
        "Buy " + zq::withThousands(zq::itemPrice(*shield, *npc.box.items.find(zq::test::kShield), 0, prices, nullptr));
    bool found = false;
    for (const zq::UiCall& call : callsOf(zq::UiCall::Kind::Text))
    {
        found = found || call.text == expected;
        EXPECT_EQ(call.text.rfind("Sell ", 0), std::string::npos);
    }
    EXPECT_TRUE(found) << expected;
}

// Vault --------------------------------------------------------------------------------------------------------

TEST_F(NpcWindowTest, moneyAmountsAreCheckedBeforeTheyGoOut)
{
    npc.open(2, false);
    window.money = 2'000'000'000;
    npc.vaultMoney = 500;
    moveMoney(false, ""); // an empty field sends 0
    EXPECT_EQ(sent(), std::vector<Frame>{moneyFrame(0, 0)});
    moveMoney(false, "2000000000");
    EXPECT_EQ(sent(), std::vector<Frame>{moneyFrame(0, 2'000'000'000)});
    EXPECT_FALSE(npc.takeMessage());
    moveMoney(false, "2000000001");
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(npc.takeMessage(), "T424");
    moveMoney(true, "501"); // more than the vault holds
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(npc.takeMessage(), "T423");
    moveMoney(true, "500");
    EXPECT_EQ(sent(), std::vector<Frame>{moneyFrame(1, 500)});

    // Escape only clicks; letters never enter the field.
    ASSERT_TRUE(clickAt(290.0f, 400.0f));
    dialogFrame({keys::kEscape}, "12ab3");
    EXPECT_TRUE(npc.moneyDialogOpen);
    EXPECT_EQ(npc.amountField.text, "123");
}

// The money dialog's OK button beside its field confirms as Enter does; a click beside it is used up and confirms
// nothing.
TEST_F(NpcWindowTest, theMoneyDialogsOkButtonConfirms)
{
    npc.open(2, false);
    npc.vaultMoney = 500;
    const zq::Texture* ok = npc.textures[19];
    const zq::Texture* okLit = npc.textures[20];
    ASSERT_NE(ok, okLit);
    struct Case
    {
        zq::Vec2 at;
        bool confirms;
    };
    const Case cases[] = {{{373.0f, 98.0f}, true},   {{412.9f, 118.9f}, true}, {{372.9f, 105.0f}, false},
                          {{413.0f, 105.0f}, false}, {{390.0f, 97.9f}, false}, {{390.0f, 119.0f}, false}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(clickAt(340.0f, 400.0f));
        dialogFrame({}, "40");
        playedSounds();
        mouse = zq::UiMouse{};
        mouse.x = c.at.x;
        mouse.y = c.at.y;
        canvas.calls.clear();
        npc.prepareOverlay(canvas, mouse, window, 0.0);
        const auto images = callsOf(zq::UiCall::Kind::Image);
        ASSERT_FALSE(images.empty());
        EXPECT_TRUE(zq::test::sameRect(images.back().rect, {373.0f, 98.0f, 40.0f, 21.0f})) << images.back().rect;
        EXPECT_EQ(images.back().texture, c.confirms ? okLit : ok) << c.at.x << ", " << c.at.y;

        dialogFrame({}, {}, c.at);
        EXPECT_FALSE(mouse.clicked);
        EXPECT_EQ(npc.moneyDialogOpen, !c.confirms) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(sent(), c.confirms ? std::vector<Frame>{moneyFrame(1, 40)} : std::vector<Frame>{})
            << c.at.x << ", " << c.at.y;
        EXPECT_EQ(playedSounds().size(), c.confirms ? 1u : 0u);
        npc.moneyDialogOpen = false;
    }
}

TEST_F(NpcWindowTest, aLockedVaultWithdrawsMoneyOnceOnThePinAnswer)
{
    npc.open(2, false);
    npc.onVaultEvent(1, window, session);
    npc.vaultMoney = 1000;
    moveMoney(true, "700");
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(npc.pad.purpose, 1);
    EXPECT_EQ(npc.pendingWithdrawal, (zq::PendingWithdrawal{true, 0, 0, 700, {}}));
    enterOnPad("2468");
    const Frame unlock{0xC1, 0x10, 0x83, 0, 0xa4, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(sent(), std::vector<Frame>{unlock});
    EXPECT_EQ(npc.pad.purpose, 0);

    zq::applyNpcEvent(zq::NpcEvent{.kind = zq::NpcEventKind::VaultState, .value = 12}, 0, npc, window, session, audio);
    EXPECT_EQ(sent(), std::vector<Frame>{moneyFrame(1, 700)});
    EXPECT_TRUE(npc.locked);
    EXPECT_TRUE(npc.unlocked);
    EXPECT_FALSE(npc.pendingWithdrawal);
    npc.onVaultEvent(12, window, session);
    EXPECT_TRUE(sent().empty());

    moveMoney(true, "100"); // unlocked for the visit: straight out
    EXPECT_EQ(sent(), std::vector<Frame>{moneyFrame(1, 100)});
}

TEST_F(NpcWindowTest, aDeferredItemGoesOutOnlyWhileTheHandStillHoldsIt)
{
    const ItemBytes sword = item(zq::test::kSword, 1);
    const ItemBytes apple = item(zq::test::kApple, 0, 3);
    const auto lockedVault = [&]
    {
        npc.open(2, false);
        const std::vector<zq::InventorySlot> stored{{0, sword}, {9, apple}};
        npc.setContents(stored);
        npc.onVaultEvent(1, window, session);
        window.vaultLocked = true;
        window.hand.reset();
        window.waiting = false;
    };

    // The item waits for the PIN and goes out once it is accepted.
    lockedVault();
    ASSERT_TRUE(clickAt(280.0f, 55.0f));
    EXPECT_EQ(window.hand, (HeldItem{sword, 0, ItemBoxKind::Vault}));
    window.sendMove(session, ItemBoxKind::Inventory, bag(0, 0));
    ASSERT_EQ(window.deferredMoveSlot, bag(0, 0));
    npc.deferItemWithdrawal(*window.deferredMoveSlot, window);
    EXPECT_EQ(npc.pad.purpose, 1);
    EXPECT_TRUE(sent().empty());
    npc.onVaultEvent(12, window, session);
    EXPECT_EQ(sent(), std::vector<Frame>{moveFrame(2, 0, sword, 0, bag(0, 0))});
    EXPECT_TRUE(window.waiting);

    // Put back before the PIN: nothing goes out for it.
    lockedVault();
    ASSERT_TRUE(clickAt(280.0f, 55.0f));
    npc.deferItemWithdrawal(bag(0, 0), window);
    npc.pad.purpose = 0;
    npc.takeBack(*window.hand); // the player drops it back before the PIN
    window.hand.reset();
    npc.onVaultEvent(12, window, session);
    EXPECT_TRUE(sent().empty());
    EXPECT_NE(npc.box.item(0), nullptr);

    // Another item picked after it is neither sent nor lost, nor is the very same item picked from another vault
    // slot: the acceptance names the slot that waited.
    const struct
    {
        const char* what;
        zq::Vec2 at;
        HeldItem picked;
    } others[] = {
        {"the apple in slot 9", {300.0f, 75.0f}, {apple, 9, ItemBoxKind::Vault}},
        {"the same sword in slot 2", {320.0f, 55.0f}, {sword, 2, ItemBoxKind::Vault}},
    };
    for (const auto& other : others)
    {
        SCOPED_TRACE(other.what);
        lockedVault();
        npc.box.put(2, sword);
        ASSERT_TRUE(clickAt(280.0f, 55.0f));
        npc.deferItemWithdrawal(bag(0, 0), window);
        npc.pad.purpose = 0;
        npc.takeBack(*window.hand);
        window.hand.reset();
        ASSERT_TRUE(clickAt(other.at.x, other.at.y));
        EXPECT_EQ(window.hand, other.picked);
        npc.onVaultEvent(12, window, session);
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(window.hand, other.picked);
        EXPECT_FALSE(window.waiting);
        EXPECT_FALSE(npc.pendingWithdrawal);
    }

    // A refused PIN (or entry): the server keeps the item in the vault, and so does the window; a later
    // acceptance sends nothing for it.
    for (const int refusal : {10, 11, 13})
    {
        SCOPED_TRACE(refusal);
        lockedVault();
        ASSERT_TRUE(clickAt(280.0f, 55.0f));
        window.sendMove(session, ItemBoxKind::Inventory, bag(0, 0));
        npc.deferItemWithdrawal(*std::exchange(window.deferredMoveSlot, std::nullopt), window);
        npc.pad.purpose = 0;
        zq::applyNpcEvent(zq::NpcEvent{.kind = zq::NpcEventKind::VaultState, .value = refusal}, 0, npc, window, session,
                          audio);
        EXPECT_FALSE(window.hand.has_value());
        EXPECT_TRUE(window.returnSoundPending);
        const std::optional<HeldItem> back = window.takeItemToReturn();
        ASSERT_TRUE(back.has_value());
        npc.takeBack(*back);
        ASSERT_NE(npc.box.slotBytes(0), nullptr);
        EXPECT_EQ(*npc.box.slotBytes(0), sword);
        EXPECT_FALSE(npc.pendingWithdrawal);
        npc.onVaultEvent(12, window, session);
        EXPECT_TRUE(sent().empty());
        window.returnSoundPending = false;
    }
}

TEST_F(NpcWindowTest, dropsOnTheVault)
{
    npc.open(2, false);
    const ItemBytes shield = item(zq::test::kShield);
    holdFromBag(shield, bag(3, 0));
    EXPECT_TRUE(clickAt(300.0f, 80.0f)); // a 2 x 2 item centred there lies at (0, 1)
    EXPECT_EQ(sent(), std::vector<Frame>{moveFrame(0, bag(3, 0), shield, 2, 8)});
    EXPECT_TRUE(window.waiting);
    window.onItemMoved(2, 8, shield, audio);
    npc.onItemMoved(2, 8, shield);
    ASSERT_NE(npc.box.item(8), nullptr);

    // A drop that does not fit goes back with the pick-up sound.
    holdFromBag(item(zq::test::kSword), bag(0, 0));
    EXPECT_TRUE(clickAt(300.0f, 80.0f));
    EXPECT_FALSE(window.hand.has_value());
    EXPECT_NE(window.inventory.item(bag(0, 0)), nullptr);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/pGetItem.wav"});

    for (const int type : {471, 472, 473, 474})
    {
        window.hand = HeldItem{item(type), bag(5, 5), ItemBoxKind::Inventory};
        EXPECT_TRUE(clickAt(400.0f, 300.0f));
        EXPECT_TRUE(window.hand.has_value());
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(window.waiting);
}

TEST_F(NpcWindowTest, aClickOnAVaultItemTakesItIntoTheHandButNotInRepairMode)
{
    npc.open(2, false);
    for (const bool repairing : {true, false})
    {
        SCOPED_TRACE(repairing ? "repair mode" : "no repair mode");
        npc.setContents(std::vector<zq::InventorySlot>{{0, item(zq::test::kSword)}});
        window.repairMode = repairing;
        playedSounds();
        EXPECT_TRUE(clickAt(280.0f, 60.0f)) << "the click on the item is used either way";
        EXPECT_EQ(window.hand.has_value(), !repairing);
        EXPECT_EQ(npc.box.item(0) != nullptr, repairing);
        EXPECT_EQ(playedSounds(),
                  repairing ? std::vector<std::string>{} : std::vector<std::string>{"Sound/pGetItem.wav"});
    }
    EXPECT_TRUE(sent().empty()) << "the move goes out when the item is dropped";
}

TEST_F(NpcWindowTest, shortcutsFindTheFreePlaceAndTheSlotUnderTheMouse)
{
    npc.open(2, false);
    EXPECT_EQ(npc.freePlace(zq::test::kShield), (std::array<float, 2>{285.0f, 60.0f}));
    const std::vector<zq::InventorySlot> stored{{0, item(zq::test::kSword)}};
    npc.setContents(stored);
    const std::optional<std::array<float, 2>> place = npc.freePlace(zq::test::kShield);
    ASSERT_TRUE(place);
    EXPECT_EQ(*place, (std::array<float, 2>{305.0f, 60.0f}));
    // The point maps back to the cell it was found for: a click there stores the shield in slot 1.
    holdFromBag(item(zq::test::kShield), bag(0, 0));
    EXPECT_TRUE(clickAt((*place)[0], (*place)[1]));
    EXPECT_EQ(sent(), std::vector<Frame>{moveFrame(0, bag(0, 0), item(zq::test::kShield), 2, 1)});
    window.waiting = false;
    window.hand.reset();

    mouse = zq::UiMouse{};
    mouse.x = 280.0f;
    mouse.y = 95.0f; // the sword's third cell
    EXPECT_EQ(npc.slotUnder(mouse, window), 0);
    npc.pad.open(1);
    EXPECT_EQ(npc.slotUnder(mouse, window), std::nullopt); // not while a dialog is shown
    EXPECT_EQ(npc.freePlace(zq::test::kShield), std::nullopt);
    npc.pad.purpose = 0;

    npc.pickUp(0, window, audio);
    EXPECT_EQ(window.hand, (HeldItem{item(zq::test::kSword), 0, ItemBoxKind::Vault}));
    EXPECT_EQ(npc.box.item(0), nullptr);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/pGetItem.wav"});
}

TEST_F(NpcWindowTest, cellStatesShowWhereAHeldItemWouldLand)
{
    npc.open(2, false);
    const std::vector<zq::InventorySlot> stored{{0, item(zq::test::kSword)}};
    npc.setContents(stored);
    mouse = zq::UiMouse{};
    mouse.x = 280.0f;
    mouse.y = 55.0f;
    std::array<int, 120> states = npc.cellStates(mouse, window);
    EXPECT_EQ(states[0], 2); // the hovered item's cells
    EXPECT_EQ(states[16], 2);
    EXPECT_EQ(states[1], 0);

    struct Case
    {
        int type;
        int state;
    };
    for (const Case c : {Case{zq::test::kApple, 3}, Case{zq::test::kJewel, 4}})
    {
        window.hand = HeldItem{item(c.type), bag(0, 0), ItemBoxKind::Inventory};
        states = npc.cellStates(mouse, window);
        EXPECT_EQ(states[0], c.state) << c.type;
        EXPECT_EQ(states[8], 1) << c.type; // covered, not under the drop
    }
    mouse.x = 300.0f; // a free cell
    states = npc.cellStates(mouse, window);
    EXPECT_EQ(states[1], 2);
    window.waiting = true;
    states = npc.cellStates(mouse, window);
    EXPECT_EQ(states[1], 0);
}

TEST_F(NpcWindowTest, theLockButtonOpensTheRightEntry)
{
    npc.open(2, false);
    ASSERT_TRUE(clickAt(390.0f, 400.0f));
    EXPECT_EQ(npc.pad.purpose, 4);
    npc.pad.purpose = 0;
    npc.onVaultEvent(1, window, session);
    ASSERT_TRUE(clickAt(390.0f, 400.0f));
    EXPECT_EQ(npc.pad.purpose, 3);

    // The pad's refusal becomes the window's message.
    npc.pad.open(1);
    for (int i = 0; i < 4; ++i)
    {
        const auto zero = std::find(npc.pad.layout.begin(), npc.pad.layout.end(), 0) - npc.pad.layout.begin();
        dialogFrame(
            {}, {},
            zq::Vec2{239.0f + 40.0f * static_cast<float>(zero % 5), 166.0f + 40.0f * static_cast<float>(zero / 5)});
    }
    dialogFrame({}, {}, zq::Vec2{300.0f, 245.0f});
    EXPECT_EQ(npc.takeMessage(), "T442");
    EXPECT_FALSE(npc.takeMessage());
}

TEST_F(NpcWindowTest, vaultAnswers)
{
    npc.open(2, false);
    struct Case
    {
        int subCode;
        std::optional<int> text;
        bool locked;
    };
    const std::vector<Case> cases{{1, std::nullopt, true}, {10, 440, true},          {11, 441, true},
                                  {13, 401, true},         {0, std::nullopt, false}, {99, std::nullopt, false}};
    for (const Case& c : cases)
    {
        const zq::NpcEventResult result = zq::applyNpcEvent(
            zq::NpcEvent{.kind = zq::NpcEventKind::VaultState, .value = c.subCode}, 0, npc, window, session, audio);
        EXPECT_EQ(result.text, c.text) << c.subCode;
        EXPECT_EQ(npc.locked, c.locked) << c.subCode;
        EXPECT_FALSE(npc.unlocked);
    }
    zq::applyNpcEvent(zq::NpcEvent{.kind = zq::NpcEventKind::VaultMoney, .value = 1, .amount = 77, .amount2 = 88}, 0,
                      npc, window, session, audio);
    EXPECT_EQ(window.money, 77u);
    EXPECT_EQ(npc.vaultMoney, 88u);
}

// The demo's own words in the shop that repairs and in the vault, in the game's faces at 640 x 480: each stays
// inside the panel and a label ends before the figure written after it on its line ("Repair all" ran under the
// cost beside it).
TEST_F(NpcWindowTest, theDemoTextsOfTheShopAndTheVaultNeitherOverlapNorLeaveThePanel)
{
    const std::vector<std::string> demo = zq::demodata::demoTexts();
    for (std::size_t id = 0; id < demo.size(); ++id)
    {
        tables.text(static_cast<int>(id), demo[id]);
    }
    const std::unique_ptr<zq::UiCanvas> game = zq::test::defaultGameCanvas();
    for (const int mode : {1, 2})
    {
        npc.open(mode, true);
        npc.vaultMoney = 1234567;
        game->calls.clear();
        npc.prepare(*game, zq::UiMouse{}, window);
        std::vector<zq::UiCall> texts;
        for (const zq::UiCall& call : game->calls)
        {
            if (call.kind == zq::UiCall::Kind::Text)
            {
                EXPECT_TRUE(call.rect.x >= 260.0f && call.rect.x + call.rect.width <= 450.0f)
                    << "mode " << mode << ": " << call.text;
                texts.push_back(call);
            }
        }
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            for (std::size_t j = i + 1; j < texts.size(); ++j)
            {
                const zq::UiRect& a = texts[i].rect;
                const zq::UiRect& b = texts[j].rect;
                const bool overlap =
                    a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
                EXPECT_FALSE(overlap) << "mode " << mode << ": \"" << texts[i].text << "\" and \"" << texts[j].text
                                      << "\"";
            }
        }
    }
}

// The hints of the vault's three buttons stand under them, inside the panel and over none of its words: above the
// buttons, the deposit's hint covered the fee's label.
TEST_F(NpcWindowTest, theVaultButtonsHintsCoverNoneOfThePanelsWords)
{
    const std::vector<std::string> demo = zq::demodata::demoTexts();
    for (std::size_t id = 0; id < demo.size(); ++id)
    {
        tables.text(static_cast<int>(id), demo[id]);
    }
    const std::unique_ptr<zq::UiCanvas> game = zq::test::defaultGameCanvas();
    npc.open(2, false);
    npc.vaultMoney = 1234567;
    game->calls.clear();
    npc.prepare(*game, zq::UiMouse{}, window);
    std::vector<zq::UiCall> words;
    std::copy_if(game->calls.begin(), game->calls.end(), std::back_inserter(words),
                 [](const zq::UiCall& c) { return c.kind == zq::UiCall::Kind::Text; });
    ASSERT_TRUE(std::any_of(words.begin(), words.end(), [&](const zq::UiCall& c) { return c.text == demo[266]; }));
    for (const auto& [x, text] : {std::pair{290.0f, 235}, std::pair{340.0f, 236}, std::pair{390.0f, 242}})
    {
        mouse = zq::UiMouse{};
        mouse.x = x;
        mouse.y = 400.0f;
        game->calls.clear();
        npc.prepareOverlay(*game, mouse, window, 0.0);
        ASSERT_FALSE(game->calls.empty()) << text;
        bool named = false;
        for (const zq::UiCall& hint : game->calls)
        {
            named = named || hint.text == demo[static_cast<std::size_t>(text)];
            const zq::UiRect& a = hint.rect;
            EXPECT_GE(a.y, 414.0f) << text << ": under the buttons";
            EXPECT_LE(a.y + a.height, 433.0f) << text << ": inside the panel";
            for (const zq::UiCall& word : words)
            {
                const zq::UiRect& b = word.rect;
                const bool overlap =
                    a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
                EXPECT_FALSE(overlap) << text << " over \"" << word.text << "\"";
            }
        }
        EXPECT_TRUE(named) << text;
    }
}

TEST_F(NpcWindowTest, theVaultShowsTheFeeForTheHeroAndTheLock)
{
    npc.open(2, false);
    window.heroStats.level = 50;
    const auto feeText = [&]
    {
        canvas.calls.clear();
        npc.prepare(canvas, zq::UiMouse{}, window);
        for (const zq::UiCall& call : callsOf(zq::UiCall::Kind::Text))
        {
            if (call.rect.x == 380.0f && call.rect.y == 374.0f)
            {
                return call.text;
            }
        }
        return std::string("none");
    };
    EXPECT_EQ(feeText(), "100");
    npc.locked = true;
    EXPECT_EQ(feeText(), "200");
    window.heroStats.level = 1;
    npc.locked = false;
    EXPECT_EQ(feeText(), "1");
}

TEST_F(NpcWindowTest, openingAndClosingThroughTheAnswers)
{
    zq::NpcEventResult result = zq::applyNpcEvent(zq::NpcEvent{.kind = zq::NpcEventKind::WindowOpened, .value = 1}, 246,
                                                  npc, window, session, audio);
    EXPECT_EQ(npc.mode(), 1);
    EXPECT_TRUE(npc.canRepair);
    EXPECT_TRUE(window.isOpen);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{"Sound/iButtonClick.wav", "Sound/iCreateWindow.wav"}));
    result = zq::applyNpcEvent(zq::NpcEvent{.kind = zq::NpcEventKind::WindowOpened, .value = 3}, 0, npc, window,
                               session, audio);
    EXPECT_TRUE(result.openChaosMix);
    EXPECT_EQ(npc.mode(), 1);

    const std::vector<zq::InventorySlot> stored{{4, item(zq::test::kApple)}};
    zq::applyNpcEvent(zq::NpcEvent{.kind = zq::NpcEventKind::WindowOpened, .value = 2}, 0, npc, window, session, audio);
    zq::applyNpcEvent(zq::NpcEvent{.kind = zq::NpcEventKind::ItemList, .value = 0, .items = stored}, 0, npc, window,
                      session, audio);
    EXPECT_EQ(npc.mode(), 2);
    EXPECT_FALSE(npc.canRepair);
    EXPECT_NE(npc.box.item(4), nullptr);

    npc.vaultMoney = 5;
    zq::applyNpcEvent(zq::NpcEvent{.kind = zq::NpcEventKind::VaultClosed}, 0, npc, window, session, audio);
    EXPECT_EQ(npc.mode(), 0);
    EXPECT_FALSE(window.isOpen);
    EXPECT_EQ(npc.box.item(4), nullptr);
    EXPECT_EQ(npc.vaultMoney, 5u);
}

} // namespace
