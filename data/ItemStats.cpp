// Item decoding: bit layout, requirements, level and excellent bonuses, option rules, and the table helpers.
#include "data/ItemStats.hpp"

#include <algorithm>
#include <limits>

namespace zq
{

namespace
{

// Decodes an item's four packed bytes and its definition into an ItemStats, and answers related
// questions about equipment slots, custom wings and bows, maximum durability and item names in
// chat text. decodeItem is the centre: it copies the raw fields, finds the slot, then works out
// requirements and stats. addOptionLines comes last because it reads those fields and may raise a
// strength requirement that must already be set. Custom tables and option rules come from
// ClientInfo, and a null pointer turns them off. maxDurability relies on the slot, level and
// excellent byte that decoding filled in.
constexpr int kRuleKinds = 9;

const CustomWing* findCustomWing(int type, const ClientInfo* info)
{
    // Negative types must be turned away before the cast below, since -1 would become 4294967295
    // and could equal a record's unsigned type.
    if (!info || type < 0)
    {
        return nullptr;
    }
    for (const CustomWing& wing : info->customWings)
    {
        if (wing.type == static_cast<std::uint32_t>(type))
        {
            return &wing;
        }
    }
    return nullptr;
}

// Records store the index within the group of 32 types, so type 150 looks for index 22. The first
// record with that index decides, even if a later one has different flags.
const CustomBow* findCustomBow(int type, const ClientInfo* info)
{
    if (!info || type < 128 || type > 159)
    {
        return nullptr;
    }
    const auto index = static_cast<std::uint32_t>(type % 32);
    for (const CustomBow& bow : info->customBows)
    {
        if (bow.index == index)
        {
            return &bow;
        }
    }
    return nullptr;
}

// Values from the client information are operator data of any size: sums are made in 64 bits and a
// result that leaves the int range stops at its edge instead of wrapping.
int saturate(std::int64_t value)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool isWingType(int type, const ClientInfo* info)
{
    return (type >= 384 && type <= 390) || isCustomWing(type, info);
}

// 3 x level, plus the triangular part from level 10 on.
int levelBonus(int level)
{
    // Level 9 gives 27, level 10 gives 30 + 1 = 31, and level 15 gives 45 + 21 = 66.
    return 3 * level + (level >= 10 ? (level - 9) * (level - 8) / 2 : 0);
}

// The first matching branch wins, so type 426 ignores its base value, and a base of 0 means no
// requirement for the other types at any level. As an example, type 388 with base 180 at level 3
// needs 180 + 15 = 195.
int levelRequirementOf(int type, int level, int scaledDropLevel, int base, bool excellent, const ClientInfo* info)
{
    int result = 0;
    if (type == 426)
    {
        result = scaledDropLevel <= 2 ? 20 : 50;
    }
    else if (base == 0)
    {
        result = 0;
    }
    else if (type < 384)
    {
        result = base;
    }
    else if ((type >= 387 && type <= 390) || isCustomWing(type, info))
    {
        result = base + 5 * level;
    }
    else if (type >= 391 && type <= 403 && type != 399)
    {
        result = base;
    }
    else
    {
        result = base + 4 * level;
    }
    if (excellent && result > 0 && type >= 384)
    {
        result += 20;
    }
    return result;
}

struct RuleInput
{
    int type;
    int bit7;
    int bit2;
    int optionLevel;
    int excellentBits;
};

// A bound of -1 switches its test off. A flag minimum of 0 accepts both states while 1 demands the
// flag, and the excellent mask needs just one bit in common with the item.
bool ruleMatches(const ItemOptionRule& rule, const RuleInput& item)
{
    return (rule.minType == -1 || rule.minType <= item.type) && (rule.maxType == -1 || rule.maxType >= item.type) &&
           (rule.minBit7Flag == -1 || rule.minBit7Flag <= item.bit7) &&
           (rule.minBit2Flag == -1 || rule.minBit2Flag <= item.bit2) &&
           (rule.minOptionLevel == -1 || rule.minOptionLevel <= item.optionLevel) &&
           (rule.excellentMask == -1 || (rule.excellentMask & item.excellentBits) != 0);
}

// Kinds 3 to 8 fill listA, kinds 1 and 2 fill listB, and kind 0 goes ahead of both. Wings show
// listA before listB, other items the reverse. When several rules of one kind match, the later one
// in the table wins.
void addOptionLines(ItemStats& stats, const ClientInfo& info)
{
    const RuleInput input{stats.type, stats.bit7Flag() ? 1 : 0, stats.bit2Flag() ? 1 : 0, stats.optionLevel(),
                          stats.excellentBits()};
    // One pass keeping the last match per kind gives the same lines as a pass per kind.
    std::array<const ItemOptionRule*, kRuleKinds> last{};
    for (const ItemOptionRule& rule : info.optionRules)
    {
        if (rule.kind >= 0 && rule.kind < kRuleKinds && ruleMatches(rule, input))
        {
            last[static_cast<std::size_t>(rule.kind)] = &rule;
        }
    }
    // The masks cut the id and value to a byte before any scaling, so the scaled values further
    // down can exceed 255.
    auto lineOf = [](const ItemOptionRule& rule) { return ItemOption{rule.optionId & 0xFF, rule.value & 0xFF}; };

    std::vector<ItemOption> listA;
    for (int kind = 3; kind <= 8; ++kind)
    {
        if (const ItemOptionRule* rule = last[static_cast<std::size_t>(kind)])
        {
            ItemOption line = lineOf(*rule);
            if (line.id == 80 || line.id == 81)
            {
                // These two ids grow with the item level: a rule value of 5 at level 7 becomes 5 *
                // 7 + 50 = 85.
                line.value = line.value * stats.level + 50;
            }
            listA.push_back(line);
        }
    }
    std::vector<ItemOption> listB;
    if (const ItemOptionRule* rule = last[1])
    {
        listB.push_back(lineOf(*rule));
    }
    const bool wings = isWingType(stats.type, &info);
    if (const ItemOptionRule* rule = last[2])
    {
        ItemOption line = lineOf(*rule);
        line.value *= stats.optionLevel();
        listB.push_back(line);
        if (wings)
        {
            // Wings pay for their option with strength: option level 3 adds 12 to the requirement
            // that decodeItem has already computed.
            stats.strengthRequirement += 4 * stats.optionLevel();
        }
    }
    if (const ItemOptionRule* rule = last[0])
    {
        ItemOption line = lineOf(*rule);
        // Id 0 asks for the option id to be looked up by item type. The loop does not stop at a
        // hit, so the last matching custom item counts, and a line whose id is still 0 is dropped.
        if (line.id == 0)
        {
            for (const CustomItem& custom : info.customItems)
            {
                if (custom.type == stats.type)
                {
                    line.id = custom.optionId;
                }
            }
        }
        if (line.id != 0)
        {
            stats.options.push_back(line);
        }
    }
    const std::vector<ItemOption>& first = wings ? listA : listB;
    const std::vector<ItemOption>& second = wings ? listB : listA;
    stats.options.insert(stats.options.end(), first.begin(), first.end());
    stats.options.insert(stats.options.end(), second.begin(), second.end());
}

} // namespace

int equipSlotOf(int type, const ClientInfo* info)
{
    if (type < 0)
    {
        return -1;
    }
    const int group = type / 32;
    if (group < 4)
    {
        return 0;
    }
    if ((type >= 128 && type <= 135) || type == 145)
    {
        return 1;
    }
    // The bow test comes before the range 136 to 146, so a custom bow with a type in that range
    // goes to slot 1 instead of 0.
    const CustomBow* bow = findCustomBow(type, info);
    if (bow && bow->isBow)
    {
        return 1;
    }
    if (type >= 136 && type <= 146)
    {
        return 0;
    }
    if (bow && bow->isCrossbow)
    {
        return 0;
    }
    if (group >= 5 && group <= 11)
    {
        return group - 5;
    }
    // Custom wings are tested after the weapon and armour groups, so a table entry with a type
    // below 384 that already got a slot above does not move to slot 7.
    if ((type >= 384 && type <= 390) || isCustomWing(type, info))
    {
        return 7;
    }
    if (type >= 416 && type <= 419)
    {
        return 8;
    }
    if (type >= 428 && type <= 429)
    {
        return 9;
    }
    if (type >= 424 && type <= 426)
    {
        return 10;
    }
    return -1;
}

bool isCustomWing(int type, const ClientInfo* info)
{
    return findCustomWing(type, info) != nullptr;
}

std::int64_t customWingValue1(int type, int level, const ClientInfo* info)
{
    const CustomWing* wing = findCustomWing(type, info);
    // The level is widened first so that the product and sum are made in 64 bits; operator data
    // may be large.
    return wing ? std::int64_t{level} * wing->value1PerLevel + wing->value1Base : 0;
}

std::int64_t customWingValue2(int type, int level, const ClientInfo* info)
{
    const CustomWing* wing = findCustomWing(type, info);
    return wing ? std::int64_t{level} * wing->value2PerLevel + wing->value2Base : 0;
}

bool isCustomBow(int type, const ClientInfo* info)
{
    const CustomBow* bow = findCustomBow(type, info);
    return bow && bow->isBow;
}

bool isCustomCrossbow(int type, const ClientInfo* info)
{
    const CustomBow* bow = findCustomBow(type, info);
    return bow && bow->isCrossbow;
}

ItemStats decodeItem(const ItemBytes& bytes, const ItemDefinition& definition, const ClientInfo* info)
{
    ItemStats item;
    item.type = itemTypeOf(bytes);
    item.level = itemLevelOf(bytes);
    item.optionByte = bytes[1];
    item.excellentByte = bytes[3];
    item.durability = bytes[2];
    item.definitionFlag = definition.flag ? 1 : 0;
    for (std::size_t i = 0; i < item.stats.size(); ++i)
    {
        item.stats[i] = definition.stats[i];
    }
    item.equipSlot = equipSlotOf(item.type, info);

    const int type = item.type;
    const int level = item.level;
    // The slot must be known by now, because slot 7 items never count as excellent here. Their
    // excellent bits still reach the option rules through the raw byte.
    const bool excellent = item.excellentBits() != 0 && type != 19 && type != 77 && type != 146 && type != 170 &&
                           type != 419 && item.equipSlot != 7;

    const int dropLevel = definition.dropLevel;
    const std::int64_t scaled = dropLevel + (excellent ? 25 : 0);
    const std::int64_t levelScaled = scaled + 3 * level;
    // A base of 0 stays 0 rather than becoming 20. With drop level 20, level 5, base 80 and factor
    // 3 the result is 20 + 35 * 80 * 3 / 100 = 104; an excellent item uses 60 instead of 35 and
    // needs 164.
    auto requirement = [&](std::int64_t base, int factor)
    { return base == 0 ? 0 : saturate(20 + levelScaled * base * factor / 100); };
    item.strengthRequirement = requirement(definition.strengthRequirement, 3);
    item.dexterityRequirement = requirement(definition.dexterityRequirement, 3);
    item.energyRequirement = requirement(definition.energyRequirement, 4);
    item.levelRequirement =
        levelRequirementOf(type, level, static_cast<int>(scaled), definition.levelRequirement, excellent, info);

    const int bonus = levelBonus(level);
    const int fixedBonus = type == 70 ? 15 : type == 167 ? 25 : type == 134 ? 30 : 0;
    const int firstStat = definition.stats[0];
    // Both stats take their excellent bonus from the unmodified first stat, saved above. With a
    // first stat of 40 and drop level 50 each gains 40 * 25 / 50 + 5 = 25, unless the type has a
    // fixed bonus.
    for (std::size_t i : {std::size_t{1}, std::size_t{0}})
    {
        if (definition.stats[i] == 0)
        {
            continue;
        }
        if (excellent)
        {
            if (fixedBonus != 0)
            {
                item.stats[i] += fixedBonus;
            }
            else if (dropLevel != 0)
            {
                item.stats[i] += firstStat * 25 / dropLevel + 5;
            }
        }
        item.stats[i] += bonus;
    }
    if (definition.stats[2] != 0)
    {
        int value = definition.stats[2];
        if (excellent && dropLevel != 0)
        {
            value += definition.stats[2] * 25 / dropLevel + 5;
        }
        // This stat keeps its low byte only: a sum of 260 is stored as 4.
        item.stats[2] = (value + bonus) & 0xFF;
    }
    if (definition.stats[3] != 0)
    {
        std::int64_t value = definition.stats[3];
        // Types 192 to 223 gain one point per level and skip both the excellent bonus and the
        // extra from level 10 on.
        if (type / 32 == 6)
        {
            value += level;
        }
        else
        {
            if (excellent && dropLevel != 0)
            {
                value += definition.stats[3] * 12 / dropLevel + dropLevel / 5 + 4;
            }
            const CustomWing* wing = findCustomWing(type, info);
            // Types 387 to 390 are tested before the custom wing, so a table record cannot change
            // their gain of 2 per level.
            if (type >= 387 && type <= 390)
            {
                value += 2 * level;
            }
            else if (wing)
            {
                value += std::int64_t{level} * wing->defencePerLevel;
            }
            else
            {
                value += 3 * level;
            }
            if (level >= 10)
            {
                value += (level - 9) * (level - 8) / 2;
            }
        }
        item.stats[3] = saturate(value);
    }
    if (definition.stats[4] != 0)
    {
        item.stats[4] += bonus;
    }

    if (info)
    {
        addOptionLines(item, *info);
    }
    return item;
}

int ItemStats::maxDurability(const ItemDefinition& definition) const
{
    if (type == 434 || type == 467 || type == 469)
    {
        return 1;
    }
    int result = (type >= 160 && type <= 191) ? definition.magicDurability : definition.durability;
    // Level 4 adds 4, level 5 adds 6, level 9 adds 14 and level 10 adds 17.
    if (level <= 4)
    {
        result += level;
    }
    else if (level <= 9)
    {
        result += 2 * level - 4;
    }
    else if (level == 10)
    {
        result += 17;
    }
    else if (level == 11)
    {
        result += 21;
    }
    else
    {
        result += 2 * level - 4;
    }
    // The excluded types differ from those in decodeItem: 77 and 419 do get the 15 points here.
    if (type != 19 && type != 146 && type != 170 && equipSlot != 7 && excellentBits() != 0)
    {
        result += 15;
    }
    return std::min(result, 255);
}

// The result is the table index, which serves as the item type, and the first matching definition
// wins.
std::optional<int> findItemByCommand(std::string_view text, const ItemDefinitions& items)
{
    if (text.empty() || text.front() != '/')
    {
        return std::nullopt;
    }
    const std::string_view name = text.substr(1);
    for (std::size_t i = 0; i < items.count; ++i)
    {
        const ItemDefinition& definition = items.data[i];
        if (definition.width != 0 && definition.name == name)
        {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

} // namespace zq
