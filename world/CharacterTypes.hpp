// Small rules that set one monster, NPC or map apart from another: bones, held items, attack and death
// behaviour, NPC looks, town NPC emotes, hit sparks.
//
// "Model kind" below is the catalog's monster model number for numbered monster models and -1 for every
// other catalog kind (`modelKindOf`). The world reads the catalog record CharacterModelInfo, whose field
// names stay, under these names (in field order):
//   kind -> category              monsterIndex -> modelKind        path -> modelPath
//   textureFolder                 partPaths -> extraModelPaths     scale
//   effectKind -> colourKind      option1 -> glowKind (-1)         option2 -> glowScale (1)
//   option3 -> hiddenMesh (-1)    flag1 -> lit                     isNpc
//   flag2 -> castsShadow          factor1 -> moveSpeed (10)        factor2 -> alpha (1)
//   heightOffset                  flag3 -> flag                    value1 -> heldItem (-1)
//   value2 -> heldBone (0)        actionOverride -> attackAction   flag4 -> allowsSkillAction50
#pragma once

#include "core/Math.hpp"
#include "data/EquipmentLook.hpp"
#include "world/ParticleRequest.hpp"

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace zq
{

struct CharacterModelInfo;
struct CharacterModelKey;
struct ClientInfo;

/// The model kind of a catalog record: its monster model number when it is a numbered monster model, else -1.
int modelKindOf(const CharacterModelInfo& model);
int modelKindOf(const CharacterModelKey& key);

// >> Rules by model kind

/// Right-hand and left-hand bone of a monster skeleton.
struct BonePair
{
    int right = 33;
    int left = 42;

    friend bool operator==(const BonePair&, const BonePair&) = default;
};

/// The head bone, -1 when the kind has none that turns.
int monsterBone(int modelKind);
BonePair monsterBonePair(int modelKind);
/// The next attack action; advances `attackCount` (by 1 for kind 32, which draws from `engine`, else by 2).
int monsterAttackAction(int modelKind, int& attackCount, std::mt19937& engine);
int monsterStandAction(int modelKind, bool inSafeZone);
/// Kinds that shoot instead of striking; kind 46 only for plain attack orders.
bool isRangedMonsterKind(int modelKind, bool skillOrder);
/// Death fade per tick.
float deathFadeRate(int modelKind, int map);
/// 1 or 2 when the body turns to dust and vanishes at once, 0 for an ordinary death.
int dustDeathKind(int category, int modelKind);
/// The kind hops while walking and drops to the ground when dying.
bool isHopper(int modelKind);
float hopHeight(float phase);
/// The sound played on every walking tick, or null.
const char* rattlesWhileWalking(int modelKind);
bool slidesOnMove(int modelKind);
float slideFactor(int modelKind);
bool playsHitSound(int modelKind);
bool sparksOnHit(int modelKind);
/// What a dying character leaves behind (CharacterEffectEntry::kind).
enum class DebrisKind : std::int32_t
{
    Blood = 0, ///< two ground stains
    Bones = 1,
    Stones = 2,
    Ice = 3, ///< ice splinters; the body fades at once
};

/// The death burst of a monster model: Ice or Blood, none for other categories, kinds without a head bone and
/// kinds 7, 14 and 18.
std::optional<DebrisKind> monsterEffectKind(const CharacterModelInfo& model);

// >> Rules by type

/// The two items a monster holds; a type of -1 holds nothing.
struct HandItems
{
    EquipmentLook::Part right;
    EquipmentLook::Part left;

    friend bool operator==(const HandItems&, const HandItems&) = default;
};

/// One row of the monster item table.
struct MonsterItemRow
{
    int type = 0;
    HandItems items;
};

/// The items a monster type holds: its table row, else its group's items (one group depends on the map),
/// else nothing.
HandItems monsterWeapons(int type, int map);
/// The same over another table: the first row with the type wins over the groups.
HandItems monsterWeaponsFrom(std::span<const MonsterItemRow> rows, int type, int map);
/// Fills `out` with the full look of the human NPC types 34, 247 and 249 and returns true; false otherwise,
/// leaving `out` as it was.
bool npcEquipment(int type, int map, EquipmentLook& out);

/// The weapon whose swing leaves a trail, and the bone it hangs on.
struct TrailInfo
{
    int itemType = -1;
    int itemLevel = 0;
    int bone = 33;

    friend bool operator==(const TrailInfo&, const TrailInfo&) = default;
};

/// Weapon trail of the types that draw one; the model kind comes from the catalog through `info`.
std::optional<TrailInfo> monsterTrailInfo(int type, const ClientInfo& info);

/// What a trap does when it strikes: an action (-1 none) and a sound.
struct TrapAttack
{
    int action = -1;
    const char* sound = nullptr;
};

std::optional<TrapAttack> trapAttack(int type);
bool spinsOnHit(int type);
/// Shown as hostile (status level 6) when added.
bool isHostileLookType(int type);
/// Types whose held items take the castle tint on maps 12 to 16.
bool isCastleTintType(int type);
/// Map-dependent size and colour of some types.
void applyLevelScale(int type, int map, CharacterModelInfo& model);
/// Helms that leave the head part visible.
bool isOpenHelm(int itemType);

// >> Rules by map

/// Heading of NPC type 236 on the town maps, none elsewhere.
std::optional<float> townNpcHeading(int map);

/// An idle emote of a town NPC: an action and a text id (-1 none).
struct NpcEmote
{
    int action = 1;
    int textId = -1;

    friend bool operator==(const NpcEmote&, const NpcEmote&) = default;
};

/// `roll` is a draw 0..99 that picks the action, `textRoll` a draw 0..999 that picks the text.
NpcEmote townNpcEmote(int map, int roll, int textRoll);
/// Whether ambient creatures and effects run on a map with the given tile under the player.
bool ambientAllowed(int map, int tile);
/// The camera sway of the map at a time in milliseconds.
Vec2 swayOffset(int map, double timeMs);

// >> Motion and effects

/// Up to five particles of type 12 above a hit; each one appears only on an even draw.
void emitHitSparks(Vec3 position, float heading, Vec3 colour, std::mt19937& engine, std::vector<ParticleRequest>& out);
/// The angle brought into -180..180 degrees.
float wrapAngle(float angle);

} // namespace zq
