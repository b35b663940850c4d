// What the world scene wires between the characters, the skill effects and the joints, for tests that run them
// together without a scene: the scene's own bindings (effects/EffectBridges.hpp) under the names the tests use,
// the tick-output handler counting the skill effect contexts it builds.
#pragma once

#include "effects/EffectBridges.hpp"
#include "effects/Joints.hpp"
#include "effects/SkillEffects.hpp"
#include "world/MonsterTickOutput.hpp"
#include "world/Particles.hpp"

#include <cstdint>
#include <functional>
#include <random>

namespace zq::test
{

/// A joint context bound as the world scene binds it; slot 10 stays empty. Both arguments must outlive the
/// result.
inline JointWorld boundJointWorld(SkillEffects& effects, const SkillEffectWorld& world)
{
    return bindJointWorld(effects, world);
}

/// The world scene's handler of one monster's tick output, counting the skill effect contexts it builds.
struct TickOutputSpawner
{
    SkillEffects& effects;
    Particles& particles;
    Joints& joints;
    std::mt19937& engine;
    std::function<SkillEffectWorld()> effectWorld;
    float clockMs = 0.0f;
    int contextsBuilt = 0;

    void operator()(std::uint16_t id, const MonsterTickOutput& out)
    {
        const EffectTargets targets{effects, particles, joints, engine, clockMs};
        spawnMonsterOutput(id, out, targets,
                           [this]
                           {
                               ++contextsBuilt;
                               return effectWorld();
                           });
    }
};

} // namespace zq::test
