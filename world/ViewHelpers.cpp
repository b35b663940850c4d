// View helpers of the scenes: frustum planes and sphere culling, and a map's sky colour by the time of day.
#include "world/ViewHelpers.hpp"

#include "core/Screenshot.hpp"
#include "data/GameData.hpp"

#include <cmath>

namespace zq
{

namespace
{

// Turns a view-projection matrix into six planes, tests spheres and boxes against them, and mixes
// a map's sky colour from a day and a night colour. The planes are sums and differences of matrix
// rows, so their normals are not of unit length: the sphere test scales its radius to match, while
// the box test needs just a sign. Both tests may answer true for a shape outside near a corner,
// since they try one plane at a time.
std::array<float, 4> matrixRow(const Matrix4x4& m, int i)
{
    // The elements of one row lie four apart, so the array holds the matrix column by column.
    const auto at = [&](int k) { return m.m[static_cast<std::size_t>(k)]; };
    return {at(i), at(4 + i), at(8 + i), at(12 + i)};
}

std::array<float, 4> add(const std::array<float, 4>& a, const std::array<float, 4>& b, float sign)
{
    return {a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2], a[3] + sign * b[3]};
}

} // namespace

FrustumPlanes frustumPlanes(const Matrix4x4& viewProjection)
{
    const std::array<float, 4> r0 = matrixRow(viewProjection, 0);
    const std::array<float, 4> r1 = matrixRow(viewProjection, 1);
    const std::array<float, 4> r2 = matrixRow(viewProjection, 2);
    const std::array<float, 4> r3 = matrixRow(viewProjection, 3);
    // Restates the clip limits as dot products: x >= -w becomes (r3 + r0) . p >= 0 and x <= w
    // becomes (r3 - r0) . p >= 0, so inside is the positive side.
    return {add(r3, r0, 1.0f), add(r3, r0, -1.0f), add(r3, r1, 1.0f), add(r3, r1, -1.0f), r2, add(r3, r2, -1.0f)};
}

bool sphereInFrustum(const FrustumPlanes& planes, Vec3 centre, float radius)
{
    for (const std::array<float, 4>& p : planes)
    {
        const float distance = p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3];
        // Scaling the radius avoids a division by the normal's length: with a normal of length 2,
        // radius 5 is compared as -10.
        if (distance < -radius * std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]))
        {
            return false;
        }
    }
    return true;
}

bool boxInFrustum(const FrustumPlanes& planes, Vec3 min, Vec3 max)
{
    for (const std::array<float, 4>& p : planes)
    {
        // The corner furthest along the plane's normal: when even it is outside, the whole box is.
        const float x = p[0] >= 0.0f ? max.x : min.x;
        const float y = p[1] >= 0.0f ? max.y : min.y;
        const float z = p[2] >= 0.0f ? max.z : min.z;
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0f)
        {
            return false;
        }
    }
    return true;
}

Vec3 mapSkyColour(const GameData& data, std::int32_t mapNumber, const std::tm& localTime)
{
    std::array<std::uint8_t, 3> day{127, 178, 255};
    std::array<std::uint8_t, 3> night{51, 51, 51};
    for (const MapSkyColour& sky : data.clientInfo.skyColours)
    {
        if (static_cast<std::int32_t>(sky.mapNumber) == mapNumber)
        {
            day = sky.day;
            night = sky.night;
        }
    }
    const float minute = static_cast<float>(localTime.tm_min) / 60.0f;
    // The day colour's weight: 07:15 gives 0.25, 20:15 gives 0.75, and the hours not named below
    // stay at 0.
    float w = 0.0f;
    if (localTime.tm_hour == 7)
    {
        w = minute;
    }
    else if (localTime.tm_hour >= 8 && localTime.tm_hour <= 19)
    {
        w = 1.0f;
    }
    else if (localTime.tm_hour == 20)
    {
        w = 1.0f - minute;
    }
    constexpr float kByte = 0.003921569f;
    const auto channel = [&](std::size_t c)
    { return static_cast<float>(day[c]) * kByte * w + static_cast<float>(night[c]) * kByte * (1.0f - w); };
    return {channel(0), channel(1), channel(2)};
}

Vec3 mapSkyColour(const GameData& data, std::int32_t mapNumber)
{
    return mapSkyColour(data, mapNumber, localTimeNow());
}

} // namespace zq
