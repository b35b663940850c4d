// Chaos mix recognition over box contents, and the kind helpers of the mix window.
#include "data/ChaosMix.hpp"

#include "data/GameData.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using zq::ChaosMixRecognition;

struct Put
{
    int type;
    int level = 0;
    int durability = 0;
    int excellent = 0;
};

// Ordinary types 0..99 carry option 60 and 130..199 option 61 (so 70, 134 and 167 are special when raised);
// 20..29 and 200..400 also carry option 64 (luck); 100..127 carry nothing. Type 50 is 2x3.
class ChaosMixTest : public ::testing::Test
{
protected:
    ChaosMixTest()
    {
        // The type is a nine-bit number in the item bytes, so 512 definitions cover 0 to 511.
        data.items.resize(512);
        data.items[50].width = 2;
        data.items[50].height = 3;
        data.items[384].money = 1'000'000;
        data.items[385].money = 50'000'000;
        data.items[100].money = 400'000;
        // Just above the signed 32-bit limit of 2,147,483,647. Two of these add up to
        // 4,295,000,000, which also passes the unsigned limit; the chance test relies on that.
        data.items[101].money = 2'147'500'000;
        auto rule = [](int kind, int option, int low, int high)
        { return zq::ItemOptionRule{kind, option, 1, low, high, -1, -1, -1, -1}; };
        data.clientInfo.optionRules = {rule(3, 60, 0, 99), rule(4, 61, 130, 199), rule(5, 64, 20, 29),
                                       rule(6, 64, 200, 400)};
        data.clientInfo.customWings = {{400, 0, 0, 0, 0, 0}};
    }

    // Items go into every second slot, so that one 2 cells wide fits too.
    ChaosMixRecognition recognise(const std::vector<Put>& items)
    {
        zq::ItemGrid32 box(zq::ItemDefinitions(data.items), &data);
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            const Put& p = items[i];
            // Packs the item into its byte form: the low eight type bits, the level from bit 3 up,
            // the durability, then six excellent bits with the ninth type bit moved to 0x80. Type
            // 399 is 0x18F, so it becomes 0x8F in the first byte and 0x80 in the last.
            const zq::ItemBytes bytes{static_cast<std::uint8_t>(p.type & 0xFF), static_cast<std::uint8_t>(p.level << 3),
                                      static_cast<std::uint8_t>(p.durability),
                                      static_cast<std::uint8_t>((p.excellent & 0x3F) | ((p.type & 0x100) >> 1))};
            EXPECT_TRUE(box.put(static_cast<int>(2 * i), bytes)) << p.type;
        }
        return zq::recogniseChaosMix(box, zq::ItemDefinitions(data.items), prices, &data.clientInfo);
    }

    zq::GameData data;
    zq::ItemPrices prices;
};

TEST_F(ChaosMixTest, recipes)
{
    struct Row
    {
        std::string name;
        std::vector<Put> items;
        // A negative kind means that the recipe's items are present but their levels differ, as
        // with 465 at 3 and 466 at 4 giving -2.
        int kind;
        // For kinds 2 and 8 this is the shared level plus one: level 3 gives 4, level 0 gives 1.
        // The other rows leave it 0.
        int extra = 0;
    };
    std::vector<Put> tenPets(10, Put{418, 0, 255});
    // Copied before 399 is appended to either list, so both end up with ten pets plus 399 and
    // differ only in the fifth pet's durability, 254 against 255.
    std::vector<Put> tenPetsOneWorn = tenPets;
    tenPetsOneWorn[4].durability = 254;
    tenPets.push_back({399});
    tenPetsOneWorn.push_back({399});
    const Row rows[] = {
        {"empty", {}, 0},
        {"2", {{399}, {465, 3}, {466, 3}}, 2, 4},
        {"2 with levels apart", {{399}, {465, 3}, {466, 4}}, -2},
        {"2 with one more item", {{399}, {465, 3}, {466, 3}, {461}}, 0},
        {"8", {{433, 0}, {399}, {432, 0}}, 8, 1},
        {"8 with levels apart", {{399}, {432, 5}, {433, 2}}, -8},
        {"6", {{470}, {399}}, 6},
        {"6 needs the chaos item", {{470}, {461}}, 0},
        {"3", {{399}, {110, 9}, {461}, {462}}, 3},
        {"3 with a level-9 wing", {{399}, {385, 9}, {461}, {462}}, 3},
        {"3 with a level-9 custom wing", {{399}, {400, 9}, {461}, {462}}, 3},
        {"3 wants level 9", {{399}, {110, 10}, {461}, {462}}, 0},
        {"4", {{399}, {110, 10}, {461}, {461}, {462}, {462}}, 4},
        {"5", tenPets, 5},
        {"5 with one pet worn", tenPetsOneWorn, 0},
        {"1", {{399}, {10, 5}, {11, 5}}, 1},
        {"1 with 461 beside", {{399}, {10, 5}, {461}}, 1},
        {"1 with 470 beside", {{399}, {10, 5}, {11, 5}, {470}}, 0},
        {"1 with a plain item beside", {{399}, {10, 5}, {110, 5}}, 0},
        {"1 needs the raised level", {{399}, {10, 3}}, 0},
        {"11", {{399}, {10, 5}, {70, 4}}, 11},
        {"11 from 134", {{399}, {134, 4}}, 11},
        {"11 from 167", {{399}, {167, 4}}, 11},
        {"a plain 70 is no special", {{399}, {10, 5}, {70, 3}}, 0},
    };
    for (const Row& r : rows)
    {
        const ChaosMixRecognition result = recognise(r.items);
        EXPECT_EQ(result.kind, r.kind) << r.name;
        EXPECT_EQ(result.extra, r.extra) << r.name;
        // No row here is kind 7, whose chance has its own test below, so zero is expected
        // throughout.
        EXPECT_EQ(result.chance, 0) << r.name;
    }
}

TEST_F(ChaosMixTest, emptyBox)
{
    EXPECT_EQ(recognise({}), (ChaosMixRecognition{0, 0, 0, false, 1, 1}));
}

TEST_F(ChaosMixTest, wingMixChance)
{
    // 50,000,000 / 1,000,000 + 2 x 400,000 / 40,000 = 70.
    const ChaosMixRecognition wing = recognise({{399}, {430}, {385}, {100, 4, 0, 1}, {100, 4, 0, 2}});
    EXPECT_EQ(wing.kind, 7);
    EXPECT_EQ(wing.chance, 70);
    // A plain extra item is not excellent: no wing mix.
    EXPECT_EQ(recognise({{399}, {430}, {385}, {100, 4, 0, 1}, {100, 3, 0, 2}}).kind, 0);
    // Without extras only 385 counts: 50,000,000 / 1,000,000 = 50.
    EXPECT_EQ(recognise({{399}, {430}, {385}}).chance, 50);
    // More valuables never pass 90, nor wrap past 32 bits into a small chance.
    EXPECT_EQ(recognise({{399}, {430}, {385}, {100, 4, 0, 1}, {101, 5, 0, 1}}).chance, 90);
    // The two extras come to 4,295,000,000. Wrapped at 32 bits that would leave 32,704, worth 0,
    // and the chance would be 1 from 384 alone; unwrapped it is far over the limit.
    EXPECT_EQ(recognise({{399}, {430}, {384}, {101, 4, 0, 1}, {101, 4, 0, 1}}).chance, 90);
}

TEST_F(ChaosMixTest, luckFollowsTheLastRaisedItem)
{
    // 110 carries no option at all, so the answer turns on which of the two raised items is placed
    // last.
    EXPECT_TRUE(recognise({{399}, {110, 5}, {20, 5}}).luck);
    EXPECT_FALSE(recognise({{399}, {20, 5}, {110, 5}}).luck);
    EXPECT_TRUE(recognise({{399}, {20, 5}, {21, 0}, {110, 0}}).luck); // unraised items do not count
    EXPECT_FALSE(recognise({{21, 0}}).luck);
    // Levels 9 and 10 raise types up to 390 and custom wings too.
    EXPECT_TRUE(recognise({{390, 9}}).luck);
    EXPECT_TRUE(recognise({{400, 10}}).luck);
    EXPECT_FALSE(recognise({{400, 8}}).luck);
    // 391 falls in the luck rule too, but it is above 390 and no custom wing, so level 9 does not
    // raise it.
    EXPECT_FALSE(recognise({{391, 9}}).luck);
}

TEST_F(ChaosMixTest, sizeOfTheLargestItem)
{
    const ChaosMixRecognition tall = recognise({{399}, {50}, {10}});
    EXPECT_EQ(tall.width, 2);
    EXPECT_EQ(tall.height, 3);
    EXPECT_EQ(zq::chaosMixResultSize(tall), (zq::ItemSize{2, 3}));
}

TEST(ChaosMixKindTest, modesTextsAndSizes)
{
    // The columns are kind, mode and expected kind. Mode 2 keeps kind 1 and drops 3, while mode 0
    // does the reverse and lets the negative -2 through.
    const int modes[][3] = {{1, 0, 0}, {3, 2, 0}, {1, 2, 1}, {3, 0, 3}, {-2, 0, -2}, {0, 1, 0}, {11, 1, 0}};
    for (const auto& m : modes)
    {
        EXPECT_EQ(zq::chaosMixForMode(m[0], m[1]), m[2]) << m[0] << " in mode " << m[1];
    }
    const int texts[][2] = {{0, 601}, {1, 602}, {4, 605},  {5, 612},  {6, 613},
                            {7, 614}, {8, 615}, {11, 614}, {-2, 601}, {-8, 601}};
    for (const auto& t : texts)
    {
        EXPECT_EQ(zq::chaosMixText(t[0]), t[1]) << t[0];
    }
    for (int kind = -8; kind <= 12; ++kind)
    {
        EXPECT_EQ(zq::isMixableKind(kind), (kind >= 1 && kind <= 8) || kind == 11) << kind;
    }
    const int sizes[][3] = {{1, 5, 4}, {7, 5, 4}, {11, 5, 4}, {8, 2, 2}, {2, 3, 2}, {0, 3, 2}, {-8, 3, 2}};
    for (const auto& s : sizes)
    {
        ChaosMixRecognition recognition;
        recognition.kind = s[0];
        // 3 by 2 matches neither fixed size, 5 by 4 or 2 by 2, so a row that expects it proves
        // that the recognised size was passed on.
        recognition.width = 3;
        recognition.height = 2;
        EXPECT_EQ(zq::chaosMixResultSize(recognition), (zq::ItemSize{s[1], s[2]})) << s[0];
    }
}

} // namespace
