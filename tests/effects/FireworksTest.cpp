// Fireworks: when launch points fire, how a rocket climbs and bursts, the sparks' scatter and their streaks.
#include "effects/Fireworks.hpp"

#include "graphics/Sprite.hpp"
#include "tests/world/DummyGraphics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace zq
{
namespace
{

constexpr std::string_view kLaunch = "Sound/eFirecracker1.wav";
constexpr std::string_view kBurst = "Sound/eFirecracker2.wav";

// One call of the light callback, kept so that a test can check its arguments afterwards.
struct Light
{
    Vec3 centre;
    Vec3 colour;
    std::int32_t radius = 0;
};

// Holds what `Fireworks` needs and what it gives back. Members are built in the order they are
// declared: graphics, then the texture in its cache, then the fireworks that take that cache, so
// `fireworks` must stay below the other two. The seed is fixed, so a run can be repeated.
struct FireworkRig
{
    test::DummyGraphics g;
    // The width of 128 is behind the sprite sizes below: a spark of size 0.1 is drawn at 12.8, one
    // of 0.25 at 32.
    const Texture* texture = g.cache->addFlat("Effect/Fire04.jpg", 128, 128, 1, 0xff20a0ff);
    Fireworks fireworks{*g.cache};
    std::mt19937 engine{11};
    std::vector<std::string_view> sounds;
    std::vector<Light> lights;

    // Runs one step. Sounds and lights are cleared first, so what they hold afterwards comes from
    // the latest step only.
    void tick()
    {
        sounds.clear();
        lights.clear();
        fireworks.tick(engine, sounds,
                       [this](Vec3 centre, Vec3 colour, std::int32_t radius) {
                           lights.push_back(Light{centre, colour, radius});
                       });
    }
    std::size_t count(std::string_view sound) const
    {
        return static_cast<std::size_t>(std::count(sounds.begin(), sounds.end(), sound));
    }
};

TEST(Fireworks, LaunchesAtTheCellCentreAHundredUpWhateverTheGround)
{
    FireworkRig rig;
    EXPECT_EQ(rig.fireworks.texture, rig.texture);
    rig.fireworks.launch(10, 20);
    ASSERT_EQ(rig.fireworks.launchers.size(), 1u);
    // The cell centre is 10 x 100 + 50 = 1050 and 20 x 100 + 50 = 2050.
    EXPECT_EQ(rig.fireworks.launchers[0].position, (Vec3{1050.0f, 2050.0f, 100.0f}));
    EXPECT_EQ(rig.fireworks.launchers[0].countdown, 75);
}

TEST(Fireworks, LaunchPointsFireOnlyAtEveryFifthCountdownAboutOneTimeInThree)
{
    FireworkRig rig;
    constexpr int kLaunchers = 300;
    for (int i = 0; i < kLaunchers; ++i)
        rig.fireworks.launch(i, 0);
    // `countdown` is the value the launchers hold going into the tick. They were launched together
    // and run in step, with 15 chances to fire from 75 down to 5, and the tick that starts at 1
    // removes them.
    for (int countdown = 75; countdown >= 1; --countdown)
    {
        ASSERT_EQ(rig.fireworks.launchers.size(), static_cast<std::size_t>(kLaunchers)) << countdown;
        rig.tick();
        const std::size_t fired = rig.count(kLaunch);
        if (countdown % 5 != 0)
        {
            EXPECT_EQ(fired, 0u) << countdown;
        }
        else
        {
            // The two numbers can agree only because the rocket list is emptied at the end of each
            // round.
            EXPECT_EQ(rig.fireworks.rockets.size(), fired) << countdown;
            // One in three of 300 is 100, with a standard deviation of about 8. The range 71 to
            // 129 leaves room for chance but would catch a rate of one in two (150) or one in five
            // (60).
            EXPECT_GT(fired, 70u) << countdown;
            EXPECT_LT(fired, 130u) << countdown;
        }
        // Every new rocket starts at a launch point with a small sideways drift and climbs 26 a step.
        for (const FireworkRocket& rocket : rig.fireworks.rockets)
        {
            EXPECT_FLOAT_EQ(rocket.velocity.z, 26.0f);
            EXPECT_LE(std::abs(rocket.velocity.x), 4.0f);
            EXPECT_LE(std::abs(rocket.velocity.y), 4.0f);
            EXPECT_EQ(rocket.fuse, 11) << "fired and stepped once";
            EXPECT_FLOAT_EQ(rocket.position.z, 126.0f);
        }
        // Only the launch points are under test: what they fired is dropped.
        rig.fireworks.rockets.clear();
        rig.fireworks.sparks.clear();
    }
    EXPECT_TRUE(rig.fireworks.launchers.empty());
}

TEST(Fireworks, ARocketBurstsInItsTwelfthTickBeforeItMoves)
{
    FireworkRig rig;
    const Vec3 start{1050.0f, 2050.0f, 100.0f};
    const Vec3 velocity{3.0f, -2.0f, 26.0f};
    rig.fireworks.rockets.push_back(FireworkRocket{start, velocity, 12});
    for (int tick = 1; tick <= 11; ++tick)
    {
        // Copied before the tick, because the light is cast where the rocket stood and not where
        // it moves to.
        const Vec3 before = rig.fireworks.rockets[0].position;
        rig.tick();
        EXPECT_EQ(rig.count(kBurst), 0u) << tick;
        ASSERT_EQ(rig.lights.size(), 1u);
        EXPECT_EQ(rig.lights[0].centre, before);
        EXPECT_EQ(rig.lights[0].radius, 1);
        // The channels share one brightness g in the ratio 0.4 : 0.3 : 0.2, so g can be recovered
        // from red alone.
        const float g = rig.lights[0].colour.x / 0.4f;
        EXPECT_NEAR(rig.lights[0].colour.y, 0.3f * g, 1e-5f);
        EXPECT_NEAR(rig.lights[0].colour.z, 0.2f * g, 1e-5f);
        // The fuse as it stood before this tick: 12 in tick 1, 2 in tick 11. Dimming starts below
        // 5, so ticks 9, 10 and 11 lose 0.2, 0.4 and 0.6, and the range of 0.7 to 1.0 ends as 0.1
        // to 0.4.
        const int fuse = 13 - tick;
        const float dimmed = fuse < 5 ? 0.2f * static_cast<float>(5 - fuse) : 0.0f;
        EXPECT_GE(g, std::max(0.7f - dimmed, 0.0f) - 1e-5f) << tick;
        EXPECT_LE(g, std::max(1.0f - dimmed, 0.0f) + 1e-5f) << tick;
        ASSERT_EQ(rig.fireworks.rockets.size(), 1u);
    }
    // Eleven moves give 11 x 26 = 286 up and 11 x 3 = 33 along x. A copy is needed because the
    // next tick removes the rocket.
    const Vec3 top = rig.fireworks.rockets[0].position;
    EXPECT_NEAR(top.z - start.z, 286.0f, 1e-3f);
    EXPECT_NEAR(top.x, start.x + 33.0f, 1e-3f);

    rig.tick();
    EXPECT_EQ(rig.count(kBurst), 1u);
    EXPECT_TRUE(rig.fireworks.rockets.empty());
    std::vector<FireworkSpark> burst;
    for (const FireworkSpark& spark : rig.fireworks.sparks)
        if (spark.spread != Fireworks::kTrailSpread)
            burst.push_back(spark);
    ASSERT_EQ(burst.size(), 80u);
    for (const FireworkSpark& spark : burst)
    {
        EXPECT_EQ(spark.previousPosition, top) << "burst where the rocket stood, then stepped once";
        // Born with 50 steps, a burst spark has already used one, since it is stepped in the same
        // tick that creates it.
        EXPECT_EQ(spark.life, 49);
        EXPECT_EQ(spark.spread, burst[0].spread);
        EXPECT_GE(spark.spread, 0);
        EXPECT_LT(spark.spread, 30);
        EXPECT_EQ(spark.colour, burst[0].colour);
    }
    const Vec3 colour = burst[0].colour;
    // Undoes 0.4 + 0.3 x n with n from 0 to 2, so red is 0.4, 0.7 or 1.0. Green goes in tenths up
    // to 0.3.
    const float red = (colour.x - 0.4f) / 0.3f;
    EXPECT_NEAR(red, std::round(red), 1e-4f);
    EXPECT_GE(std::round(red), 0.0f);
    EXPECT_LE(std::round(red), 2.0f);
    const float green = colour.y / 0.1f;
    EXPECT_NEAR(green, std::round(green), 1e-4f);
    EXPECT_LE(std::round(green), 3.0f);
    EXPECT_FLOAT_EQ(colour.z, 0.0f);
}

TEST(Fireworks, SparksOfSpreadZeroScatterWithinAStepAndAHalfOfStraightUp)
{
    FireworkRig rig;
    // 2000 sparks give 6000 velocity components, enough for both ends of the range to turn up, as
    // the checks on `low` and `high` require.
    for (int i = 0; i < 2000; ++i)
        rig.fireworks.addSpark(Vec3{5, 6, 7}, Vec3{1, 0, 0}, 0, rig.engine);
    float low = 100.0f;
    float high = -100.0f;
    for (std::size_t i = 0; i < rig.fireworks.sparks.size(); ++i)
    {
        const FireworkSpark& spark = rig.fireworks.sparks[i];
        EXPECT_EQ(spark.serial, static_cast<std::int32_t>(i));
        EXPECT_EQ(spark.position, (Vec3{5, 6, 7}));
        EXPECT_FLOAT_EQ(spark.size, 0.1f);
        EXPECT_EQ(spark.life, 50);
        // Taking the upward 10 off z gives the three components one common range: whole multiples
        // of 0.15 from -7 to 7, and 7 x 0.15 = 1.05.
        for (float v : {spark.velocity.x, spark.velocity.y, spark.velocity.z - 10.0f})
        {
            EXPECT_GE(v, -1.05f - 1e-5f);
            EXPECT_LE(v, 1.05f + 1e-5f);
            EXPECT_NEAR(v / 0.15f, std::round(v / 0.15f), 1e-3f);
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    EXPECT_NEAR(low, -1.05f, 1e-5f);
    EXPECT_NEAR(high, 1.05f, 1e-5f);
    EXPECT_EQ(rig.fireworks.nextSerial, 2000);
    rig.fireworks.launch(1, 1);
    rig.fireworks.rockets.push_back(FireworkRocket{});
    rig.fireworks.clear();
    EXPECT_TRUE(rig.fireworks.launchers.empty());
    EXPECT_TRUE(rig.fireworks.rockets.empty());
    EXPECT_TRUE(rig.fireworks.sparks.empty());
    // Clearing empties the lists, but the serial numbers run on.
    EXPECT_EQ(rig.fireworks.nextSerial, 2000);
}

TEST(Fireworks, SparksFallUnderGravityAndLiveFiftySteps)
{
    FireworkRig rig;
    rig.fireworks.addSpark(Vec3{}, Vec3{1, 1, 1}, 4, rig.engine);
    rig.fireworks.addSpark(Vec3{}, Vec3{1, 1, 1}, Fireworks::kTrailSpread, rig.engine);
    // Replaces the random scatter so that the path below can be worked out exactly.
    rig.fireworks.sparks[0].velocity = Vec3{1.0f, 0.0f, 10.0f};
    rig.tick();
    ASSERT_EQ(rig.fireworks.sparks.size(), 2u);
    rig.tick();
    ASSERT_EQ(rig.fireworks.sparks.size(), 1u) << "a trail spark lives two steps";
    const FireworkSpark& spark = rig.fireworks.sparks[0];
    // A step moves the spark first and then takes 0.5 off its upward speed: 10 up, then 9.5 more
    // to 19.5, leaving a speed of 9.0.
    EXPECT_EQ(spark.position, (Vec3{2.0f, 0.0f, 19.5f}));
    EXPECT_EQ(spark.previousPosition, (Vec3{1.0f, 0.0f, 10.0f}));
    EXPECT_FLOAT_EQ(spark.velocity.z, 9.0f);
    // Two ticks are done and 47 more make 49, after which the spark must still exist. The fiftieth
    // removes it.
    for (int i = 3; i < 50; ++i)
        rig.tick();
    EXPECT_EQ(rig.fireworks.sparks.size(), 1u);
    rig.tick();
    EXPECT_TRUE(rig.fireworks.sparks.empty());
}

TEST(Fireworks, ATrailSparkDrawsItsWholeStreakOnOnePoint)
{
    FireworkRig rig;
    for (int i = 0; i < 8; ++i)
    {
        // Emptying only the spark list leaves `nextSerial` running, so the eight rounds use
        // serials 0 to 7 and cover the lengths 23 to 30.
        rig.fireworks.sparks.clear();
        rig.fireworks.addSpark(Vec3{40, 50, 60}, Vec3{1, 1, 1}, Fireworks::kTrailSpread, rig.engine);
        std::vector<Sprite> sprites;
        rig.fireworks.draw(0.3f, sprites);
        const FireworkSpark& spark = rig.fireworks.sparks[0];
        EXPECT_EQ(spark.velocity, Vec3{});
        ASSERT_EQ(sprites.size(), static_cast<std::size_t>(spark.serial % 8 + 23));
        for (std::size_t k = 0; k < sprites.size(); ++k)
        {
            EXPECT_EQ(sprites[k].position, (Vec3{40, 50, 60}));
            EXPECT_FLOAT_EQ(sprites[k].size, 128.0f * 0.25f);
            // Spread -1 with two steps left: (11 - 1) x 0.002 x min(k, 10) on every channel.
            EXPECT_NEAR(sprites[k].r, 0.02f * static_cast<float>(std::min<std::size_t>(k, 10)), 1e-6f);
            EXPECT_FLOAT_EQ(sprites[k].g, sprites[k].r);
            EXPECT_EQ(sprites[k].texture, rig.texture);
            EXPECT_FLOAT_EQ(sprites[k].rotation, spark.rotation);
        }
    }
}

TEST(Fireworks, ABurstSparkTrailsAlongItsVelocityInColoursThatMoveOneChannelOver)
{
    FireworkRig rig;
    FireworkSpark spark;
    spark.previousPosition = Vec3{0, 0, 100};
    spark.position = Vec3{10, 0, 200};
    spark.velocity = Vec3{2, 0, 8};
    spark.colour = Vec3{1.0f, 0.5f, 0.25f};
    spark.size = 0.1f;
    spark.spread = 13;
    spark.life = 50;   // b = 25: t = 2, f = 5
    spark.serial = 11; // 25 + 1 sprites
    spark.rotation = 33.0f;
    rig.fireworks.sparks.push_back(spark);
    std::vector<Sprite> sprites;
    rig.fireworks.draw(0.5f, sprites);
    ASSERT_EQ(sprites.size(), 26u);
    // Half-way between the previous position (0, 0, 100) and the current one (10, 0, 200).
    const Vec3 head{5, 0, 150};
    for (std::size_t i = 0; i < sprites.size(); ++i)
    {
        // The head is the last sprite, number 25. Sprite 0 lies 2.5 velocities behind it, at x = 5
        // - 5 = 0 and z = 150 - 20 = 130. The subtraction is unsigned and cannot wrap while i
        // stays at 25 or below.
        const auto behind = 0.1f * static_cast<float>(25 - i);
        EXPECT_NEAR(sprites[i].position.x, head.x - 2.0f * behind, 1e-4f);
        EXPECT_NEAR(sprites[i].position.z, head.z - 8.0f * behind, 1e-4f);
        // Light climbs from 0 at the tail and holds from sprite 10 on, where red is 6.25 x 0.01 x
        // 10 = 0.625.
        const auto light = static_cast<float>(std::min<std::size_t>(i, 10));
        // e0..e3 = blue, red, green, blue; weight 0.01.
        EXPECT_NEAR(sprites[i].r, (5 * 0.25f + 5 * 1.0f) * 0.01f * light, 1e-6f);
        EXPECT_NEAR(sprites[i].g, (5 * 1.0f + 5 * 0.5f) * 0.01f * light, 1e-6f);
        EXPECT_NEAR(sprites[i].b, (5 * 0.5f + 5 * 0.25f) * 0.01f * light, 1e-6f);
        EXPECT_FLOAT_EQ(sprites[i].size, 12.8f);
        EXPECT_EQ(sprites[i].blend, 2);
        EXPECT_FLOAT_EQ(sprites[i].rotation, 33.0f);
    }
    // The last ten steps of life fade it out.
    rig.fireworks.sparks[0].life = 4; // b = 14: t = 1, f = 4; weight 0.004
    sprites.clear();
    rig.fireworks.draw(1.0f, sprites);
    // The shares are now 6 and 4, so red at the head is (3.0 + 1.0) x 0.004 x 10 = 0.16.
    EXPECT_NEAR(sprites.back().r, (6 * 0.5f + 4 * 0.25f) * 0.004f * 10.0f, 1e-6f);
}

} // namespace
} // namespace zq
