// Ambient-effect spawn rules, the wind, the per-type step and the sprites of a frame.
#include "world/AmbientEffects.hpp"

#include "graphics/Sprite.hpp"
#include "graphics/Texture.hpp"
#include "world/AmbientEffectTextures.hpp"
#include "world/ParticleHelpers.hpp"
#include "world/RandomDraw.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Keeps a capped set of short-lived effects and turns them into sprites. Spawning fills in an
// entry by type and subtype; a tick then moves the shared wind, ages and steps the entries, and
// erases those whose lifetime has run out. Each tick first saves position, light, scale and
// rotation, and drawing blends from those saved values to the current ones, so it can run several
// times between ticks without changing anything.
constexpr std::int32_t kAmbientTypeCount = 8;

using particlehelpers::f;

using particlehelpers::grey;

using particlehelpers::nominal;

// A rising fire puff (type 3, and type 4 subtype 6 with its own scale).
void spawnPuff(AmbientEffect& e, float scale, std::mt19937& engine)
{
    e.scale = scale;
    e.lifetime = 25 + randomBelow(engine, 5);
    e.rotation = f(randomBelow(engine, 360));
    e.velocity = {0.4f * f(randomBelow(engine, 10) + 5), 0.0f, 0.2f * f(randomBelow(engine, 10) + 5)};
}

// A slow bob around the start height, by the scene clock.
float bobbedZ(const AmbientEffect& e, float timeMs)
{
    // Swings 20 units either way; at 0.0002 radians per millisecond a full bob takes about 31
    // seconds.
    return e.startPosition.z + 20.0f * std::sin((timeMs + e.phase) * 0.0002f);
}

} // namespace

AmbientEffect* AmbientEffects::spawn(AmbientEffectType type, const Vec3& position, const Vec3& angles,
                                     const Vec3& light, std::int32_t subtype, float scale, std::mt19937& engine,
                                     std::int32_t owner)
{
    // A number past the types (a cast one) spawns nothing, as a full container does.
    const auto number = static_cast<std::int32_t>(type);
    // Refusal comes before the first random draw, so a rejected spawn leaves the engine's sequence
    // and the cloud alternation as they were.
    if (mEffects.size() >= kCapacity || number < 0 || number >= kAmbientTypeCount)
    {
        return nullptr;
    }
    AmbientEffect e;
    e.type = type;
    e.subtype = subtype;
    e.position = position;
    e.startPosition = position;
    e.angles = angles;
    e.light = light;
    e.scale = scale;
    // Holds for glow subtypes other than 6, 7 and 8, which set no lifetime below: they survive one
    // tick and are erased by the second.
    e.lifetime = 2;
    e.owner = owner;
    switch (type)
    {
    case AmbientEffectType::RainScattered:
    case AmbientEffectType::Rain:
        e.lifetime = 20;
        // Replaces the caller's scale with 0.8 to 1.3.
        e.scale = 0.1f * f(8 + randomBelow(engine, 6));
        if (type == AmbientEffectType::RainScattered)
        {
            e.position.x += f(randomBelow(engine, 10) - 5);
            e.position.y += f(randomBelow(engine, 10) - 5);
            e.position.z += f(randomBelow(engine, 10) - 5);
        }
        break;
    case AmbientEffectType::Fire:
        e.lifetime = 20 + randomBelow(engine, 5);
        if (subtype == 0)
        {
            e.scale = 0.5f + 0.02f * f(randomBelow(engine, 10));
            e.velocity.x = 0.4f * f(randomBelow(engine, 10) + 5);
            e.velocity.y = 0.4f * f(randomBelow(engine, 10) - 5);
            e.velocity.z = 0.2f * f(randomBelow(engine, 10) + 5);
        }
        else
        {
            e.scale = 1.0f + 0.1f * f(randomBelow(engine, 10));
            e.velocity.x = 0.2f * f(randomBelow(engine, 10) + 5);
            e.velocity.y = 0.2f * f(randomBelow(engine, 10) - 5);
            e.velocity.z = 0.1f * f(randomBelow(engine, 10) + 5);
        }
        break;
    case AmbientEffectType::Smoke:
        spawnPuff(e, 0.5f, engine);
        break;
    case AmbientEffectType::Cloud:
        // A puff leaves here, before the alternation below, so it does not disturb the turning
        // directions of the real clouds.
        if (subtype == 6)
        {
            spawnPuff(e, 0.2f, engine);
            break;
        }
        e.lifetime = 30;
        e.phase = f(randomBelow(engine, 1000));
        e.position.x += f(randomBelow(engine, 500) - 250);
        e.position.y += f(randomBelow(engine, 500) - 250);
        e.position.z += f(20 + randomBelow(engine, 20));
        // The bob is computed from the start height, so the random lift must be copied there;
        // otherwise the first step would drop the cloud back to the height it was asked for.
        e.startPosition.z = e.position.z;
        e.spinBase = 0.01f * f(randomBelow(engine, 100));
        e.scale = 0.01f * f(180 + randomBelow(engine, 20));
        // Successive clouds get opposite flips; the step ignores the flip for subtypes 1, 2, 4 and
        // 5, which have a fixed direction.
        e.flip = mAlternate;
        mAlternate = !mAlternate;
        // For a cloud the caller's scale is the base turning speed; its size was drawn just above.
        e.spin = 0.01f * f(randomBelow(engine, 30)) + scale;
        break;
    case AmbientEffectType::Glow:
        if (subtype == 6)
        {
            e.lifetime = 30;
            e.phase = f(randomBelow(engine, 1000));
            e.scale = 0.01f * f(180 + randomBelow(engine, 20));
            // Here the caller's scale widens the scatter instead of the glow: 1 gives up to 100
            // units either way.
            e.position.x += f(randomBelow(engine, 200) - 100) * scale;
            e.position.y += f(randomBelow(engine, 200) - 100) * scale;
            e.position.z += f(20 + randomBelow(engine, 20));
            e.startPosition.z = e.position.z;
        }
        else if (subtype == 7)
        {
            e.lifetime = 30;
            e.velocity.y = f(6 + randomBelow(engine, 4)) * scale;
            e.rise = 0.005f * f(randomBelow(engine, 200));
            e.scale = 0.01f * f(120 + randomBelow(engine, 20)) * scale;
            e.rotation = f(randomBelow(engine, 360));
        }
        else if (subtype == 8)
        {
            e.lifetime = 24;
            e.scale = 0.8f * scale;
            e.velocity.y = -0.3f * f(32 + randomBelow(engine, 8));
            e.rotation = f(randomBelow(engine, 360));
        }
        break;
    case AmbientEffectType::Flare:
        if (subtype == 4)
        {
            e.lifetime = 40;
            e.rise = 1.0f + 0.05f * f(randomBelow(engine, 100));
        }
        else
        {
            e.lifetime = 60;
            e.rise = 1.0f + 0.04f * f(randomBelow(engine, 100));
        }
        e.phase = f(randomBelow(engine, 300) - 150);
        e.angles = {};
        e.scale += 0.01f * f(randomBelow(engine, 6));
        e.rotation = f(randomBelow(engine, 360));
        break;
    case AmbientEffectType::RisingMote:
        e.lifetime = 10 + randomBelow(engine, 10);
        // At a caller's scale of 1 this gives 0.50 to 0.99. The step takes 0.05 off each tick and
        // ends the mote near 0.1, so a small one can go before its lifetime is up.
        e.scale = 0.01f * f(50 + randomBelow(engine, 50)) * scale;
        break;
    }
    // Must follow the switch, which changes these values: a draw before the first tick then blends
    // between equal states and shows the effect where it was placed.
    e.previousLight = e.light;
    e.previousScale = e.scale;
    e.previousRotation = e.rotation;
    e.previousPosition = e.position;
    mEffects.push_back(e);
    // Points into the container, so it must not be kept across a tick, which may erase the entry.
    return &mEffects.back();
}

void AmbientEffects::tick(const AmbientEffectsTick& input, std::mt19937& engine)
{
    // One gust changes the wind velocity by at most 0.6 per axis.
    const auto gust = [&engine] { return 0.0006f * f(randomBelow(engine, 2001) - 1000); };
    mWindVelocity.x = std::clamp(mWindVelocity.x + gust(), -kWindVelocityLimit, kWindVelocityLimit);
    mWindVelocity.y = std::clamp(mWindVelocity.y + gust(), -kWindVelocityLimit, kWindVelocityLimit);
    // The offset sums the velocity, so the wind drifts smoothly. At its limit it stays pinned
    // until the velocity changes sign.
    mWindOffset.x = std::clamp(mWindOffset.x + mWindVelocity.x, -kWindOffsetLimit, kWindOffsetLimit);
    mWindOffset.y = std::clamp(mWindOffset.y + mWindVelocity.y, -kWindOffsetLimit, kWindOffsetLimit);

    for (AmbientEffect& e : mEffects)
    {
        // Lowered before the step, so the step sees the ticks still left: a lifetime of 20 is
        // first stepped as 19.
        e.lifetime -= 1;
        e.previousPosition = e.position;
        e.previousLight = e.light;
        e.previousScale = e.scale;
        e.previousRotation = e.rotation;
        if (e.velocity != Vec3{})
        {
            // The velocity is in the effect's own axes and is turned by its angles here. Fire and
            // puffs add it once more in their step, along the world axes.
            e.position = e.position + rotate(rotationFromAngles(e.angles), e.velocity);
        }
        step(e, input, engine);
    }
    // Runs after all steps, so a step has the last word: it can renew an effect that reached 0 or
    // end one early by setting 0.
    std::erase_if(mEffects, [](const AmbientEffect& e) { return e.lifetime <= 0; });
}

void AmbientEffects::step(AmbientEffect& e, const AmbientEffectsTick& input, std::mt19937& engine) const
{
    const float t = input.timeMs;
    const float life = f(e.lifetime);
    switch (e.type)
    {
    case AmbientEffectType::RainScattered:
    case AmbientEffectType::Rain:
        e.scale += 0.03f;
        // Twenty steps of 0.05 take a light of 1 down to 0 just as the drop's 20 ticks end.
        e.light = e.light - grey(0.05f);
        break;
    case AmbientEffectType::Fire:
        e.position = e.position + e.velocity;
        e.velocity.x *= 0.95f;
        e.velocity.y *= 0.95f;
        // Brightness follows the remaining life alone and replaces the spawn light; it stays above
        // 1 until 10 ticks are left.
        e.light = grey(0.1f * life);
        e.velocity.z += 0.3f;
        e.scale += e.subtype == 0 ? 0.07f : 0.09f;
        break;
    case AmbientEffectType::Smoke:
    case AmbientEffectType::Cloud:
        if (e.type == AmbientEffectType::Smoke || e.subtype == 6)
        {
            e.position = e.position + e.velocity;
            e.velocity.x *= 0.95f;
            e.velocity.y *= 0.95f;
            e.velocity.z += 0.6f;
            e.position.x += f(randomBelow(engine, 4) - 2);
            e.position.y += f(randomBelow(engine, 4) - 2);
            e.position.z += 0.8f * f(randomBelow(engine, 4) - 2);
            e.scale += 0.05f;
            e.light = grey(life * (e.type == AmbientEffectType::Smoke ? 0.04f : 0.02f));
            e.rotation += f(1 + randomBelow(engine, 2));
            break;
        }
        // A cloud: kept alive while its object is active; its object hears once when it ends. Only owned
        // clouds ask or tell: -1 names no object.
        if (e.owner >= 0 && input.ownerActive && input.ownerActive(e.owner))
        {
            e.lifetime = 50;
        }
        if (e.lifetime <= 0 && e.owner >= 0 && input.ownerExpired)
        {
            // Called while the tick is still looping over the effects; the cloud itself is erased
            // only after that loop.
            input.ownerExpired(e.owner);
        }
        e.position.z = bobbedZ(e, t);
        {
            // Taken from the clock rather than added up per tick: a spin of 1 turns by 20 per
            // second.
            const float turn = t * e.spin * 0.02f;
            bool backwards = e.flip;
            if (e.subtype == 1 || e.subtype == 4)
            {
                backwards = false;
            }
            else if (e.subtype == 2 || e.subtype == 5)
            {
                backwards = true;
            }
            e.rotation = backwards ? e.spinBase - turn : e.spinBase + turn;
        }
        break;
    case AmbientEffectType::Glow:
        if (e.subtype == 6)
        {
            e.lifetime = 10; // lives until the list is emptied
            e.position.z = bobbedZ(e, t);
            e.light = {0.36f, 0.3f, 0.24f};
            // The factor is pi / 1800, so the angle runs from 0 to pi every 1800 ms and the sine
            // stays positive: the scale swells from 1.8 to 2.3 at 900 ms and back.
            e.scale = 1.8f + 0.5f * std::sin(std::fmod(std::trunc(t + e.phase), 1800.0f) * 0.0017453292f);
        }
        else if (e.subtype == 7)
        {
            e.rise += 1.0f;
            e.scale += 0.03f;
            e.velocity.y -= 0.1f;
            // The growing rise is subtracted, so this glow sinks faster each tick.
            e.position.z -= e.rise;
            float k = 1.0f;
            if (e.lifetime < 5)
            {
                e.scale -= 0.1f;
                // With 4 ticks left the factor drops from 1 to 0.5, then by 0.125 a tick down to
                // 0.
                k = 0.125f * life;
            }
            e.light = {0.725f * k, 0.572f * k, 0.333f * k};
        }
        else if (e.subtype == 8)
        {
            e.rise += 0.02f;
            if (e.lifetime < 6)
            {
                e.velocity = {};
                // The light is 6/24 = 0.25 on the last growing tick, then halves: 0.125, 0.0625
                // and so on.
                e.light = e.light * 0.5f;
            }
            else
            {
                e.scale += e.rise;
                e.position.z += 20.0f * e.rise;
                e.light = grey(life / 24.0f);
                // Keeps 42% per tick, so nearly all the sideways travel falls in the first few
                // ticks: 10 units, then 4.2, then 1.8.
                e.velocity = e.velocity * 0.42f;
            }
        }
        break;
    case AmbientEffectType::Flare:
    {
        // Life falls by 1 a tick, so the angle moves 0.1 radian: 60 ticks make nearly one full
        // circle of radius 40 around the start, while the height climbs by a steady rise.
        const float u = 0.1f * (life + e.phase);
        e.position.x = e.startPosition.x + 40.0f * std::sin(u);
        e.position.y = e.startPosition.y - 40.0f * std::cos(u);
        e.position.z += e.rise;
        const bool long4 = e.subtype == 4;
        e.scale -= long4 ? 0.004f : 0.002f;
        if (e.lifetime <= (long4 ? 30 : 20))
        {
            e.light = e.light * 0.9090909f;
        }
        break;
    }
    case AmbientEffectType::RisingMote:
        e.scale -= 0.05f;
        // The jitter of up to 0.4 is drawn per mote, while the wind offset is shared, so motes
        // drift together but not in step.
        e.position.x += 0.5f * (0.0004f * f(randomBelow(engine, 2001) - 1000) + mWindOffset.x);
        e.position.y += 0.5f * (0.0004f * f(randomBelow(engine, 2001) - 1000) + mWindOffset.y);
        e.position.z += 2.5f;
        // Light equals scale, so a mote fades as it shrinks.
        e.light = grey(e.scale);
        if (e.scale <= 0.1f)
        {
            e.lifetime = 0;
        }
        break;
    }
}

void AmbientEffects::draw(const AmbientEffectTextures& textures, float alpha, std::vector<Sprite>& out) const
{
    const float a = alpha;
    for (const AmbientEffect& e : mEffects)
    {
        // The 60 must match the flare lifetime set at spawn; the first tick makes it 59.
        if (e.type == AmbientEffectType::Flare && e.subtype != 4 && e.lifetime == 60)
        {
            continue; // not stepped yet: it would show at its centre before the spiral places it
        }
        // The enum value is the picture index, so the enum and the path list must keep the same
        // order.
        const Texture* texture = textures.forType(static_cast<int>(e.type));
        if (texture == nullptr)
        {
            continue;
        }
        const float s = e.previousScale + (e.scale - e.previousScale) * a;
        const float size = nominal(texture->width, texture->scale) * s;
        const float stretch = nominal(texture->height, texture->scale) * s;
        // Written as a negated test so that a NaN size is skipped too, along with zero and
        // negative ones.
        if (!(size > 0.0f && stretch > 0.0f))
        {
            continue;
        }
        const Vec3 colour = lerp(e.previousLight, e.light, a);
        Sprite sprite = makeSprite(texture, lerp(e.previousPosition, e.position, a), size, colour,
                                   (e.type == AmbientEffectType::Glow && e.subtype == 6)
                                       ? 0.0f
                                       : e.previousRotation + (e.rotation - e.previousRotation) * a);
        sprite.stretch = stretch;
        sprite.blend = texture->hasAlpha ? 1 : 2;
        out.push_back(sprite);
    }
}

} // namespace zq
