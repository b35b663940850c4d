// The conversions with which the particle and ambient-effect sources set up their sprites. Their names are
// common ones, hence their own namespace; included by the sources of world/ only.
#pragma once

#include "core/Math.hpp"
#include "graphics/Sprite.hpp"

#include <algorithm>
#include <cstdint>

namespace zq::particlehelpers
{

inline float f(int value)
{
    return static_cast<float>(value);
}

inline Vec3 grey(float g)
{
    return {g, g, g};
}

/// Nominal sprite side of a texture: pixels divided by its scale, rounded up to a power of two.
inline float nominal(std::int32_t pixels, std::int32_t scale)
{
    return f(nextPowerOfTwo(pixels / std::max(scale, 1)));
}

} // namespace zq::particlehelpers
