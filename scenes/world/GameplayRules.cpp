#include "scenes/world/GameplayRules.hpp"

#include <array>
#include <cmath>
#include <cstdlib>

namespace zq
{

float skillReach(int skill, float range, bool castleMap)
{
    if (castleMap && skill >= 19 && skill <= 23)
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
    if (a <= 0.0f || b <= 0.0f)
    {
        return 1.0f;
    }
    return (a + b) / a;
}

bool isStandAction(int action)
{
    return (action >= 1 && action <= 12) || action == 78;
}

bool skillRepeatsOnTarget(int skill, bool bodyKind2, bool bodyKind1)
{
    if (bodyKind2 && skill != 24 && skill != 25 && skill != 52)
    {
        return false;
    }
    return !(bodyKind1 && skill == 48);
}

bool safeZoneSkillAllowed(int skill, bool castleMap)
{
    // Skills 16, 26, 27, 28 and 48 as bits of one mask.
    constexpr std::uint64_t kAllowed = 0x100001C010000ULL;
    return castleMap && skill >= 0 && skill <= 48 && ((kAllowed >> skill) & 1U) != 0;
}

CellOffset directionOffset(float heading)
{
    constexpr std::array<CellOffset, 8> kOffsets{
        CellOffset{0, 1},  CellOffset{-1, 1}, CellOffset{-1, 0}, CellOffset{-1, -1},
        CellOffset{0, -1}, CellOffset{1, -1}, CellOffset{1, 0},  CellOffset{1, 1},
    };
    // Headings come from the movement and stay within a turn or two; anything else faces no cell.
    if (!(std::abs(heading) < 3600.0f))
    {
        return {};
    }
    const int octant = std::abs(static_cast<int>(heading * 0.022222223f));
    return octant < 8 ? kOffsets[static_cast<std::size_t>(octant)] : CellOffset{};
}

} // namespace zq
