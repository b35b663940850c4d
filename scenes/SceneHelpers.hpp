// Small helpers that more than one scene file uses. Their names are common ones, hence their own namespace.
#pragma once

#include "core/Math.hpp"
#include "graphics/Sprite.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace zq::scenes
{

constexpr bool between(int value, int low, int high)
{
    return value >= low && value <= high;
}

constexpr bool within(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return value >= low && value <= high;
}

inline float radians(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

inline Matrix4x4 axisRotation(Vec3 axis, float degrees)
{
    return toMatrix4x4(quaternionFromAxisAngle(axis, radians(degrees)));
}

/// The distance on the ground, height left out.
inline float planarDistance(Vec3 a, Vec3 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

/// An opaque grey of brightness v (0..1).
inline std::uint32_t grey(float v)
{
    const std::uint8_t c = colourByte(v);
    return packColour(c, c, c, 255);
}

inline std::uint32_t systemSeed()
{
    std::random_device device;
    return device();
}

} // namespace zq::scenes
