// The arc of a dying body thrown off a ledge toward the side without ground.
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <random>
#include <span>

namespace zq
{

/// The throw of one body; drawn by the character tick through `advanceArc` once per tick.
struct FallMotion
{
    float originX = 0.0f;
    float originY = 0.0f;
    float originZ = 0.0f;
    float angle = 0.0f; ///< degrees: the side the body is thrown to
    float distance = 0.0f;
    float distanceStep = 0.0f;
    float height = 0.0f;
    float verticalSpeed = 0.0f;
    float tilt = 0.0f;
    float previousTilt = 0.0f;
    bool valid = false;

    friend bool operator==(const FallMotion&, const FallMotion&) = default;
};

/// The throw of a body at `position` on the 256 x 256 attribute grid. Invalid when the cell is off the grid
/// or lacks the never-blocks-sight bit 0x20. The body goes toward the neighbour cell (x + 1, then x - 1)
/// that has the no-ground bit 0x08, or along +y when neither has. Draws five numbers from `engine`.
FallMotion edgeFallMotion(std::span<const std::uint8_t> attributes, Vec3 position, std::mt19937& engine);
/// Advances the throw by one tick and returns the body's new position.
Vec3 advanceArc(FallMotion& fall);

} // namespace zq
