// Per-kind, per-type and per-map character tables.
#include "world/CharacterTypes.hpp"

#include "data/CharacterModels.hpp"
#include "data/ClientInfo.hpp"
#include "world/WorldHelpers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace zq
{

namespace
{

using worldhelpers::between;

using worldhelpers::oneOf;

// Answers questions about characters from fixed tables and number lists, keeping no changing state
// of its own. Two numberings run side by side: the monster type, which picks held items, traps and
// scaling, and the model kind from modelKindOf, which picks bones, actions and death effects.
// monsterWeapons feeds both npcEquipment and monsterTrailInfo, so a changed table row shows up in
// all three. Randomness and counters belong to the caller and are passed in by reference.
constexpr EquipmentLook::Part item(int type, int level = 0, int excellent = 0)
{
    return {type, level, excellent};
}

// An empty hand is a default-built Part, so it equals the hands of the empty HandItems that
// monsterWeaponsFrom returns for an unknown type.
constexpr EquipmentLook::Part kNone{};

// Both hands have the same type, so swapped arguments would compile and silently change hands.
constexpr MonsterItemRow row(int type, EquipmentLook::Part right, EquipmentLook::Part left)
{
    return {type, {right, left}};
}

// Monster type: right-hand item, left-hand item.
constexpr std::array<MonsterItemRow, 49> kMonsterItems{{
    row(0, item(38), kNone),
    row(1, item(4), kNone),
    row(4, item(103), kNone),
    row(5, item(7), item(201)),
    row(6, item(162), kNone),
    row(7, item(34), item(34)),
    row(8, item(104), kNone),
    row(9, item(163), kNone),
    row(10, item(13), kNone),
    row(13, item(162), kNone),
    row(14, item(6), item(196)),
    row(15, kNone, item(130)),
    row(16, item(35), item(198)),
    row(17, item(40), kNone),
    row(18, item(164), kNone),
    row(23, item(39), item(202)),
    row(25, item(161), kNone),
    row(26, item(32), kNone),
    row(28, item(97), kNone),
    row(29, item(138), kNone),
    row(31, item(8), item(8)),
    row(33, item(65), item(193)),
    row(34, item(165), item(206)),
    row(35, item(40), item(40)),
    row(38, item(105, 9), kNone),
    row(40, item(14), kNone),
    row(41, item(67), kNone),
    row(47, item(141), kNone),
    row(48, item(166), kNone),
    row(52, item(141), kNone),
    row(54, kNone, item(142)),
    row(55, item(105), kNone),
    row(56, item(104), kNone),
    row(57, item(142), kNone),
    row(58, item(16), kNone),
    row(59, item(168), kNone),
    row(64, kNone, item(131, 3)),
    row(67, item(105, 9), kNone),
    row(71, item(18, 5), item(206)),
    row(72, item(17, 5), kNone),
    row(74, item(18, 9), item(206, 9)),
    row(78, item(32, 9), kNone),
    row(80, item(167, 0, 63), kNone),
    row(82, item(16, 0, 63), kNone),
    row(83, item(142, 0, 63), kNone),
    row(151, kNone, item(142)),
    row(234, item(160, 4), kNone),
    row(247, item(139), item(135)),
    row(249, item(103), kNone),
}};

// Armour sets of the human NPCs: helm, armour, pants, gloves and boots are the set number plus 224, 256,
// 288, 320 and 352.
void wearSet(EquipmentLook& look, int set, int level)
{
    // The order of these pointers must follow the item numbering, because the base grows by 32 per
    // slot. Set 3 becomes 227, 259, 291, 323 and 355.
    EquipmentLook::Part* parts[] = {&look.helm, &look.armor, &look.pants, &look.gloves, &look.boots};
    int base = 224;
    for (EquipmentLook::Part* part : parts)
    {
        *part = item(base + set, level);
        base += 32;
    }
}

} // namespace

int modelKindOf(const CharacterModelKey& key)
{
    // Drops the index of other categories so that it cannot match a rule by accident; 0 is a real
    // model kind, so -1 has to stand for no match.
    return key.kind == 0 ? key.monsterIndex : -1;
}

int modelKindOf(const CharacterModelInfo& model)
{
    return modelKindOf(CharacterModelKey{model.kind, model.monsterIndex});
}

int monsterBone(int modelKind)
{
    // No kind stands in two of these lists, so their order does not matter. A kind in none of
    // them, such as 6, 9 or 16, falls through to -1, and monsterEffectKind then gives it no death
    // burst.
    if (oneOf(modelKind, {0, 4, 5, 7, 10, 11, 12, 13, 14, 29, 30, 34, 42, 47, 48}))
    {
        return 20;
    }
    if (oneOf(modelKind, {1, 21, 25, 28}))
    {
        return 5;
    }
    if (oneOf(modelKind, {2, 43, 46}))
    {
        return 7;
    }
    if (oneOf(modelKind, {3, 8, 18, 24}))
    {
        return 16;
    }
    if (oneOf(modelKind, {15, 35, 36, 39}))
    {
        return 19;
    }
    if (oneOf(modelKind, {19, 22, 23, 26, 27, 32, 40, 44, 45}))
    {
        return 6;
    }
    if (oneOf(modelKind, {41}))
    {
        return 3;
    }
    return -1;
}

BonePair monsterBonePair(int modelKind)
{
    struct Row
    {
        int kind;
        BonePair bones;
    };
    // Model kind: right-hand bone, left-hand bone.
    static constexpr Row kRows[] = {
        {0, {42, 33}},  {1, {19, 14}},  {3, {26, 36}},  {4, {41, 32}},  {5, {41, 32}},  {8, {29, 38}},  {10, {41, 32}},
        {11, {30, 39}}, {16, {30, 39}}, {18, {26, 35}}, {19, {31, 22}}, {21, {24, 19}}, {22, {25, 16}}, {24, {39, 30}},
        {26, {16, 25}}, {27, {17, 28}}, {29, {30, 39}}, {30, {42, 33}}, {34, {30, 39}}, {35, {30, 39}}, {36, {52, 65}},
        {40, {20, 33}}, {41, {23, 42}}, {42, {43, 42}}, {44, {55, 70}}, {46, {39, 39}}, {47, {27, 38}}, {48, {32, 43}},
        {52, {36, 45}}, {53, {30, 39}}, {55, {27, 18}}, {57, {30, 39}}, {59, {33, 20}}, {60, {1, 1}},
    };
    // A kind without a row, such as 2, gets the BonePair defaults, right 33 and left 42, which is
    // kind 0's pair the other way round.
    for (const Row& row : kRows)
    {
        if (row.kind == modelKind)
        {
            return row.bones;
        }
    }
    return {};
}

int monsterAttackAction(int modelKind, int& attackCount, std::mt19937& engine)
{
    if (modelKind == 32)
    {
        ++attackCount;
        // Of the eight draws, 0 gives action 9, 1 and 2 give action 8, and the other five draw
        // again to choose between 3 and 4. The number of engine draws per call therefore varies
        // between one and two.
        const std::uint32_t draw = engine() & 7;
        if (draw == 0)
        {
            return 9;
        }
        if (draw <= 2)
        {
            return 8;
        }
        return 3 + static_cast<int>(engine() & 1);
    }
    // Steps of 2 visit the remainders 0, 2, 1 in turn, so a count starting at 0 gives the actions
    // 3, 4, 4 and then repeats.
    const int action = attackCount % 3 != 0 ? 4 : 3;
    attackCount += 2;
    return action;
}

int monsterStandAction(int modelKind, bool inSafeZone)
{
    return modelKind == 32 && inSafeZone ? 7 : 0;
}

bool isRangedMonsterKind(int modelKind, bool skillOrder)
{
    return oneOf(modelKind, {22, 35, 40}) || (modelKind == 46 && !skillOrder);
}

float deathFadeRate(int modelKind, int map)
{
    // A fade from 1 to 0 takes 20 ticks at the fast rate and 50 at the slow one.
    return modelKind == 32 || map == 7 ? 0.05f : 0.02f;
}

int dustDeathKind(int category, int modelKind)
{
    // The category is tested first, so category 3 gives 1 whatever the model kind is.
    if (category == 3 || modelKind == 30)
    {
        return 1;
    }
    return modelKind == 25 ? 2 : 0;
}

bool isHopper(int modelKind)
{
    return modelKind == 2;
}

float hopHeight(float phase)
{
    // Starts at the full 70 for phase 0, touches 0 at pi/2 and is back at 70 at pi; the absolute
    // value makes each half turn one hop.
    return 70.0f - 70.0f * std::fabs(std::sin(phase));
}

const char* rattlesWhileWalking(int modelKind)
{
    return modelKind == 27 ? "Sound/mBone2.wav" : nullptr;
}

bool slidesOnMove(int modelKind)
{
    return modelKind == 52;
}

float slideFactor(int modelKind)
{
    // slidesOnMove picks the same kind 52, so a change to the sliding kinds concerns both
    // functions.
    return modelKind == 52 ? 0.07f : 0.2f;
}

bool playsHitSound(int modelKind)
{
    // Models outside the numbered monsters have kind -1 and so play the sound too.
    return modelKind != 14;
}

bool sparksOnHit(int modelKind)
{
    return modelKind == 61;
}

HandItems monsterWeapons(int type, int map)
{
    return monsterWeaponsFrom(kMonsterItems, type, map);
}

HandItems monsterWeaponsFrom(std::span<const MonsterItemRow> rows, int type, int map)
{
    for (const MonsterItemRow& row : rows)
    {
        if (row.type == type)
        {
            return row.items;
        }
    }
    if (oneOf(type, {85, 91, 97, 114, 120, 126}))
    {
        return {kNone, item(131, 1)};
    }
    if (oneOf(type, {86, 92, 98, 115, 121, 127}))
    {
        return {item(40), item(40)};
    }
    if (oneOf(type, {88, 94, 111, 117, 123, 129}))
    {
        // Integer division rounds toward zero, so maps 7 to 11 give 0 and level 8, while map 6
        // gives -1 and map 12 gives 1, both level 0.
        return {item(70, (map - 9) / 3 == 0 ? 8 : 0), kNone};
    }
    if (oneOf(type, {89, 95, 112, 118, 124, 130}))
    {
        return {item(160, 11), kNone};
    }
    return {};
}

bool npcEquipment(int type, int map, EquipmentLook& out)
{
    // Built in a local look and copied over at the end, so success replaces everything the caller
    // had in `out`, not just the slots set here.
    EquipmentLook look;
    if (type == 34)
    {
        wearSet(look, 3, 9);
    }
    else if (type == 247 || type == 249)
    {
        wearSet(look, 9, 0);
    }
    else
    {
        return false;
    }
    // The hands come from the monster table by the same type number: type 249 gets item 103 on the
    // right and an empty left hand.
    const HandItems hands = monsterWeapons(type, map);
    look.rightHand = hands.right;
    look.leftHand = hands.left;
    out = look;
    return true;
}

std::optional<TrailInfo> monsterTrailInfo(int type, const ClientInfo& info)
{
    if (!oneOf(type, {1, 5, 10, 31, 40, 58, 71, 72, 74, 82}))
    {
        return std::nullopt;
    }
    // Map 0 is only a filler: each type allowed above has its own table row, and those rows do not
    // depend on the map.
    const HandItems hands = monsterWeapons(type, 0);
    // Read every tick: the catalog's kind alone, without the paths a whole record would build.
    const int modelKind = modelKindOf(characterModelKey(type, info));
    return TrailInfo{hands.right.type, hands.right.level, monsterBonePair(modelKind).right};
}

std::optional<TrapAttack> trapAttack(int type)
{
    // An action of -1 still carries a sound, which is different from the empty result for a type
    // that is no trap.
    switch (type)
    {
    case 100:
        return TrapAttack{-1, "Sound/aGrate.wav"};
    case 101:
        return TrapAttack{1, "Sound/aGrate.wav"};
    case 102:
        return TrapAttack{-1, "Sound/sFlame.wav"};
    default:
        return std::nullopt;
    }
}

bool spinsOnHit(int type)
{
    return type != 73 && type != 75 && type != 77 && !between(type, 131, 134);
}

bool isHostileLookType(int type)
{
    return type == 34;
}

bool isCastleTintType(int type)
{
    // Looks at the type alone, so a caller that wants the map limit has to test the map itself.
    return between(type, 86, 89) || between(type, 92, 95) || between(type, 115, 118) || between(type, 121, 124) ||
           between(type, 127, 130) || between(type, 133, 136);
}

void applyLevelScale(int type, int map, CharacterModelInfo& model)
{
    if (type == 34 && map == 9)
    {
        model.scale = 1.3f;
    }
    else if (between(type, 84, 136) && between(map, 10, 16))
    {
        model.effectKind = 0;
        // Adds to the current scale, so a second call on the same record enlarges it again. Maps
        // 10 and 11 add nothing, 12 to 14 add 0.05, and 15 and 16 add 0.1.
        model.scale += 0.05f * static_cast<float>((map - 9) / 3);
    }
}

bool isOpenHelm(int itemType)
{
    // wearSet numbers helms from 224, so 224 and 226 are the helms of sets 0 and 2.
    return itemType == 224 || itemType == 226 || between(itemType, 234, 237);
}

std::optional<float> townNpcHeading(int map)
{
    if (map == 0 || map == 3)
    {
        return 90.0f;
    }
    if (map == 2)
    {
        return 0.0f;
    }
    return std::nullopt;
}

NpcEmote townNpcEmote(int map, int roll, int textRoll)
{
    // Rolls below 80 keep the plain action and return before a text is chosen; each of the four
    // emotes below takes five rolls of a hundred.
    if (roll < 80)
    {
        return {1, -1};
    }
    NpcEmote emote;
    if (roll < 85)
    {
        emote.action = 97;
    }
    else if (roll < 90)
    {
        emote.action = 99;
    }
    else if (roll < 95)
    {
        emote.action = 111;
    }
    else
    {
        emote.action = 105;
    }
    // A textRoll of 7 gives text 702 here and 819 on map 2; other maps keep -1. The roll must not
    // be negative, since % keeps the sign.
    if (map == 0 || map == 3)
    {
        emote.textId = 700 + textRoll % 5;
    }
    else if (map == 2)
    {
        emote.textId = 818 + textRoll % 6;
    }
    return emote;
}

bool ambientAllowed(int map, int tile)
{
    switch (map)
    {
    case 0:
        return tile != 4;
    case 2:
        return tile != 3 && tile < 10;
    case 3:
    case 7:
    case 9:
    case 10:
        return true;
    default:
        return false;
    }
}

Vec2 swayOffset(int map, double timeMs)
{
    if (map != 5)
    {
        return {};
    }
    // The two axes swing with periods of about 12.6 and 7.9 seconds, so the path does not simply
    // repeat with either one. The sines are taken in double because a large millisecond count
    // would lose precision as a float.
    return {static_cast<float>(2.0 * std::sin(0.0005 * timeMs)), static_cast<float>(2.5 * std::sin(0.0008 * timeMs))};
}

void emitHitSparks(Vec3 position, float heading, Vec3 colour, std::mt19937& engine, std::vector<ParticleRequest>& out)
{
    for (int i = 0; i < 5; ++i)
    {
        // A skipped particle uses one draw and an emitted one three, so the engine's later values
        // depend on these outcomes.
        if (engine() % 2 != 0)
        {
            continue;
        }
        ParticleRequest request;
        request.type = ParticleType::GroundSmoke;
        // The cast to int must come before the subtraction, or small draws would wrap around as
        // unsigned numbers. The offset runs from -64 to 63, and the height below from 200 to 249.
        const auto dx = static_cast<float>(static_cast<int>(engine() & 127) - 64);
        const auto dz = static_cast<float>(engine() % 50 + 200);
        request.position = {position.x + dx, position.y, position.z + dz};
        request.angles = {0.0f, 0.0f, heading};
        request.light = colour;
        request.subtype = 0;
        request.scale = 1.0f;
        request.owned = false;
        out.push_back(request);
    }
}

float wrapAngle(float angle)
{
    return wrapDegrees(angle);
}

std::optional<DebrisKind> monsterEffectKind(const CharacterModelInfo& model)
{
    const int kind = modelKindOf(model);
    // Kinds 7, 14 and 18 do have a head bone in monsterBone, so they must be excluded by number.
    if (model.kind != 0 || monsterBone(kind) < 0 || kind == 7 || kind == 14 || kind == 18)
    {
        return std::nullopt;
    }
    return kind == 15 ? DebrisKind::Ice : DebrisKind::Blood;
}

} // namespace zq
