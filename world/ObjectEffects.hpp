// The per-tick effects of monsters and NPCs: appear smoke, fire, smoke and sparks at bones and animation
// frames, arcs between bones, bone flames, flickering lights, work sounds and the two glowing bone trails.
#pragma once

#include "world/MonsterTickOutput.hpp"
#include "world/ObjectGlow.hpp"

#include <random>

namespace zq
{

/// One tick of one visible character with a model and an animated skeleton: appends particle, joint, light,
/// sound, shard and stain requests to `out` and advances the glow values, the appear timer and the trails
/// of `state`. Every random choice draws from `engine` in a fixed order.
void objectEffectsTick(const MonsterPose& pose, ObjectGlow& state, std::mt19937& engine, MonsterTickOutput& out);

/// The cross-section of a trail at a point: 30 units across the heading (points 0 and 1) and 30 units
/// upright (points 2 and 3).
TailQuad emitterTrailSample(Vec3 point, float heading);

/// Adds the newest sample at the front (at most 20 kept) and a faint light at the point.
void stepEmitterTrail(EmitterTrail& trail, Vec3 point, float heading, float clockMs, MonsterTickOutput& out);

/// For characters that skip the full step: each trail repeats its newest sample, so it stands still.
void resetEmitterTrails(ObjectGlow& state);

} // namespace zq
