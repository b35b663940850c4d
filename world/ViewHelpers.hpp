// View helpers of the scenes: frustum planes and sphere culling, and a map's sky colour by the time of day.
#pragma once

#include "core/Math.hpp"

#include <array>
#include <cstdint>
#include <ctime>

namespace zq
{

class GameData;

/// Six planes (a, b, c, d), not normalised, in the order left, right, bottom, top, near, far.
using FrustumPlanes = std::array<std::array<float, 4>, 6>;

/// The planes of a view-projection matrix whose clip depth runs 0..1 (so the near plane is row 2 alone).
FrustumPlanes frustumPlanes(const Matrix4x4& viewProjection);
/// False when the sphere lies wholly outside one of the planes.
bool sphereInFrustum(const FrustumPlanes& planes, Vec3 centre, float radius);
/// False when the axis-aligned box from min to max lies wholly outside one of the planes.
bool boxInFrustum(const FrustumPlanes& planes, Vec3 min, Vec3 max);

/// A map's sky and fog colour (0..1) at a local time of day: its day colour from 08:00 to 19:59, its night
/// colour from 21:00 to 06:59, blended through 07:00-07:59 and 20:00-20:59. The client information's sky rows
/// give the colours (the last row of the map wins), else day (127, 178, 255) and night (51, 51, 51).
Vec3 mapSkyColour(const GameData& data, std::int32_t mapNumber, const std::tm& localTime);
/// The same at the computer's current local time.
Vec3 mapSkyColour(const GameData& data, std::int32_t mapNumber);

} // namespace zq
