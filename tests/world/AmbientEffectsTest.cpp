// The ambient-effect container with seeded engines and fake owner callables: the spawn and step rule of every
// type and subtype as one table, the wind's bounds, the motes, the owned clouds, the cap, and the sprites.
#include "world/AmbientEffects.hpp"

#include "graphics/Sprite.hpp"
#include "tests/support/FieldChecks.hpp"
#include "tests/world/FakeTextures.hpp"
#include "world/AmbientEffectTextures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using zq::AmbientEffect;
using zq::AmbientEffects;
using zq::AmbientEffectsTick;
using zq::AmbientEffectType;
using zq::Vec3;

// Lets a table row name a field of an effect as data. The order must match the names in
// effectFieldName, which are looked up by number, and a new entry also needs its case in valueOf.
enum class EffectField
{
    Lifetime,
    Scale,
    Rotation,
    Rise,
    X,
    Y,
    Z,
    StartX,
    StartZ,
    VelocityX,
    VelocityY,
    VelocityZ,
    Red,
    Green,
    Blue,
    AngleX,
    Phase,
    Spin,
    SpinBase,
};

// Reads one field as a float, so that whole numbers such as the lifetime can go through the same
// checks as the rest.
float valueOf(const AmbientEffect& e, EffectField field)
{
    switch (field)
    {
    case EffectField::Lifetime:
        return static_cast<float>(e.lifetime);
    case EffectField::Scale:
        return e.scale;
    case EffectField::Rotation:
        return e.rotation;
    case EffectField::Rise:
        return e.rise;
    case EffectField::X:
        return e.position.x;
    case EffectField::Y:
        return e.position.y;
    case EffectField::Z:
        return e.position.z;
    case EffectField::StartX:
        return e.startPosition.x;
    case EffectField::StartZ:
        return e.startPosition.z;
    case EffectField::VelocityX:
        return e.velocity.x;
    case EffectField::VelocityY:
        return e.velocity.y;
    case EffectField::VelocityZ:
        return e.velocity.z;
    case EffectField::Red:
        return e.light.x;
    case EffectField::Green:
        return e.light.y;
    case EffectField::Blue:
        return e.light.z;
    case EffectField::AngleX:
        return e.angles.x;
    case EffectField::Phase:
        return e.phase;
    case EffectField::Spin:
        return e.spin;
    case EffectField::SpinBase:
        return e.spinBase;
    }
    // Reached only with a number outside the enumeration, since each named field returns above.
    return 0.0f;
}

const char* effectFieldName(EffectField field)
{
    static const char* const names[] = {"lifetime", "scale",   "rotation", "rise", "x",        "y",   "z",
                                        "start x",  "start z", "vx",       "vy",   "vz",       "red", "green",
                                        "blue",     "angle x", "phase",    "spin", "spin base"};
    // The enumerator is used directly as an index, so a name missing from the list would shift the
    // labels or read past its end.
    return names[static_cast<int>(field)];
}

using EffectCheck = zq::test::FieldCheck<EffectField>;
using zq::test::changed;
using zq::test::changedIn;
using zq::test::eq;
using zq::test::in;

using EF = EffectField;

// Every row spawns at (100, 200, 300) with angles (10, 20, 30) only where it says so, light (0.5, 0.6, 0.7),
// scale 1 and no owner, and ticks at 1000 ms.
struct EffectRow
{
    const char* name;
    AmbientEffectType type;
    int subtype;
    // Checked right after the spawn, where fixed values use eq and random ones a range.
    std::vector<EffectCheck> afterSpawn;
    // Checked after one tick. Besides absolute values, these can state the difference from the
    // spawned effect, which is needed where the starting value was random.
    std::vector<EffectCheck> afterTick;
    // Placed last with a default, so that rows without angles can leave it out. Flare 0 sets it to
    // show that the spawn clears the x angle from 10 to 0.
    Vec3 angles{};
};

// The rows hold the rule of each type as numbers. Scattered rain, for example, starts with
// lifetime 20 at up to 5 units from the given point, then loses 1 of lifetime and 0.05 of each
// colour: red goes from 0.5 to 0.45 and blue from 0.7 to 0.65. Glow subtype 6 drops from lifetime
// 30 to 10 in a single tick, and its colour is replaced rather than dimmed.
const std::vector<EffectRow>& effectRows()
{
    // Cloud rotation follows the clock: the base plus or minus time x spin x 0.02. At 1000 ms,
    // with spin from 1 to 1.29 and base from 0 to 0.99, turning forwards gives 20 to about 26.8
    // and turning backwards -25.8 to -19.01. These ranges hold only for the tick time used by the
    // test and must change with it.
    static const std::vector<EffectRow> table = {
        {"rain 0",
         AmbientEffectType::RainScattered,
         0,
         {eq(EF::Lifetime, 20), in(EF::Scale, 0.8f, 1.3f), in(EF::X, 95, 104), in(EF::Y, 195, 204), in(EF::Z, 295, 304),
          eq(EF::StartX, 100), eq(EF::StartZ, 300)},
         {eq(EF::Lifetime, 19), changed(EF::Scale, 0.03f), eq(EF::Red, 0.45f), eq(EF::Green, 0.55f),
          eq(EF::Blue, 0.65f)}},
        {"rain 1",
         AmbientEffectType::Rain,
         0,
         {eq(EF::Lifetime, 20), in(EF::Scale, 0.8f, 1.3f), eq(EF::X, 100), eq(EF::Z, 300)},
         {changed(EF::Scale, 0.03f), eq(EF::Red, 0.45f), changed(EF::Z, 0)}},
        {"fire 0",
         AmbientEffectType::Fire,
         0,
         {in(EF::Lifetime, 20, 24), in(EF::Scale, 0.5f, 0.68f), in(EF::VelocityX, 2, 5.6f), in(EF::VelocityY, -2, 1.6f),
          in(EF::VelocityZ, 1, 2.8f)},
         {changedIn(EF::X, 4, 11.2f), in(EF::VelocityX, 1.9f, 5.32f), in(EF::Red, 1.9f, 2.3f),
          in(EF::VelocityZ, 1.3f, 3.1f), changed(EF::Scale, 0.07f)}},
        {"fire 1",
         AmbientEffectType::Fire,
         1,
         {in(EF::Scale, 1, 1.9f), in(EF::VelocityX, 1, 2.8f), in(EF::VelocityY, -1, 0.8f),
          in(EF::VelocityZ, 0.5f, 1.4f)},
         {changed(EF::Scale, 0.09f), changedIn(EF::Z, 1, 2.8f)}},
        {"fire puff",
         AmbientEffectType::Smoke,
         0,
         {eq(EF::Scale, 0.5f), in(EF::Lifetime, 25, 29), in(EF::Rotation, 0, 359), in(EF::VelocityX, 2, 5.6f),
          eq(EF::VelocityY, 0), in(EF::VelocityZ, 1, 2.8f)},
         {changed(EF::Scale, 0.05f), in(EF::Red, 0.96f, 1.12f), changedIn(EF::Rotation, 1, 2),
          in(EF::VelocityZ, 1.6f, 3.4f), changedIn(EF::Z, 0.4f, 6.4f)}},
        {"small fire puff (cloud subtype 6)",
         AmbientEffectType::Cloud,
         6,
         {eq(EF::Scale, 0.2f), in(EF::Lifetime, 25, 29), in(EF::VelocityX, 2, 5.6f)},
         {changed(EF::Scale, 0.05f), in(EF::Red, 0.48f, 0.56f)}},
        {"cloud 0",
         AmbientEffectType::Cloud,
         0,
         {eq(EF::Lifetime, 30), in(EF::Phase, 0, 999), in(EF::X, -150, 349), in(EF::Y, -50, 449), in(EF::Z, 320, 339),
          eq(EF::StartX, 100), in(EF::StartZ, 320, 339), in(EF::SpinBase, 0, 0.99f), in(EF::Scale, 1.8f, 1.99f),
          in(EF::Spin, 1, 1.29f)},
         {eq(EF::Lifetime, 29), changedIn(EF::Z, 20 * std::sin(0.2f), 20 * std::sin(0.3998f)),
          in(EF::Rotation, 20, 26.8f), changed(EF::X, 0)}},
        {"cloud 1 turns forwards", AmbientEffectType::Cloud, 1, {}, {in(EF::Rotation, 20, 26.8f)}},
        {"cloud 2 turns backwards", AmbientEffectType::Cloud, 2, {}, {in(EF::Rotation, -25.8f, -19.01f)}},
        {"cloud 5 turns backwards", AmbientEffectType::Cloud, 5, {}, {in(EF::Rotation, -25.8f, -19.01f)}},
        {"smoke 6",
         AmbientEffectType::Glow,
         6,
         {eq(EF::Lifetime, 30), in(EF::Phase, 0, 999), in(EF::Scale, 1.8f, 1.99f), in(EF::X, 0, 199),
          in(EF::Y, 100, 299), in(EF::Z, 320, 339), in(EF::StartZ, 320, 339)},
         {eq(EF::Lifetime, 10), eq(EF::Red, 0.36f), eq(EF::Green, 0.3f), eq(EF::Blue, 0.24f), eq(EF::Rotation, 0),
          in(EF::Scale, 1.8f, 2.29f)}},
        {"smoke 7",
         AmbientEffectType::Glow,
         7,
         {eq(EF::Lifetime, 30), in(EF::VelocityY, 6, 9), in(EF::Rise, 0, 0.995f), in(EF::Scale, 1.2f, 1.39f),
          in(EF::Rotation, 0, 359)},
         {changed(EF::Rise, 1), changed(EF::Scale, 0.03f), changed(EF::VelocityY, -0.1f), changedIn(EF::Z, -1.995f, -1),
          eq(EF::Red, 0.725f), eq(EF::Green, 0.572f), eq(EF::Blue, 0.333f)}},
        {"smoke 8",
         AmbientEffectType::Glow,
         8,
         {eq(EF::Lifetime, 24), eq(EF::Scale, 0.8f), in(EF::VelocityY, -11.7f, -9.6f), in(EF::Rotation, 0, 359)},
         {eq(EF::Rise, 0.02f), eq(EF::Scale, 0.82f), changed(EF::Z, 0.4f), eq(EF::Red, 23.0f / 24),
          in(EF::VelocityY, -11.7f * 0.42f, -9.6f * 0.42f)}},
        {"smoke, other subtype",
         AmbientEffectType::Glow,
         0,
         {eq(EF::Lifetime, 2), eq(EF::Scale, 1), eq(EF::Red, 0.5f)},
         {eq(EF::Lifetime, 1), eq(EF::Scale, 1), eq(EF::Red, 0.5f), changed(EF::Z, 0)}},
        {"flare 0",
         AmbientEffectType::Flare,
         0,
         {eq(EF::Lifetime, 60), in(EF::Rise, 1, 4.96f), in(EF::Phase, -150, 149), eq(EF::AngleX, 0),
          in(EF::Scale, 1, 1.05f), in(EF::Rotation, 0, 359)},
         {in(EF::X, 60, 140), in(EF::Y, 160, 240), changedIn(EF::Z, 1, 4.96f), changed(EF::Scale, -0.002f),
          eq(EF::Red, 0.5f)},
         {10, 20, 30}},
        {"flare 4",
         AmbientEffectType::Flare,
         4,
         {eq(EF::Lifetime, 40), in(EF::Rise, 1, 5.95f), in(EF::Phase, -150, 149)},
         {changed(EF::Scale, -0.004f), eq(EF::Red, 0.5f)}},
        {"mote",
         AmbientEffectType::RisingMote,
         0,
         {in(EF::Lifetime, 10, 19), in(EF::Scale, 0.5f, 0.99f)},
         {changed(EF::Scale, -0.05f), changed(EF::Z, 2.5f), changedIn(EF::X, -0.5f, 0.5f), in(EF::Red, 0.45f, 0.94f)}},
    };
    return table;
}

// Joins the shared field checks to this enumeration. After a spawn the same effect is passed
// twice, so a check on a difference has meaning only in the list for after the tick.
void expectChecks(const AmbientEffect& now, const AmbientEffect& spawned, const std::vector<EffectCheck>& checks,
                  const std::string& where)
{
    zq::test::expectFieldChecks(
        now, spawned, checks, where, [](const AmbientEffect& r, EffectField f) { return valueOf(r, f); },
        effectFieldName);
}

TEST(AmbientEffectsTest, everyTypeAndSubtypeSpawnsAndStepsByItsRule)
{
    AmbientEffectsTick input;
    // The cloud rows are worked out for this time.
    input.timeMs = 1000.0f;
    for (const EffectRow& row : effectRows())
    {
        // Several seeds try the random ranges with different draws; the seed goes into the message
        // so that a failure can be repeated.
        for (std::uint32_t seed = 1; seed <= 8; ++seed)
        {
            // A new container for each run starts the alternation of clouds afresh. The single
            // cloud is then the first one and has no flip, so its direction comes from its subtype
            // alone.
            AmbientEffects effects;
            std::mt19937 engine(seed);
            const AmbientEffect* e =
                effects.spawn(row.type, {100, 200, 300}, row.angles, {0.5f, 0.6f, 0.7f}, row.subtype, 1.0f, engine, -1);
            ASSERT_NE(e, nullptr) << row.name;
            // Copied before the tick, which changes the stored effect; the copy is the base for
            // the differences checked later.
            const AmbientEffect spawned = *e;
            const std::string where = std::string(row.name) + " (seed " + std::to_string(seed) + ")";
            // Previous values equal to the current ones mean that a frame drawn before the first
            // tick does not slide in from the origin.
            EXPECT_EQ(spawned.previousPosition, spawned.position) << where;
            EXPECT_EQ(spawned.previousScale, spawned.scale) << where;
            EXPECT_EQ(spawned.previousLight, spawned.light) << where;
            EXPECT_EQ(spawned.previousRotation, spawned.rotation) << where;
            EXPECT_EQ(spawned.owner, -1) << where;
            // The start keeps the requested x even where the position itself was scattered, as in
            // the first rain row.
            EXPECT_EQ(spawned.startPosition.x, 100.0f) << where;
            expectChecks(spawned, spawned, row.afterSpawn, where + " after spawn");

            effects.tick(input, engine);
            // The shortest lifetime in the table is 2, so no effect may end in its first tick.
            ASSERT_EQ(effects.size(), 1u) << where;
            const AmbientEffect& after = effects.effects()[0];
            // The tick has to store the old values before it moves anything, since drawing blends
            // from them to the new ones.
            EXPECT_EQ(after.previousPosition, spawned.position) << where;
            EXPECT_EQ(after.previousScale, spawned.scale) << where;
            expectChecks(after, spawned, row.afterTick, where + " after one tick");
        }
    }
}

TEST(AmbientEffectsTest, cloudsTakeTurnsInTheirTurningDirection)
{
    AmbientEffects effects;
    std::mt19937 engine(5);
    std::vector<bool> flips;
    // Subtype 6 stands between two clouds that take turns, to show that it does not use one up.
    for (int subtype : {0, 3, 6, 0, 2, 0})
    {
        flips.push_back(effects.spawn(AmbientEffectType::Cloud, {}, {}, {1, 1, 1}, subtype, 1.0f, engine, -1)->flip);
    }
    // Subtype 6 is a fire puff and takes no turn; the others alternate, whatever their subtype.
    EXPECT_EQ(flips, (std::vector<bool>{false, true, false, false, true, false}));

    AmbientEffectsTick input;
    input.timeMs = 1000.0f;
    effects.tick(input, engine);
    // Effects are in the order of spawning here, as none has ended after a single tick.
    const AmbientEffect& backwards = effects.effects()[1]; // subtype 3 with flip set
    // The flip reverses the sign of the turn: with base 0.5 and spin 1.2 the angle is 0.5 - 24 =
    // -23.5.
    EXPECT_NEAR(backwards.rotation, backwards.spinBase - 1000.0f * backwards.spin * 0.02f, 1e-3f);
}

// The container stays empty throughout, so this also shows that the wind moves when there are no
// effects.
TEST(AmbientEffectsTest, theWindStaysWithinItsBoundsWhateverTheDraws)
{
    for (std::uint32_t seed : {1u, 2u, 3u, 42u})
    {
        AmbientEffects effects;
        std::mt19937 engine(seed);
        float largestOffset = 0.0f;
        for (int t = 0; t < 10000; ++t)
        {
            effects.tick(AmbientEffectsTick{}, engine);
            const zq::Vec2 v = effects.windVelocity();
            const zq::Vec2 o = effects.windOffset();
            // The limits hold for x and y separately, not for the length of the vector, which can
            // therefore be greater.
            ASSERT_TRUE(std::abs(v.x) <= 0.6f && std::abs(v.y) <= 0.6f) << seed << " tick " << t;
            ASSERT_TRUE(std::abs(o.x) <= 1.7f && std::abs(o.y) <= 1.7f) << seed << " tick " << t;
            largestOffset = std::max({largestOffset, std::abs(o.x), std::abs(o.y)});
        }
        // Exact equality works because the offset is held at the bound itself. It also shows that
        // the limit comes into play, so the checks above are not passed just by a wind that hardly
        // moves.
        EXPECT_EQ(largestOffset, 1.7f) << "the offset reaches its bound, seed " << seed;
    }
}

TEST(AmbientEffectsTest, aMoteEndsOnceItsScaleFallsToATenthEvenWithLifetimeLeft)
{
    AmbientEffects effects;
    std::mt19937 engine(77);
    int longest = 0;
    bool endedEarly = false;
    for (int i = 0; i < 200; ++i)
    {
        effects.clear();
        // A copy is needed, because the effect is gone from the container by the time its lifetime
        // is compared.
        const AmbientEffect spawned =
            *effects.spawn(AmbientEffectType::RisingMote, {}, {}, {1, 1, 1}, 0, 1.0f, engine, -1);
        int ticks = 0;
        // Ends without a tick limit, because both the lifetime and the scale run down.
        while (effects.size() > 0)
        {
            effects.tick(AmbientEffectsTick{}, engine);
            ++ticks;
        }
        longest = std::max(longest, ticks);
        // A mote of scale 0.5 loses 0.05 a tick and is at 0.1 after 8 ticks, before even the
        // shortest lifetime of 10 is over.
        endedEarly = endedEarly || ticks < spawned.lifetime;
    }
    // The largest starting scale is about 0.99: after 17 ticks it is 0.14, after 18 it is 0.09 and
    // the mote ends, even if its lifetime was 19.
    EXPECT_LE(longest, 18);
    EXPECT_TRUE(endedEarly);
}

TEST(AmbientEffectsTest, anOwnedCloudLivesWhileItsObjectIsActiveAndReportsItsEndOnce)
{
    AmbientEffects effects;
    std::mt19937 engine(3);
    ASSERT_NE(effects.spawn(AmbientEffectType::Cloud, {}, {}, {1, 1, 1}, 0, 1.0f, engine, 12), nullptr);
    ASSERT_NE(effects.spawn(AmbientEffectType::Cloud, {}, {}, {1, 1, 1}, 0, 1.0f, engine, -1),
              nullptr); // unowned: 30 ticks
    // The callable captures this by reference, so changing it later changes the answer without
    // setting up the input again.
    bool active = true;
    std::vector<int> asked;
    std::vector<int> expired;
    AmbientEffectsTick input;
    input.ownerActive = [&](std::int32_t index)
    {
        asked.push_back(index);
        return active;
    };
    input.ownerExpired = [&](std::int32_t index) { expired.push_back(index); };
    // Long enough for the unowned cloud to run out after 30 ticks, while the owned one is kept
    // alive.
    for (int t = 0; t < 100; ++t)
    {
        effects.tick(input, engine);
    }
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects.effects()[0].owner, 12);
    // While the owner is active its cloud is held at 50 instead of counting down, so 50 ticks
    // remain from the moment the owner stops.
    EXPECT_EQ(effects.effects()[0].lifetime, 50);
    // An owner of -1 means none, and the container must not ask about it.
    EXPECT_TRUE(std::all_of(asked.begin(), asked.end(), [](int index) { return index == 12; }));
    EXPECT_TRUE(expired.empty()); // the unowned cloud ended without telling anyone

    active = false;
    for (int t = 1; t <= 50; ++t)
    {
        effects.tick(input, engine);
        // The 49th tick leaves a lifetime of 1 and the 50th removes the cloud.
        EXPECT_EQ(effects.size(), t < 50 ? 1u : 0u) << t;
    }
    // One entry for 50 inactive ticks: the report comes with the removal, not with each tick in
    // which the owner is inactive.
    EXPECT_EQ(expired, std::vector<int>{12});

    // Without callables an owned cloud simply runs out.
    ASSERT_NE(effects.spawn(AmbientEffectType::Cloud, {}, {}, {1, 1, 1}, 0, 1.0f, engine, 12), nullptr);
    // The cloud starts with 30, and with nobody to ask it is not raised to 50.
    for (int t = 0; t < 30; ++t)
    {
        effects.tick(AmbientEffectsTick{}, engine);
    }
    EXPECT_EQ(effects.size(), 0u);
}

TEST(AmbientEffectsTest, aFullContainerAndUnknownTypesRefuseAndChangeNothing)
{
    AmbientEffects effects;
    std::mt19937 engine(9);
    // Numbers past the types, as a cast would make them.
    for (const std::int32_t number : {-1, 8, 99})
    {
        const std::mt19937 before = engine;
        EXPECT_EQ(effects.spawn(static_cast<AmbientEffectType>(number), {}, {}, {1, 1, 1}, 0, 1.0f, engine, -1),
                  nullptr);
        // Equal engines mean that no random number was drawn, so a refused spawn leaves the later
        // random sequence as it was.
        EXPECT_EQ(engine, before);
    }
    bool lastFlip = false;
    // The types are numbered 0 to 7, so the 3000 spawns give 375 of each. Nothing is ticked, so
    // none ends and the container is filled exactly.
    for (int i = 0; i < 3000; ++i)
    {
        const AmbientEffect* e =
            effects.spawn(static_cast<AmbientEffectType>(i % 8), {}, {}, {1, 1, 1}, 0, 1.0f, engine, -1);
        ASSERT_NE(e, nullptr) << i;
        // Remembers the flip of the latest cloud, for the check after clearing.
        lastFlip = e->type == AmbientEffectType::Cloud ? e->flip : lastFlip;
    }
    const std::mt19937 before = engine;
    EXPECT_EQ(effects.spawn(AmbientEffectType::Cloud, {}, {}, {1, 1, 1}, 0, 1.0f, engine, -1), nullptr);
    EXPECT_EQ(engine, before);
    EXPECT_EQ(effects.size(), 3000u);
    // Neither refusal took a turn of direction from the clouds; clearing keeps the turn too.
    effects.clear();
    // The next cloud must be the opposite of the last one accepted. If the refused cloud had taken
    // a turn, the two would be equal.
    EXPECT_EQ(effects.spawn(AmbientEffectType::Cloud, {}, {}, {1, 1, 1}, 0, 1.0f, engine, -1)->flip, !lastFlip);
}

TEST(AmbientEffectsTest, spritesInterpolateAndTakeTheirSizeAndBlendFromTheTexture)
{
    zq::test::FakeTextures fake;
    std::array<const zq::Texture*, zq::AmbientEffectTextures::kTypeCount> byType{};
    for (std::size_t i = 0; i < byType.size(); ++i)
    {
        // Type 3 has alpha and a texture scale of 2: 200 x 60 pixels are nominally 128 x 32.
        byType[i] = i == 3 ? fake.make(200, 60, true, 2) : fake.make(50, 20, false);
    }
    const zq::AmbientEffectTextures textures(byType);

    AmbientEffects effects;
    std::mt19937 engine(1);
    // Positions, scales, turns and lights are then set by hand, so that the blended values can be
    // worked out exactly instead of depending on random draws.
    AmbientEffect* puff = effects.spawn(AmbientEffectType::Smoke, {}, {}, {1, 1, 1}, 0, 1.0f, engine, -1);
    puff->previousPosition = {0, 0, 0};
    puff->position = {8, 4, -4};
    puff->previousScale = 1.0f;
    puff->scale = 2.0f;
    puff->previousRotation = 10.0f;
    puff->rotation = 30.0f;
    puff->previousLight = {0, 0, 0};
    puff->light = {1, 0.5f, 0};
    AmbientEffect* glow = effects.spawn(AmbientEffectType::Glow, {}, {}, {1, 1, 1}, 6, 1.0f, engine, -1);
    glow->previousRotation = 10.0f;
    glow->rotation = 30.0f;

    std::vector<zq::Sprite> sprites;
    // A quarter of the way from previous to current: position x is 8 x 0.25 = 2, scale 1 + 0.25 =
    // 1.25, rotation 10 + 0.25 x 20 = 15 and red 0.25.
    effects.draw(textures, 0.25f, sprites);
    ASSERT_EQ(sprites.size(), 2u);
    const zq::Sprite& s = sprites[0];
    EXPECT_EQ(s.texture, byType[3]);
    EXPECT_EQ(s.position, (Vec3{2, 1, -1}));
    // The nominal size is multiplied by the blended scale: 128 x 1.25 = 160 wide and 32 x 1.25 =
    // 40 high.
    EXPECT_FLOAT_EQ(s.size, 128.0f * 1.25f);
    EXPECT_FLOAT_EQ(s.stretch, 32.0f * 1.25f);
    EXPECT_FLOAT_EQ(s.rotation, 15.0f);
    EXPECT_FLOAT_EQ(s.r, 0.25f);
    EXPECT_FLOAT_EQ(s.g, 0.125f);
    // A texture with alpha gets blend 1; the one without, used by the second sprite, gets 2.
    EXPECT_EQ(s.blend, 1);
    EXPECT_EQ(s.uvRect, (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_FALSE(s.fullAlpha);
    EXPECT_EQ(s.alpha, -1.0f);
    EXPECT_EQ(sprites[1].blend, 2);
    EXPECT_EQ(sprites[1].rotation, 0.0f); // the bobbing smoke never turns
    // Here 50 x 20 pixels count as 64 x 32. The previous scale was left as spawned, equal to the
    // current one, so blending does not change it.
    EXPECT_FLOAT_EQ(sprites[1].size, 64.0f * glow->scale);
    EXPECT_FLOAT_EQ(sprites[1].stretch, 32.0f * glow->scale);

    // A flare is hidden until its first tick unless it is of subtype 4; nothing of zero size is drawn.
    effects.clear();
    effects.spawn(AmbientEffectType::Flare, {}, {}, {1, 1, 1}, 0, 1.0f, engine, -1);
    effects.spawn(AmbientEffectType::Flare, {}, {}, {1, 1, 1}, 4, 1.0f, engine, -1);
    // This subtype keeps the scale it is given, so 0 stays 0 and the effect exists without being
    // drawn.
    effects.spawn(AmbientEffectType::Glow, {}, {}, {1, 1, 1}, 0, 0.0f, engine, -1);
    sprites.clear();
    effects.draw(textures, 0.5f, sprites);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].texture, byType[6]);
    effects.tick(AmbientEffectsTick{}, engine);
    sprites.clear();
    effects.draw(textures, 0.5f, sprites);
    // Now both flares show. The glow is still in the container, with lifetime 1 of its 2, but
    // remains undrawn because of its size.
    EXPECT_EQ(sprites.size(), 2u);
}

} // namespace
