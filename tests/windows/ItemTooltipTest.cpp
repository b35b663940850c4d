// Item tooltips against golden line lists. Text N of the fake table reads "T<N>{%s,%s}", so a line filled
// with values a, b reads "T<N>{a,b}" and a text glued in raw keeps its placeholders.
#include "windows/ItemTooltip.hpp"

#include "data/GameData.hpp"
#include "data/ItemRules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace zq
{

// Failed comparisons show the lines, not their bytes.
void PrintTo(const TooltipLine& line, std::ostream* os)
{
    *os << "{\"" << (line.spacer ? "\\n" : line.text) << "\", kind " << line.colorKind << (line.bold ? ", bold" : "")
        << (line.spacer ? ", spacer" : "") << (line.hidden ? ", hidden" : "") << (line.countsWhole ? ", whole" : "")
        << "}";
}

} // namespace zq

namespace
{

using zq::ItemStats;
using zq::TooltipLine;
using Lines = std::vector<TooltipLine>;

// The text as it reads once its placeholders are filled. Missing arguments become empty, so T(78)
// is "T78{,}". That differs from raw(78), "T78{%s,%s}", so an expectation also pins down whether
// the text was formatted or glued in as it stands.
std::string T(int id, const std::string& a = "", const std::string& b = "")
{
    return "T" + std::to_string(id) + "{" + a + "," + b + "}";
}

// Serves both as the content of the fake table and as the expected value where a text is joined on
// unformatted; changing the pattern here means changing T with it.
std::string raw(int id)
{
    return "T" + std::to_string(id) + "{%s,%s}";
}

// The trailing flags are, in order, spacer, hidden and countsWhole. The initialisation is
// positional, so reordering the fields of TooltipLine would silently shift them.
TooltipLine line(std::string text, int kind = 0, bool bold = false)
{
    return {std::move(text), kind, bold, false, false, false};
}

TooltipLine spacer()
{
    return {"\n", 0, false, true, false, false};
}

// Differs from spacer() only in countsWhole, so a comparison fails if the builder uses one kind of
// spacer where the other is expected.
TooltipLine wholeSpacer()
{
    return {"\n", 0, false, true, false, true};
}

// Works on its own copy; text, colour and boldness stay, because hidden lines are still compared
// in full.
TooltipLine hidden(TooltipLine shown)
{
    shown.hidden = true;
    return shown;
}

// Marks the lines from index first to the end, spacers included. This mirrors the rule that an
// empty text keeps the later lines in the list but hides them. A first at or past the size changes
// nothing.
Lines hiddenFrom(Lines lines, std::size_t first)
{
    for (std::size_t i = first; i < lines.size(); ++i)
    {
        lines[i].hidden = true;
    }
    return lines;
}

ItemStats itemOf(int type, int level = 0)
{
    ItemStats item;
    item.type = type;
    item.level = level;
    // The level is stored a second time from bit 3 up: level 2 gives 16. The cast to one byte
    // keeps levels up to 31 intact (31 << 3 = 248). Changing item.level afterwards does not update
    // this byte.
    item.optionByte = static_cast<std::uint8_t>(level << 3);
    return item;
}

class ItemTooltipTest : public ::testing::Test
{
protected:
    // Fills data first and builds tables last. Tests later edit items, texts and NPC names in data
    // without rebuilding tables and expect the tooltips to follow.
    ItemTooltipTest()
    {
        // Gives each id used in the tests a non-empty text, so an empty line in a result comes
        // from a rule and not from a gap in the table.
        for (int id = 0; id < 1000; ++id)
        {
            data.texts.push_back(raw(id));
        }
        // Valid types are 0..511, which makes -1 and 512 the nearest types without a definition.
        data.items.resize(512);
        for (int type = 0; type < 512; ++type)
        {
            data.items[static_cast<std::size_t>(type)].name = "Item" + std::to_string(type);
        }
        zq::ItemDefinition& sword = data.items[10];
        sword.name = "Sword10";
        // The third value, 3, differs on purpose from the 7 that swordLineByLine gives its item,
        // so the test can tell the item's stats from the definition's.
        sword.stats = {5, 10, 3, 0, 0, 0, 0};
        sword.durability = 20;
        // Only class 0 may use the sword, which is why its tooltip ends with a class line, while
        // items with four zero bytes have none.
        sword.classRequirements = {1, 0, 0, 0};
        data.skills.resize(31);
        // These costs reappear in expected lines: 18 in text 80 of optionLines, 77 in text 84 of
        // type435Block. Skills left at their default give "0", as in text 86.
        data.skills[18].manaCost = 18;
        data.skills[22].manaCost = 77;
        data.skills[30].name = "Skill30";
        data.npcNames[41] = "Keeper";
        // Makes 400 and 404 custom wings. Read as a signed 32-bit number, 0xFFFFFFFB is -5, the
        // value expected in text 578 for type 400. The 16 expected in text 577 at level 3 matches
        // 10 + 3 * 2.
        data.clientInfo.customWings = {{400, 0, 10, 2, 0xFFFFFFFBu, 0}, {404, 0, 0, 0, 0, 0}};
        tables = zq::makeGameTables(data);
    }

    // Reads the fixture's current hero, so a test changes the hero's values between calls to see
    // their effect. The default price adds no price line.
    Lines tooltip(const ItemStats& item, zq::TooltipPrice price = {}) const
    {
        return zq::itemTooltip(item, tables, hero, price);
    }

    // The builder with only what the section adds.
    zq::ItemTooltip builder() const { return {&tables, {}}; }

    // Declared before tables and so destroyed after it, which matters because tables is built from
    // data.
    zq::GameData data;
    zq::GameTables tables;
    // Class 0 at stage 0, with values that just meet the sword's strength requirement of 40; one
    // point less turns that line red.
    zq::HeroProfile hero{0, 0, 50, 40, 40, 40};
};

// Covers both sides of the definition table for both tooltips: the result is an empty list,
// without even the spacers.
TEST_F(ItemTooltipTest, typesWithoutDefinitionGiveNothing)
{
    EXPECT_TRUE(tooltip(itemOf(-1)).empty());
    EXPECT_TRUE(tooltip(itemOf(512)).empty());
    EXPECT_TRUE(zq::repairTooltip(itemOf(-3), tables, 5).empty());
    EXPECT_TRUE(zq::repairTooltip(itemOf(600), tables, 5).empty());
}

TEST_F(ItemTooltipTest, swordLineByLine)
{
    ItemStats sword = itemOf(10);
    sword.durability = 20;
    // The damage line takes the first two values, 5 ~ 10, and text 67 takes the third, 7.
    sword.stats = {5, 10, 7, 0, 0, 0, 0};
    sword.strengthRequirement = 40;
    // Index positions matter below: 0 to 2 are spacer, name, spacer, and the first stat line is at
    // 3. Text 40 is joined on raw, and text 20 is passed raw as an argument of text 61, so both
    // keep their placeholders.
    const Lines expected = {
        spacer(),
        line("Sword10", 0, true),
        spacer(),
        line(raw(40) + ": 5 ~ 10"),
        line(T(67, "7")),
        line(T(71, "20", "20")),
        line(T(73, "40")),
        spacer(),
        line(T(61, raw(20))),
        spacer(),
    };
    EXPECT_EQ(tooltip(sword), expected);

    // One point of strength short: red, and how much is missing.
    hero.strength = 39;
    const Lines short1 = tooltip(sword);
    // ASSERT rather than EXPECT: it stops the test before indices 6 and 7 are read from a list
    // that may be too short. The extra line is text 74 with 40 - 39 = 1.
    ASSERT_EQ(short1.size(), expected.size() + 1);
    EXPECT_EQ(short1[6], line(T(73, "40"), 2));
    EXPECT_EQ(short1[7], line(T(74, "1"), 2));

    // Excellent: the stat lines turn blue, the name gets its prefix.
    sword.excellentByte = 1;
    // Back to the met requirement, so that the excellent byte is the only difference from the
    // first comparison. The name stays kind 0 because the item has no options.
    hero.strength = 40;
    const Lines excellent = tooltip(sword);
    EXPECT_EQ(excellent[1], line(raw(620) + " Sword10", 0, true));
    EXPECT_EQ(excellent[3], line(raw(40) + ": 5 ~ 10", 1));
    EXPECT_EQ(excellent[4], line(T(67, "7"), 1));
}

// Checks which rule wins when several apply. Types 19, 146 and 170 give 6 before anything else;
// excellent counts only together with options and then beats the level (level 9 still gives 4). On
// the wings 387..390 and custom wings the excellent byte is ignored, so options alone decide for
// 1.
TEST_F(ItemTooltipTest, nameColourKinds)
{
    struct Row
    {
        std::string name;
        int type;
        int level;
        int excellent;
        // Whether the item gets one option; only its presence matters to the colour.
        bool options;
        int kind;
    };
    const Row rows[] = {
        {"plain", 10, 0, 0, false, 0},
        {"options", 10, 0, 0, true, 1},
        {"level 7", 10, 7, 0, false, 3},
        {"excellent with options", 10, 0, 1, true, 4},
        {"excellent without options", 10, 0, 1, false, 0},
        {"level 9 excellent with options", 10, 9, 1, true, 4},
        {"19", 19, 0, 0, false, 6},
        {"146 with options", 146, 9, 1, true, 6},
        {"170", 170, 0, 0, false, 6},
        {"jewel", 461, 0, 0, false, 3},
        {"wings level 7", 387, 7, 0, false, 3},
        {"wings with options", 390, 0, 1, true, 1},
        {"wings plain", 388, 0, 0, false, 0},
        {"first wings are ordinary", 386, 0, 1, true, 4},
        {"custom wing level 7", 400, 7, 0, false, 3},
        {"custom wing excellent with options", 400, 0, 1, true, 1},
    };
    for (const Row& r : rows)
    {
        ItemStats item = itemOf(r.type, r.level);
        item.excellentByte = static_cast<std::uint8_t>(r.excellent);
        if (r.options)
        {
            item.options = {{60, 1}};
        }
        EXPECT_EQ(zq::itemNameColorKind(item, &data), r.kind) << r.name;
    }
    // Without game data there is no list of custom wings to consult, yet the call must still
    // answer: level 7 gives 3 and a plain item 0.
    EXPECT_EQ(zq::itemNameColorKind(itemOf(400, 7), nullptr), 3);
    EXPECT_EQ(zq::itemNameColorKind(itemOf(400), nullptr), 0);
}

TEST_F(ItemTooltipTest, requirementAndTypeLines)
{
    // Type 395 always shows the energy line.
    hero.energy = 0;
    const Lines scroll = tooltip(itemOf(395));
    // The name is put together from a skill's name and text 102. Level 0 finds "Skill30"; level 1
    // finds no name, leaving only the space in front. Such a line is not empty, so it is not
    // hidden.
    EXPECT_EQ(scroll[1], line("Skill30 " + raw(102), 0, true));
    EXPECT_EQ(scroll[3], line(T(77, "0")));
    EXPECT_EQ(tooltip(itemOf(395, 1))[1], line(" " + raw(102), 0, true));

    // No damage line for 485, 494 and 495.
    for (int type : {485, 494, 495, 486})
    {
        ItemStats item = itemOf(type);
        item.stats[0] = 5;
        // Index 3 is the first place after the name block. It exists even without a damage line,
        // because closing spacers follow the name.
        const bool hasDamage = tooltip(item)[3] == line(raw(40) + ": 5 ~ 0");
        EXPECT_EQ(hasDamage, type == 486) << type;
    }

    // Ammunition of level 2 shows its bonus, of level 0 not.
    for (int type : {135, 143})
    {
        ItemStats ammo = itemOf(type, 2);
        ammo.durability = 30;
        // The bonus in text 577 is 5 at level 2 and 3 at level 1, that is 2 * level + 1. The
        // durability line shows the item's 30 although the definition's durability was never set.
        EXPECT_EQ(tooltip(ammo), (Lines{spacer(), line("Item" + std::to_string(type) + " +2", 0, true), spacer(),
                                        line(T(69, "30")), line(T(577, "5"), 1), line(T(88, "1"), 1), spacer()}))
            << type;
        // Only level is reset; the option byte still holds 16. The five lines left (spacer, name,
        // spacer, durability, spacer) show that the bonus goes by level.
        ammo.level = 0;
        EXPECT_EQ(tooltip(ammo).size(), 5u) << type;
    }
    // Lines that start at a level, at that level and the one below: the ammunition's bonus from level 1, the lines
    // of the two armour ranges (texts 78 and 93) from level 5.
    struct LevelStart
    {
        int type;
        int level;
        TooltipLine line;
        bool shown;
    };
    // Rows with shown = false search for the line that would appear if the level check were
    // dropped, such as text 577 with 2 * 0 + 1 = 1. Type 330 has only its lower side here; its
    // level 5 is compared in full below.
    const LevelStart starts[] = {
        {135, 1, line(T(577, "3"), 1), true},  {135, 0, line(T(577, "1"), 1), false},
        {143, 1, line(T(88, "1"), 1), true},   {143, 0, line(T(88, "1"), 1), false},
        {352, 5, line(T(78), 1, true), true},  {352, 4, line(T(78), 1, true), false},
        {383, 5, line(T(78), 1, true), true},  {383, 4, line(T(78), 1, true), false},
        {330, 4, line(T(93), 1, true), false},
    };
    for (const LevelStart& start : starts)
    {
        const Lines lines = tooltip(itemOf(start.type, start.level));
        // The search compares whole lines, so a line with the right text but another colour or
        // weight counts as absent.
        EXPECT_EQ(std::find(lines.begin(), lines.end(), start.line) != lines.end(), start.shown)
            << start.type << " at level " << start.level;
    }

    // The definition's extra bytes, the bolts of armour sets and the staff's bonus.
    data.items[330].extraBytes = {0, 3, 0, 1};
    EXPECT_EQ(tooltip(itemOf(330, 5)),
              (Lines{spacer(), line("Item330 +5", 0, true), spacer(), line(T(72, raw(49), "6")),
                     line(T(72, raw(51), "6")), spacer(), line(T(93), 1, true), spacer()}));
    ItemStats staff = itemOf(170 - 9, 2);
    staff.stats[0] = 9;
    const Lines staffLines = tooltip(staff);
    // Counted from the end, because the bonus stands just before the closing spacer however many
    // stat lines come first.
    EXPECT_EQ(staffLines[staffLines.size() - 2], line(T(79, "8"), 1, true));
}

// The type ranges of the tooltip's rules at both their ends and one type past each: the excellent colour of the
// stat-4 line (224..383), the level line that type 430 leaves out, the durability line that 430..435 leave out,
// whatever the item's bytes, and the types whose excellent name takes no prefix.
TEST_F(ItemTooltipTest, theTypeRangesOfTheRulesEndWhereTheyEnd)
{
    // Matches colour as well as text, which the check of text 65 depends on: that line appears for
    // each case and only its kind changes.
    const auto has = [](const Lines& lines, const TooltipLine& wanted)
    { return std::find(lines.begin(), lines.end(), wanted) != lines.end(); };
    struct Case
    {
        int type;
        bool excellentStat4;
        bool levelLine;
    };
    const Case cases[] = {
        {223, false, true}, {224, true, true},   {383, true, true},  {384, false, true},
        {429, false, true}, {430, false, false}, {431, false, true},
    };
    for (const Case& c : cases)
    {
        ItemStats item = itemOf(c.type);
        item.excellentByte = 1;
        // The fourth stat feeds text 65. The excellent byte must be set too, or types inside
        // 224..383 would show the plain colour as well.
        item.stats[3] = 5;
        item.levelRequirement = 9;
        const Lines lines = tooltip(item);
        EXPECT_TRUE(has(lines, line(T(65, "5"), c.excellentStat4 ? 1 : 0))) << c.type;
        EXPECT_EQ(has(lines, line(T(76, "9"))), c.levelLine) << c.type;
    }

    // The durability line, with the definition's byte and the item's durability both set.
    for (const int type : {429, 430, 435, 436})
    {
        zq::ItemDefinition& definition = data.items[static_cast<std::size_t>(type)];
        // Set per type because the fixture leaves it unset here, and type 429 would then lack its
        // "4 / 30" line for another reason than its range.
        definition.durability = 30;
        ItemStats item = itemOf(type);
        item.durability = 4;
        zq::ItemTooltip tip = builder();
        // Runs this one section on a fresh builder, so the whole list can be compared without
        // name, spacers or class lines.
        tip.addDurabilityLine(item, definition);
        EXPECT_EQ(tip.lines, (type == 429 || type == 436 ? Lines{line(T(71, "4", "30"))} : Lines{})) << type;
    }

    // The excellent prefix: the wings 387..390, the three types of their own colour and the custom wings take none.
    // The repair tooltip leaves it off the wings alone.
    struct Prefix
    {
        int type;
        bool inTooltip;
        bool inRepair;
    };
    // The two columns differ for 19, 146 and 170 only: the full tooltip drops their prefix, the
    // repair tooltip keeps it.
    const Prefix prefixes[] = {
        {386, true, true},  {387, false, false}, {390, false, false}, {391, true, true},
        {18, true, true},   {19, false, true},   {20, true, true},    {145, true, true},
        {146, false, true}, {147, true, true},   {169, true, true},   {170, false, true},
        {171, true, true},  {399, true, true},   {400, false, false}, {401, true, true},
    };
    for (const Prefix& p : prefixes)
    {
        ItemStats item = itemOf(p.type);
        item.excellentByte = 2;
        const std::string name = "Item" + std::to_string(p.type);
        const std::string prefixed = raw(620) + " " + name;
        EXPECT_EQ(zq::tooltipItemName(item, data.items[static_cast<std::size_t>(p.type)], tables),
                  p.inTooltip ? prefixed : name)
            << p.type;
        // Types that show no durability can have an empty repair tooltip, as 416 does, and at(3)
        // would throw on it. For skipped types the inRepair column is not compared.
        if (zq::showsDurability(p.type))
        {
            EXPECT_EQ(zq::repairTooltip(item, tables, 0).at(3).text, p.inRepair ? prefixed : name) << p.type;
        }
    }
}

TEST_F(ItemTooltipTest, emptyTextHidesTheRest)
{
    data.items[11].name.clear();
    // The fields are the amount, whether it is a buying price (text 62) or a selling price (text
    // 63), and whether the price is shown.
    const zq::TooltipPrice sell{1234, false, true};
    // The price stands above the name, so it and the spacers around it stay visible; hiding starts
    // at index 3, the empty name itself.
    EXPECT_EQ(
        tooltip(itemOf(11), sell),
        hiddenFrom(Lines{spacer(), line(T(63, "1,234"), 0, true), spacer(), line("", 0, true), spacer(), spacer()}, 3));
}

TEST_F(ItemTooltipTest, priceLine)
{
    const zq::TooltipPrice buy{1234567, true, true};
    EXPECT_EQ(tooltip(itemOf(12), buy), (Lines{spacer(), line(T(62, "1,234,567"), 0, true), spacer(),
                                               line("Item12", 0, true), spacer(), spacer()}));
    ItemStats levelled = itemOf(12, 7);
    // The price line takes over the colour kind of the name, which is 3 from level 7.
    EXPECT_EQ(tooltip(levelled, buy)[1], line(T(62, "1,234,567"), 3, true));
    // With the last flag false the amount is ignored, leaving spacer, name and two closing
    // spacers.
    EXPECT_EQ(tooltip(itemOf(12), {5, false, false}).size(), 4u);
    for (int type : {460, 471, 474})
    {
        // These types get no price line even when asked for one, so index 1 already holds the
        // name.
        EXPECT_NE(tooltip(itemOf(type), buy)[1].text, T(62, "1,234,567")) << type;
    }
    EXPECT_EQ(tooltip(itemOf(471)), (Lines{spacer(), line("Item471", 3, true), spacer(), line(T(730)), line(T(731), 2),
                                           line(T(732), 2), line(T(733), 2), spacer()}));
}

TEST_F(ItemTooltipTest, repairTooltip)
{
    ItemStats sword = itemOf(10, 3);
    sword.excellentByte = 1;
    sword.durability = 9;
    // Text 238 is the price line. Emptied, it stays in the list as an ordinary line and the name
    // below it remains visible, unlike in the item tooltip.
    data.texts[238].clear(); // nothing is hidden here
    // The maximum is 38 here, not the definition's 20 that the level 0, non-excellent sword
    // showed.
    const Lines expected = {
        spacer(), line("", 0, true),      spacer(), line(raw(620) + " Sword10 +3", 0, true),
        spacer(), line(T(71, "9", "38")), spacer(),
    };
    EXPECT_EQ(zq::repairTooltip(sword, tables, 1234), expected);
    // Put back because the next check expects the price, formatted with a thousands comma and
    // coloured like the name.
    data.texts[238] = raw(238);

    ItemStats unique = itemOf(19);
    unique.excellentByte = 2;
    EXPECT_EQ(zq::repairTooltip(unique, tables, 1234)[1], line(T(238, "1,234"), 6, true));
    EXPECT_EQ(zq::repairTooltip(unique, tables, 1234)[3], line(raw(620) + " Item19", 6, true));
    ItemStats wings = itemOf(387);
    wings.excellentByte = 2;
    EXPECT_EQ(zq::repairTooltip(wings, tables, 0)[3], line("Item387", 0, true));
    ItemStats custom = itemOf(404);
    custom.excellentByte = 2;
    EXPECT_EQ(zq::repairTooltip(custom, tables, 0)[3], line("Item404", 0, true));
    // Type 416 has a definition, so the empty result comes from its type and not from a missing
    // entry.
    EXPECT_TRUE(zq::repairTooltip(itemOf(416), tables, 0).empty());
}

TEST_F(ItemTooltipTest, levelledTypes)
{
    // Type 431 names its level; from level 4 on the name is empty.
    const int levelNames[] = {168, 169, 167, 166};
    for (int level = 0; level < 4; ++level)
    {
        const std::string prefix = raw(levelNames[level]);
        // The same level text begins both the name and the special line, which is why level 4
        // empties both.
        EXPECT_EQ(tooltip(itemOf(431, level)), (Lines{spacer(), line(prefix + " Item431", 3, true), spacer(),
                                                      line(prefix + " " + raw(636), 5), spacer()}))
            << level;
    }
    EXPECT_EQ(tooltip(itemOf(431, 4)),
              hiddenFrom(Lines{spacer(), line("", 3, true), spacer(), line("", 5), spacer()}, 1));

    // Type 469: its empty special line ends the visible tooltip.
    EXPECT_EQ(tooltip(itemOf(469, 0)),
              hiddenFrom(Lines{spacer(), line("Item469", 3, true), spacer(), line(""), spacer()}, 3));
    EXPECT_EQ(tooltip(itemOf(469, 1))[1], line(T(810), 3, true));
    EXPECT_EQ(tooltip(itemOf(469, 2))[1], hidden(line("", 3, true)));

    // Type 459.
    EXPECT_EQ(tooltip(itemOf(459, 10)),
              (Lines{spacer(), line(raw(115) + " +3", 3, true), spacer(), line(T(571)), spacer()}));
    EXPECT_EQ(tooltip(itemOf(459, 4))[1], hidden(line("", 0, true)));
    EXPECT_EQ(tooltip(itemOf(459, 7)),
              (Lines{spacer(), line(T(111), 3, true), spacer(), line(T(112)), line(T(113)), line(T(114)), spacer()}));
    EXPECT_EQ(tooltip(itemOf(459, 0))[1], line("Item459", 0, true));
    EXPECT_EQ(tooltip(itemOf(459, 13))[1], hidden(line("", 3, true)));

    // Types 460 and 457.
    EXPECT_EQ(tooltip(itemOf(460, 1)), (Lines{spacer(), line(T(101), 0, true), spacer(), line(T(119)), spacer()}));
    EXPECT_EQ(tooltip(itemOf(460, 0))[1], line(T(100), 0, true));
    EXPECT_EQ(tooltip(itemOf(460, 2)), hiddenFrom(Lines{spacer(), line("", 0, true), spacer(), spacer()}, 1));
    EXPECT_EQ(tooltip(itemOf(457, 0))[1], line("Item457", 0, true));
    EXPECT_EQ(tooltip(itemOf(457, 1))[1], line(T(108), 0, true));
    EXPECT_EQ(tooltip(itemOf(457, 2))[1], hidden(line("", 0, true)));

    // Type 426 is named after an NPC.
    ItemStats figure = itemOf(426, 5);
    figure.durability = 3;
    EXPECT_EQ(tooltip(figure),
              (Lines{spacer(), line("Keeper " + raw(103), 0, true), spacer(), line(T(95, "3")), spacer()}));
    // Two ways to lose the name: first the NPC has no entry, then the lookup itself is null. The
    // entry is restored in between so that the second check depends on the null lookup alone. Both
    // must give an empty, hidden name. The lookup stays null until the test ends.
    data.npcNames.erase(41);
    EXPECT_EQ(tooltip(figure)[1], hidden(line("", 0, true)));
    data.npcNames[41] = "Keeper";
    tables.npcName = nullptr;
    EXPECT_EQ(tooltip(figure)[1], hidden(line("", 0, true)));
    EXPECT_EQ(tooltip(itemOf(426, 6))[1], hidden(line("", 0, true)));
}

TEST_F(ItemTooltipTest, type435Block)
{
    // The four lines that close the block at each level, whatever comes in the middle.
    const Lines tail = {line(T(628, "10"), 1), line(T(633, "7"), 1), line(T(634, "8"), 1), line(T(635, "8"), 1)};
    struct Row
    {
        int level;
        Lines middle;
    };
    // Levels 0 to 2 have their own damage text, requirements and bonus lines. Level 3 has none, so
    // its numbers are 0 and the damage and bonus lines drop out. In level 0 the 53 of text 79 is
    // 107 halved and rounded down; in level 1 the 77 is the cost set for skill 22.
    const Row rows[] = {
        {0,
         {line(raw(42) + ": 107 ~ 110"), line(T(64, "20")), line(T(73, "132")), line(T(75, "32")), wholeSpacer(),
          line(T(87), 1), line(T(94, "20"), 1), line(T(79, "53"), 1, true), line(T(631, "20"), 1),
          line(T(632, "2"), 1)}},
        {1,
         {line(raw(40) + ": 110 ~ 120"), line(T(64, "35")), line(T(73, "381")), line(T(75, "149")), wholeSpacer(),
          line(T(87), 1), line(T(94, "20"), 1), line(T(84, "77"), 1), line(T(629, "20"), 1), line(T(630, "2"), 1)}},
        {2,
         {line(raw(41) + ": 120 ~ 140"), line(T(64, "35")), line(T(73, "140")), line(T(75, "350")), wholeSpacer(),
          line(T(87), 1), line(T(94, "20"), 1), line(T(86, "0"), 1), line(T(629, "20"), 1), line(T(630, "2"), 1)}},
        {3,
         {line(T(64, "0")), line(T(73, "0")), line(T(75, "0")), wholeSpacer(), line(T(87), 1), line(T(94, "20"), 1)}},
    };
    for (const Row& r : rows)
    {
        zq::ItemTooltip tip = builder();
        tip.addType435Lines(r.level);
        Lines expected = {line(T(730)), line(T(815), 5), wholeSpacer()};
        expected.insert(expected.end(), r.middle.begin(), r.middle.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(tip.lines, expected) << r.level;
    }
    // Names for levels 0 to 2; the third id breaks the sequence. Level 3 has no name, so its
    // tooltip is hidden from the name to the last line.
    const int names[] = {811, 812, 817};
    for (int level = 0; level < 3; ++level)
    {
        EXPECT_EQ(tooltip(itemOf(435, level))[1], line(T(names[level]), 3, true));
    }
    const Lines hiddenName = tooltip(itemOf(435, 3));
    EXPECT_EQ(hiddenName[1], (TooltipLine{"", 3, true, false, true, false}));
    EXPECT_TRUE(hiddenName.back().hidden);
}

TEST_F(ItemTooltipTest, specialAndDurabilityLines)
{
    // Returns only what the special section adds, so neither the name nor the closing spacer
    // appears in the expectations.
    auto special = [&](int type, int level)
    {
        zq::ItemTooltip tip = builder();
        tip.addSpecialLines(itemOf(type, level), tables);
        return tip.lines;
    };
    EXPECT_EQ(special(461, 0), Lines{line(T(572))});
    EXPECT_EQ(special(466, 0), Lines{line(T(637))});
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma between two lines would split the macro's arguments.
    EXPECT_EQ(special(416, 0), (Lines{line(T(578, "20")), line(T(739, "50"))}));
    EXPECT_EQ(special(417, 0), Lines{line(T(576))});
    EXPECT_EQ(special(385, 2), (Lines{line(T(577, "16")), line(T(578, "16")), line(T(579))}));
    EXPECT_EQ(special(389, 2), (Lines{line(T(577, "34")), line(T(578, "27")), line(T(579))}));
    // Values from the custom wing entry at level 3: 10 + 3 * 2 = 16, and -5, which must print as a
    // negative number.
    EXPECT_EQ(special(400, 3), (Lines{line(T(577, "16")), line(T(578, "-5")), line(T(579))}));
    EXPECT_EQ(special(419, 0), (Lines{line(T(577, "15")), line(T(578, "10"))}));
    EXPECT_EQ(special(430, 0), Lines{line(T(748))});
    EXPECT_EQ(special(433, 0), Lines{line(T(816))});
    EXPECT_EQ(special(434, 0), (Lines{line(T(814)), wholeSpacer(), line(T(638)), line(T(639))}));
    EXPECT_EQ(special(20, 0), Lines{});

    // Writes the definition's durability into data and leaves it there. Calls do not disturb each
    // other, because each sets the value for its own type again.
    auto durability = [&](int type, int durabilityValue, int definitionDurability, int kind = -1)
    {
        data.items[static_cast<std::size_t>(type)].durability = static_cast<std::uint8_t>(definitionDurability);
        ItemStats item = itemOf(type);
        item.durability = durabilityValue;
        item.equipSlot = kind;
        zq::ItemTooltip tip = builder();
        tip.addDurabilityLine(item, data.items[static_cast<std::size_t>(type)]);
        return tip.lines;
    };
    EXPECT_EQ(durability(432, 5, 20), Lines{});
    // Type 426 shows its line even at 0, whereas type 20 needs a definition value: 4 with a
    // definition of 0 gives nothing.
    EXPECT_EQ(durability(426, 0, 0), Lines{line(T(95, "0"))});
    EXPECT_EQ(durability(20, 0, 0), Lines{});
    EXPECT_EQ(durability(20, 4, 0), Lines{});
    EXPECT_EQ(durability(450, 4, 0), Lines{line(T(69, "4"))});
    EXPECT_EQ(durability(143, 4, 0), Lines{line(T(69, "4"))});
    EXPECT_EQ(durability(418, 4, 0), Lines{line(T(70, "4"))});
    EXPECT_EQ(durability(423, 4, 0), Lines{line(T(70, "4"))});        // the last of 416..423
    EXPECT_EQ(durability(424, 4, 30), Lines{line(T(71, "4", "30"))}); // past them, the worn line
    EXPECT_EQ(durability(20, 4, 30), Lines{line(T(71, "4", "30"))});
    EXPECT_EQ(durability(395, 4, 30), Lines{});                       // 384..415 do not wear by their byte
    EXPECT_EQ(durability(386, 4, 30), Lines{line(T(71, "4", "30"))}); // wings do
    // Also inside 384..415, yet this custom wing gets the worn line, here with equipSlot 7.
    EXPECT_EQ(durability(400, 4, 30, 7), Lines{line(T(71, "4", "30"))});
}

TEST_F(ItemTooltipTest, classLines)
{
    struct Row
    {
        std::string name;
        // One byte per class: 0 excludes the class, 1 admits it, and 2 admits it from stage 1.
        std::array<std::uint8_t, 4> classes;
        // Values outside 0..3 are clamped, so 9 is treated as class 3 and -4 as class 0.
        int heroClass;
        int stage;
        Lines lines;
    };
    // Kind 0 means the hero can use the item, 2 that the stage is too low or a class is shut out
    // of its usual group, 5 that the item is for others. For example, byte 2 for class 0 gives
    // text 24 in red at stage 0 and in the plain colour at stage 1. Items for all four classes
    // show a line to class 3 only.
    const Row rows[] = {
        {"nobody", {0, 0, 0, 0}, 0, 0, {}},
        {"class 3 on classes 0 and 1", {1, 1, 0, 0}, 3, 0, {spacer(), line(T(60, raw(23)), 5)}},
        {"class 3 on its own item", {0, 0, 0, 1}, 3, 0, {spacer(), line(T(61, raw(23)))}},
        {"class 3 too early", {0, 0, 0, 2}, 3, 0, {spacer(), line(T(60, raw(23)), 2)}},
        {"classes 0, 1, 2", {1, 1, 1, 0}, 0, 0, {spacer(), line(T(60, raw(23)), 2)}},
        {"classes 1, 2, 3", {0, 1, 1, 1}, 0, 0, {spacer(), line(T(60, raw(20)), 5)}},
        {"class byte 2, stage 0", {2, 0, 0, 0}, 0, 0, {spacer(), line(T(61, raw(24)), 2)}},
        {"class byte 2, stage 1", {2, 0, 0, 0}, 0, 1, {spacer(), line(T(61, raw(24)))}},
        {"one class of another", {2, 0, 0, 0}, 1, 5, {spacer(), line(T(61, raw(24)), 5)}},
        {"two classes, one mine", {1, 0, 1, 0}, 2, 0, {spacer(), line(T(61, raw(20))), line(T(61, raw(22)))}},
        {"two classes, none mine", {1, 0, 1, 0}, 1, 0, {spacer(), line(T(61, raw(20)), 5), line(T(61, raw(22)), 5)}},
        {"all four, class 0", {1, 1, 1, 1}, 0, 0, {}},
        {"all four, class 1", {1, 1, 1, 1}, 1, 0, {}},
        {"all four, class 2", {1, 1, 1, 1}, 2, 0, {}},
        {"all four, class 3", {1, 1, 1, 1}, 3, 0, {spacer(), line(T(61, raw(23)))}},
        {"class clamped up", {1, 1, 0, 0}, 9, 0, {spacer(), line(T(60, raw(23)), 5)}},
        {"class clamped down", {1, 0, 0, 0}, -4, 0, {spacer(), line(T(61, raw(20)))}},
    };
    for (const Row& r : rows)
    {
        zq::ItemDefinition definition;
        definition.classRequirements = r.classes;
        zq::ItemTooltip tip = builder();
        // Only class and stage vary; the other profile values are held at 1.
        tip.addClassLines(definition, zq::HeroProfile{r.heroClass, r.stage, 1, 1, 1, 1});
        EXPECT_EQ(tip.lines, r.lines) << r.name;
    }
}

TEST_F(ItemTooltipTest, optionLines)
{
    ItemStats staff = itemOf(31);
    // Pairs of kind and value. The values mostly differ, so a swapped or misplaced line is
    // noticed.
    staff.options = {{18, 0}, {24, 0},  {49, 0}, {56, 0}, {60, 5}, {61, 6}, {62, 7}, {63, 8},
                     {64, 9}, {65, 10}, {66, 1}, {79, 2}, {80, 3}, {84, 4}, {90, 5}, {91, 6}};
    zq::ItemTooltip tip = builder();
    tip.addOptionLines(staff, tables);
    // Lines follow the order of the options, but sixteen options give nineteen lines because some
    // add two: kind 60 brings texts 88 and 89 here, both with 5. Kind 18 shows the skill's cost of
    // 18, not its own value 0. Kind 91 has no text and leaves an empty line; hiding is not part of
    // this section.
    const Lines expected = {
        line(T(80, "18"), 1), line(T(86, "0"), 1),  line(T(745, "0"), 1), line(T(179), 5),      line(T(98, "0"), 1),
        line(T(88, "5"), 1),  line(T(89, "5"), 1),  line(T(89, "6"), 1),  line(T(90, "7"), 1),  line(T(91, "8"), 1),
        line(T(87), 1),       line(T(94, "9"), 1),  line(T(92, "10"), 1), line(T(622, "1"), 1), line(T(635, "2"), 1),
        line(T(740, "3"), 1), line(T(744, "4"), 1), line(T(746, "5"), 1), line("", 1),
    };
    EXPECT_EQ(tip.lines, expected);

    // An option without text ends the visible tooltip, the final spacer included.
    ItemStats plain = itemOf(20);
    plain.options = {{60, 2}, {50, 3}, {61, 1}};
    // Kind 50 is the one without text, at index 5. Kind 61 after it is still built but hidden,
    // while kind 60 before it stays visible.
    EXPECT_EQ(tooltip(plain), hiddenFrom(Lines{spacer(), line("Item20", 1, true), spacer(), spacer(),
                                               line(T(88, "2"), 1), line("", 1), line(T(89, "1"), 1), spacer()},
                                         5));

    // Kind 65 is empty on 430..434 only.
    ItemStats jewel = itemOf(432);
    jewel.options = {{65, 4}};
    EXPECT_EQ(tooltip(jewel), hiddenFrom(Lines{spacer(), line("Item432", 3, true), spacer(), line(T(816)), spacer(),
                                               line("", 1), spacer()},
                                         5));
    plain.options = {{65, 4}};
    // The same option on type 20 has its text, so the empty line above is due to the type. Index 4
    // follows spacer, name and two spacers.
    EXPECT_EQ(tooltip(plain).at(4), line(T(92, "4"), 1));
}

} // namespace
