// Item decoding: bit layout, equipment slots, requirements, stat bonuses, option rules, durability, lookups.
#include "data/ItemStats.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace
{

using zq::ClientInfo;
using zq::ItemBytes;
using zq::ItemDefinition;
using zq::ItemOption;
using zq::ItemOptionRule;
using zq::ItemStats;

// Item bytes of a type, level, option level (0..7), excellent bits and durability; flags as byte-1 bits.
ItemBytes bytesOf(int type, int level, int optionLevel = 0, int excellent = 0, int durability = 0, bool bit7 = false,
                  bool bit2 = false)
{
    // Level fills bits 3 to 6 and must stay within 0..15; 16 would spill into the flag in bit 7.
    // Just the low two option bits fit here.
    const auto byte1 = static_cast<std::uint8_t>((level << 3) | (optionLevel & 3) | (bit2 ? 4 : 0) | (bit7 ? 0x80 : 0));
    // Byte 3 takes the overflow: bit 2 of the option level goes to 0x40 and bit 8 of the type to
    // 0x80. Type 271, option level 7 and excellent bits 1 give 0x80 + 0x40 + 0x01 = 0xC1.
    const auto byte3 = static_cast<std::uint8_t>((excellent & 0x3F) | ((optionLevel & 4) << 4) | ((type & 0x100) >> 1));
    return {static_cast<std::uint8_t>(type & 0xFF), byte1, static_cast<std::uint8_t>(durability), byte3};
}

// A rule of one kind that matches every item.
ItemOptionRule anyRule(int kind, int optionId, int value)
{
    // The six trailing fields are conditions, and -1 switches each off, even the maximum type,
    // where a plain comparison would refuse type 0 and up.
    return {kind, optionId, value, -1, -1, -1, -1, -1, -1};
}

TEST(ItemStatsTest, bytesUnpackIntoTypeLevelFlagsAndDurability)
{
    const ItemDefinition definition;
    // 0x2B is 0010 1011 in binary, so level 5 and low option bits 3. In 0xC1 the top bit adds 256
    // to 0x0F, 0x40 adds 4 to the option level and 1 is left as excellent bits.
    const ItemStats item = zq::decodeItem({0x0F, 0x2B, 0x1E, 0xC1}, definition, nullptr);
    EXPECT_EQ(item.type, 271);
    EXPECT_EQ(item.type / 32, 8);
    EXPECT_EQ(item.level, 5);
    EXPECT_EQ(item.optionLevel(), 7);
    EXPECT_FALSE(item.bit2Flag());
    EXPECT_FALSE(item.bit7Flag());
    EXPECT_EQ(item.durability, 30);
    EXPECT_EQ(item.excellentBits(), 1);
    EXPECT_EQ(item.optionByte, 0x2B);
    EXPECT_EQ(item.excellentByte, 0xC1);
    EXPECT_EQ(item.equipSlot, 3);

    const ItemStats flagged = zq::decodeItem({0x10, 0x84, 0x00, 0x00}, definition, nullptr);
    EXPECT_TRUE(flagged.bit7Flag());
    EXPECT_TRUE(flagged.bit2Flag());
    EXPECT_EQ(flagged.level, 0);
    EXPECT_EQ(flagged.optionLevel(), 0);

    // Type 255 marks an empty place even when the next two bytes are set; the top bit of byte 3
    // makes it 511, which is not empty.
    EXPECT_TRUE(zq::isNoItem({0xFF, 1, 2, 0x00}));
    EXPECT_FALSE(zq::isNoItem({0xFF, 1, 2, 0x80}));
    EXPECT_EQ(zq::itemTypeOf({0xFF, 1, 2, 0x80}), 511);
}

TEST(ItemStatsTest, equipmentSlotOfEachTypeRange)
{
    ClientInfo info;
    // Bow records hold an index counted from type 128, so 19 means 147 and 20 means 148. Wing
    // records hold the full type.
    info.customBows = {{19, true, false, 0}, {19, false, true, 0}, {20, false, true, 0}, {0, false, true, 0}};
    info.customWings = {{392, 0, 0, 0, 0, 0}};
    struct Case
    {
        int type;
        int slot;
        int slotWithoutInfo;
    };
    // Bows take slot 1 and crossbows slot 0, so 145 and 146 differ. Rows such as 419 and 420 mark
    // the edge of a slot range, and 147, 148 and 392 lose their slot without the records.
    const Case cases[] = {
        {-1, -1, -1},  {0, 0, 0},     {127, 0, 0},  {128, 1, 1},   {135, 1, 1},   {145, 1, 1},   {136, 0, 0},
        {146, 0, 0},   {147, 1, -1},  {148, 0, -1}, {159, -1, -1}, {160, 0, 0},   {191, 0, 0},   {192, 1, 1},
        {224, 2, 2},   {256, 3, 3},   {288, 4, 4},  {320, 5, 5},   {352, 6, 6},   {383, 6, 6},   {384, 7, 7},
        {390, 7, 7},   {391, -1, -1}, {392, 7, -1}, {416, 8, 8},   {419, 8, 8},   {420, -1, -1}, {424, 10, 10},
        {426, 10, 10}, {427, -1, -1}, {428, 9, 9},  {429, 9, 9},   {448, -1, -1}, {600, -1, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::equipSlotOf(c.type, &info), c.slot) << "type " << c.type;
        EXPECT_EQ(zq::equipSlotOf(c.type, nullptr), c.slotWithoutInfo) << "type " << c.type;
    }
    // The first record of an index decides; a crossbow record cannot move a plain bow.
    EXPECT_TRUE(zq::isCustomBow(147, &info));
    EXPECT_FALSE(zq::isCustomCrossbow(147, &info));
    EXPECT_TRUE(zq::isCustomCrossbow(148, &info));
    EXPECT_TRUE(zq::isCustomCrossbow(128, &info));
    EXPECT_FALSE(zq::isCustomBow(147 + 32, &info)); // same index outside group 4
    EXPECT_FALSE(zq::isCustomBow(147, nullptr));
}

TEST(ItemStatsTest, levelBonusRaisesEachStatByItsRule)
{
    ItemDefinition definition;
    definition.stats = {10, 10, 10, 10, 10, 10, 10};
    // Three per level up to 9, then steps of 4, 5, 6, 7, 8 and 9. Level 15 is 45 + 21 = 66, with
    // 21 the surplus over three per level.
    const int bonus[16] = {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 31, 36, 42, 49, 57, 66};
    for (int level = 0; level < 16; ++level)
    {
        const ItemStats item = zq::decodeItem(bytesOf(0, level), definition, nullptr);
        const int v = 10 + bonus[level];
        EXPECT_EQ(item.stats, (std::array<int, 7>{v, v, v, v, v, 10, 10})) << "level " << level;
    }

    // Stat 4 keeps its own per-level part: wings of 387..390, custom wings and shields differ.
    ClientInfo info;
    info.customWings = {{392, 7, 0, 0, 0, 0}};
    struct Case
    {
        int type;
        int stat4;
    };
    // At level 15 the usual part is 15 x 3 = 45 plus 21. Types 387 and 390 use 2 per level and 392
    // the 7 of its record; shield 192 gains 1 per level without the 21.
    const Case cases[] = {{0, 10 + 45 + 21},    {387, 10 + 30 + 21}, {390, 10 + 30 + 21},
                          {392, 10 + 105 + 21}, {192, 10 + 15},      {391, 10 + 45 + 21}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::decodeItem(bytesOf(c.type, 15), definition, &info).stats[3], c.stat4) << "type " << c.type;
    }

    // A zero stat byte takes no bonus at all.
    definition.stats = {0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(zq::decodeItem(bytesOf(0, 15, 0, 1), definition, nullptr).stats, (std::array<int, 7>{}));
}

TEST(ItemStatsTest, thirdStatKeepsOnlyItsLowEightBits)
{
    ItemDefinition definition;
    definition.stats = {0, 0, 250, 0, 250, 0, 0};
    const ItemStats item = zq::decodeItem(bytesOf(0, 3), definition, nullptr);
    EXPECT_EQ(item.stats[2], 3);
    EXPECT_EQ(item.stats[4], 259); // stat 5 takes the same bonus without wrapping
}

TEST(ItemStatsTest, excellentBonusesAndTheTypesThatGetNone)
{
    ItemDefinition definition;
    definition.dropLevel = 20;
    definition.stats = {40, 50, 30, 60, 10, 0, 0};
    struct Case
    {
        int type;
        std::array<int, 7> stats;
    };
    // Division drops the fraction: 30 x 25 / 20 is 37 before the 5 is added. A fixed damage bonus
    // replaces the formula for stats 1 and 2 alone, so type 70 has 40 + 15 and 50 + 15, with stats
    // 3 and 4 as for type 0.
    const Case cases[] = {
        // stat 1 and 2 from stat 1: 40 x 25 / 20 + 5 = 55; stat 3: 30 x 25 / 20 + 5 = 42;
        // stat 4: 60 x 12 / 20 + 20 / 5 + 4 = 44; stat 5 has no excellent bonus.
        {0, {95, 105, 72, 104, 10, 0, 0}},  {70, {55, 65, 72, 104, 10, 0, 0}}, // fixed damage bonus 15
        {167, {65, 75, 72, 104, 10, 0, 0}},                                    // 25
        {134, {70, 80, 72, 104, 10, 0, 0}},                                    // 30
        {192, {95, 105, 72, 60, 10, 0, 0}},                                    // shields: no excellent defence
        {19, {40, 50, 30, 60, 10, 0, 0}},   {77, {40, 50, 30, 60, 10, 0, 0}},
        {146, {40, 50, 30, 60, 10, 0, 0}},  {170, {40, 50, 30, 60, 10, 0, 0}},
        {419, {40, 50, 30, 60, 10, 0, 0}},  {385, {40, 50, 30, 60, 10, 0, 0}}, // wings slot
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::decodeItem(bytesOf(c.type, 0, 0, 0x20), definition, nullptr).stats, c.stats) << "type " << c.type;
    }

    // Without a drop level only the fixed bonus applies.
    definition.dropLevel = 0;
    // A zero drop level skips the quotients, which would otherwise divide by zero, and with them
    // the small constants such as the 5.
    EXPECT_EQ(zq::decodeItem(bytesOf(0, 0, 0, 1), definition, nullptr).stats,
              (std::array<int, 7>{40, 50, 30, 60, 10, 0, 0}));
    EXPECT_EQ(zq::decodeItem(bytesOf(134, 0, 0, 1), definition, nullptr).stats,
              (std::array<int, 7>{70, 80, 30, 60, 10, 0, 0}));

    // A shield at level 9 with excellent bits gains exactly its level on stat 4.
    definition.dropLevel = 20;
    definition.stats = {0, 0, 0, 20, 0, 0, 0};
    EXPECT_EQ(zq::decodeItem(bytesOf(200, 9, 0, 0x3F), definition, nullptr).stats[3], 29);
}

TEST(ItemStatsTest, requirementsGrowWithLevelAndExcellentBits)
{
    ItemDefinition definition;
    definition.dropLevel = 20;
    definition.strengthRequirement = 100;
    definition.energyRequirement = 50;
    // The rule is 20 + (drop level + 3 x level) x base x factor / 100, with factor 3 for strength
    // and 4 for energy: 20 + 29 x 3 = 107 and 20 + 29 x 2 = 78.
    const ItemStats plain = zq::decodeItem(bytesOf(0, 3), definition, nullptr);
    EXPECT_EQ(plain.strengthRequirement, 107);
    EXPECT_EQ(plain.energyRequirement, 78);
    // A zero base means no requirement, without the constant 20.
    EXPECT_EQ(plain.dexterityRequirement, 0);
    // Excellent bits count as 25 more drop levels, so 29 becomes 54 and strength 20 + 54 x 3 =
    // 182.
    const ItemStats excellent = zq::decodeItem(bytesOf(0, 3, 0, 4), definition, nullptr);
    EXPECT_EQ(excellent.strengthRequirement, 182);
    EXPECT_EQ(excellent.energyRequirement, 128);

    definition.dexterityRequirement = 65535;
    definition.dropLevel = 255;
    EXPECT_EQ(zq::decodeItem(bytesOf(0, 15, 0, 1), definition, nullptr).dexterityRequirement,
              20 + (255 + 25 + 45) * 65535 * 3 / 100);
}

TEST(ItemStatsTest, levelRequirementByTypeRange)
{
    ClientInfo info;
    info.customWings = {{392, 0, 0, 0, 0, 0}};
    struct Case
    {
        int type;
        int level;
        int dropLevel;
        int base;
        int excellent;
        int expected;
    };
    // Types 387 and 392 add 5 per level, 100 + 4 x 5 = 120; 385, 399, 404, 416 and 419 add 4, as
    // in 50 + 4 x 4 = 66; 391 and 403 add nothing. Excellence adds 20, but not for 419 or the
    // wings slot: 416 gives 10 + 4 + 20 = 34 and 419 gives 14. A zero base stays 0 except for type
    // 426, which has its own steps of 20 and 50.
    const Case cases[] = {
        {426, 0, 2, 0, 0, 20},    {426, 5, 3, 0, 0, 50},    {426, 0, 0, 0, 1, 70},    // 25 from excellence, then +20
        {0, 5, 0, 0, 0, 0},       {0, 5, 0, 30, 0, 30},     {0, 5, 0, 30, 1, 30},     // below 384: no +20
        {387, 4, 0, 100, 0, 120}, {387, 4, 0, 100, 1, 120}, {392, 4, 0, 100, 1, 120}, // wings slot: no excellence
        {391, 4, 0, 50, 0, 50},   {391, 4, 0, 50, 1, 70},   {403, 2, 0, 50, 0, 50},
        {399, 4, 0, 50, 0, 66},   {385, 2, 0, 50, 0, 58},   {404, 2, 0, 50, 0, 58},
        {416, 1, 0, 10, 1, 34},   {419, 1, 0, 10, 1, 14},   {416, 1, 0, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        ItemDefinition definition;
        definition.dropLevel = static_cast<std::uint8_t>(c.dropLevel);
        definition.levelRequirement = static_cast<std::uint8_t>(c.base);
        EXPECT_EQ(zq::decodeItem(bytesOf(c.type, c.level, 0, c.excellent), definition, &info).levelRequirement,
                  c.expected)
            << "type " << c.type << " level " << c.level;
    }
}

TEST(ItemStatsTest, optionLinesComeOnePerKindInTheirOrder)
{
    ClientInfo info;
    // Kind 2 multiplies its value by the option level, 4 x 2 = 8, and id 80 gives 7 x 3 + 50 = 71.
    // Kinds 9 and -1 must yield no line.
    info.optionRules = {anyRule(0, 10, 1), anyRule(1, 11, 2), anyRule(2, 12, 4), anyRule(3, 23, 3),
                        anyRule(4, 24, 4), anyRule(5, 80, 7), anyRule(6, 26, 6), anyRule(7, 27, 7),
                        anyRule(8, 28, 8), anyRule(9, 99, 9), anyRule(-1, 98, 9)};
    info.customWings = {{392, 0, 0, 0, 0, 0}};
    const ItemDefinition definition;

    const std::vector<ItemOption> other{{10, 1},  {11, 2}, {12, 8}, {23, 3}, {24, 4},
                                        {80, 71}, {26, 6}, {27, 7}, {28, 8}};
    const ItemStats sword = zq::decodeItem(bytesOf(0, 3, 2), definition, &info);
    EXPECT_EQ(sword.options, other);
    EXPECT_EQ(sword.strengthRequirement, 0);

    // In the wings slot kinds 1 and 2 move behind kind 8. Vectors compare in order, so a mere
    // reordering fails here.
    const std::vector<ItemOption> wings{{10, 1}, {23, 3}, {24, 4}, {80, 71}, {26, 6},
                                        {27, 7}, {28, 8}, {11, 2}, {12, 8}};
    for (int type : {385, 392})
    {
        const ItemStats item = zq::decodeItem(bytesOf(type, 3, 2), definition, &info);
        EXPECT_EQ(item.options, wings) << "type " << type;
        EXPECT_EQ(item.strengthRequirement, 8) << "type " << type; // 4 x option level from the kind-2 rule
    }

    EXPECT_TRUE(zq::decodeItem(bytesOf(0, 3, 2), definition, nullptr).options.empty());
}

TEST(ItemStatsTest, laterRulesOfAKindOverrideEarlierOnes)
{
    ClientInfo info;
    // The last kind-3 rule needs type 100 or more and refuses type 0; a refused rule leaves the
    // earlier match standing, so {31, 2} stays.
    ItemOptionRule missing = anyRule(3, 32, 3);
    missing.minType = 100;
    info.optionRules = {anyRule(3, 30, 1), anyRule(3, 31, 2), missing, anyRule(4, 81, 2), anyRule(6, 0x1FF, 0x102)};
    const ItemStats item = zq::decodeItem(bytesOf(0, 4), ItemDefinition{}, &info);
    // Ids and values count with their low 8 bits; ids 80 and 81 get value x level + 50.
    EXPECT_EQ(item.options, (std::vector<ItemOption>{{31, 2}, {81, 58}, {255, 2}}));
}

TEST(ItemStatsTest, eachRuleConditionCanRefuseAnItem)
{
    // Type 100, flags clear, option level 1, excellent bits 0b10.
    const ItemBytes bytes = bytesOf(100, 0, 1, 0b10);
    struct Case
    {
        ItemOptionRule rule;
        bool matches;
    };
    // Each pair tests one condition at its edge. Type limits are inclusive, since 100 passes as
    // minimum and as maximum. The mask needs one shared bit, not equality: 3 & 0b10 passes, 1 &
    // 0b10 is 0 and refuses.
    const Case cases[] = {
        {{3, 1, 1, 100, -1, -1, -1, -1, -1}, true}, {{3, 1, 1, 101, -1, -1, -1, -1, -1}, false},
        {{3, 1, 1, -1, 100, -1, -1, -1, -1}, true}, {{3, 1, 1, -1, 99, -1, -1, -1, -1}, false},
        {{3, 1, 1, -1, -1, 0, -1, -1, -1}, true},   {{3, 1, 1, -1, -1, 1, -1, -1, -1}, false},
        {{3, 1, 1, -1, -1, -1, 0, -1, -1}, true},   {{3, 1, 1, -1, -1, -1, 1, -1, -1}, false},
        {{3, 1, 1, -1, -1, -1, -1, 1, -1}, true},   {{3, 1, 1, -1, -1, -1, -1, 2, -1}, false},
        {{3, 1, 1, -1, -1, -1, -1, -1, 3}, true},   {{3, 1, 1, -1, -1, -1, -1, -1, 1}, false},
    };
    for (const Case& c : cases)
    {
        ClientInfo info;
        info.optionRules = {c.rule};
        EXPECT_EQ(!zq::decodeItem(bytes, ItemDefinition{}, &info).options.empty(), c.matches)
            << "rule " << c.rule.minType << " " << c.rule.maxType << " " << c.rule.minBit7Flag << " "
            << c.rule.minBit2Flag << " " << c.rule.minOptionLevel << " " << c.rule.excellentMask;
    }
    ClientInfo flags;
    flags.optionRules = {{3, 1, 1, -1, -1, 1, 1, -1, -1}};
    EXPECT_EQ(zq::decodeItem(bytesOf(100, 0, 0, 0, 0, true, true), ItemDefinition{}, &flags).options.size(), 1u);
}

TEST(ItemStatsTest, kindZeroWithoutIdTakesTheLastCustomItemOption)
{
    ClientInfo info;
    // Id 0 makes the rule take its id from the item's own record, while the value 5 still comes
    // from the rule.
    info.optionRules = {anyRule(0, 0, 5)};
    // Among records for one type the last counts, so type 7 gets 0x66; for bow records the first
    // does.
    info.customItems = {{7, 0x55, "A"}, {8, 0x44, "B"}, {7, 0x66, "C"}};
    EXPECT_EQ(zq::decodeItem(bytesOf(7, 0), ItemDefinition{}, &info).options, (std::vector<ItemOption>{{0x66, 5}}));
    EXPECT_TRUE(zq::decodeItem(bytesOf(9, 0), ItemDefinition{}, &info).options.empty());
    info.customItems.push_back({7, 0, "D"}); // the last record has no option: no line
    EXPECT_TRUE(zq::decodeItem(bytesOf(7, 0), ItemDefinition{}, &info).options.empty());
}

TEST(ItemStatsTest, maximumDurabilityByLevelAndKind)
{
    ClientInfo info;
    struct Case
    {
        int type;
        int level;
        int excellent;
        int expected;
    };
    // Levels add 1 each up to 4 and 2 each above, plus 1 at level 10 and 3 at level 11: 20 + 4 +
    // 14 + 3 = 41. Level 12 has no such extra: 20 + 4 + 16 = 40. Excellent bits add 15, except for
    // 19, 146, 170 and 385. Types 165, 170 and 191 start from the magic durability, so 165 gives
    // 50 + 21 + 15 = 86, and 434, 467 and 469 stay at 1.
    const Case cases[] = {
        {434, 9, 1, 1},   {467, 0, 0, 1},  {469, 15, 1, 1}, {0, 0, 0, 20},   {0, 4, 0, 24},   {0, 5, 0, 26},
        {0, 9, 0, 34},    {0, 10, 0, 37},  {0, 11, 0, 41},  {0, 12, 0, 40},  {0, 15, 0, 46},  {0, 0, 1, 35},
        {165, 11, 1, 86}, {170, 0, 1, 50}, {19, 0, 1, 20},  {146, 0, 1, 20}, {385, 0, 1, 20}, {191, 1, 0, 51},
    };
    ItemDefinition definition;
    definition.durability = 20;
    definition.magicDurability = 50;
    for (const Case& c : cases)
    {
        const ItemStats item = zq::decodeItem(bytesOf(c.type, c.level, 0, c.excellent), definition, &info);
        EXPECT_EQ(item.maxDurability(definition), c.expected) << "type " << c.type << " level " << c.level;
    }
    definition.durability = 250;
    // 250 + 26 + 15 = 291 stops at 255.
    const ItemStats strong = zq::decodeItem(bytesOf(0, 15, 0, 1), definition, &info);
    EXPECT_EQ(strong.maxDurability(definition), 255);
}

TEST(ItemStatsTest, customWingValuesAreSixtyFourBit)
{
    ClientInfo info;
    // After the type come defence per level, then base and step of value 1 and of value 2. At
    // level 3 that is 10 + 3 x 2 = 16 and 5 + 3 x 4 = 17.
    info.customWings = {{392, 3, 10, 2, 5, 4}, {393, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0}};
    EXPECT_TRUE(zq::isCustomWing(392, &info));
    EXPECT_FALSE(zq::isCustomWing(392, nullptr));
    EXPECT_FALSE(zq::isCustomWing(-1, &info));
    EXPECT_EQ(zq::customWingValue1(392, 3, &info), 16);
    EXPECT_EQ(zq::customWingValue2(392, 3, &info), 17);
    EXPECT_EQ(zq::customWingValue1(394, 3, &info), 0);
    EXPECT_EQ(zq::customWingValue1(392, 3, nullptr), 0);
    // Base plus 15 steps makes 16 times 0xFFFFFFFF, so the operands must be widened before the
    // multiplication, not after.
    EXPECT_EQ(zq::customWingValue1(393, 15, &info), 16 * std::int64_t{0xFFFFFFFF});

    // A defence per level that leaves the int range stops at its edge instead of wrapping.
    info.customWings[1].defencePerLevel = 0xFFFFFFFFu;
    ItemDefinition definition;
    // Stat 4 must not be zero, or the level bonus is skipped and the limit is not reached.
    definition.stats = {0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(zq::decodeItem(bytesOf(393, 15), definition, &info).stats[3], std::numeric_limits<int>::max());
}

TEST(ItemStatsTest, itemByChatCommand)
{
    // Entries 0 and 3 share a name, but entry 0 gets no width, and the command must find 3.
    std::vector<ItemDefinition> table(4);
    table[0].name = "Hidden";
    table[1].name = "Sword";
    table[1].width = 1;
    table[2].width = 2;
    table[3].name = "Hidden";
    table[3].width = 1;
    const zq::ItemDefinitions items(table);
    struct Case
    {
        const char* text;
        std::optional<int> index;
    };
    // The name after the slash must match whole and with its case; a prefix or a trailing space
    // finds nothing.
    const Case cases[] = {{"/Sword", 1},
                          {"/Hidden", 3},
                          {"/", 2},
                          {"/sword", std::nullopt},
                          {"", std::nullopt},
                          {"Sword", std::nullopt},
                          {"/Swor", std::nullopt},
                          {"/Sword ", std::nullopt}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::findItemByCommand(c.text, items), c.index) << c.text;
    }
    EXPECT_EQ(zq::findItemByCommand("/Sword", zq::ItemDefinitions{}), std::nullopt);
}

TEST(ItemStatsTest, definitionViewLooksUpAndSizes)
{
    std::vector<ItemDefinition> table(2);
    table[1].width = 2;
    // The view points into the vector, as the address check below shows, so the vector must
    // outlive it and keep its size.
    const zq::ItemDefinitions items(table);
    EXPECT_EQ(items.find(1), &table[1]);
    EXPECT_EQ(items.find(2), nullptr);
    EXPECT_EQ(items.find(-1), nullptr);
    // Dimensions that were not set, or that belong to an index outside the table, count as 1.
    EXPECT_EQ(items.size(1), (zq::ItemSize{2, 1}));
    EXPECT_EQ(items.size(0), (zq::ItemSize{1, 1}));
    EXPECT_EQ(items.size(7), (zq::ItemSize{1, 1}));
}

} // namespace
