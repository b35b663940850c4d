// The general particle container: short-lived camera-facing sprites in eighteen types (ParticleType: fire, smoke,
// sparks, shine, blood, explosions, lightning, flames, rings, flares, petals, drops), stepped every 0.04 s tick
// and turned into sprites every frame.
#pragma once

#include "core/Math.hpp"
#include "world/ParticleKinds.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace zq
{

class ParticleTextures;
struct Sprite;

/// One particle. Velocity is in the particle's own frame: every tick it is turned by the Euler angles
/// before it moves the particle. The previous* fields hold the values of the step before, for drawing.
struct Particle
{
    ParticleType type = ParticleType::Fire;
    std::int32_t subtype = 0; ///< variant; a flare turns from 0 to 1 when its owner acts
    Vec3 position;
    Vec3 previousPosition;
    Vec3 angles; ///< degrees; angles.x is also the sprite rotation of fire, other fire and flame bursts
    Vec3 velocity;
    Vec3 light; ///< RGB, may exceed 1
    float scale = 0.0f;
    float rise = 0.0f;     ///< vertical speed of fire, other fire, smoke, sparks, flares and swelling fire
    float rotation = 0.0f; ///< sprite rotation, degrees
    std::int32_t lifetime = 0;
    std::int32_t frame = 0; ///< animation cell; the landed flag of a petal
    Vec3 previousLight;
    float previousScale = 0.0f;
    float previousRotation = 0.0f;
    float previousAngleX = 0.0f;
    std::int32_t previousFrame = 0;
    Vec3 baseLight; ///< the spawn colour of smoke subtypes 1, 3 and 11
    Vec3 origin;    ///< spiral centre of a flare
    float phase = 0.0f;
    std::uint16_t owner = 0xFFFF; ///< character key, 0xFFFF for none; set by the caller after spawn
};

/// Owned by a scene as a plain member. Main thread only.
class Particles
{
public:
    static constexpr std::size_t kCapacity = 3000;
    static constexpr std::uint16_t kNoOwner = 0xFFFF;

    /// Terrain height at (x, y). Required whenever a spark, ground smoke or petal lives.
    using HeightAt = std::function<float(float x, float y)>;
    /// Adds a dynamic light with its radius in terrain cells. Required whenever an explosion or lightning lives.
    using AddLight = std::function<void(Vec3 position, Vec3 colour, std::int32_t radius)>;
    /// The current body action of the character with a key, empty when there is none. May be empty itself.
    using OwnerAction = std::function<std::optional<std::int32_t>(std::uint16_t key)>;

    /// The scene seeds the tick engine once, from the system's random device.
    explicit Particles(std::uint32_t seed) : mEngine(seed) {}

    /// Appends one particle built by its type's rule and returns it, or null (nothing drawn from the engine,
    /// nothing added) when the container is full or the type is no ParticleType. `time` is the caller's clock in
    /// milliseconds (smoke and flames); `target` matters to a bright spark of subtype 2 only. The pointer is valid
    /// until the next spawn, tick or clear; callers use it at once to set the owner.
    Particle* spawn(ParticleType type, const Vec3& position, const Vec3& angles, const Vec3& light,
                    std::int32_t subtype, float scale, float time, std::mt19937& engine, const Vec3& target);
    /// A bluish puff (smoke, subtype 12) at a point.
    Particle* spawnGlowPuff(const Vec3& position, std::mt19937& engine);

    /// One 0.04 s step of every particle, drawing from the container's own engine; then the expired ones are
    /// removed in one pass, the survivors keeping their order.
    void tick(const HeightAt& heightAt, const AddLight& addLight, const OwnerAction& ownerAction);

    /// Appends at most two sprites per particle (a cross-fade between animation cells), interpolated between
    /// the previous and the current step by alpha (0..1). Allocates nothing beyond the caller's list.
    void draw(const ParticleTextures& textures, float alpha, std::vector<Sprite>& out) const;

    void clear() { mParticles.clear(); }
    const std::vector<Particle>& particles() const { return mParticles; }
    std::size_t size() const { return mParticles.size(); }

private:
    void step(Particle& p, const HeightAt& heightAt, const AddLight& addLight, const OwnerAction& ownerAction);

    std::vector<Particle> mParticles;
    std::mt19937 mEngine;
};

} // namespace zq
