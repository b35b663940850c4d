// What world objects do in a tick: fires and smoke, lights, sprays, doors, kicked bones, fading roofs,
// storms and the requests they leave for the owning scene. World::tickObject runs them by map and type.
#pragma once

#include "core/Math.hpp"
#include "world/WorldObject.hpp"
#include "world/WorldTickContext.hpp"

#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace zq
{

class World;

/// The object's bone matrices in world space (turned by its angles, scaled, placed at its position) at its
/// animation frame interpolated by alpha (1: the current frame). Empty without a model.
void objectBones(const WorldObject& object, std::vector<Matrix3x4>& out, float alpha = 1.0f);

/// A flame (variant 0: a fire particle on every other call and always a light of radius 4) or smoke
/// (variants 1 and 2) at the offset turned by the object's angles, jittered by up to 8 units each way.
void emitObjectFire(World& world, const WorldObject& object, WorldTickContext& context, std::mt19937& engine,
                    std::int32_t variant, Vec3 offset);

/// A smoke particle at a jittered point ahead of a bone; draws twice even when the bone is missing.
void emitBoneSpray(const WorldObject& object, std::span<const Matrix3x4> bones, std::int32_t bone, float forward,
                   WorldTickContext& context, std::mt19937& engine);

/// A small ambient effect beside a bone, when the bone exists and the context has ambient effects.
void emitBoneAmbient(const WorldObject& object, std::span<const Matrix3x4> bones, std::int32_t bone,
                     WorldTickContext& context, std::mt19937& engine);

} // namespace zq
