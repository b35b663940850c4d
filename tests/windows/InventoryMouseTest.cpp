// The inventory window's mouse: left clicks that pick up and drop, the ground drop and the right-click
// shortcuts, read from the requests, sounds, texts and hand they leave behind.
#include "data/ItemRules.hpp"
#include "tests/windows/InventoryFixture.hpp"
#include "ui/UiMouse.hpp"

#include <gtest/gtest.h>

namespace
{

using zq::HeldItem;
using zq::ItemBoxKind;
using zq::ItemBytes;
using zq::UiMouse;
using zq::Vec2;
using Frame = std::vector<std::uint8_t>;
using Frames = std::vector<Frame>;
using Sounds = std::vector<std::string>;
namespace test = zq::test;

constexpr const char* kGet = "Sound/pGetItem.wav";
constexpr int kLockedScroll = 431;
constexpr int kTicket = 434;
constexpr int kFirstTicket = 467;
constexpr int kToken = 469; // stacks, equips nowhere, is used nowhere
constexpr int kAnyLevelJewel = 464;
constexpr float kLeft = 450.0f;

std::uint8_t b(int value)
{
    return static_cast<std::uint8_t>(value);
}

Frame moveFrame(int srcKind, int srcSlot, const ItemBytes& i, int dstKind, int dstSlot)
{
    return {0xC1, 0x0B, 0x24, b(srcKind), b(srcSlot), i[0], i[1], i[2], i[3], b(dstKind), b(dstSlot)};
}

Frame useFrame(int slot, int target)
{
    return {0xC1, 0x05, 0x26, b(slot), b(target)};
}

/// A point inside bag cell (column, row) of the right-hand panel; a 1x1 held item centred there lands there.
Vec2 cellPoint(int column, int row)
{
    return {kLeft + 15.0f + static_cast<float>(column) * 20.0f + 5.0f, 200.0f + static_cast<float>(row) * 20.0f + 5.0f};
}

constexpr Vec2 kRightHand{470.0f, 100.0f};
constexpr Vec2 kLeftHand{590.0f, 100.0f};
constexpr Vec2 kArmour{530.0f, 100.0f};
constexpr Vec2 kRepairButton{kLeft + 61.0f, 396.0f};
constexpr Vec2 kCloseButton{kLeft + 26.0f, 396.0f};
constexpr Vec2 kLeftOfPanel{300.0f, 300.0f};

class InventoryMouseTest : public test::InventoryTest
{
protected:
    InventoryMouseTest() { inv.isOpen = true; }

    static zq::testkit::GameTablesBuilder mouseTables()
    {
        zq::testkit::GameTablesBuilder builder = test::inventoryTables();
        for (const int type : {kLockedScroll, kTicket, kFirstTicket, kToken})
        {
            builder.item(type, zq::testkit::itemDefinition("Special " + std::to_string(type), 1, 1));
        }
        builder.item(kAnyLevelJewel, zq::testkit::itemDefinition("Gem", 1, 1));
        // The last weapon index that goes to the right hand first, and the first that does not.
        builder.item(95, zq::testkit::itemDefinition("Mace 95", 1, 3));
        builder.item(96, zq::testkit::itemDefinition("Spear 96", 1, 3));
        return builder;
    }

    /// A left click at the point; the handler's answer, and whether the click was left for others.
    std::pair<bool, bool> click(Vec2 at)
    {
        UiMouse mouse{at.x, at.y, true, true};
        const bool mine = inv.handleMouse(mouse, session, audio);
        return {mine, mouse.clicked};
    }

    /// Puts the item in the slot and picks it up by clicking it.
    void holdFrom(int slot, const ItemBytes& bytes, Vec2 at)
    {
        ASSERT_TRUE(inv.setSlot(slot, bytes));
        click(at);
        ASSERT_EQ(inv.hand, (HeldItem{bytes, slot, ItemBoxKind::Inventory}));
        playedSounds();
        inv.takeEquipmentChanged();
    }

    void fillBag(int type)
    {
        for (int slot = zq::Inventory::kFirstBagSlot; slot < zq::Inventory::kSlotCount; ++slot)
        {
            inv.setSlot(slot, item(type));
        }
    }

    zq::testkit::GameTablesBuilder mouseData = mouseTables();
    zq::InventoryWindow inv{textures, mouseData.gameData(), players, library};
};

TEST_F(InventoryMouseTest, clicksWhileAnAnswerIsDueOrWithoutAClickOnlySayWhoseTheMouseIs)
{
    inv.isOpen = false;
    EXPECT_EQ(click(cellPoint(0, 0)), (std::pair{false, true}));
    inv.isOpen = true;

    ASSERT_TRUE(inv.setSlot(bag(0, 0), item(test::kSword)));
    inv.waiting = true;
    EXPECT_EQ(click(cellPoint(0, 0)), (std::pair{true, false})); // taken, nothing picked
    EXPECT_FALSE(inv.hand.has_value());
    EXPECT_EQ(click(kLeftOfPanel), (std::pair{false, true}));
    inv.waiting = false;
    inv.dropPending = true;
    inv.hold(item(test::kApple), ItemBoxKind::Vault, 3, audio);
    EXPECT_EQ(click(kLeftOfPanel), (std::pair{true, false})); // the held item owns the mouse
    inv.dropPending = false;
    EXPECT_TRUE(sent().empty());

    UiMouse still{kLeftOfPanel.x, kLeftOfPanel.y, false, false};
    EXPECT_TRUE(inv.handleMouse(still, session, audio)); // the hand holds an item
    inv.forgetHeldItem();
    EXPECT_FALSE(inv.handleMouse(still, session, audio));
    still.x = kLeft + 189.5f;
    EXPECT_TRUE(inv.handleMouse(still, session, audio));
    still.x = kLeft + 190.0f;
    EXPECT_FALSE(inv.handleMouse(still, session, audio));
    EXPECT_TRUE(inv.inventory.item(bag(0, 0)) != nullptr);
}

TEST_F(InventoryMouseTest, aBagItemGoesBackOnItsOwnAnchorAndMovesElsewhere)
{
    const ItemBytes sword = item(test::kSword, 0, 20);
    holdFrom(bag(0, 0), sword, cellPoint(0, 1)); // any cell of the item picks it
    EXPECT_EQ(inv.inventory.item(bag(0, 0)), nullptr);

    const Vec2 anchor = zq::gridItemCenter({kLeft + 15.0f, 200.0f}, {0, 0}, 1, 3);
    EXPECT_EQ(click(anchor), (std::pair{true, false}));
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(inv.hand.has_value());
    EXPECT_NE(inv.inventory.item(bag(0, 0)), nullptr);
    EXPECT_EQ(playedSounds(), Sounds{kGet});

    click(cellPoint(0, 0));
    click(zq::gridItemCenter({kLeft + 15.0f, 200.0f}, {4, 2}, 1, 3));
    EXPECT_EQ(sent(), Frames{moveFrame(0, bag(0, 0), sword, 0, bag(4, 2))});
    EXPECT_TRUE(inv.waiting);
    EXPECT_TRUE(inv.hand.has_value());

    // Stacking: onto an item of the same kind whose stack rule is set.
    inv.finishMove(false);
    inv.stackRules = {{test::kApple, -1, 3}};
    const ItemBytes apple = item(test::kApple, 0, 2);
    ASSERT_TRUE(inv.setSlot(bag(6, 6), apple));
    holdFrom(bag(7, 7), apple, cellPoint(7, 7));
    click(cellPoint(6, 6));
    EXPECT_EQ(sent(), Frames{moveFrame(0, bag(7, 7), apple, 0, bag(6, 6))});
}

TEST_F(InventoryMouseTest, droppingOnEquipmentPutsWeaponsInTheRightHandFirstAndRefusesWrongPlaces)
{
    inv.setHeroStats(zq::HeroProfile{1, 0, 1, 0, 0, 0}, 0); // a class that may hold a sword in either hand
    const ItemBytes sword = item(test::kSword, 0, 20);
    holdFrom(bag(0, 0), sword, cellPoint(0, 0));
    click(kLeftHand);
    EXPECT_EQ(sent(), Frames{moveFrame(0, bag(0, 0), sword, 0, 0)});
    inv.finishMove(false);
    playedSounds();

    // With the right hand taken the left hand is meant.
    ASSERT_TRUE(inv.setSlot(0, item(test::kSword, 1, 20)));
    holdFrom(bag(0, 0), sword, cellPoint(0, 0));
    click(kLeftHand);
    EXPECT_EQ(sent(), Frames{moveFrame(0, bag(0, 0), sword, 0, 1)});
    inv.finishMove(false);
    playedSounds();

    // A sword is no armour; the gap between places is no place.
    for (const Vec2 at : {kArmour, Vec2{kLeft + 5.0f, 20.0f}})
    {
        holdFrom(bag(0, 0), sword, cellPoint(0, 0));
        EXPECT_EQ(click(at), (std::pair{true, false}));
        EXPECT_TRUE(sent().empty());
        EXPECT_FALSE(inv.hand.has_value());
        EXPECT_NE(inv.inventory.item(bag(0, 0)), nullptr);
        EXPECT_EQ(playedSounds(), Sounds{kGet});
    }
}

TEST_F(InventoryMouseTest, onlyIndexesBelow96GoFromTheLeftHandToAnEmptyRightHand)
{
    inv.setHeroStats(zq::HeroProfile{1, 0, 1, 0, 0, 0}, 0); // a class that may hold either in either hand
    for (const auto& [type, slot] : {std::pair{95, 0}, std::pair{96, 1}})
    {
        const ItemBytes weapon = item(type, 0, 20);
        holdFrom(bag(0, 0), weapon, cellPoint(0, 0));
        click(kLeftHand);
        EXPECT_EQ(sent(), Frames{moveFrame(0, bag(0, 0), weapon, 0, slot)}) << type;
        inv.finishMove(false);
        playedSounds();
    }
}

TEST_F(InventoryMouseTest, groundDropsSendOnlyPlainInventoryItemsOverAGroundCell)
{
    const ItemBytes sword = item(test::kSword, 0, 20);
    holdFrom(bag(2, 0), sword, cellPoint(2, 0));
    EXPECT_EQ(click(kLeftOfPanel), (std::pair{true, false}));
    EXPECT_TRUE(sent().empty()); // no ground cell: the item stays in the hand
    EXPECT_TRUE(inv.hand.has_value());
    EXPECT_FALSE(inv.dropPending);

    inv.groundCell = zq::GroundCell{10, 20};
    click(kLeftOfPanel);
    EXPECT_EQ(sent(), (Frames{{0xC1, 0x06, 0x23, 10, 20, b(bag(2, 0))}}));
    EXPECT_TRUE(inv.dropPending);
    inv.onDropAnswer(0, bag(2, 0));
    EXPECT_NE(inv.inventory.item(bag(2, 0)), nullptr);
    playedSounds();

    // Special items never touch the ground; nor do items from other boxes or anything during a trade.
    struct Case
    {
        const char* what;
        ItemBytes bytes;
        ItemBoxKind kind;
        bool trading;
        std::vector<std::int32_t> messages;
    };
    const std::vector<Case> cases{
        {"wings", item(test::kWings), ItemBoxKind::Inventory, false, {269}},
        {"level 5", item(test::kSword, 5), ItemBoxKind::Inventory, false, {269}},
        {"vault item", item(test::kApple), ItemBoxKind::Vault, false, {}},
        {"trading", item(test::kApple), ItemBoxKind::Inventory, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        inv.trading = c.trading;
        inv.hold(c.bytes, c.kind, bag(5, 5), audio);
        playedSounds();
        click(kLeftOfPanel);
        EXPECT_TRUE(sent().empty());
        EXPECT_FALSE(inv.hand.has_value());
        EXPECT_EQ(inv.takeMessages(), c.messages);
        EXPECT_EQ(playedSounds(), Sounds{kGet});
        if (c.kind == ItemBoxKind::Vault)
        {
            EXPECT_EQ(inv.takeItemToReturn(), (HeldItem{c.bytes, bag(5, 5), ItemBoxKind::Vault}));
        }
        else
        {
            EXPECT_EQ(inv.inventory.slotBytes(bag(5, 5)) != nullptr && inv.inventory.item(bag(5, 5)) != nullptr, true);
            inv.inventory.take(bag(5, 5));
        }
    }
}

TEST_F(InventoryMouseTest, aJewelDroppedOnAnItemIsUsedOnceAndStaysInTheHand)
{
    const ItemBytes jewel = item(test::kJewel);
    ASSERT_TRUE(inv.setSlot(bag(3, 0), item(test::kSword, 2, 20)));
    holdFrom(bag(0, 0), jewel, cellPoint(0, 0));

    click(cellPoint(3, 1));
    EXPECT_EQ(sent(), Frames{useFrame(bag(0, 0), bag(3, 0))});
    EXPECT_TRUE(inv.usePending);
    EXPECT_EQ(inv.hand, (HeldItem{jewel, bag(0, 0), ItemBoxKind::Inventory}));
    EXPECT_EQ(click(cellPoint(3, 0)), (std::pair{true, false}));
    EXPECT_TRUE(sent().empty()); // the use already waits for its answer

    // The server answers with the upgraded item: the jewel it consumed leaves the hand.
    inv.placeItem(bag(3, 0), item(test::kSword, 3, 20));
    EXPECT_FALSE(inv.hand.has_value());
    EXPECT_EQ(inv.inventory.item(bag(3, 0))->level, 3);
    EXPECT_EQ(inv.inventory.item(bag(0, 0)), nullptr);
    inv.usePending = false;
    holdFrom(bag(0, 0), jewel, cellPoint(0, 0));

    inv.otherWindow = 2;
    click(cellPoint(3, 0));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(inv.takeMessages(), std::vector<std::int32_t>{474});
    EXPECT_TRUE(inv.hand.has_value());

    // A jewel the client does not use goes back to where it came from, asks the server nothing and says why (the
    // server's own refusals say it too, but these never reach it): on an item at its level limit or one it does
    // not go on, on a worn item, and held from another box.
    inv.otherWindow = 0;
    inv.returnHeldItem();
    inv.inventory.take(bag(0, 0));
    playedSounds();
    ASSERT_TRUE(inv.setSlot(bag(5, 0), item(test::kSword, 6, 20)));
    ASSERT_TRUE(inv.setSlot(bag(6, 0), item(test::kApple)));
    ASSERT_TRUE(inv.setSlot(0, item(test::kSword, 1, 20))); // in the right hand
    struct Refusal
    {
        const char* what;
        int jewelType;
        ItemBoxKind from;
        Vec2 at;
        std::string note;
    };
    const Refusal refusals[] = {
        {"an item at +6", test::kJewel, ItemBoxKind::Inventory, cellPoint(5, 0),
         "Jewel: weapons and armour below +6 only."},
        {"a potion", test::kJewel, ItemBoxKind::Inventory, cellPoint(6, 0), "Jewel: weapons and armour below +6 only."},
        {"a potion, for a jewel of any level", kAnyLevelJewel, ItemBoxKind::Inventory, cellPoint(6, 0),
         "Gem: weapons and armour only."},
        {"the worn sword", test::kJewel, ItemBoxKind::Inventory, kRightHand, "Drop the Jewel on an item in the bag."},
        {"an item, held from the vault", test::kJewel, ItemBoxKind::Vault, cellPoint(3, 0),
         "Take the Jewel into the bag first."},
    };
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.what);
        const ItemBytes held = item(r.jewelType);
        inv.hand = HeldItem{held, bag(0, 0), r.from};
        EXPECT_EQ(click(r.at), (std::pair{true, false}));
        EXPECT_TRUE(sent().empty());
        EXPECT_FALSE(inv.usePending);
        EXPECT_FALSE(inv.hand.has_value());
        EXPECT_EQ(inv.takeNotes(), std::vector<std::string>{r.note});
        EXPECT_EQ(playedSounds(), Sounds{kGet});
        if (r.from == ItemBoxKind::Vault)
        {
            EXPECT_EQ(inv.takeItemToReturn(), (HeldItem{held, bag(0, 0), ItemBoxKind::Vault}));
        }
        else
        {
            const zq::ItemStats* back = inv.inventory.item(bag(0, 0));
            ASSERT_NE(back, nullptr) << "back in its cell";
            EXPECT_EQ(back->type, r.jewelType);
            inv.inventory.take(bag(0, 0));
        }
    }
    EXPECT_TRUE(inv.takeMessages().empty());
}

// A jewel whose use is on its way may come back to its cell (the server puts a refused stone back there): until the
// use's answer no click moves, drops or puts back the stone, or the bag would show it twice. The answer that settles
// it (the item the server places, the use's own answer, a move's or a sale's answer) also ends its mark, so that an
// item the server gives later never takes the same stone, held again from the same cell, out of the hand.
TEST_F(InventoryMouseTest, aJewelWhoseUseIsOnItsWayStaysInTheHandAndTheAnswerEndsItsMark)
{
    const ItemBytes jewel = item(test::kJewel);
    const ItemBytes sword = item(test::kSword, 2, 20);
    const HeldItem stone{jewel, bag(0, 0), ItemBoxKind::Inventory};
    inv.groundCell = zq::GroundCell{10, 20};
    enum class Answer
    {
        Refined,        ///< the refined item placed (46), then the stone's cell emptied with the use (44)
        UseDone,        ///< the use's answer alone (43): the stone stays the hero's, in the hand
        StoneMovedBack, ///< a move's answer puts the stone into its cell (38), the use then ends (44)
        SaleAnswer,     ///< a sale's answer (finishMove), the use then ends (44)
    };
    struct Case
    {
        const char* what;
        Vec2 at; ///< clicked while the use is on its way
        Answer answer;
    };
    const Case cases[] = {
        {"an empty cell; refined", cellPoint(6, 6), Answer::Refined},
        {"its own cell; the use answered alone", cellPoint(0, 0), Answer::UseDone},
        {"the armour place; moved back", kArmour, Answer::StoneMovedBack},
        {"left of the panel, over the ground; a sale's answer", kLeftOfPanel, Answer::SaleAnswer},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<zq::SlotItem> contents{{static_cast<std::uint8_t>(bag(3, 0)), sword},
                                                 {static_cast<std::uint8_t>(bag(0, 0)), jewel}};
        inv.setContents(contents);
        click(cellPoint(0, 0));
        click(cellPoint(3, 1));
        ASSERT_EQ(sent(), Frames{useFrame(bag(0, 0), bag(3, 0))});
        playedSounds();

        EXPECT_EQ(click(c.at), (std::pair{true, false}));
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(inv.hand, stone);
        EXPECT_EQ(inv.inventory.item(bag(0, 0)), nullptr);
        EXPECT_TRUE(inv.takeMessages().empty());
        EXPECT_TRUE(inv.takeNotes().empty());
        EXPECT_TRUE(playedSounds().empty());

        switch (c.answer)
        {
        case Answer::Refined:
            inv.placeItem(bag(3, 0), item(test::kSword, 3, 20));
            inv.onItemDeleted(bag(0, 0), true);
            EXPECT_FALSE(inv.hand.has_value());
            inv.setSlotBytes(bag(0, 0), jewel); // another stone, picked up from the ground into the same cell
            break;
        case Answer::UseDone:
            inv.onUseDone();
            break;
        case Answer::StoneMovedBack:
            inv.onItemMoved(0, bag(0, 0), jewel, audio);
            inv.onItemDeleted(255, true);
            break;
        case Answer::SaleAnswer:
            inv.finishMove(true);
            inv.onItemDeleted(255, true);
            inv.setSlotBytes(bag(0, 0), jewel);
            break;
        }
        EXPECT_FALSE(inv.usePending);
        EXPECT_TRUE(sent().empty());

        // The stone, still held or held again from its cell, stays in the hand when the server gives an unrelated
        // item; and the hand is free again.
        if (c.answer != Answer::UseDone)
        {
            EXPECT_FALSE(inv.hand.has_value());
            click(cellPoint(0, 0));
        }
        EXPECT_EQ(inv.hand, stone);
        inv.placeItem(bag(7, 7), item(test::kApple));
        EXPECT_EQ(inv.hand, stone);
        EXPECT_NE(inv.inventory.item(bag(7, 7)), nullptr);
        click(cellPoint(6, 6));
        EXPECT_EQ(sent(), Frames{moveFrame(0, bag(0, 0), jewel, 0, bag(6, 6))});
        inv.finishMove(false);
    }
}

TEST_F(InventoryMouseTest, buttonsRepairAndLockedPlaces)
{
    const ItemBytes sword = item(test::kSword, 0, 10);
    ASSERT_TRUE(inv.setSlot(bag(0, 0), sword));
    ASSERT_TRUE(inv.setSlot(bag(1, 0), item(test::kWings)));
    ASSERT_TRUE(inv.setSlot(0, item(test::kSword, 1, 10)));

    // The repair button answers only when the hero may repair himself.
    EXPECT_EQ(click(kRepairButton), (std::pair{true, true}));
    EXPECT_FALSE(inv.repairMode);
    inv.setHeroStats(zq::HeroProfile{0, 0, 50, 0, 0, 0}, 0);
    EXPECT_EQ(click(kRepairButton), (std::pair{true, false}));
    EXPECT_TRUE(inv.repairMode);

    EXPECT_EQ(click(cellPoint(1, 0)), (std::pair{true, false})); // wings show no wear
    EXPECT_TRUE(sent().empty());
    click(cellPoint(0, 0));
    EXPECT_EQ(sent(), (Frames{{0xC1, 0x05, 0x34, b(bag(0, 0)), 1}}));
    EXPECT_FALSE(inv.hand.has_value());
    inv.repairMode = false;

    // Locked equipment and a pending use keep items where they are.
    inv.equipmentLocked = true;
    EXPECT_EQ(click(kRightHand), (std::pair{true, false}));
    EXPECT_FALSE(inv.hand.has_value());
    inv.equipmentLocked = false;
    inv.usePending = true;
    EXPECT_EQ(click(cellPoint(0, 0)), (std::pair{true, true}));
    EXPECT_FALSE(inv.hand.has_value());
    inv.usePending = false;

    inv.takeEquipmentChanged();
    click(kRightHand);
    EXPECT_EQ(inv.hand, (HeldItem{item(test::kSword, 1, 10), 0, ItemBoxKind::Inventory}));
    EXPECT_TRUE(inv.takeEquipmentChanged());
    inv.returnHeldItem();
    playedSounds();

    // Close: with sounds only when no other window is open.
    EXPECT_EQ(click(kCloseButton), (std::pair{true, false}));
    EXPECT_FALSE(inv.isOpen);
    EXPECT_EQ(playedSounds(), (Sounds{"Sound/iButtonClick.wav", "Sound/iCreateWindow.wav"}));
    inv.isOpen = true;
    inv.otherWindow = 1;
    click(kCloseButton);
    EXPECT_FALSE(inv.isOpen);
    EXPECT_TRUE(playedSounds().empty());
    inv.isOpen = true;
    inv.trading = true; // no close button during a trade
    EXPECT_EQ(click(kCloseButton), (std::pair{true, true}));
    EXPECT_TRUE(inv.isOpen);
}

TEST_F(InventoryMouseTest, aQuickMoveFromAnotherBoxLandsOnTheFreePlace)
{
    ASSERT_TRUE(inv.setSlot(bag(0, 0), item(test::kShield)));
    const ItemBytes sword = item(test::kSword, 0, 20);
    const std::optional<Vec2> place = inv.freePlace(test::kSword);
    ASSERT_TRUE(place.has_value());
    inv.hold(sword, ItemBoxKind::Vault, 7, audio);
    click(*place);
    EXPECT_EQ(sent(), Frames{moveFrame(2, 7, sword, 0, bag(2, 0))});
    inv.finishMove(false);
    EXPECT_EQ(inv.takeItemToReturn(), (HeldItem{sword, 7, ItemBoxKind::Vault}));

    // A locked vault lets the item out only after the number is entered.
    inv.vaultLocked = true;
    inv.hold(sword, ItemBoxKind::Vault, 7, audio);
    click(*place);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(inv.deferredMoveSlot, bag(2, 0));
    EXPECT_TRUE(inv.hand.has_value());

    // The panel on the left moves every place with it.
    inv.vaultLocked = false;
    inv.deferredMoveSlot.reset();
    inv.leftPanel = true;
    const std::optional<Vec2> leftPlace = inv.freePlace(test::kSword);
    ASSERT_TRUE(leftPlace.has_value());
    EXPECT_FLOAT_EQ(leftPlace->x, place->x - 190.0f);
    click(*leftPlace);
    EXPECT_EQ(sent(), Frames{moveFrame(2, 7, sword, 0, bag(2, 0))});
}

TEST_F(InventoryMouseTest, rightClicksOutsideTheActiveAreaAndWhileBusy)
{
    ASSERT_TRUE(inv.setSlot(0, item(test::kSword, 0, 20)));
    inv.takeEquipmentChanged();
    struct Case
    {
        Vec2 at;
        bool mine;
    };
    for (const Case& c : {Case{{449.9f, 100.0f}, false}, Case{{640.0f, 100.0f}, false}, Case{{500.0f, 360.0f}, true},
                          Case{{639.9f, 479.9f}, true}, Case{{500.0f, 480.0f}, false}, Case{{500.0f, -0.5f}, false}})
    {
        EXPECT_EQ(inv.handleRightClick(c.at, session, audio), c.mine) << c.at.x << ", " << c.at.y;
    }
    for (bool* busy : {&inv.usePending, &inv.waiting, &inv.dropPending})
    {
        *busy = true;
        EXPECT_TRUE(inv.handleRightClick(kRightHand, session, audio));
        *busy = false;
    }
    inv.isOpen = false;
    EXPECT_FALSE(inv.handleRightClick(kRightHand, session, audio));
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(inv.hand.has_value());
}

TEST_F(InventoryMouseTest, aRightClickTakesOffIntoTheFirstBagPlaceOrAsksForAFullBag)
{
    const ItemBytes sword = item(test::kSword, 0, 20);
    ASSERT_TRUE(inv.setSlot(0, sword));
    ASSERT_TRUE(inv.setSlot(bag(0, 0), item(test::kApple)));
    inv.takeEquipmentChanged();
    EXPECT_TRUE(inv.handleRightClick(kRightHand, session, audio));
    EXPECT_EQ(sent(), Frames{moveFrame(0, 0, sword, 0, bag(1, 0))});
    EXPECT_EQ(inv.hand, (HeldItem{sword, 0, ItemBoxKind::Inventory}));
    EXPECT_TRUE(inv.waiting);
    EXPECT_TRUE(inv.takeEquipmentChanged());
    EXPECT_EQ(playedSounds(), Sounds{kGet});
    inv.finishMove(false);

    fillBag(test::kApple);
    inv.handleRightClick(kRightHand, session, audio);
    EXPECT_EQ(sent(), Frames{moveFrame(0, 0, sword, 0, 255)});
}

TEST_F(InventoryMouseTest, aRightClickOnABagItemDoesWhatItsKindAsks)
{
    inv.stackRules = {{kToken, -1, 5}};
    inv.setSlot(bag(0, 0), item(test::kApple));
    inv.setSlot(bag(1, 0), item(kLockedScroll));
    inv.setSlot(bag(2, 0), item(kFirstTicket, 3));
    inv.setSlot(bag(3, 0), item(kTicket, 2));
    inv.setSlot(bag(4, 0), item(kToken));
    inv.setSlot(bag(5, 0), item(test::kSword, 0, 20));
    playedSounds();

    const auto right = [&](int column) { return inv.handleRightClick(cellPoint(column, 0), session, audio); };

    EXPECT_TRUE(right(0)); // a potion is used
    EXPECT_EQ(sent(), Frames{useFrame(bag(0, 0), 0)});
    EXPECT_TRUE(inv.usePending);
    inv.usePending = false;
    inv.otherWindow = 2;
    right(0);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(inv.takeMessages(), std::vector<std::int32_t>{474});
    inv.otherWindow = 0;

    right(1); // the locked scroll below hero level 10, then from it on
    EXPECT_EQ(inv.useRequest, -1);
    inv.setHeroStats(zq::HeroProfile{0, 0, 10, 0, 0, 0}, 0);
    right(1);
    EXPECT_EQ(inv.useRequest, bag(1, 0));

    right(2);
    right(3);
    EXPECT_EQ(sent(), (Frames{{0xC1, 0x05, 0x91, 1, 3}, {0xC1, 0x05, 0x91, 2, 2}}));

    // The token equips nowhere and stacks: the item action, unless a box forbids it.
    right(4);
    EXPECT_EQ(sent(), (Frames{{0xC1, 0x06, 0x2B, 0x00, b(bag(4, 0)), 1}}));
    for (const auto& [other, mixing, refused] :
         {std::tuple{4, false, true}, std::tuple{4, true, false}, std::tuple{2, false, true}})
    {
        inv.otherWindow = other;
        inv.chaosMixing = mixing;
        right(4);
        EXPECT_EQ(sent().size(), refused ? 0u : 1u) << other << mixing;
        EXPECT_EQ(inv.takeMessages().size(), refused ? 1u : 0u) << other << mixing;
    }
    inv.otherWindow = 0;
    inv.chaosMixing = false;
    inv.stackRules.clear();
    right(4);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(inv.takeMessages().empty());

    // The scene's hook comes first: a true answer ends the click.
    std::vector<std::int32_t> hooked;
    inv.rightClickHook = [&](std::int32_t slot)
    {
        hooked.push_back(slot);
        inv.pickUp(slot, audio); // as the quick move into an open box does
        return true;
    };
    right(5);
    EXPECT_EQ(hooked, std::vector<std::int32_t>{bag(5, 0)});
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(inv.hand, (HeldItem{item(test::kSword, 0, 20), bag(5, 0), ItemBoxKind::Inventory}));
    inv.returnHeldItem();

    // Without an open box the sword is equipped.
    inv.rightClickHook = [&](std::int32_t slot)
    {
        hooked.push_back(slot);
        return false;
    };
    right(5);
    EXPECT_EQ(sent(), Frames{moveFrame(0, bag(5, 0), item(test::kSword, 0, 20), 0, 0)});
    EXPECT_TRUE(inv.waiting);
    EXPECT_EQ(inv.inventory.item(bag(5, 0)), nullptr);
}

} // namespace
