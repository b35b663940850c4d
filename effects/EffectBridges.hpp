// What an owning scene wires between the characters, the skill effects and the joints: the joints' context
// bound to the skill effects, the spawning of particle and joint requests with their owner, and the handling of
// one monster's tick output in the scene's order. The world scene uses these, and so do the tests that run the
// containers together without a scene.
#pragma once

#include "core/Math.hpp"
#include "effects/Joints.hpp"
#include "effects/SkillEffectWorld.hpp"

#include <cstdint>
#include <functional>
#include <random>
#include <span>

namespace zq
{

class Particles;
class SkillEffects;
struct JointRequest;
struct MonsterTickOutput;
struct ParticleRequest;

/// The joints' context: the character position copied from `world`, the effect lookups and the callbacks of
/// slots 6 to 9, 11 and 12 reaching `effects` with `world`, the ground and the lights of `world`'s map (none
/// without a map: height 0, no light); the action slot stays empty for the caller. `effects` and `world` must
/// outlive the result.
JointWorld bindJointWorld(SkillEffects& effects, const SkillEffectWorld& world);

/// Where requests are spawned.
struct EffectTargets
{
    SkillEffects& effects;
    Particles& particles;
    Joints& joints;
    std::mt19937& engine;
    float clockMs = 0.0f; ///< stamped on every particle
};

/// Particle requests, then joint requests, in order: a particle or joint asked to be owned gets `owner` as its
/// owner; the others have none.
void spawnOwnedRequests(std::span<const ParticleRequest> particles, std::span<const JointRequest> joints,
                        std::uint16_t owner, const EffectTargets& targets);

/// One monster's tick output: its particle and joint requests owned by `id`, its shard bursts, its skill
/// requests (through one skill effect context from `effectWorld`, built only when there is a request) and its
/// ground stains, in that order.
void spawnMonsterOutput(std::uint16_t id, const MonsterTickOutput& out, const EffectTargets& targets,
                        const std::function<SkillEffectWorld()>& effectWorld);

} // namespace zq
