// The ground the world camera can see around the hero, as a quadrilateral in cells, and the area test that
// decides which world objects are worth posing.
#pragma once

#include "core/Math.hpp"

#include <array>
#include <cstdint>

namespace zq
{

/// Four corners P0..P3 in cell units (world units / 100): the four x values, then the four y values.
struct GroundArea
{
    std::array<float, 4> x{};
    std::array<float, 4> y{};

    /// True when the point (cells) lies inside every edge by more than the margin; the margin is in square
    /// cells (a cross product), so a negative one asks the point to lie that far inside.
    bool contains(float px, float py, float margin) const;
    /// The object's 16-cell block centre must lie well inside (margin -180), then the object itself (margin -50
    /// for type 80 on map 0, -40 on map 10, -30 elsewhere).
    bool objectVisible(std::int32_t mapNumber, std::int32_t type, Vec3 position) const;
};

/// The area around the centre (world units) for a view of `viewWidth` interface units and the camera's extra
/// view distance: a trapezoid turned by 45 degrees about the vertical axis.
GroundArea visibleGroundArea(Vec2 centre, float viewWidth, float extraDistance);

} // namespace zq
