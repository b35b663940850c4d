// Item rules: money colours, rounding, values and prices, repair and storage costs, stacks, use and equip
// rules, item traits, ammunition, bag places, quick-use potions, use sounds and display names.
#include "data/ItemRules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using zq::Inventory;
using zq::ItemBytes;
using zq::ItemDefinition;
using zq::ItemPrices;
using zq::ItemStats;

// Packs fields into the four item bytes the way the decoder expects them. The type has nine bits
// and the option level three, and both are split over two bytes. Keep level within 0 to 15: a
// larger one would run into bit 7 of the second byte.
ItemBytes bytesOf(int type, int level = 0, int durability = 0, int excellent = 0, int optionLevel = 0,
                  bool bit7 = false, bool bit2 = false)
{
    // Level in bits 3 to 6, the low two bits of the option level in bits 0 and 1, and the two
    // flags in bits 2 and 7.
    const auto byte1 = static_cast<std::uint8_t>((level << 3) | (optionLevel & 3) | (bit2 ? 4 : 0) | (bit7 ? 0x80 : 0));
    // Excellent bits in 0 to 5, the third bit of the option level moved to bit 6, and the ninth
    // bit of the type to bit 7. Option level 5 thus becomes 1 in the second byte and 0x40 here;
    // type 451 becomes 0xC3 in the first byte and 0x80 here.
    const auto byte3 = static_cast<std::uint8_t>((excellent & 0x3F) | ((optionLevel & 4) << 4) | ((type & 0x100) >> 1));
    return {static_cast<std::uint8_t>(type & 0xFF), byte1, static_cast<std::uint8_t>(durability), byte3};
}

// An item table where every type is a 1x1 item wearable by every class, durability 20.
std::vector<ItemDefinition> itemTable()
{
    // One entry for each value the nine type bits can hold, so the tests can index the table with
    // a type from item bytes and stay in range.
    std::vector<ItemDefinition> table(512);
    for (int type = 0; type < 512; ++type)
    {
        ItemDefinition& d = table[static_cast<std::size_t>(type)];
        d.name = "Item" + std::to_string(type);
        d.width = 1;
        d.height = 1;
        d.durability = 20;
        d.classRequirements = {1, 1, 1, 1};
    }
    table[0].dropLevel = 6; // a plain sword
    return table;
}

class ItemRulesTest : public ::testing::Test
{
protected:
    // Decodes against the current table entry, so a test has to change the table before it calls
    // this or price().
    ItemStats decode(const ItemBytes& bytes) const
    {
        return zq::decodeItem(bytes, table[zq::itemTypeOf(bytes)], &info);
    }
    // Mode 1 gives the sell price; modes 0 and 2, as used below, give the full price.
    std::uint32_t price(const ItemBytes& bytes, int mode) const
    {
        return zq::itemPrice(decode(bytes), table[zq::itemTypeOf(bytes)], mode, prices, &info);
    }

    // Has to stay above `inventory`, which is built from it. Tests edit entries after that and
    // expect the inventory to go by the new values, for instance the 2x2 size in
    // bagPlacesAndGridCentres; resizing the vector in a test would be another matter than editing
    // it.
    std::vector<ItemDefinition> table = itemTable();
    zq::ClientInfo info;
    ItemPrices prices;
    Inventory inventory{zq::ItemDefinitions(table), nullptr};
};

TEST(ItemRulesMoneyTest, coloursAndRounding)
{
    struct Colour
    {
        std::int64_t money;
        zq::Rgb colour;
    };
    const zq::Rgb pale{255, 220, 150};
    const zq::Rgb green{0, 201, 24};
    const zq::Rgb orange{255, 150, 0};
    const zq::Rgb red{255, 0, 0};
    // Each pair of amounts stands on either side of a limit: the new colour starts at exactly
    // 100,000, 1,000,000 and 10,000,000. Negative money takes the lowest colour.
    const Colour colours[] = {{-5, pale},          {99'999, pale},      {100'000, green},  {999'999, green},
                              {1'000'000, orange}, {9'999'999, orange}, {10'000'000, red}, {INT64_MAX, red}};
    for (const Colour& c : colours)
    {
        EXPECT_EQ(zq::moneyColor(c.money), c.colour) << c.money;
    }
    // Prices are cut, not rounded to the nearest: unchanged below 100, down to tens below 1000 and
    // down to hundreds from 1000 on. So 999 gives 990 and 1166 gives 1100.
    const std::uint64_t rounding[][2] = {{0, 0},       {99, 99},     {100, 100},       {999, 990},
                                         {1000, 1000}, {1166, 1100}, {123456, 123400}, {4294967295u, 4294967200u}};
    for (const auto& r : rounding)
    {
        EXPECT_EQ(zq::roundPrice(r[0]), r[1]) << r[0];
    }
}

TEST_F(ItemRulesTest, definitionMoneyFixesBothPrices)
{
    table[1].money = 250;
    table[2].money = 3500;
    EXPECT_EQ(price(bytesOf(1), 0), 250u);
    // A third of 250 is 83, which is below 100 and stays as it is. For 3500 the third is 1166 and
    // is then cut to 1100.
    EXPECT_EQ(price(bytesOf(1), 1), 83u);
    EXPECT_EQ(price(bytesOf(2), 2), 3500u);
    EXPECT_EQ(price(bytesOf(2), 1), 1100u);
    EXPECT_EQ(zq::itemPrice(ItemStats{}, table[2], 0, prices, &info), 0u); // nothing decoded
}

TEST_F(ItemRulesTest, stackedPotionsFromTheValueByte)
{
    struct Case
    {
        int type;
        int value;
        int level;
        int quantity;
        std::uint32_t buy;
        std::uint32_t sell;
    };
    // The base is value x value x 10 / 12 in whole numbers: 6 gives 30, 4 gives 13 and 8 gives 53.
    // The sell price is a third of the amount before it is rounded, so 13 sells for 4, not 3.
    // These prices drop to tens from 10 on, unlike roundPrice: 2,000,000,000 / 3 = 666,666,666
    // shows as 666,666,660.
    const Case cases[] = {
        {451, 6, 0, 20, 1200, 400},                      // 30, doubled, times 20
        {449, 6, 2, 5, 600, 200},                        // 30 x 5 x 2^2
        {452, 6, 0, 1, 30, 10},                          // not doubled
        {454, 6, 0, 20, 1200, 400},                      // doubled like 451
        {448, 2, 0, 1, 3, 1},                            // below 10: no rounding
        {448, 4, 0, 1, 10, 4},                           // 13 rounds down to 10
        {448, 8, 0, 7, 370, 120},                        // 53 x 7 = 371; 123 sells
        {454, 255, 15, 255, 2'000'000'000, 666'666'660}, // capped before selling
    };
    for (const Case& c : cases)
    {
        // Set again for each case, as type 454 occurs twice with different values. The quantity
        // travels in the durability byte.
        table[static_cast<std::size_t>(c.type)].value = static_cast<std::uint8_t>(c.value);
        EXPECT_EQ(price(bytesOf(c.type, c.level, c.quantity), 0), c.buy) << c.type;
        EXPECT_EQ(price(bytesOf(c.type, c.level, c.quantity), 1), c.sell) << c.type;
    }
}

TEST_F(ItemRulesTest, swordPricesFromItsValueWithWear)
{
    // 6 x 6 x 46 / 8 + 100 = 307, times 80 / 100 = 245.
    EXPECT_EQ(decode(bytesOf(0, 0, 20)).baseValue(table[0], &info), 245);
    // 245 is cut to 240 for buying, while the sell price is a third of the uncut 245, which is 81.
    EXPECT_EQ(price(bytesOf(0, 0, 20), 0), 240u);
    EXPECT_EQ(price(bytesOf(0, 0, 20), 1), 81u);
    // 81 loses 60 percent at no durability (81 - 48) and a share of it when half worn (81 - 24).
    EXPECT_EQ(price(bytesOf(0, 0, 0), 1), 33u);
    EXPECT_EQ(price(bytesOf(0, 0, 10), 1), 57u);
    // Items without an equipment slot keep their whole sell value.
    EXPECT_EQ(price(bytesOf(470, 0, 0), 1), price(bytesOf(470, 0, 20), 1));
}

TEST_F(ItemRulesTest, priceListEntriesAndStackedPrices)
{
    // Entries are type, level, buy price and sell price. Level -1 matches every level and a sell
    // price of -1 means that the entry has none, so a sale goes on to the next entry that fits.
    // Type 0 at level 3 takes its own entry and shows 9999 as 9900.
    prices.prices = {{0, 3, 9999, 9999}, {0, -1, 1000, -1}, {0, -1, 500, 300},
                     {451, -1, 100, 50}, {135, 0, 70, 20},  {143, 0, 80, 30}};
    // Entries are type, level and stack value, where 0 means that the item does not stack. Level 1
    // of type 451 is taken out that way, while its other levels multiply the price by the
    // quantity.
    prices.stacks = {{451, 1, 0}, {451, -1, 1}, {135, -1, 1}, {143, -1, 1}};
    EXPECT_EQ(price(bytesOf(0, 0, 20), 0), 1000u);
    EXPECT_EQ(price(bytesOf(0, 0, 20), 1), 300u); // the sell-less entry is skipped
    EXPECT_EQ(price(bytesOf(0, 3, 20), 0), 9900u);
    EXPECT_EQ(price(bytesOf(451, 0, 20), 0), 2000u); // price x quantity
    EXPECT_EQ(price(bytesOf(451, 0, 20), 1), 1000u);
    EXPECT_EQ(price(bytesOf(451, 1, 20), 0), 100u); // level 1 does not stack
    EXPECT_EQ(price(bytesOf(135, 0, 200), 0), 70u); // arrows are never multiplied
    EXPECT_EQ(price(bytesOf(143, 0, 200), 0), 80u); // neither kind of them
    // The list has type 135 at level 0 alone, so level 1 finds no entry, and type 1 has none at
    // all. The lookup then reports nothing instead of a price of 0.
    EXPECT_EQ(prices.lookup(decode(bytesOf(135, 1)), true), std::nullopt);
    EXPECT_EQ(prices.lookup(decode(bytesOf(1)), false), std::nullopt);

    // Server prices past 32 bits show as the highest price instead of wrapping; negative ones as 0.
    prices.prices = {{1, -1, 5'000'000'000, -7}};
    // The price is held at 4,294,967,295 and then cut to hundreds like other large prices, which
    // gives 4,294,967,200.
    EXPECT_EQ(price(bytesOf(1, 0, 20), 0), 4294967200u);
    EXPECT_EQ(price(bytesOf(1, 0, 20), 1), 0u);
}

TEST_F(ItemRulesTest, baseValueBranches)
{
    // With the flag the sword keeps its full 307; without it the factor 80 / 100 from the wear
    // test would apply to the rows below.
    table[0].flag = true;
    table[416].dropLevel = 10;
    table[384].dropLevel = 10;
    table[392].dropLevel = 10;
    table[480].dropLevel = 10;
    struct Case
    {
        const char* what;
        ItemBytes bytes;
        std::int64_t value;
    };
    // Ordinary items are worth X x X x (X + 40) / 8 + 100, where X is the drop level plus 3 for
    // each item level plus an extra from the level table. Level 7: X = 52, 52 x 52 x 92 / 8 + 100
    // = 31196. The cube rows use X x X x X + 100: type 416 at level 1 has X = 13, so 2197 + 100 =
    // 2297. Wings add 40,000,000 to (10 + 40) x 10 x 10 x 11 = 55,000.
    const Case cases[] = {
        {"flagged sword", bytesOf(0), 307},
        {"level 7", bytesOf(0, 7), 31196},    // X = 6 + 21 + 25
        {"level 11", bytesOf(0, 11), 809983}, // X = 6 + 33 + 135
        {"level 12", bytesOf(0, 12), 18181},  // the level table adds nothing from 12 on
        {"both flags", bytesOf(0, 0, 0, 0, 0, true, true), 478},
        {"option level 4", bytesOf(0, 0, 0, 0, 4), 2026},
        {"option level 5", bytesOf(0, 0, 0, 0, 5), 307},
        {"two excellent bits", bytesOf(0, 0, 0, 0b101), 1228},
        {"helper cube", bytesOf(416, 1), 2297},
        {"wings", bytesOf(384), 40'055'000},
        {"wings, one excellent bit", bytesOf(384, 0, 0, 1), 50'068'750},
        {"plain type 392 is a cube", bytesOf(392), 1100},
        {"book cube", bytesOf(480), 1100},
    };
    for (const Case& c : cases)
    {
        const int type = zq::itemTypeOf(c.bytes);
        EXPECT_EQ(decode(c.bytes).baseValue(table[static_cast<std::size_t>(type)], &info), c.value) << c.what;
    }

    // Listing type 392 as a custom wing moves it from the cube rule to the wing rule, so with the
    // same drop level of 10 it matches type 384.
    info.customWings = {{392, 0, 0, 0, 0, 0}};
    EXPECT_EQ(decode(bytesOf(392)).baseValue(table[392], &info), 40'055'000);

    // The option list is set by hand after decoding, since bytesOf has no field for it.
    ItemStats withOptions = decode(bytesOf(416, 1, 0, 0, 3));
    withOptions.options = {{65, 1}};
    EXPECT_EQ(withOptions.baseValue(table[416], &info), 2297 * 4);
    ItemStats sword = decode(bytesOf(0));
    // Having options raises X by 25, from 6 to 31: 31 x 31 x 71 / 8 + 100 = 8628.
    sword.options = {{1, 1}};
    EXPECT_EQ(sword.baseValue(table[0], &info), 8628); // X = 31 with options
}

TEST_F(ItemRulesTest, repairCosts)
{
    // The cost starts from the sell price, a third of 3000. The figures fit 3 x 1000^0.75 x
    // missing share + 1, then cut like a price: 533.5 x 10 / 20 + 1 = 267 shows as 260.
    table[1].money = 3000; // P = 1000
    struct Case
    {
        int durability;
        bool selfRepair;
        std::int64_t cost;
    };
    // The surcharge of 1.4 is for a broken item alone: at 1 of 20 the cost is 500, not 710.
    const Case cases[] = {{20, false, 0},  {25, false, 0},  {10, false, 260}, {1, false, 500},
                          {0, false, 740}, {10, true, 660}, {0, true, 1800}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(decode(bytesOf(1, 0, c.durability)).repairCost(table[1], prices, &info, c.selfRepair), c.cost)
            << c.durability << " " << c.selfRepair;
    }
    // A worthless worn item still costs 1.
    prices.prices = {{2, -1, 0, 0}};
    // With a list price of 0 the formula leaves just its added 1, so a worn item is not repaired
    // for free.
    EXPECT_EQ(decode(bytesOf(2, 0, 19)).repairCost(table[2], prices, &info, false), 1);

    // One half-worn item in an equipment slot and one broken item in the bag; both places count
    // toward the total.
    ASSERT_TRUE(inventory.put(0, bytesOf(1, 0, 10)));
    ASSERT_TRUE(inventory.put(20, bytesOf(1, 0, 0)));
    ASSERT_TRUE(inventory.put(21, bytesOf(416, 0, 0))); // helpers do not wear
    // A potion with nothing in the durability byte is not a broken item, so it adds no cost.
    ASSERT_TRUE(inventory.put(22, bytesOf(451, 0, 0)));
    // The total is the sum of the costs as rounded for each item: 260 + 740, and 660 + 1800 for
    // self repair.
    EXPECT_EQ(zq::repairAllCost(inventory, prices, false), 260 + 740);
    EXPECT_EQ(zq::repairAllCost(inventory, prices, true), 660 + 1800);
}

TEST(ItemRulesStorageTest, feeByLevelAndLock)
{
    struct Case
    {
        int level;
        bool locked;
        std::int64_t fee;
    };
    // The 0.04 share is made in single precision: 50 x 50 x 0.04 gives 100, not 99.
    const Case cases[] = {{0, false, 1},   {1, false, 1},    {10, false, 4},     {10, true, 24},    {50, false, 100},
                          {55, true, 230}, {100, true, 600}, {160, false, 1000}, {400, true, 7200}, {-3, true, 1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::storageFee(c.level, c.locked), c.fee) << c.level << " " << c.locked;
    }
}

TEST_F(ItemRulesTest, stacks)
{
    // Type, level and value, with -1 for every level. Type 440 stacks by 5 except at level 2,
    // where its own entry says 0; type 441 has an entry for level 1 alone, so level 2 counts as 0.
    const std::vector<zq::StackEntry> stacks{{440, 2, 0}, {440, -1, 5}, {441, 1, 3}};
    EXPECT_EQ(zq::stackValue(stacks, 440, 2), 0);
    EXPECT_EQ(zq::stackValue(stacks, 440, 1), 5);
    EXPECT_EQ(zq::stackValue(stacks, 441, 2), 0);
    prices.stacks = stacks;
    EXPECT_EQ(prices.stackValue(441, 1), 3);

    struct Case
    {
        ItemBytes bytes;
        bool splittable;
    };
    // Potions 448 and 456 split without an entry in the list, type 440 because of its entry. A
    // single unit cannot be split, and type 457 is refused even with a quantity of 9.
    const Case cases[] = {{bytesOf(448, 0, 2), true}, {bytesOf(456, 0, 2), true},  {bytesOf(448, 0, 1), false},
                          {bytesOf(440, 0, 3), true}, {bytesOf(440, 2, 3), false}, {bytesOf(441, 2, 3), false},
                          {bytesOf(457, 0, 9), false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(decode(c.bytes).isSplittableStack(stacks), c.splittable) << zq::itemTypeOf(c.bytes);
    }

    // Cell (2, 1) of the bag, slot 12 + 8 + 2 = 22. The searches below name the cell by column and
    // row and get the slot back.
    ASSERT_TRUE(inventory.put(12 + 8 + 2, bytesOf(440, 0, 3)));
    EXPECT_EQ(zq::findStackTarget(inventory, bytesOf(440, 0, 1), 2, 1, stacks), 22);
    EXPECT_EQ(zq::findStackTarget(inventory, bytesOf(440, 2, 1), 2, 1, stacks), std::nullopt); // level 2: no
    EXPECT_EQ(zq::findStackTarget(inventory, bytesOf(441, 1, 1), 2, 1, stacks), std::nullopt); // other type
    EXPECT_EQ(zq::findStackTarget(inventory, bytesOf(440, 0, 1), 3, 1, stacks), std::nullopt); // free cell
    // Column 8 and row -1 lie outside the grid and give no target, so a caller may pass a cell
    // that the pointer has left.
    EXPECT_EQ(zq::findStackTarget(inventory, bytesOf(440, 0, 1), 8, 1, stacks), std::nullopt);
    EXPECT_EQ(zq::findStackTarget(inventory, bytesOf(440, 0, 1), 2, -1, stacks), std::nullopt);
}

TEST_F(ItemRulesTest, useKinds)
{
    // Gives one type requirements to fail, so the same item separates the two heroes below.
    table[391].levelRequirement = 50;
    table[391].strengthRequirement = 100;
    // The third value is the level: 50 just meets the requirement of type 391, while 9 is below it
    // and also below the level 10 that type 431 asks for. The strength of 1000 keeps that
    // requirement out of the way.
    const zq::HeroProfile able{1, 0, 50, 1000, 0, 1000};
    const zq::HeroProfile low{1, 0, 9, 1000, 0, 1000};
    struct Case
    {
        int type;
        int able;
        int low;
    };
    // Just types 391 and 431 answer differently for the two heroes, with 1 for the one who falls
    // short. The other rows return the same kind for both, for example 4 for type 399 and 3 for
    // type 434.
    const Case cases[] = {{391, 0, 1}, {398, 0, 0}, {399, 4, 4}, {403, 0, 0}, {480, 0, 0}, {431, 2, 1}, {434, 3, 3},
                          {467, 3, 3}, {448, 0, 0}, {454, 0, 0}, {455, 4, 4}, {458, 0, 0}, {468, 0, 0}, {0, 4, 4}};
    for (const Case& c : cases)
    {
        const ItemStats item = decode(bytesOf(c.type));
        EXPECT_EQ(item.useKind(table[static_cast<std::size_t>(c.type)], able), c.able) << c.type;
        EXPECT_EQ(item.useKind(table[static_cast<std::size_t>(c.type)], low), c.low) << c.type;
    }
    // Strength and energy count with the decoded requirements.
    zq::HeroProfile weak = able;
    weak.strength = 10;
    EXPECT_EQ(decode(bytesOf(391)).useKind(table[391], weak), 1);
    // Item 431 asks for level 10.
    for (const auto& [level, kind] : {std::pair{9, 1}, {10, 2}, {11, 2}})
    {
        zq::HeroProfile hero = able;
        hero.level = level;
        EXPECT_EQ(decode(bytesOf(431)).useKind(table[431], hero), kind) << level;
    }
}

TEST_F(ItemRulesTest, equipTargets)
{
    // One number for each hero class: 0 bars the class, and otherwise the stage plus one must
    // reach it. A 3 therefore refuses stage 1 and accepts stage 2.
    table[227].classRequirements = {0, 0, 0, 0}; // a helm no class may wear
    table[225].classRequirements = {1, 3, 1, 1}; // a helm for class 1 from stage 2 on
    table[226].dropLevel = 100;
    // The decoded requirement comes to 1520, far above the 100 strength of the hero used below.
    table[226].strengthRequirement = 500; // 20 + 100 x 500 x 3 / 100
    struct Case
    {
        const char* what;
        int type;
        std::vector<int> occupied; // slots holding type 1 unless listed as {slot, type} below
        // Pairs of slot and type, put in after the `occupied` ones.
        std::vector<std::pair<int, int>> holding;
        int heroClass;
        int stage;
        int map;
        std::optional<int> slot;
    };
    // The slots are 0 and 1 for the hands, 2 for the helm, 8 for the helper and 10 and 11 for the
    // rings. An item goes to its own slot if that is free; certain weapons and rings may move on
    // to a second slot, the others are refused. Arrows and bolts shut each other out for class 2
    // but not for class 1.
    const Case cases[] = {
        {"sword into the right hand", 0, {}, {}, 1, 0, 0, 0},
        {"sword moves to the left hand", 0, {0}, {}, 1, 0, 0, 1},
        {"staff moves to the left hand", 160, {0}, {}, 1, 0, 0, 1},
        {"class 0 left hand takes shields only", 0, {0}, {}, 0, 0, 0, std::nullopt},
        {"class 0 shield", 192, {}, {}, 0, 0, 0, 1},
        {"crossbow does not move", 136, {0}, {}, 1, 0, 0, std::nullopt},
        {"both hands taken", 0, {0, 1}, {}, 1, 0, 0, std::nullopt},
        {"ring", 424, {}, {}, 1, 0, 0, 10},
        {"second ring", 424, {10}, {}, 1, 0, 0, 11},
        {"no third ring", 424, {10, 11}, {}, 1, 0, 0, std::nullopt},
        {"slot taken", 224, {2}, {}, 1, 0, 0, std::nullopt},
        {"strength too low", 226, {}, {}, 1, 0, 0, std::nullopt},
        {"class stage too low", 225, {}, {}, 1, 1, 0, std::nullopt},
        {"class stage reached", 225, {}, {}, 1, 2, 0, 2},
        {"class out of range", 224, {}, {}, 4, 0, 0, std::nullopt},
        {"no class may wear it", 227, {}, {}, 1, 0, 0, std::nullopt},
        {"potion has no slot", 448, {}, {}, 1, 0, 0, std::nullopt},
        {"arrows beside bolts", 135, {}, {{0, 143}}, 2, 0, 0, std::nullopt},
        {"bolts beside arrows", 143, {}, {{1, 135}}, 2, 0, 0, std::nullopt},
        {"arrows beside bolts, other class", 135, {}, {{0, 143}}, 1, 0, 0, 1},
        {"bow for class 2", 128, {}, {}, 2, 0, 0, 1},
        {"helper on map 7", 418, {}, {}, 1, 0, 7, std::nullopt},
        {"other helper on map 7", 419, {}, {}, 1, 0, 7, std::nullopt},
        {"first helper on map 7", 416, {}, {}, 1, 0, 7, 8},
        {"helper on map 10", 418, {}, {}, 1, 0, 10, std::nullopt},
        {"other helper on map 10", 419, {}, {}, 1, 0, 10, 8},
    };
    for (const Case& c : cases)
    {
        // The cases share the fixture's inventory, so equipment from the case before would
        // otherwise block slots.
        inventory.clear();
        for (int slot : c.occupied)
        {
            ASSERT_TRUE(inventory.put(slot, bytesOf(1)));
        }
        for (const auto& [slot, type] : c.holding)
        {
            ASSERT_TRUE(inventory.put(slot, bytesOf(type)));
        }
        // Level 400 and 100 for the remaining values: enough for the plain items, so a refusal
        // comes from the slot, class, map or the raised strength requirement.
        const zq::HeroProfile hero{c.heroClass, c.stage, 400, 100, 100, 100};
        EXPECT_EQ(zq::equipTarget(decode(bytesOf(c.type)), inventory, hero, c.map, &info), c.slot) << c.what;
    }
    // An item that was never decoded has no target, even with empty slots.
    EXPECT_EQ(zq::equipTarget(ItemStats{}, inventory, {}, 0, &info), std::nullopt);
}

TEST(ItemRulesTraitTest, typeRules)
{
    zq::ClientInfo info;
    // Type 400 becomes a wing through this list alone; the last check of the test repeats it
    // without client info and gets the opposite answer.
    info.customWings = {{400, 0, 0, 0, 0, 0}};
    struct Case
    {
        int type;
        bool durability;
        bool special;
        bool valuable;
        bool sellable;
        int kindFlags;
    };
    // The traits do not follow from one another, which is why each has its own column: type 19 is
    // valuable without the special trait, type 435 has the trait but is neither valuable nor
    // sellable, and types 475 and 476 carry the kind flag without being valuable.
    const Case cases[] = {
        {0, true, false, false, true, 0},     {19, true, false, true, true, 0},    {135, false, false, false, true, 0},
        {143, false, false, false, true, 0},  {384, true, true, true, true, 0},    {390, true, true, true, true, 0},
        {391, false, false, false, true, 0},  {399, false, true, true, true, 0},   {400, false, false, true, true, 0},
        {403, false, false, false, true, 0},  {404, true, false, false, true, 0},  {416, false, true, true, true, 0},
        {419, false, true, true, true, 0},    {424, true, false, false, true, 0},  {426, false, false, false, true, 0},
        {430, false, true, true, true, 0},    {431, false, true, true, true, 0},   {434, false, false, false, true, 0},
        {435, false, true, false, false, 0},  {436, true, false, false, true, 0},  {448, false, false, false, true, 0},
        {461, false, true, true, true, 1},    {462, false, true, true, true, 1},   {463, false, false, false, true, 0},
        {464, false, true, true, true, 1},    {470, false, true, true, true, 0},   {471, false, false, false, false, 0},
        {474, false, false, false, false, 0}, {475, false, false, false, true, 1}, {476, false, false, false, true, 1},
    };
    for (const Case& c : cases)
    {
        // Level 0 and no excellent bits, so the type alone decides in this loop. The checks after
        // it vary level and bits.
        const ItemBytes bytes = bytesOf(c.type);
        EXPECT_EQ(zq::showsDurability(c.type), c.durability) << c.type;
        EXPECT_EQ(zq::hasSpecialTrait(bytes), c.special) << c.type;
        EXPECT_EQ(zq::decodeItem(bytes, ItemDefinition{}, &info).isValuable(&info), c.valuable) << c.type;
        EXPECT_EQ(zq::isSellable(c.type), c.sellable) << c.type;
        EXPECT_EQ(zq::itemKindFlags(c.type), c.kindFlags) << c.type;
    }
    // Levels from 5 on below the wings, and excellent bits anywhere.
    EXPECT_TRUE(zq::hasSpecialTrait(bytesOf(383, 5)));
    // Level 4 falls just short. Type 391 gains nothing from level 9, as the level rule ends where
    // the wings begin at 384.
    EXPECT_FALSE(zq::hasSpecialTrait(bytesOf(383, 4)));
    EXPECT_FALSE(zq::hasSpecialTrait(bytesOf(391, 9)));
    EXPECT_TRUE(zq::hasSpecialTrait(bytesOf(448, 0, 0, 1)));
    EXPECT_TRUE(zq::decodeItem(bytesOf(383, 5), ItemDefinition{}, &info).isValuable(&info));
    // Type 404 lies past the wings, so its level does not make it valuable; an excellent bit does
    // so even for type 463 in the next line.
    EXPECT_FALSE(zq::decodeItem(bytesOf(384 + 20, 9), ItemDefinition{}, &info).isValuable(&info));
    EXPECT_TRUE(zq::decodeItem(bytesOf(463, 0, 0, 2), ItemDefinition{}, &info).isValuable(&info));
    EXPECT_FALSE(zq::decodeItem(bytesOf(400), ItemDefinition{}, nullptr).isValuable(nullptr));
}

TEST(ItemRulesTraitTest, jewelTargets)
{
    zq::ClientInfo info;
    info.customWings = {{400, 0, 0, 0, 0, 0}};
    struct Case
    {
        int jewel;
        int target;
        int level;
        bool allowed;
    };
    // The level is the one before the jewel is used: 461 works up to level 5, 462 up to level 8,
    // and 464 is still allowed at 15. Ammunition types 135 and 143 are refused at level 0, though
    // they lie among the weapons.
    const Case cases[] = {{461, 0, 5, true},    {461, 0, 6, false},   {462, 0, 8, true},    {462, 0, 9, false},
                          {464, 0, 15, true},   {461, 135, 0, false}, {461, 143, 0, false}, {461, 390, 0, true},
                          {461, 391, 0, false}, {461, 400, 0, true},  {462, 400, 9, false}, {464, 448, 0, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::canApplyJewel(c.jewel, c.target, c.level, &info), c.allowed) << c.jewel << " on " << c.target;
    }
    // Without client info type 400 is not known as a wing, so the jewel that was allowed above is
    // refused.
    EXPECT_FALSE(zq::canApplyJewel(461, 400, 0, nullptr));
}

TEST_F(ItemRulesTest, equippedAmmunition)
{
    // Empties the inventory before filling it, so each check sees just its own hands and bag. A
    // failed ASSERT here leaves the lambda, not the whole test; the failure is still recorded.
    auto fill = [&](std::vector<std::pair<int, int>> items)
    {
        inventory.clear();
        for (const auto& [slot, type] : items)
        {
            ASSERT_TRUE(inventory.put(slot, bytesOf(type, 0, 50)));
        }
    };
    // Three stacks of type 143, one of type 135 and one shield. The different counts reveal which
    // ammunition was chosen.
    const std::vector<std::pair<int, int>> bag{{20, 143}, {21, 143}, {22, 135}, {23, 143}, {24, 192}};
    // Takes the hands by value and adds the bag to that copy, so `bag` is the same for every
    // check.
    auto with = [&](std::vector<std::pair<int, int>> hands)
    {
        hands.insert(hands.end(), bag.begin(), bag.end());
        return hands;
    };
    fill(with({{1, 128}}));
    // Counts stacks, not units: each stack holds 50, yet the answer is 3. A bow in slot 1 goes
    // with type 143, and a crossbow in slot 0 with type 135. A class other than 2 gets 0 for the
    // same items.
    EXPECT_EQ(zq::countEquippedAmmo(inventory, 2), 3);
    EXPECT_EQ(zq::countEquippedAmmo(inventory, 1), 0);
    fill(with({{1, 145}}));
    EXPECT_EQ(zq::countEquippedAmmo(inventory, 2), 3);
    fill(with({{0, 136}}));
    EXPECT_EQ(zq::countEquippedAmmo(inventory, 2), 1);
    fill(with({{0, 144}})); // the crossbows go on past the arrows of type 143
    EXPECT_EQ(zq::countEquippedAmmo(inventory, 2), 1);
    fill(with({{0, 159}})); // up to the last of the bows' group
    EXPECT_EQ(zq::countEquippedAmmo(inventory, 2), 1);
    // Type 160 is the first past the bows' group, so it takes no ammunition.
    fill(with({{0, 160}}));
    EXPECT_EQ(zq::countEquippedAmmo(inventory, 2), 0);
    fill(with({{0, 159}, {1, 192}}));
    EXPECT_EQ(zq::countEquippedAmmo(inventory, 2), 1);
    fill(with({{1, 192}}));
    EXPECT_EQ(zq::countEquippedAmmo(inventory, 2), 1); // whatever slot 1 holds
    fill(with({{0, 143}}));
    EXPECT_EQ(zq::countEquippedAmmo(inventory, 2), 0);
}

TEST_F(ItemRulesTest, bagPlacesAndGridCentres)
{
    // Changes the table behind the inventory before anything is stored, so that types 1 and 2
    // differ in size in the searches.
    table[2].width = 2;
    table[2].height = 2;
    EXPECT_EQ(zq::findBagPlaceFor(inventory, 2), 12);
    for (int column = 0; column < 8; ++column)
    {
        ASSERT_TRUE(inventory.put(12 + column, bytesOf(1)));
    }
    // Blocks cell (1, 1) below the full first row. Cell (0, 1), slot 20, is left for a 1x1 item,
    // but a 2x2 item would overlap the blocked cell from column 0 or 1 and first fits at column 2,
    // slot 22.
    ASSERT_TRUE(inventory.put(12 + 8 + 1, bytesOf(1)));
    EXPECT_EQ(zq::findBagPlaceFor(inventory, 1), 20);
    EXPECT_EQ(zq::findBagPlaceFor(inventory, 2), 22);
    // Runs over slot 21 as well, which is already filled; putting an item there again replaces it
    // and succeeds.
    for (int slot = 20; slot < 76; ++slot)
    {
        ASSERT_TRUE(inventory.put(slot, bytesOf(1)));
    }
    EXPECT_EQ(zq::findBagPlaceFor(inventory, 1), std::nullopt);
    EXPECT_FALSE(zq::hasBagPlaceFor(inventory, 1));
    // Frees the last cell alone: room for one cell, but not for 2x2.
    inventory.take(75);
    EXPECT_TRUE(zq::hasBagPlaceFor(inventory, 1));
    EXPECT_FALSE(zq::hasBagPlaceFor(inventory, 2));

    // Records the cells the search asks about, in order. The predicate accepts (3, 0) and (0, 1);
    // going by columns first would find (0, 1) instead.
    std::vector<std::pair<int, int>> asked;
    const auto found = zq::findFreeGridPlace(4, 3,
                                             [&](int column, int row)
                                             {
                                                 asked.emplace_back(column, row);
                                                 return (column == 3 && row == 0) || (column == 0 && row == 1);
                                             });
    EXPECT_EQ(found, (zq::GridCell{3, 0}));
    EXPECT_EQ(asked.size(), 4u); // rows outer, columns inner
    // With no columns there is no cell to ask about, so the result is empty although the predicate
    // accepts everything.
    EXPECT_EQ(zq::findFreeGridPlace(0, 3, [](int, int) { return true; }), std::nullopt);

    // The origin is cut to whole units first: 10 + 2 x 20 = 50. The item is two cells high, which
    // adds half a cell: 20 + 3 x 20 + 10 = 90.
    EXPECT_EQ(zq::gridItemCenter({10.7f, 20.2f}, {2, 3}, 1, 2), (zq::Vec2{50.0f, 90.0f}));
    EXPECT_EQ(zq::gridItemCenter({-10.7f, 0.0f}, {0, 1}, 1, 1), (zq::Vec2{-10.0f, 20.0f})); // toward zero
}

TEST_F(ItemRulesTest, quickUsePotions)
{
    struct Placed
    {
        int column;
        int row;
        int type;
        int quantity;
    };
    // Three stacks of type 450 in different columns and rows separate the tie-breaking rules of
    // the search, and the differing quantities show which stacks a count has added up.
    const Placed placed[] = {{0, 0, 448, 3}, {7, 7, 450, 5}, {7, 0, 450, 2}, {6, 7, 450, 1}, {1, 0, 452, 4},
                             {2, 0, 456, 1}, {3, 0, 457, 9}, {4, 0, 457, 9}, {5, 0, 458, 1}, {5, 1, 468, 1}};
    for (const Placed& p : placed)
    {
        ASSERT_TRUE(inventory.put(12 + p.row * 8 + p.column, bytesOf(p.type, 0, p.quantity)));
    }
    struct Count
    {
        int key;
        zq::QuickSlotTypes types;
        int units;
    };
    // A key stands for a family of potions, not for the one type given: key 0 with 448 adds 3 + 5
    // + 2 + 1 = 11 from types 448 and 450. Type 0 falls back to the same family. Type 457 counts
    // items, so two stacks of 9 give 2, not 18. Keys outside 0 to 2 count nothing.
    const Count counts[] = {
        {0, {448, 452, 456}, 11}, {1, {448, 452, 456}, 4}, {2, {448, 452, 456}, 1}, {2, {448, 452, 455}, 1},
        {0, {457, 0, 0}, 2},      {0, {458, 0, 0}, 1},     {0, {468, 0, 0}, 1},     {0, {0, 0, 0}, 11},
        {1, {0, 451, 0}, 11},     {0, {456, 0, 0}, 1},     {3, {448, 452, 456}, 0}, {-1, {448, 452, 456}, 0},
    };
    for (const Count& c : counts)
    {
        EXPECT_EQ(zq::countQuickSlotPotions(inventory, c.key, c.types), c.units) << c.key << " " << c.types[0];
    }

    const zq::QuickSlotTypes keys{448, 452, 456};
    auto slotOf = [](int column, int row) { return 12 + row * 8 + column; };
    // Highest type first, then from the rightmost column and the lowest row.
    EXPECT_EQ(zq::findPotionForQuickSlot(inventory, 0, keys, false), slotOf(7, 7));
    // Unlike the count, the search accepts keys 3 and 4 as well: 4 finds the 450 family and 3
    // finds type 452. Key 5 is the first without a potion.
    EXPECT_EQ(zq::findPotionForQuickSlot(inventory, 4, keys, false), slotOf(7, 7));
    EXPECT_EQ(zq::findPotionForQuickSlot(inventory, 3, keys, false), slotOf(1, 0));
    EXPECT_EQ(zq::findPotionForQuickSlot(inventory, 2, keys, false), slotOf(2, 0));
    EXPECT_EQ(zq::findPotionForQuickSlot(inventory, 0, {458, 0, 0}, false), slotOf(5, 0));
    // The last argument rules out type 458 but not type 457, which is still found at the rightmost
    // of its two places.
    EXPECT_EQ(zq::findPotionForQuickSlot(inventory, 0, {458, 0, 0}, true), std::nullopt);
    EXPECT_EQ(zq::findPotionForQuickSlot(inventory, 0, {457, 0, 0}, true), slotOf(4, 0));
    EXPECT_EQ(zq::findPotionForQuickSlot(inventory, 5, keys, false), std::nullopt);
    inventory.take(slotOf(7, 7));
    // With the stack at (7, 7) gone, (7, 0) comes before (6, 7): the column is compared before the
    // row.
    EXPECT_EQ(zq::findPotionForQuickSlot(inventory, 0, keys, false), slotOf(7, 0));
}

TEST(ItemRulesNameTest, soundsAndNames)
{
    EXPECT_EQ(zq::consumeSound(448), "Sound/pEatApple.wav");
    // The drinking sound covers both ends of the range from 449 to 457; the types just outside the
    // potions, 447 and 458, have no sound.
    EXPECT_EQ(zq::consumeSound(449), "Sound/pDrink.wav");
    EXPECT_EQ(zq::consumeSound(457), "Sound/pDrink.wav");
    EXPECT_EQ(zq::consumeSound(458), std::nullopt);
    EXPECT_EQ(zq::consumeSound(447), std::nullopt);

    EXPECT_EQ(zq::levelledName("Sword", 0), "Sword");
    EXPECT_EQ(zq::levelledName("Sword", 3), "Sword +3");

    std::vector<ItemDefinition> items = itemTable();
    // Text ids not set below stay empty, so a lookup of the wrong id shows up as a missing "T"
    // name.
    std::vector<std::string> texts(1000);
    for (int id : {100, 101, 103, 105, 108, 111, 166, 168, 809, 810, 812, 817})
    {
        texts[static_cast<std::size_t>(id)] = "T" + std::to_string(id);
    }
    // The placeholder yields nothing and the doubled percent sign becomes one, which gives "Box
    // of 100%" with two spaces.
    texts[811] = "Box %d of 100%%"; // formatted with no arguments
    texts[115] = "Lvl %s";          // taken as it stands
    zq::GameTables tables;
    // `items` and `texts` are locals declared before the cases and live until the test ends, as
    // the tables are read in each lookup.
    tables.items = zq::ItemDefinitions(items);
    tables.texts = &texts;
    tables.npcName = [](int type) { return "Npc" + std::to_string(type); };

    struct Case
    {
        int type;
        int level;
        const char* name;
    };
    // Several types choose a text by level instead of adding "+level", and a level without a text
    // gives an empty name, as type 431 does at 4. Type 459 changes its rule at level 8: it shows
    // the level less 7, so 8 gives +1 and 12 gives +5, and 13 is empty again. Types 512 and -1 lie
    // outside the table.
    const Case cases[] = {
        {0, 7, "Item0 +7"},
        {426, 0, "Npc2 T103"},
        {426, 5, "Npc41 T103"},
        {426, 6, " T103"},
        {431, 0, "T168 Item431"},
        {431, 3, "T166 Item431"},
        {431, 4, ""},
        {435, 0, "Box  of 100%"},
        {435, 1, "T812"},
        {435, 2, "T817"},
        {435, 3, "T809"},
        {457, 0, "Item457"},
        {457, 1, "T108"},
        {457, 2, ""},
        {459, 0, "Item459"},
        {459, 1, "T105"},
        {459, 4, ""},
        {459, 7, "T111"},
        {459, 8, "Lvl %s +1"},
        {459, 12, "Lvl %s +5"},
        {459, 13, ""},
        {460, 0, "T100"},
        {460, 1, "T101"},
        {460, 2, ""},
        {469, 0, "Item469"},
        {469, 1, "T810"},
        {469, 2, ""},
        {430, 3, "Item430"},
        {471, 2, "Item471"},
        {474, 1, "Item474"},
        {512, 0, ""},
        {-1, 0, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::itemDisplayName(c.type, c.level, tables), c.name) << c.type << " level " << c.level;
    }
    // Without a name function the name part is left empty but the space stays, the same result as
    // for level 6 above.
    tables.npcName = nullptr;
    EXPECT_EQ(zq::itemDisplayName(426, 0, tables), " T103");
}

} // namespace
