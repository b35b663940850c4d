// Comparing copies of an item, remembering a trade partner's valuables and spotting worse copies offered.
#include "data/ItemComparison.hpp"

#include "data/GameData.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using zq::ItemOption;
using zq::ItemStats;

// Builds an item without decoding bytes, so the level has to be written twice: as a number and in
// optionByte from bit 3 up, with the flag in bit 7. Level 4 with the flag gives 32 + 128 = 0xA0. A
// level of 16 or more would spill into the flag.
ItemStats make(int type, int level = 0, int durability = 10, int excellent = 0, bool bit7 = false,
               std::vector<ItemOption> options = {})
{
    ItemStats item;
    item.type = type;
    item.level = level;
    item.durability = durability;
    item.excellentByte = static_cast<std::uint8_t>(excellent);
    item.optionByte = static_cast<std::uint8_t>((level << 3) | (bit7 ? 0x80 : 0));
    item.options = std::move(options);
    return item;
}

TEST(CompareItemsTest, stepsInOrder)
{
    struct Row
    {
        std::string name;
        ItemStats a;
        ItemStats b;
        int expect;
    };
    // The result is 1 when a is the better copy, -1 when it is the worse, 0 for neither and 2 for
    // different types. Many rows give the losing copy better later fields, such as durability 99
    // against 0, so a step taken out of order changes the result. The excellent bytes 1 and 2 have
    // one bit each and still give -1, so their value decides, not the number of bits. Options 60
    // to 63 act as special ones: a value of 0 counts as having none, which leaves durability 5
    // against 9 to decide, and a larger value on a does not win.
    const Row rows[] = {
        {"types differ", make(1, 9), make(2, 0), 2},
        {"lower level", make(1, 3), make(1, 4, 99, 63, true), -1},
        {"higher level", make(1, 5), make(1, 4, 99, 63, true), 1},
        {"only b flagged", make(1, 4, 99, 63), make(1, 4, 0, 0, true), -1},
        {"only a flagged", make(1, 4, 0, 0, true), make(1, 4, 99, 63), 1},
        {"fewer excellent bits", make(1, 0, 99, 1), make(1, 0, 0, 2), -1},
        {"bit 7 of byte 3 is not excellent", make(1, 0, 10, 0x80), make(1, 0, 10, 0), 0},
        {"more excellent bits", make(1, 0, 0, 3), make(1, 0, 99, 2), 1},
        {"shorter option list", make(1, 0, 99, 0, false, {{60, 9}}), make(1, 0, 0, 0, false, {{1, 1}, {2, 2}}), -1},
        {"longer option list", make(1, 0, 0, 0, false, {{1, 1}, {2, 2}}), make(1, 0, 99, 0, false, {{60, 9}}), 1},
        {"only b has a special option", make(1, 0, 99, 0, false, {{1, 9}}), make(1, 0, 0, 0, false, {{61, 1}}), -1},
        {"a's special option smaller", make(1, 0, 99, 0, false, {{60, 9}, {62, 2}}),
         make(1, 0, 0, 0, false, {{63, 3}, {1, 0}}), -1},
        {"only a has a special option", make(1, 0, 0, 0, false, {{61, 4}}), make(1, 0, 99, 0, false, {{1, 9}}), 1},
        {"only a has one, of value 0", make(1, 0, 5, 0, false, {{61, 0}}), make(1, 0, 9, 0, false, {{1, 9}}), -1},
        {"both have one, a's larger", make(1, 0, 9, 0, false, {{61, 4}}), make(1, 0, 9, 0, false, {{60, 2}}), 0},
        {"lower durability", make(1, 0, 9), make(1, 0, 10), -1},
        {"higher durability", make(1, 0, 11), make(1, 0, 10), 1},
        {"equal", make(1, 7, 10, 5, true, {{60, 3}}), make(1, 7, 10, 5, true, {{60, 3}}), 0},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(zq::compareItems(r.a, r.b), r.expect) << r.name;
    }
}

TEST(RememberValuableItemTest, keepsTheBestCopyOfEachValuable)
{
    zq::ClientInfo info;
    // Makes type 400 a wing through the table; the other types in this test are judged without an
    // entry here.
    info.customWings = {{400, 0, 0, 0, 0, 0}};
    zq::RememberedItems list{};
    auto count = [&]
    {
        int n = 0;
        for (const auto& entry : list)
        {
            n += entry ? 1 : 0;
        }
        return n;
    };

    // Plain items are not remembered.
    for (const ItemStats& plain : {make(10, 4), make(384 + 64, 0), make(420, 9), make(-1, 9)})
    {
        zq::rememberValuableItem(list, plain, &info);
    }
    EXPECT_EQ(count(), 0);
    // Type 10 was plain at level 4 and counts from level 5, whereas 420 was plain even at level 9
    // and gets in through its excellent byte. The order matters: entries fill from the front,
    // which puts type 10 at index 5.
    for (const ItemStats& valuable :
         {make(416), make(461), make(385), make(400), make(399), make(10, 5), make(420, 0, 10, 1)})
    {
        zq::rememberValuableItem(list, valuable, &info);
    }
    EXPECT_EQ(count(), 7);
    zq::rememberValuableItem(list, make(400), nullptr); // without the table it is no wing
    EXPECT_EQ(count(), 7);

    // A better copy replaces the worse one in place; an equal or worse one changes nothing.
    zq::rememberValuableItem(list, make(10, 6), &info);
    ASSERT_TRUE(list[5]);
    EXPECT_EQ(list[5]->level, 6);
    zq::rememberValuableItem(list, make(10, 6), &info);
    zq::rememberValuableItem(list, make(10, 5), &info);
    EXPECT_EQ(count(), 7);
    EXPECT_EQ(list[5]->level, 6);

    // A full list takes nothing more.
    for (int type = 100; type < 140; ++type)
    {
        // Seven entries are taken, so 25 of these 40 types still fit: 100 lands at index 7 and 124
        // at index 31, the last. The rest are dropped without pushing out an older entry.
        zq::rememberValuableItem(list, make(type, 5), &info);
    }
    EXPECT_EQ(count(), 32);
    EXPECT_EQ(list[31]->type, 124);
}

class DowngradedOffersTest : public ::testing::Test
{
protected:
    std::vector<int> check()
    {
        // Both outputs start with stale values, so a search that finds nothing must still empty
        // the slots and reset the warning.
        std::vector<int> slots{99};
        warning = true;
        zq::findDowngradedOffers(remembered, box, slots, warning);
        return slots;
    }

    static zq::ItemBytes bytes(int type, int level)
    {
        // The type goes into the first byte alone, so this helper reaches types 0 to 255 only.
        return {static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(level << 3), 10, 0};
    }

    std::vector<zq::ItemDefinition> table = std::vector<zq::ItemDefinition>(512);
    // Built from the table, so it has to be declared after it.
    zq::ItemGrid32 box{zq::ItemDefinitions(table), nullptr};
    zq::RememberedItems remembered{};
    bool warning = false;
};

TEST_F(DowngradedOffersTest, flagsWorseCopiesUntilAnEqualOneIsOffered)
{
    EXPECT_EQ(check(), std::vector<int>{});
    EXPECT_FALSE(warning);

    remembered[0] = zq::decodeItem(bytes(10, 7), table[10], nullptr);
    remembered[1] = zq::decodeItem(bytes(20, 5), table[20], nullptr);
    // Level 6 is offered where 7 was remembered, and 4 where 5 was, so both slots are reported.
    ASSERT_TRUE(box.put(3, bytes(10, 6)));
    ASSERT_TRUE(box.put(9, bytes(20, 4)));
    ASSERT_TRUE(box.put(12, bytes(30, 0))); // not remembered
    EXPECT_EQ(check(), (std::vector<int>{3, 9}));
    EXPECT_TRUE(warning);

    // A better copy is no downgrade.
    ASSERT_TRUE(box.put(9, bytes(20, 6)));
    EXPECT_EQ(check(), std::vector<int>{3});
    EXPECT_TRUE(warning);

    // An equal copy of type 10 clears the warning and the flag of every type-10 item.
    ASSERT_TRUE(box.put(20, bytes(10, 7)));
    // Slot 9 is a downgrade again and stays in the list although the warning ends up false. The
    // two outputs are therefore separate: a false warning does not mean that the list is empty.
    ASSERT_TRUE(box.put(9, bytes(20, 3)));
    EXPECT_EQ(check(), std::vector<int>{9});
    EXPECT_FALSE(warning);

    // Two remembered copies: a worse one is flagged by the first, then cleared by an equal second.
    box.clear();
    remembered[2] = zq::decodeItem(bytes(30, 2), table[30], nullptr);
    remembered[3] = zq::decodeItem(bytes(30, 1), table[30], nullptr);
    // Level 1 is worse than the remembered level 2 but equal to the remembered level 1. The older
    // entries for types 10 and 20 play no part, as the box holds neither.
    ASSERT_TRUE(box.put(0, bytes(30, 1)));
    EXPECT_EQ(check(), std::vector<int>{});
    EXPECT_FALSE(warning);

    // The list of types offered equal holds ten: the tenth still clears the flag of a worse copy of its type, an
    // eleventh does not.
    for (const int equalTypes : {10, 11})
    {
        // Without this reset the entries of the previous round would still be remembered.
        remembered = {};
        box.clear();
        for (int i = 0; i < equalTypes; ++i)
        {
            remembered[static_cast<std::size_t>(i)] =
                zq::decodeItem(bytes(100 + i, 5), table[static_cast<std::size_t>(100 + i)], nullptr);
            ASSERT_TRUE(box.put(i, bytes(100 + i, 5)));
        }
        const int last = 100 + equalTypes - 1;
        // A worse copy of the last type added. With ten types that is 109, the tenth equal offer,
        // and slot 20 is cleared; with eleven it is 110, which no longer fits in the list, and
        // slot 20 stays flagged. The warning is false in both rounds.
        ASSERT_TRUE(box.put(20, bytes(last, 4)));
        EXPECT_EQ(check(), equalTypes == 10 ? std::vector<int>{} : std::vector<int>{20}) << equalTypes;
        EXPECT_FALSE(warning) << equalTypes;
    }
}

} // namespace
