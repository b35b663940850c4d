// Small geometry of flying effects and sweeps, shared by the skill effects and the world scene.
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <span>

namespace zq
{

struct Model;

/// The origin plus (0, distance, 0) turned about z by the heading in degrees.
Vec3 pointAhead(Vec3 origin, float heading, float distance);
/// A point on the sweep from (a, headingA) to (b, headingB) at progress 0..1: both ends are pulled back by
/// the distance along their heading, the pulled-back points are blended, and the blend is pushed out again
/// along the heading turned the shorter way round. Progress 0 gives a, 1 gives b.
Vec3 arrowPathPoint(Vec3 a, float headingA, Vec3 b, float headingB, float distance, float progress);
/// How far behind the holder a swung weapon sits: -180 for item types 96 to 127, else -150.
float arrowStartOffset(std::int32_t itemType);
/// The fading of the afterimage stages 1 to 4 (0.6 down to 0.3); any other stage is 1.
float stageFactor(std::int32_t stage);
/// Where a swung weapon's model stands: the origin lifted by 100, less the offset turned about z by the heading
/// and scaled by the distance.
Vec3 beamStart(Vec3 origin, Vec3 offset, float heading, float distance);
/// The centre of the box around the model's vertices carried by their bones in the pose. Left out: the excluded
/// mesh, meshes whose texture name begins with "hid", meshes flagged hidden, and vertices whose bone the pose
/// does not hold. (0, 0, 0) when nothing is left.
Vec3 posedBoundsCenter(const Model& model, std::span<const Matrix3x4> pose, std::int32_t excludedMesh);

} // namespace zq
