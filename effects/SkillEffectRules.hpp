// What the per-kind steps of the skill effects share: draws from the scene's engine and the few ways a step
// touches the world (ground, lights, particles, joints, sounds), each a no-op when the scene left it out.
// Included by the skill-effect sources of effects/ only.
#pragma once

#include "effects/Joints.hpp"
#include "effects/SkillEffectWorld.hpp"
#include "world/Particles.hpp"
#include "world/World.hpp"

#include <cstdint>
#include <optional>
#include <random>

namespace zq::skillrules
{

/// The scene's engine; a private one only when a context comes without (tools and tests).
inline std::mt19937& engineOf(const SkillEffectWorld& world)
{
    thread_local std::mt19937 fallback;
    return world.rng != nullptr ? *world.rng : fallback;
}

inline std::uint32_t draw(std::mt19937& engine)
{
    return static_cast<std::uint32_t>(engine());
}
/// r&m
inline std::int32_t masked(std::mt19937& engine, std::uint32_t mask)
{
    return static_cast<std::int32_t>(draw(engine) & mask);
}
/// r(n): 0 to n - 1
inline std::int32_t below(std::mt19937& engine, std::uint32_t n)
{
    return static_cast<std::int32_t>(draw(engine) % n);
}
inline float belowF(std::mt19937& engine, std::uint32_t n)
{
    return static_cast<float>(below(engine, n));
}
inline float maskedF(std::mt19937& engine, std::uint32_t mask)
{
    return static_cast<float>(masked(engine, mask));
}

inline Vec3 turned(Vec3 angles, Vec3 v)
{
    return rotate(rotationFromAngles(angles), v);
}

/// Terrain height; 0 without a map.
inline float groundAt(const SkillEffectWorld& world, float x, float y)
{
    return world.world != nullptr ? world.world->heightAt(x, y) : 0.0f;
}

inline void light(const SkillEffectWorld& world, Vec3 at, Vec3 colour, std::int32_t radius)
{
    if (world.world != nullptr)
        world.world->addLight(at, colour, radius);
}

/// One particle stamped with the clock; null when there is no particle system or it is full.
inline Particle* particle(const SkillEffectWorld& world, std::int32_t type, std::int32_t subtype, Vec3 at, Vec3 angles,
                          Vec3 colour, float scale, Vec3 target = {})
{
    if (world.particles == nullptr)
        return nullptr;
    return world.particles->spawn(type, at, angles, colour, subtype, scale, world.clockMs, engineOf(world), target);
}

/// One joint; null when the scene has no joint system.
inline Joint* joint(const SkillEffectWorld& world, JointKind kind, std::int32_t subtype, Vec3 from, Vec3 angles,
                    JointLink link, Vec3 to, float width)
{
    if (world.joints == nullptr)
        return nullptr;
    return &world.joints->spawn(kind, subtype, from, angles, link, to, width, engineOf(world));
}

inline JointLink ownedByEffect(std::int32_t id)
{
    JointLink link;
    link.targetEffectId = id;
    link.hasTargetEffect = true;
    return link;
}

inline JointLink ownedByCharacter(std::uint16_t key)
{
    JointLink link;
    link.ownerKey = key;
    link.hasOwner = true;
    return link;
}

inline void sound(const SkillEffectWorld& world, const char* path)
{
    if (world.sounds != nullptr)
        world.sounds->emplace_back(path);
}

inline std::optional<Vec3> characterAt(const SkillEffectWorld& world, std::uint16_t key)
{
    return world.position ? world.position(key) : std::nullopt;
}

inline float facingOf(const SkillEffectWorld& world, std::uint16_t key)
{
    return world.facing ? world.facing(key) : 0.0f;
}

inline std::optional<Vec3> boneAt(const SkillEffectWorld& world, std::uint16_t key, std::int32_t bone, Vec3 offset)
{
    return world.bonePoint ? world.bonePoint(key, bone, offset) : std::nullopt;
}

} // namespace zq::skillrules
