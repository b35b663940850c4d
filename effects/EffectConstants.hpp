// Constants that several effect sources share. Their names are common ones, hence their own namespace; included
// by the sources of effects/ only.
#pragma once

#include "core/Math.hpp"

#include <numbers>

namespace zq::effectconstants
{

/// The light colour that leaves a texture as it is.
inline constexpr Vec3 kWhite{1.0f, 1.0f, 1.0f};
/// Radians per degree.
inline constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

} // namespace zq::effectconstants
