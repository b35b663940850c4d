// One cross-section of a ribbon effect: four points around a centre, shared by joints, beams and trails.
#pragma once

#include "core/Math.hpp"

#include <array>

namespace zq
{

/// Points 0 and 1 span the horizontal ribbon, points 2 and 3 the vertical one.
struct TailQuad
{
    std::array<Vec3, 4> points{};
};

/// The cross-section of the given width at centre, turned by the Euler angles (degrees).
inline TailQuad makeTailQuadRotated(Vec3 centre, const Matrix3x4& rotation, float width)
{
    const float h = width * 0.5f;
    TailQuad quad;
    quad.points[0] = centre + rotate(rotation, Vec3{-h, 0.0f, 0.0f});
    quad.points[1] = centre + rotate(rotation, Vec3{h, 0.0f, 0.0f});
    quad.points[2] = centre + rotate(rotation, Vec3{0.0f, 0.0f, -h});
    quad.points[3] = centre + rotate(rotation, Vec3{0.0f, 0.0f, h});
    return quad;
}

inline TailQuad makeTailQuad(Vec3 centre, Vec3 angles, float width)
{
    return makeTailQuadRotated(centre, rotationFromAngles(angles), width);
}

} // namespace zq
