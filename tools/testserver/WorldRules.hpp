// The demo world's chosen values: the monster kinds and where they stand, the hero a character starts as, the
// damage and experience rules, the skills and the drop table. tools/testserver/README.md lists them.
#pragma once

#include "tools/testserver/WorldMessages.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zq
{
struct ItemDefinition;
}

namespace zq::testserver
{

/// A cell of a map's 256 x 256 grid.
struct Cell
{
    int x = 0;
    int y = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

} // namespace zq::testserver

namespace zq::testserver::rules
{

/// How far a player sees other characters and items, in cells (the larger of the two distances).
inline constexpr int kViewRange = 15;
/// The town: where a hero starts, and comes back to after dying.
inline constexpr std::uint8_t kTownMap = 0;
inline constexpr int kTownX = 130;
inline constexpr int kTownY = 125;
inline constexpr std::uint8_t kTownDirection = 3;

inline constexpr std::uint64_t kHeroRespawnMs = 3000;
inline constexpr std::uint64_t kCorpseMs = 2500;
/// An item lies on the ground this long: time for a player to come back for it.
inline constexpr std::uint64_t kGroundItemMs = 600000;
inline constexpr std::uint64_t kRegenerationMs = 1000;
inline constexpr std::uint32_t kManaPerRegeneration = 2;
inline constexpr std::uint32_t kAgPerRegeneration = 2;
inline constexpr std::uint64_t kWeatherMs = 90000;
/// Reach of a melee attack and of a pick-up, in cells.
inline constexpr int kMeleeReach = 2;
inline constexpr int kPickUpReach = 2;
/// How far a hero may drop an item from where it stands, and how far a walk may start from its cell.
inline constexpr int kDropReach = 3;
inline constexpr int kWalkSlack = 3;

/// A monster struck, walked at or swung at does not wander off for this long.
inline constexpr std::uint64_t kCalmAfterBlowMs = 10000;
/// A monster left alone steps to a neighbouring cell this long after its last step, at random within the
/// bounds: slowly enough for a player to click it where it stands.
inline constexpr std::uint64_t kRoamPauseMinMs = 5000;
inline constexpr std::uint64_t kRoamPauseMaxMs = 9000;
/// A monster's blow of this much makes the hero flinch (the hit flag).
inline constexpr std::int32_t kFlinchDamage = 20;
/// The action number the world shows for a monster's blow.
inline constexpr std::uint8_t kMonsterAttackAction = 120;

struct MonsterKind
{
    std::uint8_t type = 0; ///< the model the client shows
    bool npc = false;      ///< stands and talks; never fights
    std::uint16_t level = 1;
    std::int32_t life = 1;
    std::int32_t damage = 0;
    std::int32_t defence = 0;
    int sight = 0;               ///< notices a hero this close (cells); 0: only strikes back
    int roam = 0;                ///< wanders this far from where it stands (cells)
    std::uint64_t stepMs = 0;    ///< one cell per this many milliseconds
    std::uint64_t attackMs = 0;  ///< one blow per this many milliseconds
    std::uint64_t respawnMs = 0; ///< back this long after dying
};

/// The kind of the type the client shows; none for a type the world has no kind of.
const MonsterKind* monsterKind(std::uint8_t type);

struct MonsterSpawn
{
    std::uint8_t type = 0;
    std::uint8_t map = 0;
    int x = 0;
    int y = 0;
    std::uint8_t direction = 0;
};
/// Where the monsters and the NPCs stand when the server starts.
std::span<const MonsterSpawn> monsterSpawns();
/// The first object index of the monsters; heroes take the join answer's index, below it.
inline constexpr std::uint16_t kFirstMonsterId = 0x0200;

/// The maps the world has, with the name the move command takes and the cell it leads to.
struct MapName
{
    std::uint8_t map = 0;
    const char* name = "";
    int x = 0;
    int y = 0;
    std::uint8_t weather = 0; ///< the weather byte sent on arrival
};
std::span<const MapName> mapNames();

/// A gate the hero may enter: the cells it covers on its map, the least level, and where it leads.
struct Gate
{
    std::uint8_t number = 0;
    std::uint8_t map = 0;
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    std::uint16_t minLevel = 0;
    std::uint8_t toMap = 0;
    int toX = 0;
    int toY = 0;
    std::uint8_t toDirection = 0;
};
std::span<const Gate> gates();
const Gate* gate(std::uint8_t number);

struct SkillRule
{
    std::uint8_t skill = 0;
    std::uint32_t mana = 0;
    std::uint32_t ag = 0;
    std::int32_t damage = 0;
    int reach = 0; ///< cells from the hero (single target) or from the centre cell (area)
};
/// The skills the heroes learn, with what a cast costs and deals.
std::span<const SkillRule> skillRules();
const SkillRule* skillRule(std::uint8_t skill);

/// The experience a hero needs to leave a level: 100 x level x level.
std::uint32_t nextExperience(std::uint32_t level);
/// The experience of a kill: 15 + 40 x the monster's level (55 for the weakest, so that the bar's part of a
/// tenth shows).
std::uint32_t killExperience(const MonsterKind& kind);
/// What a level brings: free points and the growth of the three maxima.
inline constexpr std::uint32_t kPointsPerLevel = 5;
inline constexpr std::uint32_t kLifePerLevel = 8;
inline constexpr std::uint32_t kManaPerLevel = 4;
inline constexpr std::uint32_t kAgPerLevel = 2;
/// What one point brings: vitality raises the life, energy the mana.
inline constexpr std::uint32_t kLifePerVitality = 2;
inline constexpr std::uint32_t kManaPerEnergy = 2;

/// The hero's attack speed (dexterity / 5) and magic speed (energy / 5), which pace its blows and casts.
std::uint32_t attackSpeed(const HeroValues& values);
std::uint32_t magicSpeed(const HeroValues& values);
/// A blow of the hero: 2 + strength / 5, and a weapon in the right hand adds 4 + 2 x its level; the target's
/// defence comes off, but every blow deals at least 1.
std::int32_t heroDamage(const HeroValues& values, std::optional<ItemCode> rightHand, std::int32_t defence);
/// The damage a skill deals against no defence, as the skill's tooltip quotes it: from the skill's damage over
/// the character window's least magic to one and a half times it over the most.
struct DamageRange
{
    std::int32_t least = 0;
    std::int32_t most = 0;
};
DamageRange skillDamageRange(const SkillRule& skill, const HeroValues& values);
/// A skill's blow: the range's figure that `roll` picks (roll modulo the range's width), less the defence, at
/// least 1.
std::int32_t skillDamage(const SkillRule& skill, const HeroValues& values, std::int32_t defence, std::uint32_t roll);
/// The character window's fighting values: the speeds, a blow's damage against no defence, strength / 5 as the
/// magic a skill's damage is added to, and the defence of what the hero wears.
HeroCombatValues heroCombat(const HeroValues& values, std::optional<ItemCode> rightHand, std::int32_t defence);
/// The defence of what is worn: each item's as the client decodes it from the demo's item table (the table's
/// defence and the item's level).
std::int32_t wornDefence(std::span<const std::optional<ItemCode>> equipment);
/// A monster's blow on a hero: its damage less the hero's defence, but at least 1.
std::int32_t monsterDamage(const MonsterKind& kind, std::int32_t heroDefence);
/// The most durability the item has, as the client decodes it (its level and excellent options count); what a
/// drop comes with and what a repair restores.
std::uint8_t fullDurability(const ItemCode& item);

/// Potions: what using one gives back.
inline constexpr std::uint32_t kHealingPotionLife = 40;
inline constexpr std::uint32_t kManaPotionMana = 30;
inline constexpr int kHealingPotion = 14 * 32 + 0;
inline constexpr int kManaPotion = 14 * 32 + 4;
inline constexpr int kMoney = 14 * 32 + 15;

/// The Sun Stone, one of the drops: dropped on an item in the bag it refines it one level.
inline constexpr int kSunStone = 14 * 32 + 13;
/// The item a Sun Stone makes of one: a level higher, and whole again when it was whole (its full durability grows
/// with the level). None where the client lets no stone go: the client's own rule for a stone on an item (weapons
/// and armour below +6).
std::optional<ItemCode> refined(const ItemCode& item);

/// One entry of the drop table: an item, or money when `money` is not 0.
struct Drop
{
    ItemCode item{};
    std::uint32_t money = 0;
};
/// The drop of the n-th kill (counting from 0): the table's entries in turn.
Drop dropOf(std::uint32_t kill);
/// The four bytes of money on the ground: the amount's high bytes in bytes 1 and 2, its low byte apart.
ItemCode moneyCode(std::uint32_t amount);

/// The demo's item table entry of a type; null for a type the table lacks.
const ItemDefinition* itemDefinition(int type);
/// An item's four bytes: its type, level, flags (luck 0x04, option 0x01) and durability (a stack's count).
ItemCode itemCode(int type, int level, std::uint8_t flags, std::uint8_t durability);
/// An item's type from its bytes (byte 0, and bit 7 of byte 3 as bit 8), its level, and its size in the bag.
int itemType(const ItemCode& item);
int itemLevel(const ItemCode& item);
struct ItemSize
{
    int width = 1;
    int height = 1;
};
ItemSize itemSize(int type);
/// The equipment slot an item type is worn in (0 right hand ... 6 boots), none for what is not worn.
std::optional<int> equipmentSlot(int type);

/// The hero a new character starts as: class, values, items, skills and options.
struct StartingHero
{
    HeroValues values;
    std::uint32_t money = 0;
    std::vector<InventoryEntry> items;
    std::vector<SkillSlot> skills;
    std::array<std::uint8_t, 15> optionBlock{};
};
StartingHero startingHero(std::uint8_t classByte);

/// The ten appearance bytes others see for what the hero wears, from its equipment slots.
std::array<std::uint8_t, 10> appearanceOf(std::span<const std::optional<ItemCode>> equipment);
/// The four-byte record that tells others an equipment slot changed (an empty slot: removed).
std::array<std::uint8_t, 4> equipmentChange(int slot, std::optional<ItemCode> item);

} // namespace zq::testserver::rules
