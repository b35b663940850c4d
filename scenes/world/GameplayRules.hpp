// Small pure rules of the world scene's gameplay: reaches, action tests, the skills allowed in a safe zone and
// the cell a heading points to. They keep no state and touch no globals; angles are degrees.
#pragma once

#include <cstdint>

namespace zq
{

/// A cell offset on the map grid.
struct CellOffset
{
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const CellOffset&, const CellOffset&) = default;
};

/// In cells: 1.8 for skills 19 to 23 when `castleMap` is set, else range x 1.2.
float skillReach(int skill, float range, bool castleMap);
/// range x 1.2.
float extendedRange(float range);
/// (a + b) / a; 1 when a or b is not above 0.
float speedRatio(float a, float b);
/// Actions 1 to 12 and 78.
bool isStandAction(int action);
/// False for body kind 2 with a skill other than 24, 25 and 52, and for body kind 1 with skill 48.
bool skillRepeatsOnTarget(int skill, bool bodyKind2, bool bodyKind1);
/// Only on the castle maps (11 to 16), and only skills 16, 26, 27, 28 and 48, may be cast in a safe zone.
bool safeZoneSkillAllowed(int skill, bool castleMap);
/// The cell offset of the heading's octant; (0, 0) beyond the eighth.
CellOffset directionOffset(float heading);

} // namespace zq
