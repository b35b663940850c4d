// Fireworks: rockets launched at a cell, their climb, ground light and sounds, and the sparks of their bursts.
#include "effects/Fireworks.hpp"

#include "graphics/Sprite.hpp"
#include "graphics/TextureCache.hpp"
#include "world/RandomDraw.hpp"

#include <algorithm>

namespace zq
{

namespace
{

// Runs fireworks in fixed steps: launchers emit rockets, rockets leave trail sparks and end in a
// burst, and sparks fly, fall and expire. A tick handles the three stages in that order, so a
// rocket fired in a step already climbs in it, and a spark added in a step also ages in it. Each
// stage removes its finished entries once its own loop is over. Drawing only reads the sparks,
// placing each between its last two positions, so several frames can be drawn per step.
constexpr std::int32_t kLauncherSteps = 75;
// The burst comes at fuse 1, after 11 moves, so a rocket climbs 11 * 26 = 286 units above its
// launch point first.
constexpr std::int32_t kFuse = 12;
constexpr int kBurstSparks = 80;
constexpr float kClimb = 26.0f;
constexpr float kGravity = 0.5f;
constexpr std::string_view kLaunchSound = "Sound/eFirecracker1.wav";
constexpr std::string_view kBurstSound = "Sound/eFirecracker2.wav";

// x mod 3 in 0..2 also for negative x.
std::size_t channel(std::int32_t x)
{
    // The C++ remainder keeps the sign of x, so -1 gives -1 + 3 = 2 and not a negative index.
    return static_cast<std::size_t>(((x % 3) + 3) % 3);
}

} // namespace

Fireworks::Fireworks(TextureCache& textures) : texture(textures.get("Effect/Fire04.jpg", true)) {}

void Fireworks::launch(std::int32_t cellX, std::int32_t cellY)
{
    const Vec3 position{(static_cast<float>(cellX) + 0.5f) * 100.0f, (static_cast<float>(cellY) + 0.5f) * 100.0f,
                        100.0f};
    launchers.push_back(FireworkLauncher{position, kLauncherSteps});
}

void Fireworks::clear()
{
    launchers.clear();
    rockets.clear();
    sparks.clear();
}

void Fireworks::addSpark(Vec3 position, Vec3 colour, std::int32_t spread, std::mt19937& engine)
{
    FireworkSpark spark;
    spark.position = spark.previousPosition = position;
    spark.colour = colour;
    spark.spread = spread;
    spark.rotation = static_cast<float>(randomBelow(engine, 360));
    spark.serial = nextSerial;
    // Counting through unsigned makes the serial wrap instead of overflowing a signed integer. A
    // negative serial is still usable in draw, where its remainder by 8 only shortens the streak.
    nextSerial = static_cast<std::int32_t>(static_cast<std::uint32_t>(nextSerial) + 1u);
    if (spread == kTrailSpread)
    {
        spark.size = 0.25f;
        // The tick that adds a trail spark already takes one step off, so it is left for drawing
        // until the next tick removes it.
        spark.life = 2;
    }
    else
    {
        // A spread of -15 or less would leave nothing to draw from: such sparks get no scatter.
        const int m = std::max(spread + 15, 1);
        // The scatter widens with the burst's spread: spread 0 gives m = 15 and draws of -7..7,
        // thus up to 1.05 units per step either way; spread 29 gives m = 44 and -22..21.
        const auto scatter = [&] { return static_cast<float>(randomBelow(engine, m) - m / 2) * 0.15f; };
        spark.velocity.x = scatter();
        spark.velocity.y = scatter();
        // With no scatter, the upward 10 is used up by gravity after 20 steps; the spark falls for
        // the rest of its 50.
        spark.velocity.z = scatter() + 10.0f;
        spark.size = 0.1f;
        spark.life = 50;
    }
    sparks.push_back(spark);
}

void Fireworks::tick(std::mt19937& engine, std::vector<std::string_view>& sounds, const AddLight& addLight)
{
    for (FireworkLauncher& launcher : launchers)
    {
        // Counting down from 75, the test passes at 75, 70 and so on to 5: 15 chances of one in
        // three, about five rockets per launcher. The engine is drawn from only on those steps.
        if (launcher.countdown % 5 == 0 && randomBelow(engine, 3) == 0)
        {
            const auto vx = static_cast<float>(randomBelow(engine, 9) - 4);
            const auto vy = static_cast<float>(randomBelow(engine, 9) - 4);
            rockets.push_back(FireworkRocket{launcher.position, Vec3{vx, vy, kClimb}, kFuse});
            sounds.push_back(kLaunchSound);
        }
        launcher.countdown -= 1;
    }
    std::erase_if(launchers, [](const FireworkLauncher& l) { return l.countdown < 1; });

    // Bursts append to sparks, not to rockets, so the rocket references stay valid.
    for (FireworkRocket& rocket : rockets)
    {
        if (rocket.fuse == 1)
        {
            // These draws are made once per burst, so its 80 sparks share one colour and spread.
            // Red is 0.4, 0.7 or 1.0, green 0 to 0.3, and blue is zero.
            const std::uint32_t a = engine();
            const std::uint32_t b = engine();
            const std::uint32_t c = engine();
            const Vec3 colour{0.4f + 0.3f * static_cast<float>(b % 3u), 0.1f * static_cast<float>(c & 3u), 0.0f};
            const auto spread = static_cast<std::int32_t>(a % 30u);
            for (int i = 0; i < kBurstSparks; ++i)
            {
                addSpark(rocket.position, colour, spread, engine);
            }
            sounds.push_back(kBurstSound);
        }
        addSpark(rocket.position, Vec3{1.0f, 1.0f, 1.0f}, kTrailSpread, engine);
        // A flicker between 0.7 and 1.0, drawn even without a light callback, so the random
        // sequence does not depend on whether lights are wanted.
        float glow = static_cast<float>((engine() & 3u) + 7u) * 0.1f;
        if (rocket.fuse < 5)
        {
            // The light dies down over the last four steps: fuse 4 loses 0.2, fuse 1 loses 0.8,
            // and the clamp keeps it from going negative.
            glow = std::max(glow - 0.2f * static_cast<float>(5 - rocket.fuse), 0.0f);
        }
        if (addLight)
        {
            addLight(rocket.position, Vec3{0.4f * glow, 0.3f * glow, 0.2f * glow}, 1);
        }
        rocket.fuse -= 1;
        rocket.position = rocket.position + rocket.velocity;
    }
    std::erase_if(rockets, [](const FireworkRocket& r) { return r.fuse < 1; });

    for (FireworkSpark& spark : sparks)
    {
        spark.life -= 1;
        // The old position must be saved before the move, since draw blends from it.
        spark.previousPosition = spark.position;
        spark.position = spark.position + spark.velocity;
        spark.velocity.z -= kGravity;
    }
    std::erase_if(sparks, [](const FireworkSpark& s) { return s.life < 1; });
}

void Fireworks::draw(float alpha, std::vector<Sprite>& sprites) const
{
    if (texture == nullptr)
    {
        return;
    }
    for (const FireworkSpark& spark : sparks)
    {
        const Vec3 p = lerp(spark.previousPosition, spark.position, alpha);
        const float size = textureSpriteSize(*texture, spark.size);
        // The colour's channels rotate as life runs down. With spread 12 and life 49, b is 12 + 12
        // = 24, so t = 2 and f = 4, and red becomes six parts blue and four parts red.
        const std::int32_t b = spark.spread + spark.life / 4;
        const std::int32_t t = b / 10;
        const auto f = static_cast<float>(b % 10);
        const float colour[3] = {spark.colour.x, spark.colour.y, spark.colour.z};
        const float e0 = colour[channel(t)];
        const float e1 = colour[channel(t + 1)];
        const float e2 = colour[channel(t + 2)];
        const float e3 = colour[channel(t + 3)];
        // The two mixing weights add up to 10 and brightness reaches 10, so 0.001 * 10 brings the
        // full colour back to its own level. Below life 10 the spark fades out.
        const float w = 0.001f * static_cast<float>(std::min(spark.life, 10));
        const Vec3 mixed{((10.0f - f) * e0 + f * e1) * w, ((10.0f - f) * e1 + f * e2) * w,
                         ((10.0f - f) * e2 + f * e3) * w};
        const std::int32_t s = spark.serial % 8 + 22;
        // The streak is laid from its far end to the spark itself: i = 0 lies s tenths of a step's
        // velocity behind and is black, i = 10 onwards has full brightness, and i = s sits exactly
        // at p.
        for (std::int32_t i = 0; i <= s; ++i)
        {
            const auto brightness = static_cast<float>(std::min(i, 10));
            sprites.push_back(makeSprite(texture, p - spark.velocity * (0.1f * static_cast<float>(s - i)), size,
                                         mixed * brightness, spark.rotation));
        }
    }
}

} // namespace zq
