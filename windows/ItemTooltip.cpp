// The tooltip builder's small operations, the order of the full tooltip, name colours and the repair tooltip.
#include "windows/ItemTooltip.hpp"

#include "data/GameData.hpp"
#include "data/ItemRules.hpp"
#include "data/TextFormat.hpp"
#include "data/TextIds.hpp"
#include "windows/WindowRanges.hpp"

#include <string>

namespace zq
{

namespace
{

std::string number(int value)
{
    return std::to_string(value);
}

// Null without game data; the result is handed on to isCustomWing as it is.
const ClientInfo* clientInfoOf(const GameData* gameData)
{
    return gameData ? &gameData->clientInfo : nullptr;
}

// Rounds down for negative values too, where plain division rounds towards zero: -3 gives -2 and
// not -1, while 3 gives 1.
int floorHalf(int value)
{
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

// Lines from the first one without text on are not drawn.
void hideFromFirstEmpty(std::vector<TooltipLine>& lines)
{
    // Once set, the flag stays set, so lines with text after the first empty one are hidden as
    // well.
    bool hide = false;
    for (TooltipLine& line : lines)
    {
        hide = hide || line.text.empty();
        line.hidden = hide;
    }
}

} // namespace

void ItemTooltip::addLine(std::string text, int colorKind, bool bold)
{
    lines.push_back({std::move(text), colorKind, bold, false, false, false});
}

void ItemTooltip::addSpacer()
{
    // The text must not be empty, or hideFromFirstEmpty would cut the tooltip off at its first
    // gap.
    lines.push_back({"\n", 0, false, true, false, false});
}

void ItemTooltip::addWholeSpacer()
{
    lines.push_back({"\n", 0, false, true, false, true});
}

std::string ItemTooltip::formattedText(int textId) const
{
    return formatStrings(tables->text(textId), {});
}

void ItemTooltip::addText(int textId, int colorKind, bool bold)
{
    addLine(formattedText(textId), colorKind, bold);
}

void ItemTooltip::addFormatted(int textId, std::initializer_list<std::string_view> values, int colorKind, bool bold)
{
    addLine(formatStrings(tables->text(textId), values), colorKind, bold);
}

void ItemTooltip::addRequirement(int textId, int required, int have)
{
    // Having exactly the required value is enough.
    if (have >= required)
    {
        addFormatted(textId, {number(required)}, TooltipColor::Plain, false);
        return;
    }
    // With 120 required and 100 present, two red lines follow: the requirement with 120 and text
    // 74 with the missing 20.
    addFormatted(textId, {number(required)}, TooltipColor::Refused, false);
    // The difference of two 32-bit values may not fit in one.
    addFormatted(74, {std::to_string(std::int64_t{required} - have)}, TooltipColor::Refused, false);
}

int itemNameColorKind(const ItemStats& item, const GameData* gameData)
{
    const int type = item.type;
    const bool hasOptions = !item.options.empty();
    // The level outranks the options: level 9 gives 3 with or without options, level 3 gives 1
    // with options and 0 without.
    auto byLevel = [&] { return item.level >= 7 ? 3 : hasOptions ? 1 : 0; };
    // Wings leave before the excellent check, so their names never get kind 4, whatever their
    // option bits say.
    if (between(type, 387, 390) || isCustomWing(type, clientInfoOf(gameData)))
    {
        return byLevel();
    }
    // These types have a fixed kind that neither level nor options change, which is why they are
    // sorted out before the excellent check.
    switch (type)
    {
    case 461:
    case 462:
    case 464:
    case 470:
    case 399:
    case 432:
    case 433:
    case 465:
    case 466:
    case 467:
        return 3;
    case 19:
    case 146:
    case 170:
        return 6;
    default:
        break;
    }
    // Here excellent outranks the level: an excellent item of level 9 gets 4 and not 3.
    if (hasOptions && item.excellentBits() != 0)
    {
        return 4;
    }
    return byLevel();
}

// Builds the lines from top to bottom in the order they are drawn. A section without content adds
// nothing, while an empty line added by a section is a signal that ends the visible tooltip there.
std::vector<TooltipLine> itemTooltip(const ItemStats& item, const GameTables& tables, const HeroProfile& hero,
                                     const TooltipPrice& price)
{
    const int type = item.type;
    const ItemDefinition* definition = tables.items.find(type);
    if (!definition)
    {
        return {};
    }
    const ItemDefinition& def = *definition;
    const int level = item.level;
    const bool excellent = item.excellentBits() != 0;
    // Colours the price as well as the name. addNameLine can choose another kind for some types,
    // but the price line keeps this one.
    const int nameKind = itemNameColorKind(item, tables.gameData);

    ItemTooltip tip{&tables, {}};
    tip.addSpacer();
    // Type 460 and types 471 to 474 show no price even when the window asks for one.
    if (price.show && type != 460 && !between(type, 471, 474))
    {
        tip.addFormatted(price.isBuyPrice ? 62 : 63, {withThousands(price.amount)}, nameKind, true);
        tip.addSpacer();
    }
    tip.addNameLine(item, def, tables, nameKind);
    tip.addSpacer();

    if (type == 435)
    {
        tip.addType435Lines(level);
    }
    else if (between(type, 471, 474))
    {
        tip.addText(730, 0, false);
        tip.addText(731, 2, false);
        tip.addText(732, 2, false);
        tip.addText(733, 2, false);
    }
    else if (type == 460 && level <= 1)
    {
        tip.addText(119, 0, false);
    }
    else if (type == 467)
    {
        tip.addText(638, 0, false);
        tip.addText(639, 0, false);
    }

    const auto& stats = item.stats;
    if (stats[0] != 0 && type != 485 && type != 494 && type != 495)
    {
        // The type range is tested before the flag, so a flagged item of type 240 to 255 still
        // gets text 42. Values 10 and 15 print as the label followed by ": 10 ~ 15".
        const int label = between(type, 240, 255) ? 42 : def.flag ? 41 : 40;
        tip.addLine(tables.text(label) + ": " + number(stats[0]) + " ~ " + number(stats[1]), excellent ? 1 : 0, false);
    }
    if (stats[3] != 0)
    {
        tip.addFormatted(65, {number(stats[3])}, between(type, 224, 383) && excellent ? 1 : 0, false);
    }
    if (stats[4] != 0)
    {
        tip.addFormatted(66, {number(stats[4])}, 0, false);
    }
    // The definition decides whether the line appears, while the number comes from the decoded
    // item.
    if (def.stats[2] != 0)
    {
        tip.addFormatted(67, {number(stats[2])}, excellent ? 1 : 0, false);
    }
    if (def.stats[5] != 0)
    {
        tip.addFormatted(kTextAttackSpeed, {number(def.stats[5])}, 0, false);
    }
    if (def.stats[6] != 0)
    {
        tip.addFormatted(68, {number(def.stats[6])}, 0, false);
    }
    tip.addSpecialLines(item, tables);
    tip.addDurabilityLine(item, def);
    if ((type == 135 || type == 143) && level >= 1)
    {
        // Level 1 gives 3, level 2 gives 5.
        tip.addFormatted(577, {number(2 * level + 1)}, 1, false);
        tip.addFormatted(88, {number(1)}, 1, false);
    }
    // The four bytes pair up with texts 48 to 51. Only whether a byte is non-zero matters; the
    // number shown is the item's level plus one.
    for (int i = 0; i < 4; ++i)
    {
        if (def.extraBytes[static_cast<std::size_t>(i)] != 0)
        {
            tip.addFormatted(72, {tables.text(48 + i), number(level + 1)}, 0, false);
        }
    }
    if (item.strengthRequirement != 0)
    {
        tip.addRequirement(73, item.strengthRequirement, hero.strength);
    }
    if (item.dexterityRequirement != 0)
    {
        tip.addRequirement(75, item.dexterityRequirement, hero.dexterity);
    }
    if (item.levelRequirement != 0 && type != 430)
    {
        tip.addRequirement(76, item.levelRequirement, hero.level);
    }
    // Type 395 shows its energy line even when the requirement is 0.
    if (type == 395 || item.energyRequirement != 0)
    {
        tip.addRequirement(77, item.energyRequirement, hero.energy);
    }
    // Type 435 gets no class lines and no level notes; its own block was added above.
    if (type != 435)
    {
        tip.addClassLines(def, hero);
        if (between(type, 352, 383) && level >= 5)
        {
            tip.addSpacer();
            tip.addText(78, 1, true);
        }
        if (between(type, 320, 351) && level >= 5)
        {
            tip.addSpacer();
            tip.addText(93, 1, true);
        }
    }
    if (between(type, 160, 191) || type == 31)
    {
        tip.addSpacer();
        // Half of the lower value, rounded down, plus two per level: 37 at level 3 gives 18 + 6 =
        // 24.
        tip.addFormatted(79, {number(floorHalf(stats[0]) + 2 * level)}, 1, true);
    }
    if (!item.options.empty())
    {
        tip.addSpacer();
        tip.addOptionLines(item, tables);
    }
    tip.addSpacer();
    // Must run after the last line is added, since addLine creates each line as visible. Type 469
    // depends on it: its empty special line hides the durability, requirements and classes that
    // follow.
    hideFromFirstEmpty(tip.lines);
    // A member of a local object is not moved by itself on return; without std::move the whole
    // list would be copied.
    return std::move(tip.lines);
}

std::vector<TooltipLine> repairTooltip(const ItemStats& item, const GameTables& tables, std::uint32_t repairCost)
{
    const int type = item.type;
    const ItemDefinition* definition = tables.items.find(type);
    // Items that do not wear have nothing to repair, so they give no tooltip at all.
    if (!definition || !showsDurability(type))
    {
        return {};
    }
    const int kind = itemNameColorKind(item, tables.gameData);
    std::string name = definition->name;
    // Wings go without the excellent prefix. Types 19, 146 and 170 can get it here, while
    // tooltipItemName leaves it out for them.
    if (!between(type, 387, 390) && !isCustomWing(type, clientInfoOf(tables.gameData)) && item.excellentBits() != 0)
    {
        name = tables.text(620) + " " + name;
    }
    if (item.level != 0)
    {
        name += " +" + number(item.level);
    }
    ItemTooltip tip{&tables, {}};
    tip.addSpacer();
    // The cost shares the colour kind of the name below it.
    tip.addFormatted(238, {withThousands(repairCost)}, kind, true);
    tip.addSpacer();
    tip.addLine(std::move(name), kind, true);
    tip.addSpacer();
    tip.addFormatted(71, {number(item.durability), number(item.maxDurability(*definition))}, 0, false);
    tip.addSpacer();
    return std::move(tip.lines);
}

} // namespace zq
