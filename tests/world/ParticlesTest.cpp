// The particle container with seeded engines and fake world callables: the spawn and step rule of every type
// and subtype as one table, the cap and unknown types, the ground, owner and lifetime cases, and the sprites.
#include "world/Particles.hpp"

#include "graphics/Sprite.hpp"
#include "tests/support/FieldChecks.hpp"
#include "tests/world/FakeTextures.hpp"
#include "world/ParticleTextures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace
{

using zq::Particle;
using zq::Particles;
using zq::ParticleType;
using zq::Vec3;

// The values a row can check. Speed is not a member of Particle but is worked out in valueOf. The
// order is also the index into the names in nameOf, so a new entry has to go into both at the same
// place.
enum class Field
{
    Lifetime,
    Scale,
    Rotation,
    Rise,
    X,
    Y,
    Z,
    VelocityX,
    VelocityY,
    VelocityZ,
    Speed,
    Red,
    Green,
    Blue,
    AngleX,
    AngleY,
    AngleZ,
    Frame,
    Subtype,
    Phase,
};

// Gives each field as a float, so that one kind of check serves whole numbers such as lifetime and
// frame as well as real values.
float valueOf(const Particle& p, Field field)
{
    switch (field)
    {
    case Field::Lifetime:
        return static_cast<float>(p.lifetime);
    case Field::Scale:
        return p.scale;
    case Field::Rotation:
        return p.rotation;
    case Field::Rise:
        return p.rise;
    case Field::X:
        return p.position.x;
    case Field::Y:
        return p.position.y;
    case Field::Z:
        return p.position.z;
    case Field::VelocityX:
        return p.velocity.x;
    case Field::VelocityY:
        return p.velocity.y;
    case Field::VelocityZ:
        return p.velocity.z;
    // The length of the velocity, for types whose direction is random while their speed follows a
    // rule, such as ground smoke 1 with speed 15.
    case Field::Speed:
        return zq::length(p.velocity);
    case Field::Red:
        return p.light.x;
    case Field::Green:
        return p.light.y;
    case Field::Blue:
        return p.light.z;
    case Field::AngleX:
        return p.angles.x;
    case Field::AngleY:
        return p.angles.y;
    case Field::AngleZ:
        return p.angles.z;
    case Field::Frame:
        return static_cast<float>(p.frame);
    case Field::Subtype:
        return static_cast<float>(p.subtype);
    case Field::Phase:
        return p.phase;
    }
    // Each enumerator returns above, so this is reached only by a value outside the enum.
    return 0.0f;
}

const char* nameOf(Field field)
{
    static const char* const names[] = {"lifetime", "scale",   "rotation", "rise",  "x",       "y",     "z",
                                        "vx",       "vy",      "vz",       "speed", "red",     "green", "blue",
                                        "angle x",  "angle y", "angle z",  "frame", "subtype", "phase"};
    // Indexed by the enum's number without a bounds check: a name missing from the list would
    // label the later fields wrongly or read past its end.
    return names[static_cast<int>(field)];
}

using Check = zq::test::FieldCheck<Field>;
using zq::test::changed;
using zq::test::changedIn;
using zq::test::eq;
using zq::test::in;

using F = Field;

// Every row spawns at (100, 200, 300) with light (0.5, 0.6, 0.7), scale 1, clock 1000 ms and target (0, 0, 0)
// unless it says otherwise, on ground of height 0.
struct Row
{
    const char* name;
    ParticleType type;
    int subtype;
    // Checked on the particle as spawned. It is its own reference at that point, so checks of a
    // change only make sense in afterTick.
    std::vector<Check> afterSpawn;
    // Checked after one tick, with the spawned copy as the reference for changes. Not evaluated
    // when ends is set, because no particle is left to read.
    std::vector<Check> afterTick;
    int lights = 0; ///< addLight calls in the tick
    // Compared for each light call that was made, so it has no effect in rows where lights is 0.
    int lightRadius = 0;
    Vec3 angles{};
    // The row then expects an empty container after the tick.
    bool ends = false; ///< the particle ends in its first tick
};

// sin(2) is about 0.909, so kK2 is about 0.973. Both hold only for the clock of 1000 ms that the
// table test passes to spawn.
const float kSin2 = std::sin(2.0f); // the clock term of the type-8 flames at 1000 ms
const float kK2 = 0.3f * kSin2 + 0.7f;

const std::vector<Row>& rows()
{
    // Built on the first call and kept, as later calls return the same table. Fields a row does
    // not name are not checked. Ranges cover random draws, and after the tick they follow from the
    // spawn range: spark 0 starts with lifetime 24 to 39, so its red lies between 23/16 and 38/16
    // one tick later. Fixed values follow from the row's inputs: smoke 12 starts with red 0.8 and
    // keeps 0.95 of it, which is 0.76, and shine 0 has scale sin(0.17453 x 17), about 0.174, at
    // lifetime 17.
    static const std::vector<Row> table = {
        {"fire 0",
         ParticleType::Fire,
         0,
         {eq(F::Lifetime, 24), in(F::VelocityY, -4.7f, -3.2f), in(F::Scale, 1.28f, 1.91f), in(F::Rotation, 0, 359),
          eq(F::Z, 300), eq(F::Frame, 0)},
         {eq(F::Lifetime, 23), changed(F::Scale, -0.04f), eq(F::Rise, 0.004f), changed(F::Z, 0.04f),
          changedIn(F::Y, -4.7f, -3.2f), eq(F::Frame, 0)}},
        {"fire 1",
         ParticleType::Fire,
         1,
         {in(F::Scale, 0.10f, 0.13f)},
         {changed(F::Scale, 0.004f), in(F::VelocityY, -4.7f * 0.98f, -3.2f * 0.98f)}},
        {"fire 5 (type 10)",
         ParticleType::OtherFire,
         5,
         {in(F::Scale, 1.28f, 1.91f)},
         {changed(F::Rotation, 5), changed(F::Scale, -0.04f)}},
        {"fire 7",
         ParticleType::Fire,
         7,
         {in(F::VelocityY, -1.5f, 1.6f), in(F::Scale, 1.024f, 1.528f)},
         {changed(F::Scale, -0.04f)}},
        {"fire 8 (type 10)",
         ParticleType::OtherFire,
         8,
         {eq(F::Scale, 1)},
         {changed(F::Rotation, 5), eq(F::Scale, 0.95f)}},
        {"fire 10", ParticleType::Fire, 10, {eq(F::Scale, 1)}, {eq(F::Scale, 0.95f), changed(F::Rotation, 0)}},
        {"fire, other subtype",
         ParticleType::Fire,
         3,
         {eq(F::Scale, 1), in(F::Rotation, 0, 359)},
         {eq(F::Scale, 1.004f), in(F::VelocityY, -4.7f * 0.98f, -3.2f * 0.98f)}},

        {"smoke 12",
         ParticleType::Smoke,
         12,
         {eq(F::Red, 0.8f), eq(F::Green, 0.8f), eq(F::Blue, 1.0f), eq(F::Lifetime, 20), eq(F::Scale, 1.25f),
          in(F::Rotation, 0, 359)},
         {eq(F::Lifetime, 19), eq(F::Red, 0.76f), eq(F::Green, 0.76f), eq(F::Blue, 0.95f), eq(F::Scale, 1.275f)}},
        {"smoke 1",
         ParticleType::Smoke,
         1,
         {eq(F::Lifetime, 50), in(F::Scale, 0.8f, 1.11f), in(F::X, 68, 131), in(F::Y, 168, 231), in(F::Z, 332, 395),
          in(F::AngleX, -45, 44), eq(F::AngleY, 0), in(F::AngleZ, 0, 359), in(F::VelocityY, -47, -40)},
         {eq(F::Red, 0.49f), eq(F::Green, 0.98f), eq(F::Blue, 0.784f), changed(F::Scale, 0.05f),
          in(F::VelocityY, -18.8f, -16.0f)}},
        {"smoke 3",
         ParticleType::Smoke,
         3,
         {eq(F::Lifetime, 10), in(F::Scale, 0.8f, 1.11f), eq(F::X, 100), eq(F::Y, 200), eq(F::Z, 300),
          in(F::AngleX, -45, 44), in(F::VelocityY, -47, -40)},
         {eq(F::Red, 0.9f), eq(F::Green, 0.9f), eq(F::Blue, 1.125f), changed(F::Scale, 0.1f)}},
        {"smoke 11",
         ParticleType::Smoke,
         11,
         {eq(F::Lifetime, 50), eq(F::Scale, 1), in(F::X, 68, 131), in(F::Z, 332, 395)},
         {eq(F::Red, 0.49f), eq(F::Green, 0.588f), eq(F::Blue, 0.686f), changed(F::Scale, 0.05f)}},
        {"smoke 2",
         ParticleType::Smoke,
         2,
         {eq(F::Lifetime, 50), in(F::Scale, 0.64f, 1.27f), in(F::Rotation, 0, 359), in(F::Rise, 6.0f, 9.1f)},
         {eq(F::Red, 0.98f), changed(F::Rise, -0.1f), changedIn(F::Z, 5.9f, 9.0f), changedIn(F::X, -1.8f, -1.18f),
          changed(F::Scale, -0.01f)}},
        {"smoke 13",
         ParticleType::Smoke,
         13,
         {eq(F::Lifetime, 20), in(F::Scale, 0.504f, 0.8295f), eq(F::Rise, 7), in(F::AngleX, 0, 359),
          eq(F::Rotation, 280)},
         {eq(F::Red, 1.9f), eq(F::Rise, 7.2f), changed(F::Z, 7.2f), changed(F::Scale, 0.055f)}},
        {"smoke 4",
         ParticleType::Smoke,
         4,
         {eq(F::Lifetime, 16), in(F::Scale, 0.48f, 0.79f), eq(F::Rotation, 280)},
         {eq(F::Red, 0.471f * 1.875f), eq(F::Green, 0.395f * 1.875f), eq(F::Blue, 0.314f * 1.875f), eq(F::Rise, 0.2f),
          changed(F::Z, 0.2f), changed(F::Scale, 0.05f)}},
        {"smoke, other subtype",
         ParticleType::Smoke,
         0,
         {eq(F::Lifetime, 16), in(F::Scale, 0.48f, 0.79f)},
         {eq(F::Red, 1.875f), eq(F::Blue, 1.875f), changed(F::Z, 0.2f), changed(F::Scale, 0.05f)}},

        {"spark 0",
         ParticleType::Spark,
         0,
         {in(F::Scale, 0.4f, 0.7f), in(F::Lifetime, 24, 39), in(F::AngleZ, 0, 359), in(F::Rise, 6, 21),
          in(F::Speed, 2.0f, 3.9f), eq(F::VelocityZ, 0)},
         {in(F::Lifetime, 23, 38), in(F::Red, 23.0f / 16, 38.0f / 16), changed(F::Rise, -2), changedIn(F::Z, 6, 21)}},
        {"spark 2",
         ParticleType::Spark,
         2,
         {in(F::Scale, 0.8f, 1.4f), in(F::Lifetime, 24, 39), in(F::Speed, 6.0f, 11.7f)},
         {changed(F::Rise, -2)}},
        {"spark 3",
         ParticleType::Spark,
         3,
         {in(F::Scale, 0.4f, 0.7f), in(F::Speed, 2.0f, 3.9f)},
         {changed(F::Rise, -2)}},
        {"spark, other subtype",
         ParticleType::Spark,
         1,
         {in(F::Lifetime, 8, 15), in(F::Scale, 0.4f, 0.7f), eq(F::Speed, 0), eq(F::Rise, 0)},
         {changed(F::Z, 0), eq(F::Rise, -2)}},

        {"shine 0",
         ParticleType::Shine,
         0,
         {eq(F::AngleX, 45), eq(F::Lifetime, 18), eq(F::Scale, 1)},
         {eq(F::Lifetime, 17), eq(F::Scale, std::sin(0.17453f * 17))}},
        {"shine 1",
         ParticleType::Shine,
         1,
         {},
         {eq(F::Scale, 0.75f * std::sin(0.17453f * 17)), changed(F::Rotation, -12)}},
        {"shine 2", ParticleType::Shine, 2, {}, {eq(F::Scale, 0.4f * std::sin(0.17453f * 17))}},
        {"shine 3", ParticleType::Shine, 3, {}, {eq(F::Scale, 0.42f * std::sin(0.17453f * 17))}},

        {"blood",
         ParticleType::Blood,
         0,
         {eq(F::Lifetime, 12), in(F::Scale, 0.4f, 0.55f), in(F::AngleX, 0, 359), eq(F::Red, 0.1f), eq(F::Green, 0),
          in(F::VelocityY, -23, -8), in(F::VelocityZ, -3, 2)},
         {eq(F::Frame, 0), in(F::VelocityY, -23 * 0.95f, -8 * 0.95f)}},
        {"blood, turned by the given angles",
         ParticleType::Blood,
         0,
         {in(F::VelocityX, 8, 23), in(F::VelocityY, -0.001f, 0.001f)},
         {},
         0,
         0,
         {0, 0, 90}},
        {"explosion 0",
         ParticleType::Explosion,
         0,
         {eq(F::Lifetime, 20)},
         {eq(F::Frame, 0), eq(F::Lifetime, 19)},
         1,
         4},
        {"explosion 1", ParticleType::Explosion, 1, {eq(F::Lifetime, 20)}, {eq(F::Frame, 0)}, 0},
        {"ring",
         ParticleType::Ring,
         0,
         {eq(F::Lifetime, 20)},
         {eq(F::Scale, 3.0f * std::sin(190.0f * 0.017453292f) + 2.0f), eq(F::Red, 3.8f)}},

        {"burst 0", ParticleType::BrightSpark, 0, {eq(F::Lifetime, 2)}, {eq(F::Scale, 0.5f), eq(F::Lifetime, 1)}},
        {"burst 1",
         ParticleType::BrightSpark,
         1,
         {in(F::AngleX, 0, 359), in(F::AngleY, 0, 359), in(F::AngleZ, 0, 359), eq(F::Speed, 50), eq(F::Lifetime, 2)},
         {},
         0,
         0,
         {},
         true},
        {"burst 2 towards the target",
         ParticleType::BrightSpark,
         2,
         {eq(F::Lifetime, 15), eq(F::VelocityX, -10), eq(F::VelocityY, -20), eq(F::VelocityZ, -30)},
         {eq(F::Red, 2.8f), changed(F::Scale, 0.05f), changed(F::X, -10), changed(F::Z, -30)}},
        {"burst 3", ParticleType::BrightSpark, 3, {eq(F::Lifetime, 5)}, {eq(F::Scale, 0.8f)}},

        {"lightning",
         ParticleType::Thunder,
         0,
         {in(F::Scale, 0.6f, 1.3f), in(F::Rotation, 0, 359), eq(F::Lifetime, 2)},
         {changed(F::Rotation, 20)}},

        {"flame 0",
         ParticleType::Flame,
         0,
         {eq(F::Lifetime, 20), in(F::VelocityZ, 19.2f, 38.25f), in(F::Scale, 0.64f, 1.27f)},
         {changedIn(F::Z, 19.2f, 38.25f), changed(F::Red, 0), changed(F::Rotation, 0)}},
        {"flame 1",
         ParticleType::Flame,
         1,
         {eq(F::Lifetime, 15), in(F::Scale, 1.32f, 1.63f), in(F::VelocityY, 0.6f, 1.05f), eq(F::Red, 0.5f)},
         {in(F::Rotation, 0, 359), eq(F::Red, 0.45f), eq(F::Green, 0.55f), eq(F::Blue, 0.65f)}},
        {"flame 2",
         ParticleType::Flame,
         2,
         {eq(F::Lifetime, 10), in(F::Y, 200, 200.395f), in(F::VelocityY, 0.105f / 15, 0.5f / 15), eq(F::Red, kK2),
          eq(F::Green, 0.5f * kK2), eq(F::Blue, 0.5f * kK2)},
         {eq(F::Red, kK2 - 0.05f)}},
        {"flame 3",
         ParticleType::Flame,
         3,
         {eq(F::Lifetime, 10), eq(F::VelocityY, 0), eq(F::Y, 200), eq(F::Red, kK2), eq(F::Blue, 0.5f * kK2)},
         {eq(F::Red, kK2), in(F::Rotation, 0, 359)}},

        {"glow 0",
         ParticleType::Lightning,
         0,
         {eq(F::Scale, 0.15f), eq(F::Lifetime, 2), eq(F::Red, 1.0f), eq(F::Green, 1.1f), eq(F::Blue, 1.2f)},
         {eq(F::Scale, 0.15f)},
         1,
         3},
        {"glow 1", ParticleType::Lightning, 1, {eq(F::Scale, 0), eq(F::Lifetime, 10)}, {eq(F::Scale, 0)}, 1, 3},
        {"glow 2",
         ParticleType::Lightning,
         2,
         {eq(F::Scale, 1), eq(F::Lifetime, 20)},
         {eq(F::Scale, 1.1f), eq(F::Red, 0.95f), eq(F::Green, 1.9f), eq(F::Blue, 1.52f)},
         1,
         3},
        {"glow, other subtype", ParticleType::Lightning, 3, {eq(F::Scale, 1), eq(F::Lifetime, 2)}, {}, 1, 3},

        {"ground smoke 0",
         ParticleType::GroundSmoke,
         0,
         {eq(F::Lifetime, 32), in(F::Scale, 0.32f, 0.63f), in(F::X, 92, 107), in(F::Y, 192, 207), eq(F::VelocityY, 3),
          in(F::AngleX, 0, 359)},
         {eq(F::Red, 31.0f / 32), changed(F::Scale, 0.08f), in(F::Z, 32 * 0.40f, 32 * 0.71f)}},
        {"ground smoke 1",
         ParticleType::GroundSmoke,
         1,
         {in(F::AngleZ, 0, 359), eq(F::Speed, 15), in(F::AngleX, 0, 359)},
         {in(F::Speed, 13.5f - 0.01f, 13.5f + 0.01f)}},

        {"flare",
         ParticleType::Flare,
         0,
         {eq(F::Lifetime, 60), in(F::Rise, 1, 4.96f), in(F::Phase, -150, 149), eq(F::AngleX, 0), in(F::Scale, 1, 1.05f),
          in(F::Rotation, 0, 359)},
         {eq(F::Lifetime, 59), changedIn(F::Z, 1, 4.96f), changed(F::Scale, -0.002f), in(F::X, 60, 140),
          in(F::Y, 160, 240), eq(F::Subtype, 0)}},

        {"petal",
         ParticleType::Petal,
         0,
         {eq(F::Red, 1), eq(F::Blue, 1), in(F::Lifetime, 15, 24), in(F::Scale, 0.12f, 0.33f),
          in(F::VelocityX, -1.6f, 1.5f), in(F::VelocityY, -1.6f, 1.5f), in(F::VelocityZ, -3.2f, -0.1f)},
         {eq(F::Frame, 0), changedIn(F::Rotation, 0, 15), in(F::VelocityZ, -4.8f, 1.4f)}},
        {"drops",
         ParticleType::Bubble,
         0,
         {eq(F::Red, 1), in(F::Lifetime, 30, 39), in(F::Scale, 0.12f, 0.27f)},
         {eq(F::Frame, 1), changedIn(F::Z, 3.0f, 19.6f), changedIn(F::X, -6.75f, 6.1f)}},
        {"dino flame", ParticleType::FlameBurst, 0, {eq(F::Lifetime, 12)}, {eq(F::Frame, 0), eq(F::Lifetime, 11)}},
        {"flame puff",
         ParticleType::SwellingFire,
         0,
         {eq(F::Lifetime, 12), in(F::VelocityY, -11.7f, -9.6f), eq(F::Scale, 0.8f), in(F::Rotation, 0, 359)},
         {eq(F::Rise, 0.02f), eq(F::Scale, 0.82f), in(F::VelocityY, -11.7f * 1.05f, -9.6f * 1.05f), eq(F::Red, 2.2f)}},
    };
    return table;
}

// One recorded call of the addLight callable, kept so that a test can check how often, where and
// how strongly a tick lit the terrain.
struct LightCall
{
    Vec3 position;
    Vec3 colour;
    int radius;
};

// Stands in for the world. The three callables capture the fixture and read its members at the
// time of the call, so a test steers a tick by setting ground or action just before it, and reads
// lights and asked afterwards.
class ParticlesTest : public ::testing::Test
{
protected:
    void tick(Particles& particles) { particles.tick(heightAt, addLight, ownerAction); }

    // The same height everywhere, since heightAt ignores its coordinates.
    float ground = 0.0f;
    // Grows over all ticks of a test until it is cleared.
    std::vector<LightCall> lights;
    // The answer for whichever owner is asked about; empty stands for an owner that was not found.
    std::optional<std::int32_t> action;
    // The owner keys in the order they were asked for, which also shows when nobody was asked.
    std::vector<std::uint16_t> asked;
    Particles::HeightAt heightAt = [this](float, float) { return ground; };
    Particles::AddLight addLight = [this](Vec3 position, Vec3 colour, std::int32_t radius) {
        lights.push_back({position, colour, radius});
    };
    Particles::OwnerAction ownerAction = [this](std::uint16_t key)
    {
        asked.push_back(key);
        return action;
    };
};

// Binds the shared field checks to Particle through valueOf and nameOf. The second particle is the
// reference for checks that speak of a change.
void expectChecks(const Particle& now, const Particle& spawned, const std::vector<Check>& checks,
                  const std::string& where)
{
    zq::test::expectFieldChecks(
        now, spawned, checks, where, [](const Particle& r, Field f) { return valueOf(r, f); }, nameOf);
}

TEST_F(ParticlesTest, everyTypeAndSubtypeSpawnsAndStepsByItsRule)
{
    for (const Row& row : rows())
    {
        // Several seeds, so that a range is checked over different draws.
        for (std::uint32_t seed = 1; seed <= 8; ++seed)
        {
            // The tick is given no engine, so the container has a seed of its own, separate from
            // the engine that spawn draws from. Both vary with the loop, which spreads the draws
            // of spawn and tick alike.
            Particles particles(seed * 77u);
            std::mt19937 engine(seed);
            // The fixture lives for the whole table, so calls left over from the previous row
            // would be counted for this one.
            lights.clear();
            const Particle* p = particles.spawn(row.type, {100, 200, 300}, row.angles, {0.5f, 0.6f, 0.7f}, row.subtype,
                                                1.0f, 1000.0f, engine, Vec3{});
            ASSERT_NE(p, nullptr) << row.name;
            // A copy, because the tick changes or removes the particle behind the pointer, and the
            // checks after it need the state at spawn.
            const Particle spawned = *p;
            const std::string where = std::string(row.name) + " (seed " + std::to_string(seed) + ")";
            // The previous values start equal to the current ones, so a particle drawn before its
            // first tick is interpolated between two equal states and does not slide in from the
            // origin.
            EXPECT_EQ(spawned.previousPosition, spawned.position) << where;
            EXPECT_EQ(spawned.previousScale, spawned.scale) << where;
            EXPECT_EQ(spawned.previousLight, spawned.light) << where;
            EXPECT_EQ(spawned.previousRotation, spawned.rotation) << where;
            // Spawn leaves the owner unset; a caller that wants one sets it on the returned
            // particle, as the flare test does.
            EXPECT_EQ(spawned.owner, Particles::kNoOwner) << where;
            // Passing the same particle twice makes the spawn its own reference, so only absolute
            // values and ranges are useful here.
            expectChecks(spawned, spawned, row.afterSpawn, where + " after spawn");

            tick(particles);
            if (row.ends)
            {
                // A particle that ends is taken out within the same tick, not kept as a dead
                // entry.
                EXPECT_TRUE(particles.particles().empty()) << where;
            }
            else
            {
                // Has to stop the test on failure, because the next line reads element 0.
                ASSERT_EQ(particles.size(), 1u) << where;
                const Particle& after = particles.particles()[0];
                // The tick first stores the old state as the previous one and then steps. Drawing
                // depends on this to interpolate from the last step to the current one.
                EXPECT_EQ(after.previousPosition, spawned.position) << where;
                EXPECT_EQ(after.previousScale, spawned.scale) << where;
                EXPECT_EQ(after.previousFrame, 0) << where;
                expectChecks(after, spawned, row.afterTick, where + " after one tick");
            }
            // Checked for ending rows as well, so a particle that is gone after the tick still has
            // to account for its lights.
            EXPECT_EQ(static_cast<int>(lights.size()), row.lights) << where;
            for (const LightCall& light : lights)
            {
                EXPECT_EQ(light.radius, row.lightRadius) << where;
            }
        }
    }
}

TEST_F(ParticlesTest, typesOutsideTheRangeAndAFullContainerAddNothingAndDrawNothing)
{
    Particles particles(5);
    std::mt19937 engine(9);
    // The valid numbers are 0 to 17, so -1 and 18 lie just outside either end.
    for (int number : {-1, 18, 1000})
    {
        // Comparing engines compares their whole state, so even one number drawn for a refused
        // particle would fail the check below. A refusal must not shift the random sequence of
        // later spawns.
        const std::mt19937 before = engine;
        EXPECT_EQ(particles.spawn(static_cast<ParticleType>(number), {}, {}, {1, 1, 1}, 0, 1.0f, 0.0f, engine, {}),
                  nullptr)
            << number;
        EXPECT_EQ(engine, before) << number;
    }
    EXPECT_EQ(particles.size(), 0u);

    // One particle in the middle ends in the next tick (a burst of subtype 1 shrinks below 0.2 at once).
    for (int i = 0; i < 3000; ++i)
    {
        // All use subtype 1: the burst in the middle ends at once, while a shine lives 18 ticks
        // and survives. The x coordinate carries the spawn index, which identifies the survivors
        // later.
        const ParticleType type = i == 1500 ? ParticleType::BrightSpark : ParticleType::Shine;
        ASSERT_NE(particles.spawn(type, {static_cast<float>(i), 0, 0}, {}, {1, 1, 1}, 1, 1.0f, 0.0f, engine, {}),
                  nullptr);
    }
    const std::mt19937 before = engine;
    // 3000 particles are the cap. Both ways of spawning refuse the next one with null and leave
    // the engine untouched, so callers have to expect null.
    EXPECT_EQ(particles.spawn(ParticleType::Shine, {}, {}, {1, 1, 1}, 0, 1.0f, 0.0f, engine, {}), nullptr);
    EXPECT_EQ(particles.spawnGlowPuff({}, engine), nullptr);
    EXPECT_EQ(engine, before);
    EXPECT_EQ(particles.size(), 3000u);

    tick(particles);
    ASSERT_EQ(particles.size(), 2999u);
    for (std::size_t i = 0; i < particles.size(); ++i)
    {
        // From index 1500 on the survivors have moved up by one: index 1499 still holds x = 1499,
        // while index 1500 holds x = 1501. The previous position is compared because it is still
        // the spawn position after one tick, whatever the step did to the current one.
        const float x = static_cast<float>(i < 1500 ? i : i + 1);
        ASSERT_EQ(particles.particles()[i].previousPosition.x, x) << "survivors keep their order";
    }
    // The ended burst left one free place, so the call that was refused above now succeeds. The
    // values below are those of the smoke 12 row, apart from the position.
    const Particle* glow = particles.spawnGlowPuff({1, 2, 3}, engine);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->type, ParticleType::Smoke);
    EXPECT_EQ(glow->subtype, 12);
    EXPECT_EQ(glow->scale, 1.25f);
    EXPECT_EQ(glow->lifetime, 20);
    EXPECT_EQ(glow->light, (Vec3{0.8f, 0.8f, 1.0f}));
    EXPECT_EQ(glow->position, (Vec3{1, 2, 3}));

    particles.clear();
    EXPECT_EQ(particles.size(), 0u);
}

TEST_F(ParticlesTest, shineFollowsTheSineOfItsLifetimeAndLivesEighteenTicks)
{
    Particles particles(1);
    std::mt19937 engine(1);
    // The scale of 0.7 lasts only until the first tick, which replaces it with the sine rather
    // than multiplying it.
    ASSERT_NE(particles.spawn(ParticleType::Shine, {}, {}, {1, 1, 1}, 0, 0.7f, 0.0f, engine, {}), nullptr);
    EXPECT_EQ(particles.particles()[0].scale, 0.7f); // the caller's until the first tick
    std::vector<float> scales;
    // After tick t the lifetime is 18 - t. The 17th tick leaves a particle with lifetime 1 that
    // still counts, and the 18th removes it, so 17 scales are collected.
    for (int t = 1; t <= 18; ++t)
    {
        tick(particles);
        if (t < 18)
        {
            ASSERT_EQ(particles.size(), 1u) << t;
            scales.push_back(particles.particles()[0].scale);
            // 0.17453 is close to 10 degrees in radians. The first tick gives the sine of 170
            // degrees, about 0.174, and the ninth the sine of 90 degrees, which is 1.
            EXPECT_NEAR(scales.back(), std::sin(0.17453f * static_cast<float>(18 - t)), 1e-6f) << t;
        }
    }
    EXPECT_EQ(particles.size(), 0u);
    // It grows to its peak at lifetime 9 and shrinks again.
    EXPECT_LT(scales.front(), scales[8]);
    // Index 8 is the ninth tick, where the lifetime is 18 - 9 = 9.
    EXPECT_GT(scales[8], scales.back());
}

TEST_F(ParticlesTest, aSparkBelowTheGroundIsPutOnItLosesFourStepsAndBounces)
{
    Particles particles(3);
    std::mt19937 engine(4);
    Particle* spark = particles.spawn(ParticleType::Spark, {0, 0, 100}, {}, {1, 1, 1}, 0, 1.0f, 0.0f, engine, {});
    ASSERT_NE(spark, nullptr);
    // Copied before the tick, which changes the particle through the same storage; the random
    // rise, lifetime and velocity are only known from this copy.
    const Particle before = *spark;
    // Raised after the spawn at height 100. The rise is at most 21 in one tick, so the spark is
    // certain to end up below the ground.
    ground = 500.0f;
    tick(particles);
    ASSERT_EQ(particles.size(), 1u);
    const Particle after = particles.particles()[0];
    EXPECT_EQ(after.position.z, 500.0f);
    // One for the tick itself and four for the contact with the ground. The shortest lifetime at
    // spawn is 24, so the spark survives this.
    EXPECT_EQ(after.lifetime, before.lifetime - 5);
    // The usual loss of 2 comes first and the factor after it: a rise of 10 becomes 8 and then
    // -4.8.
    EXPECT_FLOAT_EQ(after.rise, (before.rise - 2.0f) * -0.6f);
    // The velocity moves it twice in the plane: once turned by its angles, once as it stands.
    const Vec3 once = zq::rotate(zq::rotationFromAngles(before.angles), before.velocity);
    // The spark started at x = 0 and y = 0, so its position is the distance moved.
    EXPECT_NEAR(after.position.x, once.x + before.velocity.x, 1e-4f);
    EXPECT_NEAR(after.position.y, once.y + before.velocity.y, 1e-4f);

    // Above the ground it keeps falling under its own rise.
    ground = -1000.0f;
    tick(particles);
    // The height moves by the rise as it stood before this tick takes its 2 off: with a rise of
    // -4.8 the spark goes from 500 to 495.2.
    EXPECT_FLOAT_EQ(particles.particles()[0].position.z, 500.0f + after.rise);
}

TEST_F(ParticlesTest, aPetalLandsForGoodAndKeepsTurning)
{
    Particles particles(8);
    std::mt19937 engine(2);
    // Starts at height 50, below the ground of 100 set next, so the first tick already lands it.
    ASSERT_NE(particles.spawn(ParticleType::Petal, {10, 20, 50}, {}, {1, 1, 1}, 1, 1.0f, 0.0f, engine, {}), nullptr);
    ground = 100.0f;
    tick(particles);
    const Particle landed = particles.particles()[0];
    // Frame 1 marks a petal that has landed; in the air it stays at 0, as the petal row shows.
    // Landing also puts it exactly on the ground and clears its velocity.
    EXPECT_EQ(landed.frame, 1);
    EXPECT_EQ(landed.position.z, 100.0f);
    EXPECT_EQ(landed.velocity, Vec3{});
    ground = -100.0f; // the ground sinks away: the petal stays where it landed
    // The size is tested in the condition and again after the tick, because the lifetime is random
    // and element 0 may only be read while the petal is there.
    for (int t = 0; t < 8 && particles.size() == 1; ++t)
    {
        const Particle before = particles.particles()[0];
        tick(particles);
        if (particles.size() == 1)
        {
            const Particle& now = particles.particles()[0];
            // Compared with the landing position, not with the tick before, so a slow drift would
            // be found too.
            EXPECT_EQ(now.position, landed.position);
            EXPECT_EQ(now.frame, 1);
            // The plain difference works because the rotation is expected to grow by 0 to 15 per
            // tick without being wrapped at 360.
            const float turn = now.rotation - before.rotation;
            EXPECT_TRUE(turn >= 0.0f && turn <= 15.0f) << turn;
        }
    }
}

TEST_F(ParticlesTest, aFlareStopsWhenItsOwnerActsAndSpiralsOnOtherwise)
{
    struct Case
    {
        const char* name;
        std::uint16_t owner;
        std::optional<std::int32_t> action;
        // False passes a default-constructed callable, which the tick has to accept and treat as
        // if no owner acted.
        bool withCallable;
        // Whether the flare is expected to stand still from its first tick on.
        bool stops;
    };
    // The owner's actions that stop it are 13 to 33 and 56 to 60; each end is checked from both sides.
    const Case cases[] = {
        {"owner casts (action 20)", 7, 20, true, true},
        {"owner's action 58", 7, 58, true, true},
        {"owner's action 12", 7, 12, true, false},
        {"owner's action 13", 7, 13, true, true},
        {"owner's action 33", 7, 33, true, true},
        {"owner's action 34 is not a cast", 7, 34, true, false},
        {"owner's action 55", 7, 55, true, false},
        {"owner's action 56", 7, 56, true, true},
        {"owner's action 60", 7, 60, true, true},
        {"owner's action 61", 7, 61, true, false},
        {"owner not found", 7, std::nullopt, true, false},
        {"no owner", Particles::kNoOwner, 20, true, false},
        {"no callable", 7, 20, false, false},
    };
    for (const Case& c : cases)
    {
        Particles particles(11);
        std::mt19937 engine(12);
        Particle* flare = particles.spawn(ParticleType::Flare, {0, 0, 0}, {}, {1, 1, 1}, 0, 1.0f, 0.0f, engine, {});
        ASSERT_NE(flare, nullptr);
        // Set through the pointer straight after the spawn, before a tick can move or remove the
        // particle.
        flare->owner = c.owner;
        action = c.action;
        asked.clear();
        const Particles::OwnerAction none;
        const Particles::OwnerAction& callable = c.withCallable ? ownerAction : none;
        // The stop takes effect within this tick, so the three ticks below can compare positions
        // with a flare that already stands still.
        particles.tick(heightAt, addLight, callable); // the first tick: the owner acts already
        for (int t = 0; t < 3; ++t)
        {
            // A copy, since the reference taken after the tick reads the same storage.
            const Particle before = particles.particles()[0];
            particles.tick(heightAt, addLight, callable);
            const Particle& now = particles.particles()[0];
            if (c.stops)
            {
                // Stopping is recorded as subtype 1. It also cuts the lifetime from the usual 60
                // to at most 20 and clears the velocity, so the flare fades out where it is.
                EXPECT_EQ(now.subtype, 1) << c.name;
                EXPECT_LE(now.lifetime, 20) << c.name;
                EXPECT_EQ(now.velocity, Vec3{}) << c.name;
                EXPECT_EQ(now.position, before.position) << c.name;
            }
            else
            {
                EXPECT_EQ(now.subtype, 0) << c.name;
                // A flare with subtype 0 has to move in every single tick, not just once over the
                // three.
                EXPECT_NE(now.position, before.position) << c.name;
            }
        }
        // The callable is used only when there is one and the flare has an owner. The marker for
        // no owner must not be passed on as a key, which the empty list in the other branch
        // proves.
        if (c.withCallable && c.owner != Particles::kNoOwner)
        {
            ASSERT_FALSE(asked.empty()) << c.name;
            EXPECT_EQ(asked.front(), 7) << c.name;
        }
        else
        {
            EXPECT_TRUE(asked.empty()) << c.name;
        }
    }
}

TEST_F(ParticlesTest, aBurstHalvesAtItsFirstTickAndEndsAtItsSecond)
{
    Particles particles(1);
    std::mt19937 engine(1);
    // Starts with lifetime 2 and scale 1. The first tick leaves lifetime 1 and scale 0.5, and the
    // second uses up the lifetime.
    ASSERT_NE(particles.spawn(ParticleType::BrightSpark, {}, {}, {1, 1, 1}, 0, 1.0f, 0.0f, engine, {}), nullptr);
    tick(particles);
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles.particles()[0].scale, 0.5f);
    tick(particles);
    EXPECT_EQ(particles.size(), 0u);
}

TEST_F(ParticlesTest, aHiddenGlowLightsTheTerrainForTenTicksAndIsNeverDrawn)
{
    zq::test::FakeTextures fake;
    // Each slot gets a real texture, so an empty sprite list below can only come from the particle
    // itself and not from a missing image.
    std::array<const zq::Texture*, zq::ParticleTextures::kSlotCount> slots{};
    for (auto& slot : slots)
    {
        slot = fake.make(64, 64);
    }
    const zq::ParticleTextures textures(slots);
    Particles particles(1);
    std::mt19937 engine(1);
    // Subtype 1 starts with scale 0 even though 5 is passed in, and the lights are not black
    // although the given colour is.
    ASSERT_NE(particles.spawn(ParticleType::Lightning, {300, 400, 10}, {}, {0, 0, 0}, 1, 5.0f, 0.0f, engine, {}),
              nullptr);
    std::vector<zq::Sprite> sprites;
    int ticks = 0;
    // The limit of 20 ends the loop should the particle never go away; the check after it then
    // fails instead of the test hanging.
    while (particles.size() > 0 && ticks < 20)
    {
        // Draws before each tick into a list that is not cleared, so the list stays empty only if
        // no state of the particle's life drew anything.
        particles.draw(textures, 0.5f, sprites);
        tick(particles);
        ++ticks;
    }
    EXPECT_EQ(ticks, 10);
    EXPECT_TRUE(sprites.empty());
    // One light per tick including the tenth, in which the particle ends: the light is added even
    // in the tick that removes it.
    ASSERT_EQ(lights.size(), 10u);
    for (std::size_t i = 0; i < lights.size(); ++i)
    {
        // Follows the lifetime left after the tick: 0.9 after the first, 0.1 after the ninth and 0
        // after the tenth. Red is half of green.
        const float k = 0.1f * static_cast<float>(9 - static_cast<int>(i));
        EXPECT_EQ(lights[i].position, (Vec3{300, 400, 10}));
        EXPECT_EQ(lights[i].radius, 3);
        EXPECT_NEAR(lights[i].colour.y, k, 1e-6f);
        EXPECT_NEAR(lights[i].colour.x, 0.5f * k, 1e-6f);
    }
}

// Adds a full set of textures to the world of ParticlesTest, so a test can step particles and look
// at the sprites they yield.
class ParticleSpritesTest : public ParticlesTest
{
protected:
    ParticleSpritesTest()
    {
        for (std::size_t i = 0; i < slots.size(); ++i)
        {
            // Odd sizes that round up: the other slots are 17 to 32 pixels wide, nominally 32 x 32; slot 0 is a
            // four-cell strip of 256 x 64 at texture scale 2, nominally 128 x 32.
            slots[i] = i == 0 ? fake.make(256, 64, false, 2) : fake.make(17 + static_cast<int>(i % 16), 32, i == 12);
        }
    }

    // Starts with a new list on each call, so the count is that of this one draw. The sprites
    // point to textures owned by the fixture and stay valid after the temporary slot table is
    // gone.
    std::vector<zq::Sprite> drawn(const Particles& particles, float alpha)
    {
        std::vector<zq::Sprite> sprites;
        particles.draw(zq::ParticleTextures(slots), alpha, sprites);
        return sprites;
    }

    zq::test::FakeTextures fake;
    std::array<const zq::Texture*, zq::ParticleTextures::kSlotCount> slots{};
};

TEST_F(ParticleSpritesTest, eachTypeDrawsWithItsTextureBlendRotationCellAndFlag)
{
    struct Case
    {
        ParticleType type;
        int subtype;
        // The slot is not the type's number: OtherFire uses 10, and a petal picks its slot by
        // subtype.
        std::size_t slot;
        int blend;
        bool fullAlpha;
        // True for the types whose texture holds four cells side by side, of which a sprite shows
        // one.
        bool strip;
    };
    // Petal subtypes 0 to 2 belong to slots 14 to 16 and are clamped: 9 uses slot 16 and -3 uses
    // slot 14. Smoke subtype 2 differs from the other smoke in its blend alone. Flares are left
    // out because they are not drawn before their first tick, and lightning is listed with subtype
    // 2 because subtype 1 is never drawn.
    const Case cases[] = {
        {ParticleType::Fire, 0, 0, 2, false, true},           {ParticleType::OtherFire, 0, 10, 2, false, true},
        {ParticleType::Smoke, 0, 1, 2, false, false},         {ParticleType::Smoke, 2, 1, 3, false, false},
        {ParticleType::Spark, 1, 2, 2, false, false},         {ParticleType::Shine, 0, 3, 2, false, false},
        {ParticleType::Blood, 0, 4, 1, true, false},          {ParticleType::Explosion, 0, 5, 2, false, false},
        {ParticleType::BrightSpark, 0, 6, 2, false, false},   {ParticleType::Thunder, 0, 7, 2, false, false},
        {ParticleType::Flame, 0, 8, 2, false, false},         {ParticleType::Ring, 0, 9, 2, false, false},
        {ParticleType::Lightning, 2, 11, 2, false, false},    {ParticleType::GroundSmoke, 0, 12, 1, false, false},
        {ParticleType::Petal, 0, 14, 1, false, false},        {ParticleType::Petal, 2, 16, 1, false, false},
        {ParticleType::Petal, 9, 16, 1, false, false},        {ParticleType::Petal, -3, 14, 1, false, false},
        {ParticleType::Bubble, 0, 17, 2, false, false},       {ParticleType::FlameBurst, 0, 18, 2, false, true},
        {ParticleType::SwellingFire, 0, 19, 2, false, false},
    };
    for (const Case& c : cases)
    {
        Particles particles(1);
        std::mt19937 engine(3);
        Particle* p = particles.spawn(c.type, {1, 2, 3}, {}, {0.5f, 0.5f, 0.5f}, c.subtype, 1.0f, 0.0f, engine, {});
        const int typeNumber = static_cast<int>(c.type);
        ASSERT_NE(p, nullptr);
        // Several types draw a random scale at spawn. Setting both scales to 2 makes the expected
        // size exact and independent of the interpolation.
        p->scale = p->previousScale = 2.0f;
        const auto sprites = drawn(particles, 1.0f);
        ASSERT_EQ(sprites.size(), 1u) << typeNumber << "/" << c.subtype;
        const zq::Sprite& s = sprites[0];
        EXPECT_EQ(s.texture, slots[c.slot]) << typeNumber << "/" << c.subtype;
        EXPECT_EQ(s.blend, c.blend) << typeNumber << "/" << c.subtype;
        EXPECT_EQ(s.fullAlpha, c.fullAlpha) << typeNumber << "/" << c.subtype;
        EXPECT_EQ(s.alpha, -1.0f);
        // The pointer is still good here, because nothing was spawned or ticked after it was
        // returned.
        EXPECT_EQ(s.position, p->position);
        // Nominal sizes: slot 0 128 x 32 (a quarter of the width for the strip types), the others 32 x 32.
        const float width = c.slot == 0 ? 128.0f : 32.0f;
        // Fire on slot 0 gives 128 x 0.25 x 2 = 64, a plain type 32 x 2 = 64, and a strip on
        // another slot 32 x 0.25 x 2 = 16.
        EXPECT_FLOAT_EQ(s.size, width * (c.strip ? 0.25f : 1.0f) * 2.0f) << typeNumber;
        // The height is nominally 32 for each slot, and cells lie side by side, so only the width
        // is divided: 32 x 2 = 64 for all cases.
        EXPECT_FLOAT_EQ(s.stretch, 64.0f) << typeNumber;
    }
}

TEST_F(ParticleSpritesTest, drawingInterpolatesBetweenStepsWithAnglesTakingTheShortWay)
{
    Particles particles(1);
    std::mt19937 engine(3);
    // This type shows its x angle as the sprite's rotation. The fields are written by hand below,
    // which gives a known pair of states without a tick.
    Particle* p = particles.spawn(ParticleType::FlameBurst, {}, {10, 0, 0}, {1, 1, 1}, 0, 1.0f, 0.0f, engine, {});
    ASSERT_NE(p, nullptr);
    p->previousAngleX = 350.0f;
    p->previousPosition = {0, 0, 0};
    p->position = {40, -8, 4};
    p->previousLight = {0, 0, 0};
    p->light = {1, 0.5f, 0.25f};
    p->previousScale = 1.0f;
    p->scale = 3.0f;
    // A quarter of the way: the position is (40, -8, 4) x 0.25 and the scale 1 + 2 x 0.25 = 1.5,
    // which makes the size 12.
    auto sprites = drawn(particles, 0.25f);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].position, (Vec3{10, -2, 1}));
    EXPECT_FLOAT_EQ(sprites[0].r, 0.25f);
    EXPECT_FLOAT_EQ(sprites[0].g, 0.125f);
    EXPECT_FLOAT_EQ(sprites[0].size, 32.0f * 0.25f * 1.5f); // a quarter of the strip
    EXPECT_FLOAT_EQ(sprites[0].rotation, 355.0f);           // 350 + 20 x 0.25, not 350 - 340 x 0.25
    // The same wrap in the other direction: from 10 to 350 the short way is -20, so halfway is 0
    // and not 180.
    p->previousAngleX = 10.0f;
    p->angles.x = 350.0f;
    sprites = drawn(particles, 0.5f);
    EXPECT_FLOAT_EQ(sprites[0].rotation, 0.0f);

    // Rotation interpolates plainly for the other types; a flame that is not subtype 0 shows its current one.
    Particles flames(1);
    Particle* flame = flames.spawn(zq::ParticleType::Flame, {}, {}, {1, 1, 1}, 1, 1.0f, 0.0f, engine, {});
    flame->previousRotation = 10.0f;
    flame->rotation = 350.0f;
    // Halfway between 10 and 350 would be 180; this flame ignores the previous value and shows
    // 350.
    EXPECT_FLOAT_EQ(drawn(flames, 0.5f)[0].rotation, 350.0f);
    // Only the type is changed, so the same two rotations now give the plain middle of 180. The
    // short way, used for the angles above, would give 0.
    flame->type = zq::ParticleType::Thunder;
    EXPECT_FLOAT_EQ(drawn(flames, 0.5f)[0].rotation, 180.0f);
}

TEST_F(ParticleSpritesTest, changedCellsCrossFadeWithTwoSprites)
{
    Particles particles(1);
    std::mt19937 engine(3);
    // The fire is spawned first and the drops second, and sprites come out in that order. The
    // checks below rely on it to find the drops at the end of the list.
    ASSERT_NE(particles.spawn(ParticleType::Fire, {}, {}, {1, 1, 1}, 0, 1.0f, 0.0f, engine, {}), nullptr);
    ASSERT_NE(particles.spawn(ParticleType::Bubble, {}, {}, {1, 1, 1}, 0, 1.0f, 0.0f, engine, {}), nullptr);
    // Before a tick the previous and current cells are equal, so no fade is needed and each
    // particle yields one sprite.
    EXPECT_EQ(drawn(particles, 0.5f).size(), 2u); // one each before any tick
    for (int t = 1; t <= 7; ++t)
    {
        tick(particles);
        const auto sprites = drawn(particles, 0.25f);
        // Fire changes its cell at the seventh tick (lifetime 17); the drops change theirs every tick.
        const std::size_t fireSprites = t == 7 ? 2 : 1;
        // The drops always add two sprites here, the fire one or two: three in all for ticks 1 to
        // 6 and four at tick 7.
        ASSERT_EQ(sprites.size(), fireSprites + 2) << t;
        const zq::Sprite& lastDrop = sprites.back();
        const zq::Sprite& fadingDrop = sprites[sprites.size() - 2];
        // The old cell comes first with weight 1 - 0.25 and the new one last with 0.25. The two
        // weights add up to 1, so the brightness holds during the fade.
        EXPECT_FLOAT_EQ(fadingDrop.r, 0.75f) << t;
        EXPECT_FLOAT_EQ(lastDrop.r, 0.25f) << t;
        // The drops run through nine cells, one per tick, and start again.
        const float c = static_cast<float>(t % 9);
        const float previous = static_cast<float>((t - 1) % 9);
        // Three cells to a row, each a quarter of the texture wide, with a small inset. At tick 4
        // the cell is 4 in column 1, so u starts at 0.255, while the fading cell 3 starts at
        // 0.005.
        EXPECT_FLOAT_EQ(lastDrop.uvRect[0], std::fmod(c, 3.0f) / 4.0f + 0.005f) << t;
        EXPECT_FLOAT_EQ(fadingDrop.uvRect[0], std::fmod(previous, 3.0f) / 4.0f + 0.005f) << t;
        if (t == 7)
        {
            // The fade multiplies the particle's own light, which is why the expected red is read
            // from the container.
            const float lightNow = particles.particles()[0].light.x;
            EXPECT_FLOAT_EQ(sprites[0].r, lightNow * 0.75f);
            // The first of four cells, fading out; the second cell, fading in, starts at 0.25.
            EXPECT_FLOAT_EQ(sprites[0].uvRect[0], 0.0f);
            EXPECT_FLOAT_EQ(sprites[0].uvRect[2], 0.25f);
            EXPECT_FLOAT_EQ(sprites[1].r, lightNow * 0.25f);
            EXPECT_FLOAT_EQ(sprites[1].uvRect[0], 0.25f);
        }
    }
}

TEST_F(ParticleSpritesTest, aFlareIsHiddenOnItsSpawnFrameAndSizeOrStretchOfZeroDrawsNothing)
{
    Particles particles(1);
    std::mt19937 engine(3);
    ASSERT_NE(particles.spawn(ParticleType::Flare, {}, {}, {1, 1, 1}, 0, 1.0f, 0.0f, engine, {}), nullptr);
    // Alpha 1 shows the current state, so the flare is hidden because it has not been stepped yet
    // and not because of the interpolation.
    EXPECT_TRUE(drawn(particles, 1.0f).empty());
    tick(particles);
    EXPECT_EQ(drawn(particles, 1.0f).size(), 1u);

    Particles shrunk(1);
    // Not ticked before drawing, since the first tick would replace the negative scale with the
    // sine.
    Particle* shine = shrunk.spawn(zq::ParticleType::Shine, {}, {}, {1, 1, 1}, 0, -0.5f, 0.0f, engine, {});
    ASSERT_NE(shine, nullptr);
    EXPECT_TRUE(drawn(shrunk, 1.0f).empty()); // a negative scale gives a negative size
}

TEST_F(ParticleSpritesTest, drawingAppendsToTheCallersListWithoutGrowingIt)
{
    Particles particles(1);
    std::mt19937 engine(3);
    for (int i = 0; i < 100; ++i)
    {
        // The remainder goes through the type numbers 0 to 17 several times, so each type adds to
        // the same list.
        particles.spawn(static_cast<ParticleType>(i % 18), {}, {}, {1, 1, 1}, 0, 1.0f, 0.0f, engine, {});
    }
    tick(particles);
    std::vector<zq::Sprite> sprites;
    // Room for far more than the sprites of 100 particles, so the list has no need to move its
    // storage.
    sprites.reserve(400);
    sprites.push_back(zq::Sprite{});
    // Drawing has to append in place: replacing the list, or asking for more room than is
    // reserved, would move the data and change this pointer.
    const zq::Sprite* storage = sprites.data();
    particles.draw(zq::ParticleTextures(slots), 0.5f, sprites);
    EXPECT_EQ(sprites.data(), storage);
    // A lower bound only, because the number of sprites depends on which particles are visible and
    // which are fading between cells.
    EXPECT_GT(sprites.size(), 50u);
    EXPECT_EQ(sprites[0].texture, nullptr); // what was there stays
}

} // namespace
