// The inventory window's hand and its answers: the requests it sends, the sounds it asks for, the items it
// puts back, and the session events that change the bag.
#include "tests/windows/InventoryFixture.hpp"

#include <gtest/gtest.h>

namespace
{

using zq::HeldItem;
using zq::ItemBoxKind;
using zq::ItemBytes;
using Frame = std::vector<std::uint8_t>;

constexpr const char* kGet = "Sound/pGetItem.wav";

Frame moveFrame(int srcKind, int srcSlot, const ItemBytes& b, int dstKind, int dstSlot)
{
    return {0xC1, 0x0B, 0x24, static_cast<std::uint8_t>(srcKind), static_cast<std::uint8_t>(srcSlot), b[0],
            b[1], b[2], b[3], static_cast<std::uint8_t>(dstKind), static_cast<std::uint8_t>(dstSlot)};
}

Frame useFrame(int slot, int target)
{
    return {0xC1, 0x05, 0x26, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(target)};
}

class InventoryHandTest : public zq::test::InventoryTest
{
};

TEST_F(InventoryHandTest, aBagItemMovesThroughTheHandAndLandsWhereTheServerSays)
{
    const ItemBytes sword = item(zq::test::kSword, 3, 20);
    ASSERT_TRUE(window.setSlot(bag(0, 0), sword));
    window.takeEquipmentChanged();

    window.pickUp(bag(0, 0), audio);
    EXPECT_EQ(window.hand, (HeldItem{sword, bag(0, 0), ItemBoxKind::Inventory}));
    EXPECT_EQ(window.inventory.item(bag(0, 0)), nullptr);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kGet});
    EXPECT_FALSE(window.takeEquipmentChanged()); // a pick-up does not change the look

    window.pickUp(bag(0, 0), audio); // nothing there, and the hand is taken
    EXPECT_TRUE(playedSounds().empty());

    window.sendMove(session, ItemBoxKind::Inventory, 0);
    EXPECT_EQ(sent(), std::vector<Frame>{moveFrame(0, bag(0, 0), sword, 0, 0)});
    EXPECT_TRUE(window.waiting);
    EXPECT_TRUE(window.hand.has_value()); // until the answer
    EXPECT_EQ(window.takeReturnSource(), ItemBoxKind::Inventory);
    EXPECT_EQ(window.takeReturnSource(), std::nullopt);

    window.onItemMoved(0, 0, sword, audio);
    EXPECT_FALSE(window.waiting);
    EXPECT_FALSE(window.hand.has_value());
    ASSERT_NE(window.inventory.item(0), nullptr);
    EXPECT_EQ(window.inventory.item(0)->type, zq::test::kSword);
    EXPECT_TRUE(window.takeEquipmentChanged());
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kGet});

    // An accepted move into another window's box leaves the bag alone: the box's slot numbers are not the bag's, and
    // that box fills itself from the same answer.
    for (const ItemBoxKind kind :
         {ItemBoxKind::Inventory, ItemBoxKind::TradeBox, ItemBoxKind::Vault, ItemBoxKind::ChaosMixBox})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        window.setContents({});
        const ItemBytes apple = item(zq::test::kApple);
        ASSERT_TRUE(window.setSlot(bag(0, 1), apple));
        window.pickUp(bag(0, 1), audio);
        window.sendMove(session, kind, bag(2, 2));
        window.onItemMoved(static_cast<int>(kind), bag(2, 2), apple, audio);
        EXPECT_FALSE(window.hand.has_value());
        EXPECT_EQ(window.inventory.item(bag(2, 2)) != nullptr, kind == ItemBoxKind::Inventory);
        EXPECT_EQ(window.inventory.item(bag(0, 1)), nullptr);
        sent();
    }
}

TEST_F(InventoryHandTest, refusedMovesPutItemsBackWhereTheyCameFrom)
{
    // From the vault: the item goes to the item to return, with its kind and slot.
    const ItemBytes jewel = item(zq::test::kJewel);
    window.hold(jewel, ItemBoxKind::Vault, 17, audio);
    window.sendMove(session, ItemBoxKind::Inventory, bag(3, 3));
    EXPECT_EQ(sent(), std::vector<Frame>{moveFrame(2, 17, jewel, 0, bag(3, 3))});
    EXPECT_EQ(window.takeReturnSource(), ItemBoxKind::Vault);
    window.onItemMoved(255, 0, jewel, audio);
    EXPECT_FALSE(window.hand.has_value());
    EXPECT_FALSE(window.waiting);
    EXPECT_EQ(window.takeItemToReturn(), (HeldItem{jewel, 17, ItemBoxKind::Vault}));
    EXPECT_EQ(window.takeItemToReturn(), std::nullopt);
    EXPECT_EQ(window.inventory.item(bag(3, 3)), nullptr);

    // From the bag: straight back into its slot.
    const ItemBytes shield = item(zq::test::kShield, 0, 30);
    window.setSlot(bag(4, 4), shield);
    window.pickUp(bag(4, 4), audio);
    window.sendMove(session, ItemBoxKind::TradeBox, 5);
    EXPECT_EQ(window.takeReturnSource(), std::nullopt); // not a move into the inventory
    window.onItemMoved(255, 0, shield, audio);
    ASSERT_NE(window.inventory.item(bag(4, 4)), nullptr);
    EXPECT_EQ(window.inventory.ownerAt(5, 5), bag(4, 4));
    EXPECT_EQ(window.takeItemToReturn(), std::nullopt);

    // A failed sale: back, with the return sound asked of the scene.
    window.pickUp(bag(4, 4), audio);
    window.waiting = true;
    window.finishMove(false);
    EXPECT_FALSE(window.waiting);
    EXPECT_TRUE(window.returnSoundPending);
    EXPECT_NE(window.inventory.item(bag(4, 4)), nullptr);
}

TEST_F(InventoryHandTest, closingKeepsAnItemWhoseAnswerIsAwaited)
{
    const ItemBytes sword = item(zq::test::kSword);
    window.setSlot(bag(2, 0), sword);
    window.open(audio, true);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{"Sound/iButtonClick.wav", "Sound/iCreateWindow.wav"}));
    window.open(audio, true); // already open
    EXPECT_TRUE(playedSounds().empty());

    window.pickUp(bag(2, 0), audio);
    window.sendMove(session, ItemBoxKind::Inventory, bag(6, 0));
    window.repairMode = true;
    window.close();
    EXPECT_FALSE(window.isOpen);
    EXPECT_FALSE(window.repairMode);
    EXPECT_TRUE(window.hand.has_value());
    EXPECT_FALSE(window.returnSoundPending);

    // Not waiting: the item goes back as the window closes.
    window.waiting = false;
    window.toggle(audio);
    EXPECT_TRUE(window.isOpen);
    window.toggle(audio);
    EXPECT_FALSE(window.isOpen);
    EXPECT_FALSE(window.hand.has_value());
    EXPECT_TRUE(window.returnSoundPending);
    EXPECT_NE(window.inventory.item(bag(2, 0)), nullptr);

    // Nor does closing take back an item whose drop to the ground awaits its answer: the answer says where it goes.
    window.returnSoundPending = false;
    window.open(audio, false);
    window.pickUp(bag(2, 0), audio);
    window.groundCell = zq::GroundCell{10, 20};
    sent();
    window.dropHeldItem(session, audio);
    ASSERT_TRUE(window.dropPending);
    ASSERT_EQ(sent(), (std::vector<Frame>{{0xC1, 0x06, 0x23, 10, 20, static_cast<std::uint8_t>(bag(2, 0))}}));
    window.close();
    EXPECT_TRUE(window.hand.has_value());
    EXPECT_FALSE(window.returnSoundPending);
    EXPECT_EQ(window.inventory.item(bag(2, 0)), nullptr);
    window.onDropAnswer(1, bag(2, 0));
    EXPECT_FALSE(window.hand.has_value());
    EXPECT_EQ(window.inventory.item(bag(2, 0)), nullptr);
}

TEST_F(InventoryHandTest, aWithdrawalFromALockedVaultWaitsForThePin)
{
    const ItemBytes jewel = item(zq::test::kJewel);
    window.vaultLocked = true;
    window.hold(jewel, ItemBoxKind::Vault, 40, audio);
    window.sendMove(session, ItemBoxKind::Inventory, bag(1, 1));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(window.deferredMoveSlot, bag(1, 1));
    EXPECT_FALSE(window.waiting);
    EXPECT_TRUE(window.hand.has_value());

    // Within the vault the lock does not matter.
    window.sendMove(session, ItemBoxKind::Vault, 41);
    EXPECT_EQ(sent(), std::vector<Frame>{moveFrame(2, 40, jewel, 2, 41)});

    window.forgetHeldItem();
    EXPECT_FALSE(window.hand.has_value());
    EXPECT_FALSE(window.waiting);
    window.sendMove(session, ItemBoxKind::Vault, 41); // nothing held
    EXPECT_TRUE(sent().empty());
}

TEST_F(InventoryHandTest, quickUseKeys)
{
    EXPECT_EQ(window.hotkeyBytes(), (std::array<std::uint8_t, 3>{0, 4, 8}));
    const std::array<std::uint8_t, 3> fromServer{1, 5, 8};
    window.setHotkeyItems(fromServer);
    EXPECT_EQ(window.quickUseItems, (zq::QuickSlotTypes{449, 453, 456}));
    EXPECT_EQ(window.hotkeyBytes(), fromServer);
    window.quickUseItems = {448, 452, 456};

    EXPECT_FALSE(window.useHotkeyItem(0, session, audio)); // nothing to use
    window.setSlot(bag(7, 7), item(zq::test::kApple, 0, 3));
    window.setSlot(bag(0, 0), item(zq::test::kApple, 0, 2));
    EXPECT_EQ(window.hotkeyItemCount(0), 5);

    window.trading = true;
    EXPECT_TRUE(window.useHotkeyItem(0, session, audio));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(window.takeMessages(), std::vector<std::int32_t>{474});
    window.trading = false;
    // So is it while the vault is open, and only then of the other windows.
    for (const int other : {1, 2, 3, 4})
    {
        window.otherWindow = other;
        EXPECT_TRUE(window.useHotkeyItem(0, session, audio)) << other;
        if (other == 2)
        {
            EXPECT_TRUE(sent().empty());
            EXPECT_EQ(window.takeMessages(), std::vector<std::int32_t>{474});
        }
        else
        {
            EXPECT_EQ(sent(), std::vector<Frame>{useFrame(bag(7, 7), 0)}) << other;
            EXPECT_TRUE(window.takeMessages().empty()) << other;
        }
        window.usePending = false;
    }
    window.otherWindow = 0;
    playedSounds();

    EXPECT_TRUE(window.useHotkeyItem(0, session, audio));
    EXPECT_EQ(sent(), std::vector<Frame>{useFrame(bag(7, 7), 0)}); // from the bottom right
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/pEatApple.wav"});
    EXPECT_TRUE(window.usePending);
    EXPECT_TRUE(window.useHotkeyItem(0, session, audio)); // the key is taken, the use waits for the answer
    EXPECT_TRUE(sent().empty());

    window.onDurability(bag(7, 7), 2, true);
    EXPECT_FALSE(window.usePending);
    EXPECT_EQ(window.hotkeyItemCount(0), 4);
}

TEST_F(InventoryHandTest, newContentsEndEveryWaitAndHandBackForeignItems)
{
    window.setSlot(bag(0, 0), item(zq::test::kSword));
    window.hold(item(zq::test::kJewel), ItemBoxKind::ChaosMixBox, 9, audio);
    window.sendMove(session, ItemBoxKind::Inventory, bag(5, 0));
    window.usePending = true;
    window.dropPending = true;
    window.takeEquipmentChanged();

    const std::vector<zq::SlotItem> records{{0, item(zq::test::kSword)},
                                            {static_cast<std::uint8_t>(bag(3, 3)), item(zq::test::kApple, 0, 4)}};
    window.setContents(records);
    EXPECT_FALSE(window.waiting);
    EXPECT_FALSE(window.usePending);
    EXPECT_FALSE(window.dropPending);
    EXPECT_FALSE(window.hand.has_value());
    EXPECT_EQ(window.takeItemToReturn(), (HeldItem{item(zq::test::kJewel), 9, ItemBoxKind::ChaosMixBox}));
    EXPECT_EQ(window.inventory.item(bag(0, 0)), nullptr);
    EXPECT_NE(window.inventory.item(0), nullptr);
    EXPECT_NE(window.inventory.item(bag(3, 3)), nullptr);
    EXPECT_TRUE(window.takeEquipmentChanged());

    // A held bag item is part of the new contents; nothing is handed back.
    window.pickUp(bag(3, 3), audio);
    window.setContents({});
    EXPECT_FALSE(window.hand.has_value());
    EXPECT_EQ(window.takeItemToReturn(), std::nullopt);
    for (int slot = 0; slot < zq::Inventory::kSlotCount; ++slot)
    {
        EXPECT_EQ(window.inventory.item(slot), nullptr) << slot;
    }
}

TEST_F(InventoryHandTest, itemEventsChangeTheSlotsTheyName)
{
    const ItemBytes wings = item(zq::test::kWings);
    window.setSlotBytes(7, wings);
    EXPECT_TRUE(window.takeEquipmentChanged());
    window.setSlotBytes(253, wings); // the scene's own slots
    window.setSlotBytes(bag(1, 0), item(zq::test::kArrows, 0, 50));
    EXPECT_FALSE(window.takeEquipmentChanged());

    // Drops: refused puts the item back and asks for the sound; accepted clears the slot and the hand.
    window.pickUp(bag(1, 0), audio);
    window.dropPending = true;
    window.onDropAnswer(0, bag(1, 0));
    EXPECT_FALSE(window.dropPending);
    EXPECT_TRUE(window.returnSoundPending);
    EXPECT_NE(window.inventory.item(bag(1, 0)), nullptr);
    window.pickUp(bag(1, 0), audio);
    window.onDropAnswer(1, bag(1, 0));
    EXPECT_FALSE(window.hand.has_value());
    EXPECT_EQ(window.inventory.item(bag(1, 0)), nullptr);

    window.usePending = true;
    window.onItemDeleted(7, false);
    EXPECT_EQ(window.inventory.item(7), nullptr);
    EXPECT_TRUE(window.takeEquipmentChanged());
    EXPECT_TRUE(window.usePending);
    window.onItemDeleted(255, true);
    EXPECT_FALSE(window.usePending);

    // Durability of an empty slot changes nothing but may end the use.
    window.usePending = true;
    window.onDurability(bag(5, 5), 9, true);
    EXPECT_EQ(window.inventory.item(bag(5, 5)), nullptr);
    EXPECT_FALSE(window.usePending);
    window.setSlot(bag(5, 5), item(zq::test::kSword, 2, 30));
    window.onDurability(bag(5, 5), 9, false);
    EXPECT_EQ(window.inventory.item(bag(5, 5))->durability, 9);
    EXPECT_EQ(window.inventory.item(bag(5, 5))->level, 2);

    // An item the server gives lands in its slot; what the hand holds is still the hero's (or still offered in the
    // trade) and stays there, the equipment's look untouched.
    const ItemBytes sword = item(zq::test::kSword, 4);
    window.setSlot(bag(6, 0), sword);
    window.takeEquipmentChanged();
    const struct
    {
        const char* what;
        HeldItem held;
    } gifts[] = {
        {"a bag item", {sword, bag(6, 0), ItemBoxKind::Inventory}},
        {"an item of the own trade offer", {item(zq::test::kShield), 3, ItemBoxKind::TradeBox}},
        {"a vault item", {item(zq::test::kApple), 40, ItemBoxKind::Vault}},
    };
    for (const auto& gift : gifts)
    {
        SCOPED_TRACE(gift.what);
        if (gift.held.sourceKind == ItemBoxKind::Inventory)
        {
            window.pickUp(gift.held.sourceSlot, audio);
        }
        else
        {
            window.hold(gift.held.bytes, gift.held.sourceKind, gift.held.sourceSlot, audio);
        }
        window.placeItem(bag(0, 7), item(zq::test::kJewel));
        EXPECT_EQ(window.hand, gift.held);
        EXPECT_NE(window.inventory.item(bag(0, 7)), nullptr);
        EXPECT_FALSE(window.takeEquipmentChanged());
        window.returnHeldItem();
        window.takeItemToReturn();
        window.inventory.take(bag(0, 7));
    }
    EXPECT_NE(window.inventory.item(bag(6, 0)), nullptr);
    window.placeItem(2, item(zq::test::kShield));
    EXPECT_TRUE(window.takeEquipmentChanged());
    EXPECT_FALSE(window.setSlot(80, item(zq::test::kJewel)));
    EXPECT_FALSE(window.setSlot(bag(0, 0), zq::testkit::kNoItemBytes));
}

TEST_F(InventoryHandTest, freePlaceIsAPointThatMapsBackToTheFirstFreeCell)
{
    for (const bool left : {false, true})
    {
        window.leftPanel = left;
        window.setContents({});
        window.setSlot(bag(0, 0), item(zq::test::kShield));
        const float x0 = left ? 260.0f : 450.0f;
        const std::optional<zq::Vec2> point = window.freePlace(zq::test::kShield);
        ASSERT_TRUE(point.has_value());
        EXPECT_EQ(zq::placementCell(point->x, point->y, x0 + 15.0f, 200.0f, 2, 2), (zq::GridCell{2, 0}));
    }
    std::vector<zq::SlotItem> full;
    for (int row = 0; row < 8; row += 2)
    {
        for (int column = 0; column < 8; column += 2)
        {
            full.push_back({static_cast<std::uint8_t>(bag(column, row)), item(zq::test::kShield)});
        }
    }
    window.setContents(full);
    EXPECT_EQ(window.freePlace(zq::test::kApple), std::nullopt);
}

TEST_F(InventoryHandTest, repairAndHotkeyAssignmentFollowTheMouse)
{
    window.heroStats.level = 50;
    EXPECT_TRUE(window.selfRepairAllowed());
    for (const auto block :
         {+[](zq::InventoryWindow& w) { w.otherWindow = 1; }, +[](zq::InventoryWindow& w) { w.trading = true; },
          +[](zq::InventoryWindow& w) { w.archerOpen = true; },
          +[](zq::InventoryWindow& w) { w.heroStats.level = 49; }})
    {
        zq::InventoryWindow copy = window;
        block(copy);
        EXPECT_FALSE(copy.selfRepairAllowed());
    }

    window.isOpen = true;
    window.setSlot(bag(0, 0), item(zq::test::kSword, 0, 5)); // worn
    window.setSlot(bag(1, 0), item(zq::test::kApple, 0, 3));
    const zq::Vec2 overSword{465.0f, 205.0f};
    const zq::Vec2 overApple{485.0f, 205.0f};
    EXPECT_EQ(window.repairCursor(overSword), 0);
    window.repairMode = true;
    EXPECT_EQ(window.repairCursor(overSword), 2);
    // One point below full (20 for the kit's sword) still wants the repair; at full the plain cursor shows.
    for (const auto& [durability, cursor] : {std::pair{19, 2}, {20, 1}})
    {
        window.setSlot(bag(0, 0), item(zq::test::kSword, 0, durability));
        EXPECT_EQ(window.repairCursor(overSword), cursor) << durability;
    }
    EXPECT_EQ(window.repairCursor(overApple), 1); // potions do not wear
    EXPECT_EQ(window.repairCursor({10.0f, 10.0f}), 1);

    window.assignHotkey(overApple, 2);
    window.assignHotkey(overSword, 3); // no such key
    EXPECT_EQ(window.quickUseItems, (zq::QuickSlotTypes{448, 452, 448}));
    window.isOpen = false;
    EXPECT_EQ(window.assignHotkey(overSword, 0), std::nullopt) << "the closed bag shows no item";
    EXPECT_EQ(window.quickUseItems[0], 448);

    // A key means after a save and a reload what it meant before: an item its saved byte cannot hold (any below
    // the first potion) leaves the key as it was, and the answer says so, for the scene to use nothing.
    window.isOpen = true;
    EXPECT_EQ(window.assignHotkey({10.0f, 10.0f}, 0), std::nullopt) << "no item under the mouse";
    window.setSlot(bag(2, 0), item(zq::test::kShield));
    window.setSlot(bag(4, 0), item(456, 0, 1));
    window.setSlot(0, item(zq::test::kSword)); // in the right hand
    const struct
    {
        const char* what;
        zq::Vec2 over;
        int key;
        bool taken;
        zq::QuickSlotTypes keys;
    } binds[] = {
        {"the sword", overSword, 0, false, {448, 452, 448}},
        {"the shield", {510.0f, 205.0f}, 1, false, {448, 452, 448}},
        {"a potion", {550.0f, 205.0f}, 0, true, {456, 452, 448}},
        {"the shield over a bound potion", {510.0f, 205.0f}, 0, false, {456, 452, 448}},
        {"the worn sword over a bound potion", {470.0f, 100.0f}, 0, false, {456, 452, 448}},
    };
    for (const auto& bind : binds)
    {
        SCOPED_TRACE(bind.what);
        EXPECT_EQ(window.assignHotkey(bind.over, bind.key), std::optional<bool>(bind.taken));
        EXPECT_EQ(window.quickUseItems, bind.keys);
        window.setHotkeyItems(window.hotkeyBytes());
        EXPECT_EQ(window.quickUseItems, bind.keys) << "after the reload";
    }
    // Only an item a key uses: on a jewel, a ticket or an index past the known ones the key would use its default
    // potion in their stead.
    for (const auto& [index, taken] :
         {std::pair{447, false}, {461, false}, {467, false}, {511, false}, {453, true}, {458, true}})
    {
        EXPECT_EQ(window.setQuickUseItem(1, index), taken) << index;
    }
    EXPECT_FALSE(window.setQuickUseItem(3, 449));
    EXPECT_EQ(window.quickUseItems, (zq::QuickSlotTypes{456, 458, 448}));

    // The keys' own items on the interface bar are items under the mouse too, open bag or not: within each drawn
    // item's 20 units, both edges included; W's 458 lies nowhere in the bag, so W shows nothing.
    window.isOpen = false;
    for (const auto& [over, type] : {std::pair{zq::Vec2{208.0f, 454.0f}, std::optional<int>(456)},
                                     {zq::Vec2{228.9f, 474.9f}, 456},
                                     {zq::Vec2{207.9f, 460.0f}, std::nullopt},
                                     {zq::Vec2{229.0f, 460.0f}, std::nullopt},
                                     {zq::Vec2{215.0f, 453.9f}, std::nullopt},
                                     {zq::Vec2{215.0f, 475.0f}, std::nullopt},
                                     {zq::Vec2{245.0f, 460.0f}, std::nullopt},
                                     {zq::Vec2{275.0f, 460.0f}, 448}})
    {
        EXPECT_EQ(window.hotkeyItemTypeAt(over), type) << over.x << ", " << over.y;
    }
}

} // namespace
