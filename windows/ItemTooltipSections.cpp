// The larger tooltip sections: name line, the block of type 435, special lines, durability, classes and
// options.
#include "data/GameData.hpp"
#include "data/SkillNumbers.hpp"
#include "data/TextFormat.hpp"
#include "data/TextIds.hpp"
#include "windows/ItemTooltip.hpp"
#include "windows/WindowRanges.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace zq
{

namespace
{

// Takes 64 bits so that 32-bit values of either sign fit without wrapping.
std::string wideNumber(std::int64_t value)
{
    return std::to_string(value);
}

const ClientInfo* tablesClientInfo(const GameTables& tables)
{
    return tables.gameData ? &tables.gameData->clientInfo : nullptr;
}

// NPC types naming levels 0..5 of type 426.
constexpr std::array<int, 6> kNpcNames{2, 7, 14, 8, 9, 41};

// The mana cost that skill lines print; a skill the tables do not know counts as 0, so its line
// still appears.
int skillValue(const GameTables& tables, int index)
{
    const SkillDefinition* skill = tables.skill(index);
    return skill ? skill->manaCost : 0;
}

// The fixed numbers of type 435 at one level. `label` is the text number in front of the range
// from `low` to `high`; `a` goes into the attack speed text, `b` into text 73 and `c` into text
// 75.
struct Type435Level
{
    int label;
    int low;
    int high;
    int a;
    int b;
    int c;
};

// The index is the item's level, so the rows must stay in level order. Level 0 prints text 42 with
// "107 ~ 110", then 20, 132 and 32.
constexpr std::array<Type435Level, 3> kType435Levels{{
    {42, 107, 110, 20, 132, 32},
    {40, 110, 120, 35, 381, 149},
    {41, 120, 140, 35, 140, 350},
}};

} // namespace

std::string tooltipItemName(const ItemStats& item, const ItemDefinition& definition, const GameTables& tables)
{
    const int type = item.type;
    std::string name;
    // Types 19, 146 and 170 and the wings keep their plain name even with excellent bits set.
    if (item.excellentBits() != 0 && !between(type, 387, 390) && type != 19 && type != 146 && type != 170 &&
        !isCustomWing(type, tablesClientInfo(tables)))
    {
        name = tables.text(620) + " ";
    }
    name += definition.name;
    if (item.level != 0)
    {
        name += " +" + wideNumber(item.level);
    }
    return name;
}

// Chooses the name by type and, for many types, by level. A level that a branch does not list
// leaves the name empty, and in itemTooltip an empty name hides everything from this line on.
// Branches that do not set `kind` use the caller's colour.
int ItemTooltip::addNameLine(const ItemStats& item, const ItemDefinition& definition, const GameTables& gameTables,
                             int colorKind)
{
    const int type = item.type;
    const int level = item.level;
    std::string name;
    int kind = colorKind;
    auto formatted = [&](int id) { return formatStrings(gameTables.text(id), {}); };
    if (type == 430 || between(type, 471, 474))
    {
        name = definition.name;
        kind = 3;
    }
    else if (type == 431)
    {
        if (between(level, 0, 3))
        {
            name = gameTables.text(kTextLevelWords[static_cast<std::size_t>(level)]) + " " + definition.name;
        }
        kind = 3;
    }
    else if (type == 435)
    {
        if (between(level, 0, 2))
        {
            name = formatted(kTextType435Levels[static_cast<std::size_t>(level)]);
        }
        kind = 3;
    }
    else if (type == 469)
    {
        // Only levels 0 and 1 have a name; any other level gives an empty one.
        name = level == 0 ? definition.name : level == 1 ? formatted(kTextRealmHorn) : std::string();
        kind = 3;
    }
    else if (type == 459)
    {
        if (level == 0)
        {
            name = definition.name;
        }
        else if (between(level, 1, 7) && level != 4)
        {
            // The ticket texts follow one another from level 1, so level 7 reads kTextFirstTicket
            // + 6. Level 4 has no name.
            name = formatted(kTextFirstTicket + level - 1);
        }
        else if (between(level, 8, 12))
        {
            // The number shown starts again at 1: level 8 reads " +1" and level 12 " +5".
            name = gameTables.text(kTextValourMark) + " +" + wideNumber(level - 7);
        }
    }
    else if (type == 460)
    {
        if (between(level, 0, 1))
        {
            name = formatted(level == 0 ? kTextTownScroll : kTextCastleScroll);
        }
    }
    else if (type == 457)
    {
        name = level == 0 ? definition.name : level == 1 ? formatted(kTextType457Level1) : std::string();
    }
    else if (type == 395)
    {
        // The level selects the skill, counted from SkillCasterRingFirst. With an unknown skill
        // the name is still a space and the scroll word, so it is not empty and the tooltip is not
        // cut off.
        if (const SkillDefinition* skill = gameTables.skill(SkillCasterRingFirst + level))
        {
            name = skill->name;
        }
        name += " " + gameTables.text(kTextSkillScroll);
    }
    else if (type == 426)
    {
        // npcName is a callback that may be unset, so it is tested before the call. Without it, or
        // with an empty answer, the name stays empty.
        if (between(level, 0, 5) && gameTables.npcName)
        {
            const std::string npc = gameTables.npcName(kNpcNames[static_cast<std::size_t>(level)]);
            if (!npc.empty())
            {
                name = npc + " " + gameTables.text(kTextFigure);
            }
        }
    }
    else
    {
        name = tooltipItemName(item, definition, gameTables);
    }
    // Added even when empty, because the empty line itself is what makes itemTooltip hide the
    // rest.
    addLine(std::move(name), kind, true);
    return kind;
}

void ItemTooltip::addType435Lines(int level)
{
    // Other levels use a row of zeros and get no range line. In itemTooltip none of this is seen
    // for them, as addNameLine has already left their name empty.
    const bool listed = between(level, 0, 2);
    const Type435Level row = listed ? kType435Levels[static_cast<std::size_t>(level)] : Type435Level{0, 0, 0, 0, 0, 0};
    addText(730, 0, false);
    addText(815, 5, false);
    addWholeSpacer();
    if (listed)
    {
        addLine(tables->text(row.label) + ": " + wideNumber(row.low) + " ~ " + wideNumber(row.high), 0, false);
    }
    addFormatted(kTextAttackSpeed, {wideNumber(row.a)}, 0, false);
    addFormatted(73, {wideNumber(row.b)}, 0, false);
    addFormatted(75, {wideNumber(row.c)}, 0, false);
    addWholeSpacer();
    addText(87, 1, false);
    addFormatted(94, {wideNumber(20)}, 1, false);
    if (level == 0)
    {
        // The 53 equals half of the row's 107, rounded down, the same sum itemTooltip makes for
        // text 79 at level 0. It is written out here, so a change to the table does not reach it.
        addFormatted(79, {wideNumber(53)}, 1, true);
        addFormatted(631, {wideNumber(20)}, 1, false);
        addFormatted(632, {wideNumber(2)}, 1, false);
    }
    else if (level == 1 || level == 2)
    {
        // A skill's text number is the skill number plus 62, the same rule as in addOptionLines,
        // and the value filled in is its mana cost.
        const int skill = level == 1 ? SkillSwing4 : SkillSpreadShot;
        addFormatted(skill + 62, {wideNumber(skillValue(*tables, skill))}, 1, false);
        addFormatted(629, {wideNumber(20)}, 1, false);
        addFormatted(630, {wideNumber(2)}, 1, false);
    }
    addFormatted(628, {wideNumber(10)}, 1, false);
    addFormatted(633, {wideNumber(7)}, 1, false);
    addFormatted(634, {wideNumber(8)}, 1, false);
    addFormatted(635, {wideNumber(8)}, 1, false);
}

void ItemTooltip::addSpecialLines(const ItemStats& item, const GameTables& gameTables)
{
    const int type = item.type;
    const int level = item.level;
    if (type == 459)
    {
        if (level == 7)
        {
            addText(112, 0, false);
            addText(113, 0, false);
            addText(114, 0, false);
        }
        else
        {
            addText(571, 0, false);
        }
    }
    struct TypeText
    {
        int type;
        int text;
    };
    // Types 465 and 466 share text 637. A type that is not in the table adds no line here.
    constexpr std::array<TypeText, 7> kTypeTexts{
        {{461, 572}, {462, 573}, {464, 621}, {465, 637}, {466, 637}, {399, 574}, {470, 619}}};
    for (const TypeText& entry : kTypeTexts)
    {
        if (entry.type == type)
        {
            addText(entry.text, 0, false);
        }
    }
    if (type == 416)
    {
        addFormatted(kTextDamageReduction, {wideNumber(20)}, 0, false);
        addFormatted(739, {wideNumber(50)}, 0, false);
    }
    else if (type == 417)
    {
        addText(576, 0, false);
    }

    const ClientInfo* info = tablesClientInfo(gameTables);
    // Custom wings take their values from the client info and return at once, so a custom type
    // that also lies in one of the ranges below does not get a second set of wing lines.
    if (isCustomWing(type, info))
    {
        // The table holds signed 32-bit values: a stored -5 must read -5, not 4294967291.
        addFormatted(577, {wideNumber(static_cast<std::int32_t>(customWingValue1(type, level, info)))}, 0, false);
        addFormatted(kTextDamageReduction, {wideNumber(static_cast<std::int32_t>(customWingValue2(type, level, info)))},
                     0, false);
        addText(579, 0, false);
        return;
    }
    if (between(type, 384, 386))
    {
        // Both values grow by two per level: level 3 gives 18 for each.
        addFormatted(577, {wideNumber(2 * level + 12)}, 0, false);
        addFormatted(kTextDamageReduction, {wideNumber(2 * level + 12)}, 0, false);
        addText(579, 0, false);
    }
    else if (between(type, 387, 390))
    {
        // Both values grow by one per level from different bases: level 3 gives 35 and 28.
        addFormatted(577, {wideNumber(level + 32)}, 0, false);
        addFormatted(kTextDamageReduction, {wideNumber(level + 25)}, 0, false);
        addText(579, 0, false);
    }
    else if (type == 419)
    {
        addFormatted(577, {wideNumber(15)}, 0, false);
        addFormatted(kTextDamageReduction, {wideNumber(10)}, 0, false);
    }
    else if (type == 430)
    {
        addText(748, 0, false);
    }
    else if (type == 431)
    {
        if (between(level, 0, 3))
        {
            addLine(gameTables.text(kTextLevelWords[static_cast<std::size_t>(level)]) + " " + gameTables.text(636), 5,
                    false);
        }
        else
        {
            // The empty line is deliberate input for hideFromFirstEmpty: at a level without a word
            // the tooltip ends here.
            addLine({}, 5, false);
        }
    }
    else if (type == 432 || type == 433)
    {
        addText(816, 0, false);
    }
    else if (type == 434)
    {
        addText(814, 0, false);
        addWholeSpacer();
        addText(638, 0, false);
        addText(639, 0, false);
    }
    else if (type == 469)
    {
        // Ends the visible tooltip here at every level, so no later section shows for this type.
        addLine({}, 0, false);
    }
}

void ItemTooltip::addDurabilityLine(const ItemStats& item, const ItemDefinition& definition)
{
    const int type = item.type;
    const int durability = item.durability;
    // There are three ways to wear: a durability in the definition for types below 448 outside 384
    // to 415, a type from 384 to 390, or equip slot 7. The last two need no durability in the
    // definition.
    const bool wears =
        ((definition.durability != 0 || definition.magicDurability != 0) && type < 448 && !between(type, 384, 415)) ||
        between(type, 384, 390) || item.equipSlot == 7;
    if (between(type, 430, 435))
    {
        return;
    }
    // Stands before the zero test, so type 426 shows its number even when it is 0.
    if (type == 426)
    {
        addFormatted(95, {wideNumber(durability)}, 0, false);
    }
    else if (!wears && durability == 0)
    {
        // An item that does not wear but has a non-zero durability goes on to the type ranges
        // below. One that wears is shown even at 0.
        return;
    }
    else if (between(type, 448, 456) || type == 135 || type == 143)
    {
        // These types show a single number without a maximum. They are tested before the general
        // case because some of them can also count as wearing.
        addFormatted(69, {wideNumber(durability)}, 0, false);
    }
    else if (between(type, 416, 423))
    {
        addFormatted(70, {wideNumber(durability)}, 0, false);
    }
    else if (wears)
    {
        // Only here is the maximum shown beside the current value.
        addFormatted(71, {wideNumber(durability), wideNumber(item.maxDurability(definition))}, 0, false);
    }
}

void ItemTooltip::addClassLines(const ItemDefinition& definition, const HeroProfile& hero)
{
    const auto& classes = definition.classRequirements;
    // A non-zero byte means the class is listed; its value minus one is the lowest class stage
    // that may use the item.
    const int listedCount =
        static_cast<int>(std::count_if(classes.begin(), classes.end(), [](std::uint8_t c) { return c != 0; }));
    if (listedCount == 0)
    {
        return;
    }
    auto byteOf = [&](int i) { return static_cast<int>(classes[static_cast<std::size_t>(i)]); };
    // Keeps the class a valid index into the four requirement bytes.
    const int heroClass = std::clamp(hero.heroClass, 0, 3);
    // Byte 1 admits the class from stage 0 on, byte 2 only from stage 1 on.
    auto allowed = [&](int i) { return heroClass == i && hero.classStage >= byteOf(i) - 1; };
    auto name = [&](int i) { return tables->text(classNameText(i, byteOf(i) - 1)); };
    // Red when the hero's class is listed but the condition fails, the dark red bar when the class
    // is not listed at all.
    const int refused = byteOf(heroClass) != 0 ? 2 : 5;

    // A hero of class 3 gets exactly one line, about class 3 alone and with its stage 0 name, even
    // when all four classes are listed. The other classes that may use the item are not named.
    if (heroClass == 3)
    {
        addSpacer();
        if (byteOf(3) != 0 && hero.classStage >= byteOf(3) - 1)
        {
            addFormatted(61, {tables->text(classNameText(3, 0))}, 0, false);
        }
        else
        {
            addFormatted(60, {tables->text(classNameText(3, 0))}, refused, false);
        }
        return;
    }
    // With every class listed there is nothing to single out. Returning before addSpacer avoids an
    // empty gap.
    if (listedCount == 4)
    {
        return;
    }
    addSpacer();
    // Collects the listed class numbers in ascending order; bytes 0, 1, 0, 2 give 1 and 3 with n =
    // 2.
    std::array<int, 4> listed{};
    int n = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (byteOf(i) != 0)
        {
            listed[static_cast<std::size_t>(n++)] = i;
        }
    }
    if (listedCount == 1)
    {
        addFormatted(61, {name(listed[0])}, allowed(listed[0]) ? 0 : refused, false);
    }
    else if (listedCount == 2)
    {
        // One allowed class is enough to show both lines as plain.
        const int kind = allowed(listed[0]) || allowed(listed[1]) ? 0 : refused;
        addFormatted(61, {name(listed[0])}, kind, false);
        addFormatted(61, {name(listed[1])}, kind, false);
    }
    else
    {
        // Three classes are listed here, so the shorter text names the one left out. Counting
        // listed classes from the front finds it: bytes 1, 1, 0, 1 stop at 2.
        int leading = 0;
        while (leading < 4 && byteOf(leading) != 0)
        {
            ++leading;
        }
        addFormatted(60, {tables->text(classNameText(leading, 0))}, refused, false);
    }
}

// Adds one line for each option and a second one for some. The option's id picks the text, usually
// by a fixed distance between id and text number, so the texts of a range must stay consecutive.
void ItemTooltip::addOptionLines(const ItemStats& item, const GameTables& gameTables)
{
    const int type = item.type;
    for (const ItemOption& option : item.options)
    {
        const int kind = option.id;
        const std::string value = wideNumber(option.value);
        auto withValue = [&](int id) { return formatStrings(gameTables.text(id), {value}); };
        auto withSkill = [&](int id)
        { return formatStrings(gameTables.text(id), {wideNumber(skillValue(gameTables, kind))}); };
        // An option no branch knows leaves this empty, and the empty line hides that option and
        // all that follows in itemTooltip.
        std::string line;
        // The skill options: the option kind is the skill number.
        if (between(kind, SkillShieldDefense, SkillSpreadShot))
        {
            line = withSkill(kind + 62);
        }
        else if (kind == SkillRingBlast)
        {
            line = withSkill(745);
        }
        else if (kind == SkillMagicFan)
        {
            line = withSkill(98);
        }
        else if (between(kind, 60, 63))
        {
            // Kinds 60 to 63 use texts 88 to 91.
            line = withValue(kind + 28);
        }
        else if (kind == 64)
        {
            line = formatStrings(gameTables.text(87), {});
        }
        else if (kind == 65)
        {
            // For types 430 to 434 the line stays empty, which ends the visible tooltip at this
            // option.
            if (!between(type, 430, 434))
            {
                line = withValue(92);
            }
        }
        else if (between(kind, 66, 79))
        {
            // Kinds 66 to 79 use texts 622 to 635.
            line = withValue(kind + 556);
        }
        else if (between(kind, 80, 84))
        {
            // Kinds 80 to 84 use texts 740 to 744.
            line = withValue(kind + 660);
        }
        else if (kind == 90)
        {
            line = withValue(746);
        }
        addLine(std::move(line), 1, false);
        // The first line of kind 64 is a text without a number; its value follows in a line of its
        // own.
        if (kind == 64)
        {
            addLine(withValue(94), 1, false);
        }
        else if (kind == SkillRingBlast)
        {
            addLine(formatStrings(gameTables.text(kTextSkillWord), {}), 5, false);
        }
        // Type 31 repeats the value of kind 60 in a second line with text 89.
        if (type == 31 && kind == 60)
        {
            addLine(withValue(89), 1, false);
        }
    }
}

} // namespace zq
