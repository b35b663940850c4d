// The gameplay rules of the world scene.
#include "scenes/world/GameplayRules.hpp"

#include "data/SkillNumbers.hpp"
#include "scenes/SceneHelpers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zq
{

namespace
{

// Turns plain numbers about the hero, a target or a map cell into answers on reach, order timing,
// ammunition, walking and picking. Nothing is kept between calls: the caller gathers the values,
// calls one rule and acts on the result. The exception to read-only input is hitMomentReached,
// which updates the caller's countdown, so it has to run once per tick. Randomness and the
// walkability test come in as functions, so randomNeighbourCell knows nothing of the map.
constexpr std::int32_t kGridSide = 256;
constexpr std::int32_t kMaxNeighbourTries = 11;

using scenes::within;

} // namespace

float attackRange(bool spear, bool crossbow, bool bow, bool bonus)
{
    if (bow || crossbow)
    {
        return bonus ? 7.0f : 6.0f;
    }
    if (bonus)
    {
        return 7.0f;
    }
    return spear ? 2.2f : 1.8f;
}

float skillReach(std::int32_t skill, float range, bool meleeFlag)
{
    // A swing ignores `range` altogether; anything else gets the widened reach, so a range of 6
    // becomes 7.2.
    if (meleeFlag && within(skill, SkillSwingFirst, SkillSwingLast))
    {
        return 1.8f;
    }
    return extendedRange(range);
}

float extendedRange(float range)
{
    return range * 1.2f;
}

float speedRatio(float a, float b)
{
    // The guard also keeps a zero `a` out of the division. With a = 2 and b = 1 the result is 1.5.
    if (a <= 0.0f || b <= 0.0f)
    {
        return 1.0f;
    }
    return (a + b) / a;
}

bool actionBlocksOrders(std::int32_t action, bool locked, float progress)
{
    // Progress below 0.7 blocks whatever the action is. The exemption is applied last, so actions
    // 78 to 80 take orders even while locked.
    const bool blocking = action == 130 || locked || progress < 0.7f || within(action, 34, 92);
    return blocking && !within(action, 78, 80);
}

bool isStandAction(std::int32_t action)
{
    return within(action, 1, 12) || action == 78;
}

bool skillRepeatsOnTarget(std::int32_t skill, bool bodyKind2, bool bodyKind1)
{
    if (bodyKind2 && skill != SkillSpreadShot && skill != SkillRangedRepeat && skill != SkillPiercingShot)
    {
        return false;
    }
    return !(bodyKind1 && skill == SkillSwellLife);
}

bool safeZoneSkillAllowed(std::int32_t skill, bool castleMap)
{
    // The barrier, the party buffs and the life swell: the ones a castle map lets through its safe zones.
    return castleMap &&
           (skill == SkillSoulBarrier || within(skill, SkillBlueRing, SkillOrangeRing) || skill == SkillSwellLife);
}

bool ammunitionMissing(bool crossbowRight, bool bowLeft, std::int32_t rightType, std::int32_t rightCount,
                       std::int32_t leftType, std::int32_t leftCount)
{
    // The crossbow decides first: when both weapon flags are set, the bow's arrows are not looked
    // at.
    if (crossbowRight)
    {
        return !(leftType == kBolts && leftCount >= 1);
    }
    return bowLeft && !(rightType == kArrows && rightCount >= 1);
}

std::optional<std::int32_t> emptyHand(bool bow, bool crossbow, std::int32_t rightType, std::int32_t leftType)
{
    if (bow && rightType == -1)
    {
        return 0;
    }
    if (crossbow && leftType == -1)
    {
        return 1;
    }
    return std::nullopt;
}

bool emptyRightMeleeLeft(std::int32_t rightType, std::int32_t leftType)
{
    return rightType == -1 && within(leftType, 0, 95);
}

bool hitMomentReached(std::int32_t& countdown, float threshold, const AnimationPoint& animation)
{
    // A threshold of 0 or less switches this path off and leaves only the countdown. The small
    // tolerance lets a progress that rounding left just short of the threshold still count.
    if (threshold > 0.0f && animation.playing && within(animation.action, 34, 91) &&
        animation.progress >= threshold - 0.0001f)
    {
        countdown = -1;
        return true;
    }
    // Tested before the decrement, so a countdown of 2 gives false, false, then true on the third
    // call. It stays below 1 afterwards and later calls return true again, so the caller must act
    // on the first.
    const bool due = countdown < 1;
    --countdown;
    return due;
}

std::int32_t walkOrderDelay(std::int32_t cells)
{
    if (cells <= 2)
    {
        return 0;
    }
    if (cells == 3)
    {
        return 5;
    }
    // Four cells give 16 ticks; three cells would give 13 here, which is why they are handled
    // above.
    return 3 * cells + 4;
}

std::int32_t stepRelation(bool following, CellPoint target, CellPoint current, CellPoint clicked)
{
    if (!following)
    {
        return 2;
    }
    // Each axis is compared alone, so a diagonal neighbour still counts as one cell away.
    if (std::abs(current.x - target.x) > 1 || std::abs(current.y - target.y) > 1)
    {
        return 0;
    }
    return clicked == target ? 1 : 2;
}

CellPoint directionOffset(float heading)
{
    static constexpr std::array<CellPoint, 8> kOffsets{
        {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}}};
    // The factor is 1/45 and the cast drops the fraction: a heading of 100 gives 2.2, octant 2,
    // the step (-1, 0).
    const std::int32_t octant = std::abs(static_cast<std::int32_t>(heading * 0.022222223f));
    if (octant >= static_cast<std::int32_t>(kOffsets.size()))
    {
        return {};
    }
    return kOffsets[static_cast<std::size_t>(octant)];
}

std::array<Vec3, 2> pointsTowards(Vec3 a, Vec3 b)
{
    const Vec3 along = b - a;
    // The floor of 1 avoids dividing by zero; when both points coincide, the two results are
    // simply `a`. The distances are not capped at `b`, so the points can lie beyond it.
    const float distance = std::max(std::sqrt(dot(along, along)), 1.0f);
    const Vec3 unit = along * (1.0f / distance);
    return {a + unit * 120.0f, a + unit * 240.0f};
}

std::optional<CellPoint> randomNeighbourCell(CellPoint cell, const std::function<std::int32_t()>& random,
                                             const std::function<bool(CellPoint)>& walkable)
{
    for (std::int32_t tries = 0; tries < kMaxNeighbourTries;)
    {
        const std::int32_t rx = random();
        const std::int32_t ry = random();
        if (rx == 1 && ry == 1)
        {
            continue;
        }
        // Counted only after the centre draw is rejected, so drawing the cell itself costs no try.
        ++tries;
        const CellPoint next{cell.x + rx - 1, cell.y + ry - 1};
        if (walkable(next))
        {
            return next;
        }
    }
    return std::nullopt;
}

bool isUnwalkableCell(std::span<const std::uint8_t> grid, CellPoint cell)
{
    // False here means only that the cell is not known to be blocked; a cell past the end of a
    // short grid gets the same answer below.
    if (!within(cell.x, 0, kGridSide - 1) || !within(cell.y, 0, kGridSide - 1))
    {
        return false;
    }
    const auto index = static_cast<std::size_t>(cell.y * kGridSide + cell.x);
    // Bit 0x20 is masked out before comparing: 0x24 becomes 4 and passes, 0x28 becomes 8 and is
    // unwalkable.
    return index < grid.size() && (grid[index] & ~0x20u) > 7;
}

PickOrder pickOrder(bool altHeld, bool healer, bool itemInHand)
{
    PickOrder order;
    const auto add = [&order](std::int32_t kind) { order.kinds[static_cast<std::size_t>(order.count++)] = kind; };
    if (altHeld)
    {
        if (!itemInHand)
        {
            add(0);
        }
        add(1);
        add(2);
        add(3);
        add(4);
        return order;
    }
    // Healers try players before monsters, others the reverse. Kind 0 is left out while an item is
    // in hand, and the five kinds at most just fill the array.
    add(healer ? 3 : 2);
    add(healer ? 2 : 3);
    add(1);
    if (!itemInHand)
    {
        add(0);
    }
    add(4);
    return order;
}

std::int32_t firstFlagIndex(const std::array<bool, 8>& flags)
{
    if (!flags[0] && !flags[1] && !flags[2] && flags[3])
    {
        return 4;
    }
    // Flags 4 and 5 share index 5, so later flags map to their own position. The lowest set flag
    // wins: flags 1 and 6 together give 2.
    static constexpr std::array<std::int32_t, 8> kIndexOfFlag{1, 2, 3, 4, 5, 5, 6, 7};
    for (std::size_t i = 0; i < flags.size(); ++i)
    {
        if (flags[i])
        {
            return kIndexOfFlag[i];
        }
    }
    return 0;
}

bool isLowHealth(std::int32_t life, std::int32_t maximum)
{
    // Converted to double because integer division would give 0 for any life below the maximum. 19
    // of 100 is low, 20 of 100 is not.
    return life != 0 && maximum != 0 && static_cast<double>(life) / static_cast<double>(maximum) < 0.2;
}

} // namespace zq
