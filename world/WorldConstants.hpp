// Constants that several world sources share. Their names are common ones, hence their own namespace; included
// by the sources of world/ only.
#pragma once

#include "core/Math.hpp"

#include <cstdint>

namespace zq::worldconstants
{

inline constexpr float kRadiansPerDegree = 0.017453292f;
/// The light colour that leaves a texture as it is.
inline constexpr Vec3 kWhite{1.0f, 1.0f, 1.0f};

/// The side of a map's attribute grid, in cells.
inline constexpr std::int32_t kSide = 256;

/// Helper item types.
inline constexpr std::int32_t kAnimatedHelper = 417;
inline constexpr std::int32_t kRiddenMount = 419;

/// The action a monster plays when it dies.
inline constexpr std::int32_t kDieAction = 6;

} // namespace zq::worldconstants
