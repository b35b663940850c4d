// The demo world's chosen values.
#include "tools/testserver/WorldRules.hpp"

#include "data/ItemRules.hpp"
#include "data/ItemStats.hpp"
#include "tools/demodata/DemoData.hpp"

#include <algorithm>
#include <vector>

namespace zq::testserver::rules
{

namespace
{

// type, npc, level, life, damage, defence, sight, roam, step, attack, respawn.
constexpr MonsterKind kKinds[] = {
    {4, false, 1, 40, 6, 0, 0, 2, 900, 0, 5000},       // the town's neighbours: weak; they only strike back
    {0, false, 1, 30, 4, 0, 0, 2, 900, 0, 5000},       // unarmoured goblins by the vale's gate: weaker
    {22, false, 2, 60, 5, 1, 4, 3, 800, 2000, 6000},   // notices a hero 4 cells away, walks up and strikes
    {8, false, 6, 220, 24, 4, 6, 3, 700, 1600, 12000}, // strong enough to kill a new hero
    {47, false, 3, 80, 7, 2, 4, 4, 800, 2000, 8000},   // the second map's
    {29, false, 4, 110, 9, 2, 5, 4, 800, 2000, 8000},  // the second map's, stronger
    {1, false, 2, 50, 6, 1, 0, 3, 800, 0, 6000},       // the second map's hound raiders: they only strike back
    {5, false, 5, 160, 14, 3, 4, 3, 800, 1800, 10000}, // the hounds' warlord, further out
    {251, true, 1, 1, 0, 0, 0, 0, 0, 0, 0},            // the smith in town, who keeps the shop
    // The town's other NPCs (addTownNpcs, tools/testserver/NpcRules.hpp tells what each does).
    {240, true, 1, 1, 0, 0, 0, 0, 0, 0, 0}, // the vault keeper
    {238, true, 1, 1, 0, 0, 0, 0, 0, 0, 0}, // the alchemist of the chaos mix
    {241, true, 1, 1, 0, 0, 0, 0, 0, 0, 0}, // the quest giver
    {235, true, 1, 1, 0, 0, 0, 0, 0, 0, 0}, // the herald of the events
    {236, true, 1, 1, 0, 0, 0, 0, 0, 0, 0}, // the archer
    {245, true, 1, 1, 0, 0, 0, 0, 0, 0, 0}, // the gatekeeper with the move list
    {254, true, 1, 1, 0, 0, 0, 0, 0, 0, 0}, // the guild master, who founds guilds
};

// The spawn row of the smith takes its type, cell and direction from the demo data, so this relies
// on the smith standing first in kDemoTownNpcs.
constexpr demodata::DemoNpcPlace kSmith = demodata::kDemoTownNpcs[0];
// The number types written here each need a row in kKinds, or monsterKind finds no values for
// them. The kinds that attack first stand well away from the start: type 22 at x 158 is 28 cells
// from kTownX 130, beyond its sight of 4 and roam of 3 together.
constexpr MonsterSpawn kSpawns[] = {
    {4, 0, 139, 122, 6},
    {4, 0, 142, 128, 6},
    {22, 0, 158, 116, 5},
    {8, 0, 170, 104, 5},
    {kSmith.type, 0, kSmith.x, kSmith.y, kSmith.direction},
    {47, 3, 70, 68, 2},
    {29, 3, 72, 57, 2},
    {0, 3, 59, 63, 3},
    {1, 3, 54, 66, 2},
    {5, 3, 78, 68, 1},
};

constexpr MapName kMapNames[] = {{0, "Town", kTownX, kTownY, 0x00}, {3, "Vale", 60, 60, 0x13}};

// The skills each class starts with: a single-target, an area and a self skill where the class has them.
constexpr std::uint8_t kKnightSkills[] = {19, 41, 48};
constexpr std::uint8_t kWizardSkills[] = {1, 2, 16};
constexpr std::uint8_t kElfSkills[] = {26, 27, 28};

// The drop table, in turn: a shield +3 with luck and an option, money, a Sun Stone, a healing potion.
constexpr std::uint8_t kLevelShift = 3;
// Both flags share byte 1 of an item with the level, which takes bits 3 to 6, so a flag may only
// use bits outside those. Level 3 with luck and option gives 3 << 3 | 0x05 = 0x1D.
constexpr std::uint8_t kLuck = 0x04;
constexpr std::uint8_t kOption = 0x01;

// A type is its group times 32 plus its number in the group, which is why equipmentSlot divides by
// 32. Here 192 is group 6, worn in the left hand.
constexpr int kShield = 6 * 32 + 0;
constexpr int kSword = 0;

// Packs a level into the three bits the appearance bytes have for each slot: the index of the
// highest threshold the level reaches. Level 6 passes 0, 3 and 5 but not 7, so it gives 2; from
// level 11 on it stays 7.
std::uint8_t levelCode(int level)
{
    static constexpr std::array<int, 8> kLevels{0, 3, 5, 7, 8, 9, 10, 11};
    std::uint8_t code = 0;
    for (std::uint8_t i = 0; i < kLevels.size(); ++i)
    {
        // The thresholds must ascend, since the last one reached wins and the loop has no early
        // end.
        code = level >= kLevels[i] ? i : code;
    }
    return code;
}

// Only the low six bits of byte 3 count here. Bit 7 belongs to the item's type (see itemCode) and
// would otherwise make each type from 256 up look excellent.
bool excellent(const ItemCode& item)
{
    return (item[3] & 0x3F) != 0;
}

} // namespace

// The pointer leads into the constant table, so it stays valid for the whole run. Callers must be
// ready for null.
const MonsterKind* monsterKind(std::uint8_t type)
{
    const auto found =
        std::find_if(std::begin(kKinds), std::end(kKinds), [&](const MonsterKind& k) { return k.type == type; });
    return found != std::end(kKinds) ? found : nullptr;
}

std::span<const MonsterSpawn> monsterSpawns()
{
    return kSpawns;
}

std::span<const MapName> mapNames()
{
    return kMapNames;
}

// The table is built on the first call and kept, so the span and the pointers gate() returns stay
// valid.
std::span<const Gate> gates()
{
    // The Data's gate table: an entrance (kind 1) leads to the middle of the gate it names.
    static const std::vector<Gate> table = []
    {
        std::vector<Gate> list;
        const std::vector<GateDefinition> definitions = demodata::demoGates();
        for (std::size_t i = 0; i < definitions.size(); ++i)
        {
            const GateDefinition& g = definitions[i];
            // The target is checked against the table's size before it is used as an index below.
            // Entries of other kinds are left out of the list, though they still serve as
            // destinations.
            if (g.kind != 1 || g.target >= definitions.size())
            {
                continue;
            }
            const GateDefinition& to = definitions[g.target];
            // The number is the entry's index in the Data's table, not its place in this shorter
            // list. The arrival cell is a whole-number middle: a target from x 10 to 13 gives 11.
            list.push_back({static_cast<std::uint8_t>(i), g.map, g.x1, g.y1, g.x2, g.y2, g.minLevel, to.map,
                            (to.x1 + to.x2) / 2, (to.y1 + to.y2) / 2, kTownDirection});
        }
        return list;
    }();
    return table;
}

// Gives null for a number that is no entrance as well as for one the Data lacks.
const Gate* gate(std::uint8_t number)
{
    for (const Gate& g : gates())
    {
        if (g.number == number)
        {
            return &g;
        }
    }
    return nullptr;
}

std::span<const SkillRule> skillRules()
{
    // The Data's skill table: its mana and AG costs, damage and range.
    static const std::vector<SkillRule> table = []
    {
        std::vector<SkillRule> list;
        const std::vector<SkillDefinition> definitions = demodata::demoSkills();
        // Entry 0 is passed over, and the bound of 256 keeps each number within the byte that
        // SkillRule holds it in.
        for (std::size_t i = 1; i < definitions.size() && i < 256; ++i)
        {
            const SkillDefinition& d = definitions[i];
            // An entry without a name counts as a gap in the table, so skillRule gives null for
            // its number.
            if (!d.name.empty())
            {
                list.push_back({static_cast<std::uint8_t>(i), d.manaCost, d.agCost, d.damage, d.range});
            }
        }
        return list;
    }();
    return table;
}

const SkillRule* skillRule(std::uint8_t skill)
{
    for (const SkillRule& rule : skillRules())
    {
        if (rule.skill == skill)
        {
            return &rule;
        }
    }
    return nullptr;
}

// Level 1 needs 100, level 2 needs 400. The product fits 32 bits up to level 6553.
std::uint32_t nextExperience(std::uint32_t level)
{
    return 100 * level * level;
}

std::uint32_t killExperience(const MonsterKind& kind)
{
    return 15 + 40 * kind.level;
}

// The stats are in the order strength, dexterity, vitality, energy. The division drops the rest,
// so dexterity 18 gives 3 and the next gain comes at 20.
std::uint32_t attackSpeed(const HeroValues& values)
{
    return values.stats[1] / 5;
}

std::uint32_t magicSpeed(const HeroValues& values)
{
    return values.stats[3] / 5;
}

// With strength 28 and a +0 item in the right hand, a blow is 2 + 5 + 4 = 11, and 7 against a
// defence of 4. Whatever the right hand holds counts as a weapon: its type isn't looked at.
std::int32_t heroDamage(const HeroValues& values, std::optional<ItemCode> rightHand, std::int32_t defence)
{
    std::int32_t damage = 2 + static_cast<std::int32_t>(values.stats[0] / 5);
    if (rightHand)
    {
        damage += 4 + 2 * itemLevel(*rightHand);
    }
    return std::max(1, damage - defence);
}

DamageRange skillDamageRange(const SkillRule& skill, const HeroValues& values)
{
    // No weapon and no defence are passed because only the two magic values are read, and neither
    // argument touches them.
    const HeroCombatValues combat = heroCombat(values, std::nullopt, 0);
    // With strength 18 (magic 3) and a skill damage of 20, the range is 23 to 3 + 20 + 10 = 33.
    return {static_cast<std::int32_t>(combat.magicMin) + skill.damage,
            static_cast<std::int32_t>(combat.magicMax) + skill.damage + skill.damage / 2};
}

std::int32_t skillDamage(const SkillRule& skill, const HeroValues& values, std::int32_t defence, std::uint32_t roll)
{
    const DamageRange range = skillDamageRange(skill, values);
    // The lower bound of 1 keeps the modulo below from dividing by zero should a negative skill
    // damage turn the range round. For 23 to 33 the width is 11, so a roll of 25 picks 23 + 3 =
    // 26.
    const auto width = static_cast<std::uint32_t>(std::max(1, range.most - range.least + 1));
    return std::max(1, range.least + static_cast<std::int32_t>(roll % width) - defence);
}

HeroCombatValues heroCombat(const HeroValues& values, std::optional<ItemCode> rightHand, std::int32_t defence)
{
    HeroCombatValues combat;
    combat.attackSpeed = attackSpeed(values);
    combat.magicSpeed = magicSpeed(values);
    // A defence of 0 goes in on purpose: the parameter is the hero's own defence, which must not
    // be taken off its own blows.
    combat.damageMin = static_cast<std::uint32_t>(heroDamage(values, rightHand, 0));
    combat.damageMax = combat.damageMin;
    combat.magicMin = values.stats[0] / 5;
    combat.magicMax = combat.magicMin;
    // Raised to 0 before the cast, as a negative value would turn into a huge unsigned one.
    combat.defence = static_cast<std::uint32_t>(std::max(0, defence));
    return combat;
}

std::int32_t wornDefence(std::span<const std::optional<ItemCode>> equipment)
{
    std::int32_t defence = 0;
    for (const std::optional<ItemCode>& item : equipment)
    {
        // An empty slot and a type the item table lacks both leave the pointer null and add
        // nothing.
        if (const ItemDefinition* definition = item ? itemDefinition(itemType(*item)) : nullptr)
        {
            defence += decodeItem(*item, *definition, nullptr).stats[3];
        }
    }
    return defence;
}

std::int32_t monsterDamage(const MonsterKind& kind, std::int32_t heroDefence)
{
    return std::max(1, kind.damage - heroDefence);
}

// Gives 0 for a type the item table lacks. The level has to be in the item's bytes before the
// call, as the decoded maximum depends on it.
std::uint8_t fullDurability(const ItemCode& item)
{
    const ItemDefinition* definition = itemDefinition(itemType(item));
    return definition != nullptr
               ? static_cast<std::uint8_t>(decodeItem(item, *definition, nullptr).maxDurability(*definition))
               : 0;
}

// The remainder makes the four entries repeat: kill 5 gives 5 % 4 = 1, the money.
Drop dropOf(std::uint32_t kill)
{
    switch (kill % 4)
    {
    case 0:
    {
        // The shield is made with durability 0 first, because fullDurability needs the finished
        // bytes to work out the value that then goes into byte 2.
        ItemCode shield = itemCode(kShield, 3, kLuck | kOption, 0);
        shield[2] = fullDurability(shield);
        return {shield, 0};
    }
    case 1:
        // The amount is given twice because moneyCode leaves out its low byte; Drop::money carries
        // the whole figure.
        return {moneyCode(1500), 1500};
    case 2:
        return {itemCode(kSunStone, 0, 0, 0), 0};
    default:
        return {itemCode(kHealingPotion, 0, 0, 1), 0};
    }
}

std::optional<ItemCode> refined(const ItemCode& item)
{
    const int level = itemLevel(item);
    // The type is looked up first, so that an unknown one is turned down whatever the jewel rule
    // says about it.
    if (itemDefinition(itemType(item)) == nullptr || !canApplyJewel(kSunStone, itemType(item), level, nullptr))
    {
        return std::nullopt;
    }
    ItemCode better = item;
    // Only the level's bits 3 to 6 are replaced; luck, option and bit 7 stay. From 0x1D (level 3,
    // both flags) the mask leaves 0x05, and level 4 makes it 0x25.
    better[1] = static_cast<std::uint8_t>((item[1] & ~(15 << kLevelShift)) | ((level + 1) << kLevelShift));
    // Whole is judged by the old item's maximum, while the new value is read from the raised one,
    // so byte 1 must be changed before this. A worn item keeps its durability as it is.
    if (item[2] >= fullDurability(item))
    {
        better[2] = fullDurability(better);
    }
    return better;
}

const ItemDefinition* itemDefinition(int type)
{
    static const std::vector<ItemDefinition> items = demodata::demoItems();
    // A width of 0 marks a gap in the table. The range is tested first, so an odd type from a
    // client's bytes is not used as an index.
    const bool known = type >= 0 && static_cast<std::size_t>(type) < items.size() && items[type].width > 0;
    return known ? &items[static_cast<std::size_t>(type)] : nullptr;
}

// The type has nine bits: the low eight in byte 0, the ninth as bit 7 of byte 3. Type 448 (0x1C0)
// becomes 0xC0 and 0x80, and itemType puts them together again. The level must be 0 to 15 to fit
// its four bits.
ItemCode itemCode(int type, int level, std::uint8_t flags, std::uint8_t durability)
{
    return {static_cast<std::uint8_t>(type & 0xFF), static_cast<std::uint8_t>((level << kLevelShift) | flags),
            durability, static_cast<std::uint8_t>((type & 0x100) != 0 ? 0x80 : 0)};
}

ItemCode moneyCode(std::uint32_t amount)
{
    ItemCode code = itemCode(kMoney, 0, 0, 0);
    // Bytes 1 and 2 hold the amount here instead of level and durability. 1500 is 0x5DC, so byte 1
    // is 0, byte 2 is 5, and 0xDC has to travel separately.
    code[1] = static_cast<std::uint8_t>(amount >> 16);
    code[2] = static_cast<std::uint8_t>(amount >> 8);
    return code;
}

int itemType(const ItemCode& item)
{
    return item[0] | ((item[3] & 0x80) << 1);
}

int itemLevel(const ItemCode& item)
{
    return (item[1] >> kLevelShift) & 15;
}

// A type without a table entry counts as one cell, and a height of 0 is raised to 1, so an item
// takes up at least one row.
ItemSize itemSize(int type)
{
    if (const ItemDefinition* definition = itemDefinition(type))
    {
        return {definition->width, std::max<int>(1, definition->height)};
    }
    return {};
}

std::optional<int> equipmentSlot(int type)
{
    const int group = type / 32;
    if (group <= 3 || group == 5)
    {
        return 0; // swords, axes, maces, spears, staffs: the right hand
    }
    if (group == 4 || group == 6)
    {
        return 1; // bows and shields: the left hand
    }
    if (group >= 7 && group <= 11)
    {
        return group - 5; // helm 2, armour 3, pants 4, gloves 5, boots 6
    }
    return std::nullopt;
}

StartingHero startingHero(std::uint8_t classByte)
{
    StartingHero start;
    HeroValues& v = start.values;
    v.level = 1;
    v.experience = 0;
    v.nextExperience = nextExperience(1);
    // The class is in the top three bits: 0x40 gives 2, the elf's skills. Classes other than 0 and
    // 2 fall to the default, with the knight's skills set just below.
    const int heroClass = classByte >> 5;
    std::span<const std::uint8_t> skills = kKnightSkills;
    switch (heroClass)
    {
    case 0:
        v.stats = {18, 18, 15, 30};
        skills = kWizardSkills;
        break;
    case 2:
        v.stats = {22, 25, 20, 15};
        skills = kElfSkills;
        break;
    default:
        v.stats = {28, 20, 25, 10};
        break;
    }
    // The maxima come from the stats, so the switch must run before this, and life, mana and AG
    // are filled from them after. Class 0 gets 30 + 2 * 15 = 60 life and 20 + 2 * 30 = 80 mana.
    v.maxLife = 30 + kLifePerVitality * v.stats[2];
    v.maxMana = 20 + kManaPerEnergy * v.stats[3];
    v.maxAg = 30;
    v.life = v.maxLife;
    v.mana = v.maxMana;
    v.ag = v.maxAg;
    start.money = 500;
    start.items = {
        {0, itemCode(kSword, 0, 0, 20)}, {12, itemCode(kHealingPotion, 0, 0, 3)}, {13, itemCode(kManaPotion, 0, 0, 2)}};
    for (std::size_t i = 0; i < skills.size(); ++i)
    {
        // The order of a class's skill array decides both the slot here and the key in the option
        // block below.
        start.skills.push_back({static_cast<std::uint8_t>(i), skills[i]});
    }
    // Keys 1 to 3 hold the skills; automatic attack and the whisper beep on; Q and W the two potions.
    start.optionBlock.fill(0xFF);
    for (std::size_t i = 0; i < skills.size(); ++i)
    {
        start.optionBlock[i + 1] = skills[i];
    }
    start.optionBlock[10] = 0x01 | 0x04;
    // The byte holds the potion's number within group 14 (448 is 14 * 32), because the full type
    // would not fit: the two potions give 0 and 4.
    start.optionBlock[11] = static_cast<std::uint8_t>(kHealingPotion - 448);
    start.optionBlock[12] = static_cast<std::uint8_t>(kManaPotion - 448);
    start.optionBlock[13] = 0xFF;
    // The chat unframed, the framed panel's see-through at 4 tenths (0 would make that panel solid black).
    start.optionBlock[14] = 0x04;
    return start;
}

// Packs the seven equipment slots into ten bytes: the hands' types, the armour numbers split over
// nibbles and byte 8, three level bits for each slot in bytes 5 to 7, and the excellent marks in
// byte 9.
std::array<std::uint8_t, 10> appearanceOf(std::span<const std::optional<ItemCode>> equipment)
{
    // A slot beyond the end of the span counts as empty, so a shorter list of equipment works too.
    const auto at = [&](std::size_t slot) -> std::optional<ItemCode>
    { return slot < equipment.size() ? equipment[slot] : std::nullopt; };
    std::array<std::uint8_t, 10> e{};
    std::uint32_t levels = 0;
    for (std::size_t hand = 0; hand < 2; ++hand)
    {
        const std::optional<ItemCode> item = at(hand);
        e[hand] = item ? static_cast<std::uint8_t>(itemType(*item)) : 0xFF;
        if (item)
        {
            // Each slot's level code sits at three times its slot number, hands first, so the
            // seven slots fill 21 bits.
            levels |= std::uint32_t{levelCode(itemLevel(*item))} << (3 * hand);
            e[9] |= excellent(*item) ? static_cast<std::uint8_t>(hand == 0 ? 0x04 : 0x02) : 0;
        }
    }
    std::array<int, 5> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        const std::optional<ItemCode> item = at(2 + i);
        // Gives the number within the slot's own group: armour type 261 in slot 3 is 261 - 256 =
        // 5. 31 stands for nothing worn.
        parts[i] = item ? (itemType(*item) - (224 + 32 * static_cast<int>(i))) & 31 : 31;
        // The number needs five bits and a nibble holds four, so its top bit goes to byte 8, from
        // bit 7 for the helm down to bit 3 for the boots. An empty slot's 31 sets that bit too.
        e[8] |= static_cast<std::uint8_t>(((parts[i] >> 4) & 1) << (7 - i));
        if (item)
        {
            levels |= std::uint32_t{levelCode(itemLevel(*item))} << (3 * (2 + i));
            e[9] |= excellent(*item) ? static_cast<std::uint8_t>(1 << (7 - i)) : 0;
        }
    }
    e[2] = static_cast<std::uint8_t>((parts[0] & 15) << 4 | (parts[1] & 15));
    e[3] = static_cast<std::uint8_t>((parts[2] & 15) << 4 | (parts[3] & 15));
    // No wings (code 3, number 0) and no helper (code 3 without the 419 bit).
    e[4] = static_cast<std::uint8_t>((parts[4] & 15) << 4 | 0x0C | 0x03);
    // The level bits go out highest byte first. A helm at level 7 has code 3, shifted by 6 to
    // 0xC0, and so lands in byte 7.
    e[5] = static_cast<std::uint8_t>(levels >> 16);
    e[6] = static_cast<std::uint8_t>(levels >> 8);
    e[7] = static_cast<std::uint8_t>(levels);
    return e;
}

std::array<std::uint8_t, 4> equipmentChange(int slot, std::optional<ItemCode> item)
{
    // The slot takes the high nibble and the level code, at most 7, the low one: slot 3 at level 7
    // gives 0x33. An emptied slot keeps the slot nibble, with 0xFF as its type.
    const auto code = static_cast<std::uint8_t>(slot << 4);
    if (!item)
    {
        return {0xFF, code, 0, 0};
    }
    const int type = itemType(*item);
    return {static_cast<std::uint8_t>(type & 0xFF), static_cast<std::uint8_t>(code | levelCode(itemLevel(*item))), 0,
            static_cast<std::uint8_t>(((type & 0x100) != 0 ? 0x80 : 0) | ((*item)[3] & 0x3F))};
}

} // namespace zq::testserver::rules
