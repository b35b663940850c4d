// What the world scene wires between the characters, the skill effects and the joints, for tests that run them
// together: a joint context whose effect callbacks reach the real bodies, and the handler that turns one monster's
// tick output into spawns in the scene's order.
#pragma once

#include "effects/JointCallbacks.hpp"
#include "effects/Joints.hpp"
#include "effects/SkillEffects.hpp"
#include "world/MonsterTickOutput.hpp"
#include "world/Particles.hpp"
#include "world/World.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <random>

namespace zq::test
{

/// A joint context bound as the world scene binds it: the character position copied from `world`, the effect
/// lookups and the callbacks of slots 6 to 9, 11 and 12 reaching `effects` with `world`; slot 10 stays empty.
/// Both arguments must outlive the result.
inline JointWorld boundJointWorld(SkillEffects& effects, const SkillEffectWorld& world)
{
    JointWorld bridge;
    bridge.position = world.position;
    bridge.effectPosition = [&effects](std::int32_t id) { return effects.effectPosition(id); };
    bridge.effectFrame = [&effects](std::int32_t id) { return effects.effectFrame(id); };
    World* map = world.world;
    bridge.groundHeight = [map](float x, float y) { return map != nullptr ? map->heightAt(x, y) : 0.0f; };
    bridge.addLight = [map](Vec3 centre, Vec3 colour, std::int32_t radius)
    {
        if (map != nullptr)
            map->addLight(centre, colour, radius);
    };
    bridge.sparks = [&world](Vec3 at, Vec3 angles) { jointSparkParticles(at, angles, world); };
    bridge.laser = [&effects, &world](const Joint& joint) { effects.spawnLaser(joint, world); };
    bridge.jointEffect = [&effects, &world](const Joint& joint) { effects.spawnFromJoint(joint, world); };
    bridge.burst = [&world](Vec3 at, Vec3 angles, Vec3 light) { jointParticleBurst(at, angles, light, world); };
    bridge.retarget = [&effects, &world](std::int32_t id, Vec3 at) { effects.retarget(id, at, world); };
    bridge.energyBurst = [&world](Vec3 at, Vec3 angles, Vec3 colour, std::int32_t arrived)
    { jointEnergyBurst(at, angles, colour, arrived, world); };
    bridge.clockMs = world.clockMs;
    bridge.step = world.step;
    return bridge;
}

/// The world scene's handler of one monster's tick output, in its order: particle and joint requests, shards,
/// skill requests (through a skill effect context built once, and only for a monster that left one), stains.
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
        for (const ParticleRequest& request : out.particles)
        {
            Particle* p = particles.spawn(request.type, request.position, request.angles, request.light,
                                          request.subtype, request.scale, clockMs, engine, Vec3{});
            if (p != nullptr && request.owned)
                p->owner = id;
        }
        for (const JointRequest& request : out.joints)
        {
            JointLink link;
            if (request.owned)
            {
                link.ownerKey = id;
                link.hasOwner = true;
            }
            joints.spawn(request.kind, request.subtype, request.position, request.angles, link, request.anchor,
                         request.width, engine);
        }
        for (const Vec3& at : out.shards)
            spawnShards(effects, at, Vec3{}, Vec3{1.0f, 1.0f, 1.0f}, engine);
        if (!out.skills.empty())
        {
            const SkillEffectWorld world = effectWorld();
            ++contextsBuilt;
            for (const SkillEffectRequest& request : out.skills)
                effects.spawnCharacterSkill(request, id, world);
        }
        for (const SkillEffectPieceRequest& stain : out.stains)
            effects.addStain(stain, engine);
    }
};

} // namespace zq::test
