// The ambient-effect container: long-lived sprites that world objects and ambient creatures give off (rain
// streaks, fires and smoke, drifting clouds, glows, rising motes, spiralling flares) under one wandering wind,
// optionally kept alive by an owning world object.
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace zq
{

class AmbientEffectTextures;
struct Sprite;

/// What an ambient effect is; a switch over them lists every type, so that a new type must join each of them.
enum class AmbientEffectType : std::int32_t
{
    RainScattered = 0, ///< a rain streak that grows and dims, scattered a little around its point
    Rain = 1,          ///< a rain streak from the second sheet that grows and dims where it was spawned
    Fire = 2,          ///< fire rising and fading; any subtype but 0 larger and slower
    Smoke = 3,         ///< a puff of smoke rising and turning
    Cloud = 4,         ///< a bobbing, turning cloud kept alive by its object; subtype 6 a thin puff of smoke
    Glow = 5,          ///< subtype 6 a hanging, pulsing glow, 7 a falling ember, 8 a rising, swelling glow
    Flare = 6,         ///< a flare spiralling upwards
    RisingMote = 7,    ///< a mote rising on the wind as it shrinks
};

/// One ambient effect. Velocity is in the effect's own frame, turned by the angles every tick.
struct AmbientEffect
{
    AmbientEffectType type = AmbientEffectType::RainScattered;
    std::int32_t subtype = 0;
    Vec3 position;
    Vec3 previousPosition;
    Vec3 startPosition; ///< anchor of the bobbing and spiralling types
    Vec3 angles;        ///< degrees
    Vec3 velocity;
    Vec3 light;
    Vec3 previousLight;
    float scale = 0.0f;
    float previousScale = 0.0f;
    float rotation = 0.0f; ///< degrees
    float previousRotation = 0.0f;
    float rise = 0.0f;  ///< vertical speed of a flare and a rising glow; fall of an ember
    float phase = 0.0f; ///< time or phase offset of clouds, flares and hanging glows
    float spin = 0.0f;  ///< turning rate of a cloud
    float spinBase = 0.0f;
    std::int32_t lifetime = 0;
    std::int32_t owner = -1; ///< index of the owning world object, -1 for none
    bool flip = false;       ///< turning direction of cloud subtypes other than 1, 2, 4 and 5
};

/// What the scene hands to one tick.
struct AmbientEffectsTick
{
    float timeMs = 0.0f;
    /// Whether world object `index` exists and is active (within drawing distance). May be empty.
    std::function<bool(std::int32_t index)> ownerActive;
    /// Told once when an owned cloud expires, so that its object spawns its effects again. May be empty.
    std::function<void(std::int32_t index)> ownerExpired;
};

/// Owned by a scene as a plain member. Main thread only.
class AmbientEffects
{
public:
    static constexpr std::size_t kCapacity = 3000;
    static constexpr float kWindVelocityLimit = 0.6f;
    static constexpr float kWindOffsetLimit = 1.7f;

    /// Appends one effect built by its type's rule and returns it, or null (nothing drawn from the engine,
    /// nothing changed) when the container is full or the type is no AmbientEffectType. `owner` is a world object
    /// index or -1. The pointer is valid until the next spawn, tick or clear.
    AmbientEffect* spawn(AmbientEffectType type, const Vec3& position, const Vec3& angles, const Vec3& light,
                         std::int32_t subtype, float scale, std::mt19937& engine, std::int32_t owner);

    /// One 0.04 s step: the wind, every effect in order, then the expired ones removed in one pass.
    void tick(const AmbientEffectsTick& input, std::mt19937& engine);

    /// Appends one sprite per visible effect, interpolated by alpha (0..1). Allocates nothing beyond the list.
    void draw(const AmbientEffectTextures& textures, float alpha, std::vector<Sprite>& out) const;

    /// Empties the list; the wind and the alternating turn direction stay.
    void clear() { mEffects.clear(); }
    const std::vector<AmbientEffect>& effects() const { return mEffects; }
    std::size_t size() const { return mEffects.size(); }

    Vec2 windVelocity() const { return mWindVelocity; }
    Vec2 windOffset() const { return mWindOffset; }

private:
    void step(AmbientEffect& e, const AmbientEffectsTick& input, std::mt19937& engine) const;

    std::vector<AmbientEffect> mEffects;
    Vec2 mWindVelocity;
    Vec2 mWindOffset;
    bool mAlternate = false; ///< handed to each new cloud, then flipped
};

} // namespace zq
