// The joints' context, owned requests and one monster's tick output, as an owning scene wires them.
#include "effects/EffectBridges.hpp"

#include "effects/JointCallbacks.hpp"
#include "effects/SkillEffects.hpp"
#include "world/MonsterTickOutput.hpp"
#include "world/Particles.hpp"
#include "world/World.hpp"

namespace zq
{

// Connects effect containers that reach each other through callbacks and request lists.
// bindJointWorld copies the map pointer, clock and step at the call, while the lambdas holding
// `world` by reference read it when they run, so a context kept for later still has the old clock
// and map. The two spawning functions turn finished request lists into live particles, joints and
// skill effects, and spawnMonsterOutput hands its first two lists to spawnOwnedRequests.
JointWorld bindJointWorld(SkillEffects& effects, const SkillEffectWorld& world)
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
        {
            map->addLight(centre, colour, radius);
        }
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

void spawnOwnedRequests(std::span<const ParticleRequest> particles, std::span<const JointRequest> joints,
                        std::uint16_t owner, const EffectTargets& targets)
{
    for (const ParticleRequest& request : particles)
    {
        Particle* made =
            targets.particles.spawn(request.type, request.position, request.angles, request.light, request.subtype,
                                    request.scale, targets.clockMs, targets.engine, Vec3{});
        // The spawn call takes no owner and may give back null, so the owner is written into the
        // new particle here, before the next spawn.
        if (made != nullptr && request.owned)
        {
            made->owner = owner;
        }
    }
    for (const JointRequest& request : joints)
    {
        // A fresh link for each request keeps the owner of one joint from carrying over to a later
        // one that asked for none.
        JointLink link;
        if (request.owned)
        {
            link.ownerKey = owner;
            link.hasOwner = true;
        }
        targets.joints.spawn(request.kind, request.subtype, request.position, request.angles, link, request.anchor,
                             request.width, targets.engine);
    }
}

// The same random engine goes to the particle, joint, shard and stain calls, so reordering these
// blocks can change the numbers each of them draws.
void spawnMonsterOutput(std::uint16_t id, const MonsterTickOutput& out, const EffectTargets& targets,
                        const std::function<SkillEffectWorld()>& effectWorld)
{
    spawnOwnedRequests(out.particles, out.joints, id, targets);
    for (const Vec3& at : out.shards)
    {
        spawnShards(targets.effects, at, Vec3{}, Vec3{1.0f, 1.0f, 1.0f}, targets.engine);
    }
    if (!out.skills.empty())
    {
        // One context serves the whole loop and ends with this block, as it is a local. Without
        // skill requests effectWorld is not called and may be an empty function; with them, an
        // empty one throws std::bad_function_call.
        const SkillEffectWorld world = effectWorld();
        for (const SkillEffectRequest& request : out.skills)
        {
            targets.effects.spawnCharacterSkill(request, id, world);
        }
    }
    for (const SkillEffectPieceRequest& stain : out.stains)
    {
        targets.effects.addStain(stain, targets.engine);
    }
}

} // namespace zq
