// Small rules of the world scene's gameplay: attack and skill reaches, action tests, order pacing, the pick
// order and a few cell helpers. Pure functions over numbers the scene gathers; no state but the latches the
// caller passes in. Angles are degrees, positions world units (100 per cell).
#pragma once

#include "core/Math.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace zq
{

/// The item types of crossbow bolts and bow arrows.
inline constexpr std::int32_t kBolts = 135;
inline constexpr std::int32_t kArrows = 143;

/// A map cell.
struct CellPoint
{
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const CellPoint&, const CellPoint&) = default;
};

/// Cells: 6 with a bow or crossbow (7 with the bonus), else 7 with the bonus, 2.2 with a spear, 1.8 bare.
float attackRange(bool spear, bool crossbow, bool bow, bool bonus);
/// 1.8 for the swings (SkillSwingFirst to SkillSwingLast) when `meleeFlag` is set, else range x 1.2.
float skillReach(std::int32_t skill, float range, bool meleeFlag);
float extendedRange(float range);
/// (a + b) / a; 1 when either is not positive.
float speedRatio(float a, float b);
/// Whether the hero may not take a new order: action 130, the lock, a progress below 0.7 or an attack action
/// (34 to 92), except for actions 78 to 80.
bool actionBlocksOrders(std::int32_t action, bool locked, float progress);
/// Actions 1 to 12 and 78.
bool isStandAction(std::int32_t action);
/// False for body kind 2 with a skill other than SkillSpreadShot, SkillRangedRepeat and SkillPiercingShot, and for
/// body kind 1 with SkillSwellLife.
bool skillRepeatsOnTarget(std::int32_t skill, bool bodyKind2, bool bodyKind1);
/// Only on the castle maps, and only SkillSoulBarrier, the party buffs (SkillBlueRing to SkillOrangeRing) and
/// SkillSwellLife, may a skill be cast in a safe zone.
bool safeZoneSkillAllowed(std::int32_t skill, bool castleMap);
/// A crossbow in the right hand needs bolts (135) in the left, a bow in the left hand arrows (143) in the
/// right, each with a count of at least 1.
bool ammunitionMissing(bool crossbowRight, bool bowLeft, std::int32_t rightType, std::int32_t rightCount,
                       std::int32_t leftType, std::int32_t leftCount);
/// The hand ammunition goes to: 0 for a bow with an empty right hand, 1 for a crossbow with an empty left
/// hand, else none. Types are -1 for an empty hand.
std::optional<std::int32_t> emptyHand(bool bow, bool crossbow, std::int32_t rightType, std::int32_t leftType);
/// An empty right hand and a melee item (0 to 95) in the left.
bool emptyRightMeleeLeft(std::int32_t rightType, std::int32_t leftType);

/// Where a body's animation stands, for the hit moment.
struct AnimationPoint
{
    std::int32_t action = 0;
    float progress = 0.0f;
    bool playing = false;
};

/// An attack action (34 to 91) reaching `threshold` fires at once (countdown -1); otherwise the countdown
/// falls by one and fires when it was below 1.
bool hitMomentReached(std::int32_t& countdown, float threshold, const AnimationPoint& animation);

/// Ticks before the next walk order after a path of n cells: 0 up to 2, 5 for 3, 3n + 4 beyond.
std::int32_t walkOrderDelay(std::int32_t cells);
/// 2: plan a new walk; 0: keep following (the current cell is more than one cell from the target); 1: the
/// click is the cell the hero already heads for.
std::int32_t stepRelation(bool following, CellPoint target, CellPoint current, CellPoint clicked);
/// The cell step of the heading's octant; (0, 0) past the eighth.
CellPoint directionOffset(float heading);
/// The points 120 and 240 units from a towards b.
std::array<Vec3, 2> pointsTowards(Vec3 a, Vec3 b);
/// Up to 11 draws of a neighbour of the cell (`random` gives 0 to 2 per axis; the cell itself is drawn again
/// without counting); the first the test accepts.
std::optional<CellPoint> randomNeighbourCell(CellPoint cell, const std::function<std::int32_t()>& random,
                                             const std::function<bool(CellPoint)>& walkable);
/// A cell on the 256 x 256 grid whose byte, without bit 0x20, is above 7.
bool isUnwalkableCell(std::span<const std::uint8_t> grid, CellPoint cell);

/// The pick kinds in the order they are tried: 0 ground item, 1 NPCs, 2 monsters, 3 players, 4 rest spots.
struct PickOrder
{
    std::array<std::int32_t, 5> kinds{};
    std::int32_t count = 0;

    std::span<const std::int32_t> list() const { return {kinds.data(), static_cast<std::size_t>(count)}; }
};

PickOrder pickOrder(bool altHeld, bool healer, bool itemInHand);
/// The interaction window to close for eight open flags: 0 none, else 1 to 7 (see the scene's routing).
std::int32_t firstFlagIndex(const std::array<bool, 8>& flags);
/// Life below a fifth of the maximum, neither being 0.
bool isLowHealth(std::int32_t life, std::int32_t maximum);

} // namespace zq
