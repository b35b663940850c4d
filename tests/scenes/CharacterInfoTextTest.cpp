// The character window's texts made from the hero's record: placeholders, the optional lines, the level and
// class rules, the weapon and set highlights, the lines each class gets, and the cache's rebuild rules.
#include "scenes/world/CharacterInfoText.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace
{

using zq::CharacterInfo;
using zq::ItemBytes;

/// Text n reads "n:%d/%d/%d", so every line shows which text it took and what filled it.
std::vector<std::string> numberedTexts()
{
    // The highest id the tests expect is 582, so 600 texts cover every line checked here.
    std::vector<std::string> texts(600);
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        // Three placeholders are more than many lines fill, and an unfilled one stays as written.
        // "200:40/2/%d" therefore shows that text 200 was used and that exactly two values went
        // in.
        texts[i] = std::to_string(i) + ":%d/%d/%d";
    }
    return texts;
}

/// An item of the type at the level, with durability 255 and the set index in the low bits when given.
ItemBytes item(int type, int level, int setIndex = -1, int durability = 255)
{
    // Only the low eight bits of the type fit in the first byte; a type from 256 on is marked by
    // 0x80 in the fourth. Type 391 at level 1 gives the bytes 135, 8, 255 and 0x80.
    const int low = type & 0xFF;
    // The set index replaces the low five bits and leaves the upper three: type 165 with set 6
    // becomes 160 | 6 = 166.
    const int byte0 = setIndex >= 0 ? ((low & ~0x1F) | setIndex) : low;
    return {static_cast<std::uint8_t>(byte0), static_cast<std::uint8_t>(level << 3),
            static_cast<std::uint8_t>(durability), static_cast<std::uint8_t>(type >= 256 ? 0x80 : 0)};
}

// GoogleTest makes a new fixture object for each test, so every test starts from a default record
// and the full numbered table.
class CharacterInfoTextTest : public ::testing::Test
{
protected:
    // Builds from the record as it is at the moment of the call, so a test can change info and
    // call again, with no cache in between.
    zq::CharacterSheet build() const { return zq::buildCharacterInfoText(texts, info); }

    std::vector<std::string> texts = numberedTexts();
    CharacterInfo info;
};

TEST(FormatGameTextTest, fillsSignedAndUnsignedPlaceholdersAndLeavesTheRest)
{
    const std::vector<std::string> texts{"%d|%u|%s", "100%% %x %d", "%d and %d", ""};
    struct Case
    {
        int id;
        std::vector<int> values;
        std::string expected;
    };
    // The signed -1 read by %u becomes 2^32 - 1, and %s prints its integer in decimal. An unknown
    // %x stays and uses up no value, so the 3 goes to the %d after it. Ids 4 and -1 lie outside
    // the four texts and give an empty string.
    const Case cases[] = {
        {0, {-5, -1, 7}, "-5|4294967295|7"},
        {1, {3}, "100% %x 3"},
        {2, {4}, "4 and %d"},
        {2, {}, "%d and %d"},
        {3, {1}, ""},
        {4, {1}, ""},
        {-1, {1}, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::formatGameText(texts, c.id, c.values), c.expected) << c.id;
    }
}

TEST_F(CharacterInfoTextTest, headerLinesComeFromTheRecordAndTheTable)
{
    info.name = "Héro";
    info.heroClass = 1;
    info.classStage = 1;
    info.serverName = "Server 3";
    info.level = 40;
    info.heroValue = 2;
    zq::CharacterStatsA a;
    // The seven values go to different places: the first two to infoLine1, the third to the free
    // points, the last four to the labels of the four stats in order.
    a.a = {1000, 2000, 0, 30, 31, 32, 33};
    info.statsA = a;

    const zq::CharacterSheet sheet = build();
    EXPECT_EQ(sheet.name, "Héro");
    EXPECT_EQ(sheet.classText, "(25:%d/%d/%d)"); // class value 9: class 1 at stage 1
    EXPECT_EQ(sheet.subtitle, "Server 3");
    EXPECT_EQ(sheet.levelText, "200:40/2/%d");
    EXPECT_EQ(sheet.infoLine1, "201:1000/2000/%d");
    EXPECT_FALSE(sheet.pointsText.has_value()); // no free points
    EXPECT_EQ(sheet.stats[0].label, "202:30/%d/%d");
    EXPECT_EQ(sheet.stats[1].label, "205:31/%d/%d");
    EXPECT_EQ(sheet.stats[2].label, "210:32/%d/%d");
    EXPECT_EQ(sheet.stats[3].label, "212:33/%d/%d");

    // info holds its own copy of the block, so the change has to go through info; changing the
    // local one would not reach the sheet.
    info.statsA->a[2] = 4;
    EXPECT_EQ(build().pointsText, "217:4/%d/%d");
}

TEST_F(CharacterInfoTextTest, resetsLineOnlyWithTheFlag)
{
    zq::CharacterStatsA a;
    a.resetCount = 7;
    info.statsA = a;
    // The count is already 7 here, so the missing line can only come from the flag.
    info.resetsShown = false;
    EXPECT_FALSE(build().resetText.has_value());
    info.resetsShown = true;
    EXPECT_EQ(build().resetText, "Resets: 7");
    // With the flag still set, a missing block shows a count of 0 instead of hiding the line.
    info.statsA.reset();
    EXPECT_EQ(build().resetText, "Resets: 0");
}

TEST_F(CharacterInfoTextTest, theTwoSmallValuesShowOnlyAboveLevelFive)
{
    zq::CharacterStatsA a;
    a.a7 = 11;
    a.a8 = 12;
    info.statsA = a;
    // Levels 5 and 6 are the two sides of the limit. The record holds 11 and 12 throughout, so the
    // zeros up to level 5 come from the level rule and not from the data.
    const std::pair<int, std::string> cases[] = {
        {1, "199:0/0/%d"}, {5, "199:0/0/%d"}, {6, "199:11/12/%d"}, {400, "199:11/12/%d"}};
    for (const auto& [level, expected] : cases)
    {
        info.level = level;
        EXPECT_EQ(build().infoLine2, expected) << level;
    }
}

TEST_F(CharacterInfoTextTest, absentBlocksReadAsZeros)
{
    // Above level 5, so that the zeros in infoLine2 come from the absent block and not from the
    // level rule.
    info.level = 50;
    const zq::CharacterSheet sheet = build();
    EXPECT_EQ(sheet.infoLine1, "201:0/0/%d");
    EXPECT_EQ(sheet.infoLine2, "199:0/0/%d");
    EXPECT_EQ(sheet.stats[0].lines.at(0).text, "204:0/0/%d");
    EXPECT_EQ(sheet.stats[2].lines.at(0).text, "211:0/0/%d");
}

TEST_F(CharacterInfoTextTest, eachClassGetsItsLinesAndTheAlternativeTexts)
{
    zq::CharacterStatsB b;
    b.b = {40, 41, 42, 43};
    info.statsB = b;
    zq::CharacterStatsC c;
    for (std::size_t i = 0; i < c.c.size(); ++i)
    {
        // Each value is 100 plus its index, so a number in a line tells where it was read: 107 is
        // c[7], 113 is c[13].
        c.c[i] = static_cast<std::uint32_t>(100 + i);
    }
    info.statsC = c;

    struct Case
    {
        int heroClass;
        std::string speedLine;
        std::vector<std::string> energyLines;
    };
    // Class 0 takes its speed from c[7], the others from c[6]. The 215 line appears for classes 0
    // and 3, the 582 line for 1 and 3, so class 3 has both and classes 2 and 4 have neither.
    const Case cases[] = {
        {0, "64:107/%d/%d", {"213:42/43/%d", "215:110/111/112"}},
        {1, "64:106/%d/%d", {"213:42/43/%d", "582:114/%d/%d"}},
        {2, "64:106/%d/%d", {"213:42/43/%d"}},
        {3, "64:106/%d/%d", {"213:42/43/%d", "215:110/111/112", "582:114/%d/%d"}},
        {4, "64:106/%d/%d", {"213:42/43/%d"}},
    };
    for (const Case& one : cases)
    {
        info.heroClass = one.heroClass;
        const zq::CharacterSheet sheet = build();
        // The size is asserted before the indexing below, as an index past the end of a vector is
        // undefined behaviour.
        ASSERT_EQ(sheet.stats[0].lines.size(), 1u);
        EXPECT_EQ(sheet.stats[0].lines[0].text, "203:108/109/113");
        ASSERT_EQ(sheet.stats[1].lines.size(), 2u);
        EXPECT_EQ(sheet.stats[1].lines[0].text, "208:115/116/%d");
        EXPECT_EQ(sheet.stats[1].lines[1].text, one.speedLine) << one.heroClass;
        EXPECT_FALSE(sheet.stats[1].lines[1].highlighted);
        ASSERT_EQ(sheet.stats[2].lines.size(), 1u);
        EXPECT_EQ(sheet.stats[2].lines[0].text, "211:40/41/%d");
        std::vector<std::string> energy;
        for (const zq::CharacterSheet::Line& line : sheet.stats[3].lines)
        {
            energy.push_back(line.text);
            EXPECT_FALSE(line.highlighted);
        }
        // Comparing whole lists also catches an extra line or a changed order.
        EXPECT_EQ(energy, one.energyLines) << one.heroClass;
    }

    // With the third value of each pair at 0 the two-number texts stand in.
    info.heroClass = 3;
    // c[12] turns text 215 into 216, c[13] turns 203 into 204, and c[16] turns 208 into 209, which
    // shows 115 alone.
    info.statsC->c[12] = 0;
    info.statsC->c[13] = 0;
    info.statsC->c[16] = 0;
    const zq::CharacterSheet sheet = build();
    EXPECT_EQ(sheet.stats[0].lines[0].text, "204:108/109/%d");
    EXPECT_EQ(sheet.stats[1].lines[0].text, "209:115/%d/%d");
    EXPECT_EQ(sheet.stats[3].lines[1].text, "216:110/111/%d");
}

TEST_F(CharacterInfoTextTest, weaponPairHighlightsTheWeaponLine)
{
    struct Case
    {
        const char* what;
        int heroClass;
        std::optional<ItemBytes> right;
        std::optional<ItemBytes> left;
        bool highlighted;
    };
    // Class 2 needs a bow in both hands and, among them, a left 135 or a right 143 with a level,
    // so the range cases keep one of these in the other hand. Classes 1 and 3 need two types below
    // 128. Type 391 is 256 + 135: a check of the low byte alone would take it for the bow 135.
    const Case cases[] = {
        {"bows, left 135 at level 1", 2, item(130, 0), item(135, 1), true},
        {"bows, left 135 at level 0", 2, item(130, 0), item(135, 0), false},
        {"bows, right 143 at level 2", 2, item(143, 2), item(140, 0), true},
        {"right 135 does not count", 2, item(135, 3), item(140, 0), false},
        {"left 135 beside a sword", 2, item(10, 0), item(135, 1), false},
        {"one hand only", 2, std::nullopt, item(135, 1), false},
        // The bows run from 128 to 159 in either hand.
        {"right 128 is a bow", 2, item(128, 0), item(135, 1), true},
        {"right 127 is no bow", 2, item(127, 0), item(135, 1), false},
        {"right 159 is a bow", 2, item(159, 0), item(135, 1), true},
        {"right 160 is no bow", 2, item(160, 0), item(135, 1), false},
        {"left 128 is a bow", 2, item(143, 1), item(128, 0), true},
        {"left 127 is no bow", 2, item(143, 1), item(127, 0), false},
        {"left 159 is a bow", 2, item(143, 1), item(159, 0), true},
        {"left 160 is no bow", 2, item(143, 1), item(160, 0), false},
        {"two swords", 1, item(10, 0), item(20, 0), true},
        {"two swords, third class", 3, item(0, 0), item(127, 0), true},
        {"sword and a bow", 1, item(10, 0), item(128, 0), false},
        {"right 127 is a sword", 1, item(127, 0), item(10, 0), true},
        {"right 128 is no sword", 3, item(128, 0), item(10, 0), false},
        {"one sword", 3, item(10, 0), std::nullopt, false},
        {"two swords, first class", 0, item(10, 0), item(20, 0), false},
        {"bows of a type above 255", 2, item(130, 0), item(391, 1), false},
    };
    for (const Case& c : cases)
    {
        info.heroClass = c.heroClass;
        // Slot 0 is the right hand and slot 1 the left. Both are set for every case, so nothing
        // carries over from the one before.
        info.equipment[0] = c.right;
        info.equipment[1] = c.left;
        EXPECT_EQ(zq::weaponPairHighlighted(info), c.highlighted) << c.what;
        EXPECT_EQ(build().stats[0].lines.at(0).highlighted, c.highlighted) << c.what;
    }
}

TEST_F(CharacterInfoTextTest, fivePiecesOfOneSetAtLevelTenHighlightTheDefenceLine)
{
    constexpr int kSet = 5;
    // Fills slots 2 to 6 with helm, armour, pants, gloves and boots. The helm's type is 32 * 2 + 5
    // = 69, whose low five bits are the set index 5.
    const auto fullSet = [](int level)
    {
        std::array<std::optional<ItemBytes>, 7> slots{};
        for (int i = 2; i <= 6; ++i)
        {
            slots[static_cast<std::size_t>(i)] = item(32 * i + kSet, level, kSet);
        }
        return slots;
    };
    struct Case
    {
        const char* what;
        int heroClass;
        std::function<void(std::array<std::optional<ItemBytes>, 7>&)> change;
        bool highlighted;
    };
    // Most failing cases break one condition only: the other set's gloves and the broken pants are
    // at level 12, so the level cannot be the cause. Class 3 needs four pieces, and even a helm of
    // another set at level 0 does not spoil them.
    const Case cases[] = {
        {"five pieces at level 10", 0, [](auto&) {}, true},
        {"one piece at level 9", 0, [](auto& s) { s[5] = item(32 * 5 + kSet, 9, kSet); }, false},
        {"no helm", 0, [](auto& s) { s[2].reset(); }, false},
        {"third class without helm", 3, [](auto& s) { s[2].reset(); }, true},
        {"third class, the helm is not looked at", 3, [](auto& s) { s[2] = item(0, 0, 1); }, true},
        {"third class, boots at level 9", 3,
         [](auto& s)
         {
             s[2].reset();
             s[6] = item(32 * 6 + kSet, 9, kSet);
         },
         false},
        {"gloves of another set", 0, [](auto& s) { s[5] = item(32 * 5 + 6, 12, 6); }, false},
        {"broken pants", 0, [](auto& s) { s[4] = item(32 * 4 + kSet, 12, kSet, 0); }, false},
        {"no armour", 3, [](auto& s) { s[3].reset(); }, false},
    };
    for (const Case& c : cases)
    {
        info.heroClass = c.heroClass;
        // A fresh full set for each case, since the change before it may have removed or replaced
        // a piece.
        info.equipment = fullSet(10);
        c.change(info.equipment);
        EXPECT_EQ(zq::setHighlighted(info), c.highlighted) << c.what;
        EXPECT_EQ(build().stats[1].lines.at(0).highlighted, c.highlighted) << c.what;
    }
}

TEST_F(CharacterInfoTextTest, cacheBuildsOnceForEqualInputAndAgainForAnyChange)
{
    zq::CharacterInfoTextCache cache;
    info.level = 10;
    const zq::CharacterSheet& first = cache.update(texts, info);
    EXPECT_EQ(first.levelText, "200:10/0/%d");
    const CharacterInfo copy = info; // an equal record, not the same object
    // The same address and an unchanged build count together show that the sheet was reused.
    EXPECT_EQ(&cache.update(texts, copy), &first);
    EXPECT_EQ(cache.builds(), 1);

    // The changes add up in one record and their order matters: unreadLast needs the statsA block
    // set just before it, and the last entry needs the item put into slot 4, whose durability it
    // lowers from 255 to 3.
    const std::vector<std::function<void(CharacterInfo&)>> changes{
        [](CharacterInfo& i) { i.level = 11; },
        [](CharacterInfo& i) { i.name = "Other"; },
        [](CharacterInfo& i) { i.resetsShown = true; },
        [](CharacterInfo& i) { i.statsA = zq::CharacterStatsA{}; }, // present with zeros differs from absent
        [](CharacterInfo& i) { i.statsA->unreadLast = 1; },         // even a value the sheet does not show
        [](CharacterInfo& i) { i.statsC = zq::CharacterStatsC{}; },
        [](CharacterInfo& i) { i.equipment[4] = item(1, 0); },
        [](CharacterInfo& i) { (*i.equipment[4])[2] = 3; },
    };
    // Starts at the one build already made above.
    int expected = 1;
    for (const auto& change : changes)
    {
        change(info);
        cache.update(texts, info);
        EXPECT_EQ(cache.builds(), ++expected);
        // A second update with the unchanged record must leave the count alone, so each change
        // costs exactly one build.
        cache.update(texts, info);
        EXPECT_EQ(cache.builds(), expected);
    }
}

TEST_F(CharacterInfoTextTest, aChangedTextTableRebuilds)
{
    zq::CharacterInfoTextCache cache;
    cache.update(texts, info);
    std::vector<std::string> other = texts; // same texts, another table
    other[200] = "Level %d";
    // The new text has a single placeholder, so it takes the default level 0 and the second value
    // is dropped.
    EXPECT_EQ(cache.update(other, info).levelText, "Level 0");
    EXPECT_EQ(cache.builds(), 2);
    // The shorter span starts at the same address and gives the same level text, so the table's
    // length also counts as a change.
    EXPECT_EQ(cache.update(std::span<const std::string>(other).first(300), info).levelText, "Level 0");
    EXPECT_EQ(cache.builds(), 3);
    // Going back to the first table builds again: the cache holds only the latest input, not one
    // sheet per table.
    EXPECT_EQ(cache.update(texts, info).levelText, "200:0/0/%d");
    EXPECT_EQ(cache.builds(), 4);
}

} // namespace
