// The turn the kit bodies' bones are given, shared by the kit body and the kit player's skeleton.
#pragma once

#include "core/Math.hpp"

namespace zq::testkit
{

inline constexpr float kQuarterTurn = 1.5707964f;

/// The kit bones' turn: local x to +y, local y to +z, local z to +x (about x by 90 degrees, then about z).
inline constexpr Vec3 kBoneTurn{kQuarterTurn, 0.0f, kQuarterTurn};

} // namespace zq::testkit
