// Equip and take-off rules: each refusal step, the accepting cases, and the map-10 flying rule.
#include "data/EquipRules.hpp"

#include "data/GameData.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using zq::ItemBytes;
using zq::ItemStats;

// Packs a type into item bytes: the low eight bits go into byte 0, and bit 8 becomes bit 7 of byte
// 3. Type 400 (0x190) gives 0x90 and 0x80. Types from 512 up do not fit: 600 would come out as 88.
ItemBytes bytesOf(int type)
{
    return {static_cast<std::uint8_t>(type & 0xFF), 0, 10, static_cast<std::uint8_t>((type & 0x100) >> 1)};
}

// Every type 1x1 and wearable by every class, but: sword 1 and bow 130 two cells wide, shield 192 two cells
// wide, type 5 only for class 1, 6 only for class 2, 7 only for class 3. Type 400 is a custom wing.
class EquipRulesTest : public ::testing::Test
{
protected:
    EquipRulesTest()
    {
        data.items.resize(512);
        for (zq::ItemDefinition& d : data.items)
        {
            d.width = 1;
            d.height = 1;
            // A nonzero byte lets the class with that index wear the item, so the changes below
            // shut classes out by zeroing their bytes.
            d.classRequirements = {1, 1, 1, 1};
        }
        data.items[1].width = 2;
        data.items[130].width = 2;
        data.items[192].width = 2;
        data.items[5].classRequirements = {0, 1, 0, 0};
        data.items[6].classRequirements = {0, 0, 1, 0};
        data.items[7].classRequirements = {0, 0, 0, 1};
        data.clientInfo.customWings = {{400, 0, 0, 0, 0, 0}};
        // Built again once the definitions stand, because the member's own initializer ran while
        // data.items was still empty. It also takes the address of data, which lives as long as
        // the fixture.
        inventory = zq::Inventory(zq::ItemDefinitions(data.items), &data);
    }

    // Decodes a type as a worn item would be. A type outside 0..511 has no definition to index, so
    // it gets default stats carrying just the number; the "no definition" row with type 600
    // depends on this.
    ItemStats stats(int type) const
    {
        if (type < 0 || type >= 512)
        {
            ItemStats none;
            none.type = type;
            return none;
        }
        return zq::decodeItem(bytesOf(type), data.items[static_cast<std::size_t>(type)], &data.clientInfo);
    }

    // Puts items into the right hand (slot 0) and the left hand (slot 1) without asking the equip
    // rules; a negative type leaves the hand empty. Clearing first keeps one row's items out of
    // the next. A failed ASSERT leaves this helper but not the test that called it.
    void wear(int right, int left)
    {
        inventory.clear();
        if (right >= 0)
        {
            ASSERT_TRUE(inventory.put(0, bytesOf(right)));
        }
        if (left >= 0)
        {
            ASSERT_TRUE(inventory.put(1, bytesOf(left)));
        }
    }

    // Declared before the inventory, whose initializer uses it: members are built in the order of
    // declaration.
    zq::GameData data;
    zq::Inventory inventory{zq::ItemDefinitions(data.items), &data};
    // The hundreds are the limits the requirements test works against: a requirement of 100 passes
    // and 101 fails.
    zq::HeroProfile hero{0, 0, 100, 100, 100, 100};
};

TEST_F(EquipRulesTest, stepsInOrder)
{
    struct Row
    {
        std::string name;
        int heroClass;
        int type;
        int slot;
        int right;
        int left;
        int map;
        bool expect;
    };
    // Neighbouring rows mostly differ in one input, which pins the refusal to one rule. Wide sword
    // 1 is refused beside shield 200 but accepted beside arrows 135. Class 3 may use class 1's
    // byte as well as its own, but not class 2's, and class 9 is treated as 3. Bolts beside arrows
    // are refused to class 2 and allowed to class 0. Pet 418 is refused on maps 7 and 10, pet 419
    // on map 7 alone of the maps tried.
    const Row rows[] = {
        {"no definition", 0, 600, 0, -1, -1, 0, false},
        {"class byte 0", 0, 5, 0, -1, -1, 0, false},
        {"class byte set", 1, 5, 0, -1, -1, 0, true},
        {"class 3 takes class 1's byte", 3, 5, 0, -1, -1, 0, true},
        {"class 3 not class 2's byte", 3, 6, 0, -1, -1, 0, false},
        {"class 3 its own byte", 3, 7, 0, -1, -1, 0, true},
        {"class clamped to 3", 9, 7, 0, -1, -1, 0, true},
        {"wide weapon beside a one-wide item", 0, 1, 0, -1, 200, 0, false},
        {"wide weapon beside arrows", 0, 1, 0, -1, 135, 0, true},
        {"wide bow beside a sword", 2, 130, 1, 0, -1, 0, false},
        {"wide bow alone", 2, 130, 1, -1, -1, 0, true},
        {"wide shield beside a sword", 0, 192, 1, 0, -1, 0, true},
        {"shield beside a wide weapon", 0, 200, 1, 1, -1, 0, false},
        {"sword beside a wide shield", 1, 0, 0, -1, 192, 0, true},
        {"sword beside a wide bow", 1, 0, 0, -1, 130, 0, false},
        {"bolts never left", 1, 143, 1, -1, -1, 0, false},
        {"class 0 no sword left", 0, 0, 1, -1, -1, 0, false},
        {"class 2 no staff left", 2, 170, 1, -1, -1, 0, false},
        {"class 1 one-wide sword left", 1, 0, 1, -1, -1, 0, true},
        {"arrows beside bolts", 2, 135, 1, 143, -1, 0, false},
        {"shield beside bolts", 2, 200, 1, 143, -1, 0, false},
        {"bow beside bolts", 2, 130, 1, 143, -1, 0, true},
        {"arrows beside a sword", 2, 135, 1, 0, -1, 0, false},
        {"arrows beside a crossbow", 2, 135, 1, 140, -1, 0, true},
        {"arrows alone", 2, 135, 1, -1, -1, 0, true},
        {"arrows never right", 0, 135, 0, -1, -1, 0, false},
        {"class 2 sword beside arrows", 2, 0, 0, -1, 135, 0, false},
        {"class 2 crossbow beside arrows", 2, 140, 0, -1, 135, 0, true},
        {"class 2 bolts beside arrows", 2, 143, 0, -1, 135, 0, false},
        {"class 0 bolts beside arrows", 0, 143, 0, -1, 135, 0, true},
        {"430..435 never", 0, 432, 0, -1, -1, 0, false},
        {"custom wing", 0, 400, 7, -1, -1, 0, true},
        {"pet 418 on map 7", 0, 418, 8, -1, -1, 7, false},
        {"pet 419 on map 7", 0, 419, 8, -1, -1, 7, false},
        {"pet 418 on map 10", 0, 418, 8, -1, -1, 10, false},
        {"pet 419 on map 10", 0, 419, 8, -1, -1, 10, true},
        {"pet 418 elsewhere", 0, 418, 8, -1, -1, 0, true},
        {"ring into 10", 0, 424, 10, -1, -1, 0, true},
        {"ring into 11", 0, 424, 11, -1, -1, 0, true},
        {"ring into 9", 0, 424, 9, -1, -1, 0, false},
        {"pendant into 9", 0, 428, 9, -1, -1, 0, true},
        {"helm into 3", 0, 224, 3, -1, -1, 0, false},
        {"wide sword left", 1, 1, 1, -1, -1, 0, false},
    };
    for (const Row& r : rows)
    {
        wear(r.right, r.left);
        hero.heroClass = r.heroClass;
        EXPECT_EQ(zq::canEquip(stats(r.type), r.slot, inventory, hero, r.map), r.expect) << r.name;
    }
}

TEST_F(EquipRulesTest, requirements)
{
    ItemStats sword = stats(0);
    EXPECT_TRUE(zq::canEquip(sword, 0, inventory, hero, 0));
    // Pointers to members let one body check three requirements. Each round starts from a fresh
    // copy of the sword, so the 101 left in one field cannot cause the refusal in the next.
    for (int ItemStats::*requirement :
         {&ItemStats::strengthRequirement, &ItemStats::dexterityRequirement, &ItemStats::energyRequirement})
    {
        ItemStats item = sword;
        item.*requirement = 100;
        EXPECT_TRUE(zq::canEquip(item, 0, inventory, hero, 0));
        item.*requirement = 101;
        EXPECT_FALSE(zq::canEquip(item, 0, inventory, hero, 0));
    }

    // The level counts for wings, pets, pendants and rings only.
    sword.levelRequirement = 101;
    EXPECT_TRUE(zq::canEquip(sword, 0, inventory, hero, 0));
    ItemStats ring = stats(424);
    ring.levelRequirement = 100;
    EXPECT_TRUE(zq::canEquip(ring, 10, inventory, hero, 0));
    ring.levelRequirement = 101;
    EXPECT_FALSE(zq::canEquip(ring, 10, inventory, hero, 0));

    // Wings in 392..415 must be listed as custom wings.
    ItemStats wing = stats(392);
    // The slot is set by hand so that a wrong slot cannot be the reason for the refusal; what is
    // left is that 392 is not in the custom list.
    wing.equipSlot = 7;
    EXPECT_FALSE(zq::canEquip(wing, 7, inventory, hero, 0));
    EXPECT_TRUE(zq::canEquip(stats(400), 7, inventory, hero, 0));
    // With no client information there is no list of custom wings, so type 400, accepted just
    // above, is refused.
    zq::Inventory withoutInfo(zq::ItemDefinitions(data.items), nullptr);
    EXPECT_FALSE(zq::canEquip(zq::decodeItem(bytesOf(400), data.items[400], nullptr), 7, withoutInfo, hero, 0));
}

// On map 10 something must keep the hero flying: wings in slot 7 or pet 419 in slot 8. Taking off
// the last of these is refused; with both worn, either may go. The rule gives an answer and leaves
// the inventory as it is.
TEST_F(EquipRulesTest, takingOffFlyingItemsOnMap10)
{
    ASSERT_TRUE(inventory.put(7, bytesOf(384)));
    ASSERT_TRUE(inventory.put(0, bytesOf(0)));
    EXPECT_FALSE(zq::canTakeOff(7, inventory, 10));
    EXPECT_TRUE(zq::canTakeOff(7, inventory, 0));
    EXPECT_TRUE(zq::canTakeOff(0, inventory, 10));
    EXPECT_TRUE(zq::canTakeOff(8, inventory, 10)); // empty
    EXPECT_TRUE(zq::canTakeOff(99, inventory, 10));

    ASSERT_TRUE(inventory.put(8, bytesOf(419)));
    EXPECT_TRUE(zq::canTakeOff(7, inventory, 10));
    EXPECT_TRUE(zq::canTakeOff(8, inventory, 10));

    // Pet 418 replaces 419 in the slot and does not count for flying, so the wings are needed
    // again, while the pet itself may go.
    ASSERT_TRUE(inventory.put(8, bytesOf(418)));
    EXPECT_FALSE(zq::canTakeOff(7, inventory, 10));
    EXPECT_TRUE(zq::canTakeOff(8, inventory, 10));

    inventory.clear();
    ASSERT_TRUE(inventory.put(8, bytesOf(419)));
    EXPECT_FALSE(zq::canTakeOff(8, inventory, 10));
    ASSERT_TRUE(inventory.put(7, bytesOf(400))); // a custom wing counts as wings
    EXPECT_TRUE(zq::canTakeOff(8, inventory, 10));
    // Removes the pet directly, which leaves the custom wing as the last flying item.
    ASSERT_TRUE(inventory.take(8));
    EXPECT_FALSE(zq::canTakeOff(7, inventory, 10));
}

} // namespace
