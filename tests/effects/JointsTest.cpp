/*
 * Spawns joints of each tested kind, runs ticks against a scene that only records, and compares
 * the joints and logged calls with exact numbers. Spawning puts a joint in the pending list; a
 * tick makes pending joints active, steps them, and then takes in joints spawned during those
 * steps without stepping them. Every random choice comes from a seeded or scripted engine, so
 * expected values can be written down. Tests change a fresh joint through the reference that spawn
 * returns, before the next spawn or tick, and afterwards read it from the active list. Order in
 * that list matters, because index 0 is taken to be the first joint spawned.
 */
#include "effects/Joints.hpp"

#include "ScriptedEngine.hpp"
#include "effects/MapBeams.hpp"
#include "tests/support/AllocationCounter.hpp"
#include "world/CharacterMovement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace zq
{
namespace
{

// A scene stand-in that answers from maps and logs every callback.
struct FakeJointWorld
{
    // These three maps are the scene's answers. A test edits them between ticks to move an owner
    // or make an effect vanish; an id that is not in the map reads as gone.
    std::map<std::uint16_t, Vec3> characters;
    std::map<std::int32_t, Vec3> effects;
    std::map<std::int32_t, EffectFrame> frames;

    // The colour is kept with its sign, since a negative light darkens the ground and one test
    // checks exactly that.
    struct Light
    {
        Vec3 centre, colour;
        std::int32_t radius;
    };
    // Only the place and the arrival flag of a burst are kept; the two vectors between them in the
    // callback are dropped.
    struct Energy
    {
        Vec3 position;
        std::int32_t arrived;
    };
    std::vector<Light> lights;
    std::vector<Vec3> sparks;
    std::vector<std::int32_t> lasers;
    std::vector<std::int32_t> jointEffects;
    std::vector<Vec3> bursts;
    std::vector<std::pair<std::int32_t, Vec3>> retargets;
    std::vector<Energy> energy;

    // The callbacks hold a pointer to this object, so it must outlive the record and stay where it
    // is. They look into the maps when called, not when the record is built. Passing false for
    // optionalSlots leaves the last four callbacks unset, which tests that the tick copes without
    // them.
    JointWorld record(float clockMs = 0.0f, std::int32_t step = 0, bool optionalSlots = true)
    {
        JointWorld world;
        world.position = [this](std::uint16_t key) -> std::optional<Vec3>
        {
            const auto it = characters.find(key);
            return it == characters.end() ? std::nullopt : std::optional<Vec3>(it->second);
        };
        world.effectPosition = [this](std::int32_t id) -> std::optional<Vec3>
        {
            const auto it = effects.find(id);
            return it == effects.end() ? std::nullopt : std::optional<Vec3>(it->second);
        };
        // Flat ground at height zero keeps the expected positions free of terrain.
        world.groundHeight = [](float, float) { return 0.0f; };
        world.addLight = [this](Vec3 c, Vec3 colour, std::int32_t r) { lights.push_back({c, colour, r}); };
        world.sparks = [this](Vec3 p, Vec3) { sparks.push_back(p); };
        world.laser = [this](const Joint& j) { lasers.push_back(j.id); };
        world.energyBurst = [this](Vec3 p, Vec3, Vec3, std::int32_t arrived) { energy.push_back({p, arrived}); };
        // The callbacks above are set in every record; those below may be absent, and a joint that
        // would use one must then go on without it.
        if (optionalSlots)
        {
            world.effectFrame = [this](std::int32_t id) -> std::optional<EffectFrame>
            {
                const auto it = frames.find(id);
                return it == frames.end() ? std::nullopt : std::optional<EffectFrame>(it->second);
            };
            world.jointEffect = [this](const Joint& j) { jointEffects.push_back(j.id); };
            world.burst = [this](Vec3 p, Vec3, Vec3) { bursts.push_back(p); };
            world.retarget = [this](std::int32_t id, Vec3 p) { retargets.emplace_back(id, p); };
        }
        world.clockMs = clockMs;
        world.step = step;
        return world;
    }
};

// Bundles a container, its scene and one engine, so that draws made at spawn and draws made in
// ticks come from a single repeatable sequence.
struct JointRig
{
    Joints joints;
    FakeJointWorld fake;
    // The constant seed matters to tests that count random outcomes, such as how many bolts split:
    // the same spawns and ticks give the same counts in each run.
    std::mt19937 engine{11};

    // The angles are zero, which faces a joint along negative y: one with speed 10 first moves to
    // (0, -10, 0). The returned reference is for immediate use, before another spawn or a tick
    // moves the joints about.
    Joint& spawn(JointKind kind, std::int32_t subtype, Vec3 at, Vec3 anchor, float width, JointLink link = {})
    {
        return joints.spawn(kind, subtype, at, Vec3{}, link, anchor, width, engine);
    }
    // Builds a new record for each tick with the clock at 0, which lies in the half second when
    // homing bolts may split. A test that needs another clock value calls the container's tick
    // itself.
    void tick(std::int32_t step = 0, bool optionalSlots = true)
    {
        joints.tick(fake.record(0.0f, step, optionalSlots), engine);
    }
};

// The two booleans say which half of the link counts, so the zero effect id here does not mean
// effect 0.
JointLink ownedBy(std::uint16_t key)
{
    return JointLink{key, true, 0, false};
}

// The mirror case: the owner key of 0 is ignored because its flag is false.
JointLink following(std::int32_t effect)
{
    return JointLink{0, false, effect, true};
}

// ---- spawning and removal ----

// A warm container gives new joints the tails of expired ones: waves of joints that live and expire allocate
// nothing, and a joint made from a reused one starts exactly as a fresh one does.
TEST(Joints, WarmContainerReusesExpiredJointsWithoutAllocating)
{
    // The recording scene would allocate as its logs grow and spoil the count. This one swallows
    // each call and finds no character or effect, so what is counted is the container's own work.
    JointWorld quiet;
    quiet.position = [](std::uint16_t) { return std::optional<Vec3>{}; };
    quiet.effectPosition = [](std::int32_t) { return std::optional<Vec3>{}; };
    quiet.groundHeight = [](float, float) { return 0.0f; };
    quiet.addLight = [](Vec3, Vec3, std::int32_t) {};
    quiet.sparks = [](Vec3, Vec3) {};
    quiet.laser = [](const Joint&) {};
    quiet.energyBurst = [](Vec3, Vec3, Vec3, std::int32_t) {};
    Joints joints;
    std::mt19937 engine(5);
    const auto wave = [&](int n)
    {
        // The start shifts through seven places, x from 1000 to 1300, and the heading below grows
        // by one degree per wave, so the waves do not repeat one path.
        const Vec3 at{1000.0f + static_cast<float>(n % 7) * 50.0f, 2000.0f, 100.0f};
        using Wave = std::pair<JointKind, std::int32_t>;
        // The mix joins short and long lives, from an arc of life 1 to an energy ball of life 120,
        // so joints expire at different times and leave tails of different sizes for reuse.
        for (const auto& [kind, subtype] :
             {Wave{JointKind::Bolt, BoltArc}, Wave{JointKind::Bolt, BoltSplit}, Wave{JointKind::Spirit, SpiritDark},
              Wave{JointKind::Energy, EnergyBall}, Wave{JointKind::FlareSpark, FlareRiser},
              Wave{JointKind::Spark, SparkPlain}, Wave{JointKind::ConvergingFlare, 0}})
        {
            joints.spawn(kind, subtype, at, Vec3{150.0f, 0.0f, static_cast<float>(n)}, JointLink{},
                         at + Vec3{0.0f, 300.0f, 0.0f}, 10.0f, engine);
        }
    };
    // The warm-up of 300 ticks is far longer than the longest life in the mix, 120, so the
    // container has reached its steady size before counting begins.
    for (int n = 0; n < 300; ++n)
    {
        wave(n);
        joints.tick(quiet, engine);
    }
    // Guards the count that follows: a container with no live joints would also allocate nothing
    // and prove little.
    ASSERT_FALSE(joints.active.empty());
    const std::size_t before = test::allocationsOnThisThread();
    for (int n = 300; n < 600; ++n)
    {
        wave(n);
        joints.tick(quiet, engine);
    }
    EXPECT_EQ(test::allocationsOnThisThread() - before, 0u);

    // One joint comes from an unused container and one from the warm container. Both engines start
    // from the same seed, so a difference between the joints could come only from leftovers of
    // earlier use.
    Joints fresh;
    std::mt19937 engineA(9);
    std::mt19937 engineB(9);
    const Joint& a = fresh.spawn(JointKind::Bolt, BoltSplit, Vec3{5.0f, 6.0f, 7.0f}, Vec3{10.0f, 0.0f, 20.0f},
                                 ownedBy(3), Vec3{1.0f, 2.0f, 3.0f}, 30.0f, engineA);
    const Joint& b = joints.spawn(JointKind::Bolt, BoltSplit, Vec3{5.0f, 6.0f, 7.0f}, Vec3{10.0f, 0.0f, 20.0f},
                                  ownedBy(3), Vec3{1.0f, 2.0f, 3.0f}, 30.0f, engineB);
    EXPECT_EQ(std::tie(a.kind, a.subtype, a.life, a.maxTail, a.ownerKey, a.hasOwner, a.quadsAdded, a.flareVisible,
                       a.skill, a.sendsHits),
              std::tie(b.kind, b.subtype, b.life, b.maxTail, b.ownerKey, b.hasOwner, b.quadsAdded, b.flareVisible,
                       b.skill, b.sendsHits));
    // Exact comparison of floats is right here, since both sides run the same arithmetic on the
    // same inputs and draws.
    EXPECT_EQ(a.speed, b.speed);
    EXPECT_EQ(a.motion.x, b.motion.x);
    // The sizes must match before the loop indexes both tails by the same number.
    ASSERT_EQ(a.tail.size(), b.tail.size());
    for (std::size_t i = 0; i < a.tail.size(); ++i)
    {
        for (std::size_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ(a.tail[i].points[k].x, b.tail[i].points[k].x);
            EXPECT_EQ(a.tail[i].points[k].z, b.tail[i].points[k].z);
        }
    }
    // Dropped tail pieces from the storage's earlier use must not show up on the new joint.
    EXPECT_TRUE(b.droppedTail.empty());
}

// Ids run from 0 to 499 and then start again at 0, so an id is not unique: here two pending joints
// carry id 0. The wrap removes nothing, as the 501 pending joints show.
TEST(Joints, IdsRepeatAfterFiveHundredSpawns)
{
    JointRig rig;
    for (int i = 0; i < 500; ++i)
    {
        EXPECT_EQ(rig.spawn(JointKind::Spark, SparkPlain, Vec3{}, Vec3{}, 1.0f).id, i);
    }
    EXPECT_EQ(rig.spawn(JointKind::Spark, SparkPlain, Vec3{}, Vec3{}, 1.0f).id, 0);
    EXPECT_EQ(rig.joints.pending.size(), 501u);
    EXPECT_TRUE(rig.joints.active.empty());
}

TEST(Joints, SpawnDefaultsOfSpecialKinds)
{
    JointRig rig;
    const Vec3 at{100.0f, 200.0f, 50.0f};
    // The anchor argument (9, 9, 9) is deliberately unlike the spawn point, to show that a sweep
    // ignores it and turns about the place where it was spawned.
    Joint& sweep = rig.joints.spawn(JointKind::Sweep, 0, at, Vec3{0.0f, 0.0f, 45.0f}, {}, Vec3{9.0f, 9.0f, 9.0f}, 30.0f,
                                    rig.engine);
    EXPECT_EQ(sweep.anchor, at);
    EXPECT_TRUE(sweep.tail.empty());
    // The sweep starts 30 degrees ahead of the heading it was given: 45 + 30 = 75.
    EXPECT_FLOAT_EQ(sweep.angles.z, 75.0f);
    EXPECT_EQ(sweep.motion, sweep.angles);
    EXPECT_NEAR(length(sweep.position - at), 180.0f, 1e-3f);
    // Turning (0, -180, 0) by 75 degrees gives x = 180 sin 75, about 173.9, and y = -180 cos 75,
    // about -46.6. The sweep's first head stands at that offset from the spawn point.
    const Vec3 out = rotate(rotationFromAngles(Vec3{0.0f, 0.0f, 75.0f}), Vec3{0.0f, -180.0f, 0.0f});
    EXPECT_NEAR(sweep.position.x, at.x + out.x, 1e-3f);
    EXPECT_NEAR(sweep.position.y, at.y + out.y, 1e-3f);

    // The width argument of 10 has no effect on a spiral; it becomes 20, just as the argument 15
    // does in the table of the next test.
    const Joint& spiral = rig.spawn(JointKind::Spiral, 7, at, Vec3{}, 10.0f);
    EXPECT_FLOAT_EQ(spiral.width, 20.0f);
    EXPECT_EQ(spiral.motion, (Vec3{15.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(spiral.orbitOffset, 240.0f); // subtypes above 3 count as 3
    // A spiral is born with one quad in its tail, unlike the sweep above, whose tail starts empty.
    ASSERT_EQ(spiral.tail.size(), 1u);
    EXPECT_NEAR(length(spiral.tail[0].points[1] - spiral.tail[0].points[0]), 20.0f, 1e-4f);

    // The width argument also sets a riser's life: 40 gives 50 steps, while the table row with
    // width 10 gives 100.
    const Joint& riser = rig.spawn(JointKind::FlareSpark, FlareRiser, at, Vec3{}, 40.0f);
    EXPECT_EQ(riser.life, 50);
    // The climb rate is drawn at random, so only its range is checked here.
    EXPECT_GE(riser.motion.z, 2.0f);
    EXPECT_LE(riser.motion.z, 4.49f);

    // An arc ignores the zero heading it was given and faces its anchor, here along positive x.
    const Joint& arc = rig.spawn(JointKind::Bolt, BoltArc, Vec3{}, Vec3{100.0f, 0.0f, 0.0f}, 5.0f);
    EXPECT_EQ(arc.origin, Vec3{});
    EXPECT_EQ(arc.angles.z, facingAngle(0.0f, 0.0f, 100.0f, 0.0f));

    // A number outside the known kinds is accepted and gets the general defaults. Life 0 means
    // that it soon expires unless the caller sets more.
    const Joint& unknown = rig.spawn(static_cast<JointKind>(42), 0, at, Vec3{}, 5.0f);
    EXPECT_EQ(unknown.life, 0);
    EXPECT_EQ(unknown.extraTargetKey, 0xFFFF);
    EXPECT_EQ(unknown.colour, (Vec3{1.0f, 1.0f, 1.0f}));
}

TEST(Joints, SpawnDefaultsByKindAndSubtype)
{
    // Every row of the defaults; rows that draw get scripted draws, and take exactly as many as they use.
    struct Case
    {
        JointKind kind;
        std::int32_t subtype;
        // The heading goes in as angles.z. The width argument is kept apart from the expected
        // width because some kinds replace it: spirals take 20, sparks 2, converging flares 30 and
        // wandering bolts 60.
        float heading, widthArgument;
        std::array<std::uint32_t, 3> draws;
        // The number of draws is part of the contract, since the engine is shared: one draw too
        // many would shift the random values of each joint spawned later.
        int drawsTaken;
        float speed;
        std::int32_t life, maxTail;
        Vec3 colour;
        float width;
        Vec3 motion;
    };
    const Vec3 white{1.0f, 1.0f, 1.0f};
    // Rows with equal draws show what the subtype alone changes: draws 25 and 7 give the fading
    // spark speed 21 and life 7, but the plain one speed 11 and life 15. A life of 999999 means
    // that in practice the joint does not run out by itself and is ended by something else, such
    // as its owner leaving.
    const Case cases[] = {
        {JointKind::Bolt, BoltSweepSpark, 0, 15, {}, 0, 10, 5, 10, {0.5f, 0.5f, 1.0f}, 15, {}},
        {JointKind::Bolt, BoltArc, 0, 15, {}, 0, 5, 1, 3, {0.5f, 0.5f, 1.0f}, 15, {}},
        {JointKind::Bolt, BoltSplit, 0, 15, {13, 21, 0}, 2, 23, 13, 50, white, 15, {}},
        {JointKind::Bolt, BoltRed, 0, 15, {}, 0, 50, 2, 50, {1.0f, 0.1f, 0.0f}, 15, {}},
        {JointKind::Bolt, BoltHoming, 0, 15, {}, 0, 50, 2, 50, white, 15, {}},
        {JointKind::Spirit, SpiritSpeedingFlare, 0, 15, {}, 0, 50, 20, 3, {0.5f, 0.5f, 0.5f}, 15, {}},
        {JointKind::Spirit, SpiritWanderingFlare, 0, 15, {}, 0, 140, 49, 10, {1.0f, 0.5f, 0.1f}, 15, {}},
        {JointKind::Spirit, SpiritDark, 0, 15, {}, 0, 70, 49, 6, white, 15, {}},
        {JointKind::Energy, EnergyBall, 0, 15, {}, 0, 3, 120, 8, {0.4f, 0.3f, 0.2f}, 15, {}},
        {JointKind::Energy, EnergyBallCounterTurn, 0, 15, {}, 0, 3, 120, 8, {0.1f, 0.1f, 0.5f}, 15, {}},
        {JointKind::Energy, EnergyBeam, 0, 15, {}, 0, 0, 999999, 10, {0.5f, 0.1f, 1.0f}, 15, {}},
        {JointKind::Orbit, OrbitConvergingSpirit, 0, 15, {}, 0, 0, 20, 5, {1.0f, 0.3f, 0.3f}, 15, {}},
        {JointKind::Orbit, OrbitStateFlag, 0, 15, {}, 0, 0, 999999, 30, {0.4f, 0.8f, 0.2f}, 15, {}},
        {JointKind::Orbit, OrbitSoulBarrier, 0, 15, {}, 0, 0, 999999, 30, white, 15, {}},
        {JointKind::Streak, StreakFlare, 0, 15, {}, 0, 0, 12, 4, {1.0f, 1.0f, 0.5f}, 15, {}},
        {JointKind::Streak, StreakBlue, 0, 15, {}, 0, 0, 12, 2, white, 15, {}},
        {JointKind::FlareSpark, FlareRiser, 0, 10, {160, 620, 0}, 2, 0, 100, 20, white, 10, {0.0f, -130.0f, 0.1f}},
        {JointKind::FlareSpark, FlareSinker, 0, 40, {160, 620, 300}, 3, 0, 50, 20, white, 40, {0.0f, -130.0f, 2.5f}},
        {JointKind::FlareSpark, FlareLoop, 90, 15, {400, 0, 0}, 1, 0, 110, 50, white, 15, {40.0f, -2.0f, 0.0f}},
        {JointKind::FlareSpark, FlareSpiral, 90, 15, {400, 0, 0}, 1, 0, 20, 30, white, 15, {40.0f, -2.0f, 0.0f}},
        {JointKind::FlareSpark,
         FlareSinkingLoop,
         180,
         15,
         {400, 0, 0},
         1,
         0,
         70,
         50,
         {0.1f, 0.1f, 1.0f},
         15,
         {40.0f, 0.0f, 4.0f}},
        {JointKind::FlareSpark, 3, 0, 15, {27, 61, 0}, 2, 0, 36, 20, white, 15, {0.0f, 0.0f, 42.0f}},
        {JointKind::Spiral, 2, 0, 15, {}, 0, 0, 30, 50, {0.5f, 0.5f, 0.5f}, 20, {22.5f, 0.0f, 0.0f}},
        {JointKind::Sweep, 0, 0, 15, {}, 0, 0, 20, 18, white, 15, {0.0f, 0.0f, 30.0f}},
        {JointKind::Spark, SparkFading, 0, 15, {25, 7, 0}, 2, 21, 7, 2, white, 2, {}},
        {JointKind::Spark, SparkPlain, 0, 15, {25, 7, 0}, 2, 11, 15, 2, white, 2, {}},
        {JointKind::ConvergingFlare, 0, 0, 15, {}, 0, 0, 30, 15, {0.2f, 0.2f, 1.0f}, 30, {}},
        {JointKind::WanderingBolt, WanderingWhite, 0, 15, {}, 0, 40, 2, 50, white, 60, {}},
        {JointKind::WanderingBolt, WanderingRed, 0, 15, {}, 0, 40, 2, 50, {0.35f, 0.1f, 1.0f}, 60, {}},
        {JointKind::WanderingBlueBolt, WanderingWhite, 0, 15, {}, 0, 40, 2, 50, white, 60, {}},
        {JointKind::WanderingBlueBolt, WanderingDeepBlue, 0, 15, {}, 0, 40, 2, 50, {0.0f, 0.3f, 1.0f}, 60, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << " subtype " << c.subtype);
        Joints joints;
        std::mt19937 engine = test::scriptedEngine({c.draws[0], c.draws[1], c.draws[2]});
        // This copy must be taken before the spawn, as the check below compares the engine's state
        // before and after it.
        const std::mt19937 start = engine;
        const Joint& j =
            joints.spawn(c.kind, c.subtype, Vec3{}, Vec3{0.0f, 0.0f, c.heading}, {}, Vec3{}, c.widthArgument, engine);
        EXPECT_TRUE(test::drewExactly(start, engine, static_cast<unsigned long long>(c.drawsTaken)));
        EXPECT_FLOAT_EQ(j.speed, c.speed);
        EXPECT_EQ(j.life, c.life);
        EXPECT_EQ(j.maxTail, c.maxTail);
        EXPECT_EQ(j.colour, c.colour);
        // With no earlier step to remember, the previous colour starts equal to the current one.
        EXPECT_EQ(j.previousColour, c.colour);
        EXPECT_FLOAT_EQ(j.width, c.width);
        // Motion may come from a rotation through the heading, so it is compared with a tolerance.
        EXPECT_NEAR(j.motion.x, c.motion.x, 1e-4f);
        EXPECT_NEAR(j.motion.y, c.motion.y, 1e-4f);
        EXPECT_NEAR(j.motion.z, c.motion.z, 1e-4f);
    }
}

TEST(Joints, RemoveTakesOnlyTheOwnersJointsOfThatKindAndSubtype)
{
    JointRig rig;
    // Both owners must exist, or the tick below would end their orbits before remove is tested.
    rig.fake.characters[3] = Vec3{};
    rig.fake.characters[4] = Vec3{};
    rig.spawn(JointKind::Orbit, OrbitSoulBarrier, Vec3{}, Vec3{}, 10.0f, ownedBy(3));
    rig.spawn(JointKind::Orbit, OrbitStateFlag, Vec3{}, Vec3{}, 10.0f, ownedBy(3));
    rig.spawn(JointKind::Orbit, OrbitSoulBarrier, Vec3{}, Vec3{}, 10.0f, ownedBy(4));
    // Moves ids 0 to 2 into the active list, while ids 3 to 5, spawned next, stay pending. The
    // removal therefore has to search both lists.
    rig.tick();
    rig.spawn(JointKind::Orbit, OrbitSoulBarrier, Vec3{}, Vec3{}, 10.0f);             // no owner
    rig.spawn(JointKind::Orbit, OrbitSoulBarrier, Vec3{}, Vec3{}, 10.0f, ownedBy(3)); // still pending
    rig.spawn(JointKind::Orbit, OrbitStateFlag, Vec3{}, Vec3{}, 10.0f, ownedBy(3));
    // Kind, subtype and owner must all match. Ids 0 and 4 do; 1 and 5 differ in subtype, 2 has
    // another owner and 3 has none. The survivors keep their order.
    rig.joints.remove(JointKind::Orbit, OrbitSoulBarrier, 3);
    ASSERT_EQ(rig.joints.active.size(), 2u);
    EXPECT_EQ(rig.joints.active[0].id, 1);
    EXPECT_EQ(rig.joints.active[1].id, 2);
    ASSERT_EQ(rig.joints.pending.size(), 2u);
    EXPECT_EQ(rig.joints.pending[0].id, 3);
    EXPECT_EQ(rig.joints.pending[1].id, 5);
    rig.joints.remove(JointKind::ConvergingFlare, 9, 3); // nothing matches
    EXPECT_EQ(rig.joints.active.size(), 2u);
    EXPECT_EQ(rig.joints.pending.size(), 2u);
}

// The target lies 300 along x and 400 up, so the returned distance is the full 500 in space, not
// the flat 300.
TEST(Joints, SteerTowardsTurnsByAtMostTheStep)
{
    Vec3 angles{};
    const float d = steerTowards(Vec3{}, angles, Vec3{300.0f, 0.0f, 400.0f}, 10.0f);
    EXPECT_FLOAT_EQ(d, 500.0f);
    // The heading uses the flat direction to the target. The pitch on the next line treats flat
    // distance 300 and height 400 as a second plane. Each turns by its own step of at most 10
    // degrees.
    EXPECT_FLOAT_EQ(angles.z, turnTowards(0.0f, facingAngle(0.0f, 0.0f, 300.0f, 0.0f), 10.0f));
    EXPECT_FLOAT_EQ(angles.x, turnTowards(0.0f, 360.0f - facingAngle(0.0f, 300.0f, 400.0f, 0.0f), 10.0f));
}

// ---- the tick ----

TEST(JointTick, SpawnedDuringAStepIsActiveButMovesNextTick)
{
    JointRig rig;
    // The position is copied out, because the tick moves the joint and the reference from spawn
    // should not outlive that.
    const Vec3 firstHead = rig.spawn(JointKind::Sweep, 0, Vec3{}, Vec3{}, 30.0f).position;
    rig.tick();
    // The sweep makes 8 sub-steps in its first tick and spawns two sparks in each: 1 + 16 = 17
    // ids.
    EXPECT_EQ(rig.joints.nextId, 17);
    ASSERT_EQ(rig.joints.active.size(), 17u);
    EXPECT_TRUE(rig.joints.pending.empty());
    // A copy, so that the state before the second tick can be compared with the state after it.
    const Joint spark = rig.joints.active[1];
    EXPECT_EQ(spark.kind, JointKind::Bolt);
    EXPECT_EQ(spark.subtype, BoltSweepSpark);
    EXPECT_EQ(spark.position, firstHead);         // spawned at the sweep's first head...
    EXPECT_EQ(spark.previousPosition, firstHead); // ...and not stepped yet
    EXPECT_EQ(spark.tail.size(), 1u);
    rig.tick();
    // The second tick is the spark's first step: its old place becomes the previous position. The
    // sixteen further sparks are added behind it, so index 1 is still the same joint.
    EXPECT_EQ(rig.joints.active[1].previousPosition, spark.position);
    EXPECT_NE(rig.joints.active[1].position, spark.position);
}

TEST(JointTick, SweepAddsEightEightTwoQuadsAndTwoSparksEach)
{
    JointRig rig;
    Joint& sweep = rig.spawn(JointKind::Sweep, 0, Vec3{}, Vec3{}, 30.0f);
    sweep.sendsHits = true;
    // Eight sub-steps a tick until 18 quads stand, the sweep's longest tail, so the third tick has
    // 2 left and the fourth none. The next id goes 17, 33, 37, 37.
    const std::int32_t expectedQuads[] = {8, 8, 2, 0};
    std::int32_t ids = 1;
    for (const std::int32_t quads : expectedQuads)
    {
        rig.tick();
        ids += 2 * quads;
        // The sweep stays at index 0 because its sparks are appended after it.
        const Joint& s = rig.joints.active[0];
        ASSERT_EQ(s.kind, JointKind::Sweep);
        EXPECT_EQ(s.quadsAdded, quads);
        EXPECT_EQ(rig.joints.nextId, ids);
        // Every quad is centred on the radius-180 circle around the spawn point.
        for (const TailQuad& quad : s.tail)
        {
            // The midpoint of the first two corners is the quad's centre; with the spawn point at
            // the origin, its length is the radius.
            EXPECT_NEAR(length((quad.points[0] + quad.points[1]) * 0.5f), 180.0f, 1e-2f);
        }
    }
    EXPECT_EQ(rig.joints.active[0].tail.size(), 18u);
    // The sweep's life is 20 and then 19 in the first two ticks, and each of those reports twice,
    // which makes 4.
    EXPECT_EQ(rig.fake.jointEffects.size(), 4u); // sub-steps 0 and 5 while life is above 18
    EXPECT_NEAR(length(rig.joints.active[0].position), 180.0f, 1e-3f);
}

TEST(JointTick, SweepStepsElevenDegreesBackFromThirtyAhead)
{
    // Spawned facing 0, the sweep's quads stand on the radius-180 circle at headings 30, 19, 8, ... one per
    // sub-step, 18 in all over three steps; the tail holds them newest first.
    JointRig rig;
    rig.spawn(JointKind::Sweep, 0, Vec3{}, Vec3{}, 30.0f);
    for (int step = 0; step < 3; ++step)
    {
        rig.tick();
    }
    const Joint& sweep = rig.joints.active[0];
    ASSERT_EQ(sweep.tail.size(), 18u);
    for (std::size_t k = 0; k < 18; ++k)
    {
        // The oldest quad, k = 0, is last in the tail at heading 30, centre (90, -155.9). The
        // newest, k = 17, is first, at 30 - 187 = -157 degrees. The factor turns degrees into
        // radians.
        const float heading = (30.0f - 11.0f * static_cast<float>(k)) * 0.017453292f;
        const TailQuad& quad = sweep.tail[17 - k];
        const Vec3 centre = (quad.points[0] + quad.points[1]) * 0.5f;
        EXPECT_NEAR(centre.x, 180.0f * std::sin(heading), 1e-2f) << k;
        EXPECT_NEAR(centre.y, -180.0f * std::cos(heading), 1e-2f) << k;
    }
}

TEST(JointTick, BoltCallsSparksOnArrivalOnlyAtWidthFifty)
{
    // The anchor is only 30 away, so the bolt arrives in its first sub-step. Width 49 differs from
    // the other run in nothing else, which ties the sparks to the width.
    for (const float width : {50.0f, 49.0f})
    {
        JointRig rig;
        rig.spawn(JointKind::Bolt, 4, Vec3{}, Vec3{30.0f, 0.0f, 0.0f}, width);
        rig.tick();
        EXPECT_EQ(rig.fake.sparks.size(), width == 50.0f ? 1u : 0u) << width;
        // The arriving sub-step ends the run before the ground is lit, in contrast with the
        // distant bolt below.
        EXPECT_TRUE(rig.fake.lights.empty());
        EXPECT_EQ(rig.joints.active[0].quadsAdded, 2); // the arriving sub-step, then the common tail
    }
    JointRig far;
    // Fifty sub-steps at the starting speed of 50 cover at most 2500 units, so an anchor at 5000
    // is out of reach and no arrival can cut the run short.
    far.spawn(JointKind::Bolt, BoltHoming, Vec3{}, Vec3{5000.0f, 0.0f, 0.0f}, 50.0f);
    far.tick();
    EXPECT_TRUE(far.fake.sparks.empty());
    EXPECT_EQ(far.fake.lights.size(), 50u); // every sub-step lights the ground
    // More than 50 quads have been added by now, counting the one made at spawn, so this is the
    // tail's upper limit at work.
    EXPECT_EQ(far.joints.active[0].tail.size(), 50u);
}

// Only the plain homing bolt of width 50 splits where it arrives, and only in the first half of each second of the
// scene clock: not the red bolt, nor a bolt of another width.
TEST(JointTick, OnlyTheWidthFiftyHomingBoltSplitsInTheFirstHalfSecond)
{
    struct Case
    {
        std::int32_t subtype;
        float width;
        float clockMs;
        bool splits;
    };
    // The clock counts modulo one second: 1499 ms leaves 499 and may split, while 500 and 999 may
    // not. Widths 49 and 51 show that the width must be exactly 50, not just at least that.
    for (const Case& c : {Case{BoltHoming, 50.0f, 0.0f, true}, Case{BoltHoming, 50.0f, 1499.0f, true},
                          Case{BoltHoming, 50.0f, 500.0f, false}, Case{BoltHoming, 50.0f, 999.0f, false},
                          Case{BoltHoming, 49.0f, 0.0f, false}, Case{BoltHoming, 51.0f, 0.0f, false},
                          Case{BoltRed, 50.0f, 0.0f, false}, Case{BoltSplit, 50.0f, 0.0f, false}})
    {
        SCOPED_TRACE(::testing::Message() << "subtype " << c.subtype << " width " << c.width << " at " << c.clockMs);
        JointRig rig;
        // Sixty-four arrivals: a one-in-sixteen split shows in some of them.
        for (int i = 0; i < 64; ++i)
        {
            rig.spawn(JointKind::Bolt, c.subtype, Vec3{}, Vec3{30.0f, 0.0f, 0.0f}, c.width);
        }
        rig.joints.tick(rig.fake.record(c.clockMs), rig.engine);
        // New joints stand behind the original 64, so counting begins after those. This matters in
        // the row that spawns split bolts itself, which would otherwise count its own.
        const auto splits =
            std::count_if(rig.joints.active.begin() + 64, rig.joints.active.end(),
                          [](const Joint& j) { return j.kind == JointKind::Bolt && j.subtype == BoltSplit; });
        // Nothing but splits may have been added, and none of the 64 may have expired yet.
        EXPECT_EQ(rig.joints.active.size(), static_cast<std::size_t>(64 + splits));
        EXPECT_EQ(splits > 0, c.splits) << splits;
    }
}

// The fading spark speeds up and dims every step; the plain one keeps its speed and colour.
TEST(JointTick, TheFadingSparkFadesAndThePlainOneDoesNot)
{
    JointRig rig;
    // The speeds are drawn at random, so each is copied here and later compared with its own
    // start.
    const float fadingSpeed = rig.spawn(JointKind::Spark, SparkFading, Vec3{}, Vec3{}, 5.0f).speed;
    const float plainSpeed = rig.spawn(JointKind::Spark, SparkPlain, Vec3{}, Vec3{}, 5.0f).speed;
    rig.tick();
    rig.tick();
    ASSERT_EQ(rig.joints.active.size(), 2u);
    const Joint& fading = rig.joints.active[0];
    const Joint& plain = rig.joints.active[1];
    // Two ticks add 0.3 each. The colour is multiplied by 1/1.4, about 0.714, in each tick, which
    // leaves about 0.51 of the original white.
    EXPECT_FLOAT_EQ(fading.speed, fadingSpeed + 0.6f);
    EXPECT_NEAR(fading.colour.x, 0.71428573f * 0.71428573f, 1e-6f);
    EXPECT_NEAR(fading.colour.z, 0.71428573f * 0.71428573f, 1e-6f);
    EXPECT_FLOAT_EQ(plain.speed, plainSpeed);
    EXPECT_EQ(plain.colour, (Vec3{1.0f, 1.0f, 1.0f}));
}

TEST(JointTick, SpiritFeedsTheLaserAndDarkensTheGround)
{
    JointRig rig;
    rig.spawn(JointKind::Spirit, SpiritDark, Vec3{0.0f, 0.0f, 200.0f}, Vec3{1000.0f, 0.0f, 200.0f}, 80.0f);
    for (int step = 0; step < 3; ++step)
    {
        rig.tick();
    }
    // One laser call and one light for each of the three ticks.
    EXPECT_EQ(rig.fake.lasers.size(), 3u);
    ASSERT_EQ(rig.fake.lights.size(), 3u);
    for (const auto& light : rig.fake.lights)
    {
        EXPECT_EQ(light.radius, 4);
        // A negative colour takes light away from the ground, by no more than 0.07.
        EXPECT_LT(light.colour.x, 0.0f);
        EXPECT_GE(light.colour.x, -0.07f);
    }
    // The brightness is 0.1 times the life at the start of the step: 49, 48 and then 47 in the
    // third tick, which gives 4.7.
    EXPECT_FLOAT_EQ(rig.joints.active[0].colour.x, 0.1f * 47.0f);
}

TEST(JointTick, EnergyBallRisesThenHomesAndBurstsOnArrival)
{
    JointRig rig;
    rig.fake.characters[8] = Vec3{600.0f, 0.0f, 0.0f};
    rig.spawn(JointKind::Energy, EnergyBall, Vec3{}, Vec3{}, 20.0f, ownedBy(8));
    float z = 0.0f;
    int rising = 0;
    // The first test for an empty list is needed because the ball is still pending before the
    // first tick.
    while (rig.joints.active.empty() || rig.joints.active[0].life >= 100)
    {
        rig.tick();
        ASSERT_EQ(rig.joints.active.size(), 1u);
        // While its life is 100 or more the ball climbs 6 units a tick and does not yet steer, so
        // it ends this phase at height 126.
        EXPECT_FLOAT_EQ(rig.joints.active[0].position.z, z + 6.0f);
        z = rig.joints.active[0].position.z;
        ++rising;
    }
    EXPECT_EQ(rising, 21); // life 120 down to 100 at the start of the step
    for (const auto& e : rig.fake.energy)
    {
        EXPECT_EQ(e.arrived, 0);
    }
    int homing = 0;
    // The limit of 200 keeps the test from hanging if the ball were never to end.
    while (!rig.joints.active.empty() && homing < 200)
    {
        const Vec3 before = rig.joints.active[0].position;
        rig.tick();
        ++homing;
        if (!rig.joints.active.empty())
        {
            // The speed is capped at 30, so no step may be longer. The last step cannot be
            // measured, as the ball is gone after it.
            EXPECT_LE(length(rig.joints.active[0].position - before), 30.0f + 1e-3f);
        }
    }
    EXPECT_LT(homing, 200);
    ASSERT_GE(rig.fake.energy.size(), 2u);
    // In its last step the ball logs two bursts, first the arrival and then the ordinary one, so
    // the arrival is the last entry but one.
    const auto arrival = rig.fake.energy[rig.fake.energy.size() - 2];
    EXPECT_EQ(arrival.arrived, 1);
    // The ball aims 120 above the owner's position and counts as arrived within 35 of that point.
    EXPECT_LE(length(arrival.position - Vec3{600.0f, 0.0f, 120.0f}), 35.0f);
    EXPECT_EQ(rig.fake.energy.back().arrived, 0);
}

TEST(JointTick, EnergyBallSlowsOnlyWhenTurningCloseInAtSpeedTwenty)
{
    // A homing ball (life below 100) facing -y, so that the generic move first takes it to (0, -speed, 0);
    // then the speed grows by 5 and it steers at the anchor. Within 70 (and beyond 35), turning, at a speed
    // of 20 or more it brakes by 10.
    struct Case
    {
        const char* name;
        float speed;
        Vec3 anchor;
        float speedAfter;
    };
    // In the first row the ball moves 15 to (0, -15, 0) and its speed grows to 20. The anchor is
    // then 52.2 away and off to the side, so it brakes to 10. In the fourth row the distance is
    // 60, but the anchor lies straight ahead and the speed stays 20.
    const Case cases[] = {
        {"turning at 52 units with speed 20", 15.0f, {50.0f, 0.0f, 0.0f}, 10.0f},
        {"speed 19 does not brake", 14.0f, {50.0f, 0.0f, 0.0f}, 19.0f},
        {"beyond 70 units", 15.0f, {100.0f, 0.0f, 0.0f}, 20.0f},
        {"straight ahead, no turn", 15.0f, {0.0f, -75.0f, 0.0f}, 20.0f},
        {"the speed stops at 30", 28.0f, {0.0f, -500.0f, 0.0f}, 30.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JointRig rig;
        Joint& ball = rig.spawn(JointKind::Energy, EnergyBall, Vec3{}, c.anchor, 20.0f);
        // Life 99 skips the climbing phase, so a single tick tests the homing rules.
        ball.life = 99;
        ball.speed = c.speed;
        rig.tick();
        ASSERT_EQ(rig.joints.active.size(), 1u);
        EXPECT_FLOAT_EQ(rig.joints.active[0].speed, c.speedAfter);
        ASSERT_EQ(rig.fake.energy.size(), 1u);
        EXPECT_EQ(rig.fake.energy[0].arrived, 0);
    }
    // Within 35 it bursts and ends.
    JointRig rig;
    // After moving 15 the ball is 33.5 from the anchor, just inside the 35.
    Joint& ball = rig.spawn(JointKind::Energy, EnergyBall, Vec3{}, Vec3{30.0f, 0.0f, 0.0f}, 20.0f);
    ball.life = 99;
    ball.speed = 15.0f;
    rig.tick();
    EXPECT_TRUE(rig.joints.active.empty());
    ASSERT_EQ(rig.fake.energy.size(), 2u);
    EXPECT_EQ(rig.fake.energy[0].arrived, 1);
}

TEST(JointTick, OrbitAndConvergingFlarePlaces)
{
    // Exact places from the wander direction W: the orbit stands at anchor + (80 W.x, 80 W.y, 120 W.z + 110);
    // the converging flare blends its target effect (with a per-axis jitter of 25 cos(...)) into a goal around
    // its anchor. Both depend on the step and on whether the id is odd.
    struct OrbitCase
    {
        // One extra spawn uses up id 0 and gives the tested joint the odd id 1, which changes its
        // direction.
        int extraSpawns; // spawned before, so the orbit gets this id
        std::int32_t step;
        Vec3 expected;
    };
    // For id 0 the expected place gives W = (-0.470, 0.515, 0.717), a vector of length 1: 100 -
    // 0.470 * 80 = 62.4, and 10 + 110 + 0.717 * 120 = 206.0.
    for (const OrbitCase& c :
         {OrbitCase{0, 7, {62.41475f, 141.20783f, 206.02815f}}, OrbitCase{1, 7, {176.82052f, 121.64007f, 128.25892f}}})
    {
        JointRig rig;
        for (int i = 0; i < c.extraSpawns; ++i)
        {
            // The negative life makes the spark expire in the coming tick, so only the id it used
            // remains and the tested joint is alone at index 0.
            rig.spawn(JointKind::Spark, SparkPlain, Vec3{}, Vec3{}, 1.0f).life = -5;
        }
        rig.fake.characters[5] = Vec3{100.0f, 100.0f, 0.0f};
        rig.spawn(JointKind::Orbit, OrbitSoulBarrier, Vec3{}, Vec3{100.0f, 100.0f, 10.0f}, 10.0f, ownedBy(5));
        rig.tick(c.step);
        ASSERT_EQ(rig.joints.active.size(), 1u);
        const Vec3 at = rig.joints.active[0].position;
        EXPECT_NEAR(at.x, c.expected.x, 1e-2f) << c.extraSpawns;
        EXPECT_NEAR(at.y, c.expected.y, 1e-2f) << c.extraSpawns;
        EXPECT_NEAR(at.z, c.expected.z, 1e-2f) << c.extraSpawns;
    }

    // Life 12: f = 16, the blend 64 and the goal 30 from the anchor.
    struct FlareCase
    {
        int extraSpawns;
        Vec3 expected;
    };
    // Weighing the effect by 0.36 and the anchor by 0.64 gives (244, 128, 192). The expected
    // places differ from this by the wander around the anchor and the jitter.
    for (const FlareCase& c :
         {FlareCase{0, {247.71136f, 147.70156f, 181.45588f}}, FlareCase{1, {262.92650f, 139.21709f, 184.26301f}}})
    {
        JointRig rig;
        for (int i = 0; i < c.extraSpawns; ++i)
        {
            rig.spawn(JointKind::Spark, SparkPlain, Vec3{}, Vec3{}, 1.0f).life = -5;
        }
        rig.fake.effects[12] = Vec3{500.0f, 0.0f, 0.0f};
        // Setting the life directly reaches this point of the flare's path without running the
        // earlier steps.
        rig.spawn(JointKind::ConvergingFlare, 0, Vec3{}, Vec3{100.0f, 200.0f, 300.0f}, 30.0f, following(12)).life = 12;
        rig.tick(40);
        ASSERT_EQ(rig.joints.active.size(), 1u);
        const Vec3 at = rig.joints.active[0].position;
        EXPECT_NEAR(at.x, c.expected.x, 1e-2f) << c.extraSpawns;
        EXPECT_NEAR(at.y, c.expected.y, 1e-2f) << c.extraSpawns;
        EXPECT_NEAR(at.z, c.expected.z, 1e-2f) << c.extraSpawns;
    }
}

TEST(JointTick, OrbitCarriesItsTailWithTheOwnerAndEndsWhenTheOwnerLeaves)
{
    JointRig rig;
    rig.fake.characters[5] = Vec3{100.0f, 100.0f, 0.0f};
    rig.spawn(JointKind::Orbit, OrbitSoulBarrier, Vec3{}, Vec3{100.0f, 100.0f, 10.0f}, 10.0f, ownedBy(5));
    for (int step = 1; step <= 3; ++step)
    {
        rig.tick(step);
    }
    // A copy is needed because the next tick shifts the stored quads themselves.
    const std::vector<TailQuad> before = rig.joints.active[0].tail;
    rig.fake.characters[5] = Vec3{150.0f, 100.0f, 0.0f};
    rig.tick(4);
    const Joint& orbit = rig.joints.active[0];
    // The anchor moves with the owner by 50 in x and stays 10 above the owner.
    EXPECT_EQ(orbit.anchor, (Vec3{150.0f, 100.0f, 10.0f}));
    ASSERT_EQ(orbit.tail.size(), before.size() + 1);
    for (std::size_t q = 0; q < before.size(); ++q)
    {
        // The new quad goes in at the front, so old quad q is now at q + 1. It has moved by the
        // owner's 50 as well, so the trail does not stay behind when the owner walks.
        EXPECT_FLOAT_EQ(orbit.tail[q + 1].points[2].x, before[q].points[2].x + 50.0f);
        EXPECT_FLOAT_EQ(orbit.tail[q + 1].points[2].y, before[q].points[2].y);
    }
    // The orbit is at most 80 away on the flat and 120 + 110 = 230 in height, which bounds the
    // distance.
    EXPECT_LE(length(orbit.position - orbit.anchor), std::hypot(80.0f, 230.0f));

    // The orbit's life is practically endless, so the missing owner is what ends it here.
    rig.fake.characters.clear();
    rig.tick(5);
    EXPECT_TRUE(rig.joints.active.empty());
}

TEST(JointTick, StreakFlaresOnlyInItsLastTenSteps)
{
    JointRig rig;
    rig.spawn(JointKind::Streak, StreakFlare, Vec3{}, Vec3{7.0f, 8.0f, 9.0f}, 10.0f);
    for (int lifeAtStart = 12; lifeAtStart >= 1; --lifeAtStart)
    {
        rig.tick();
        ASSERT_FALSE(rig.joints.active.empty());
        const Joint& j = rig.joints.active[0];
        EXPECT_EQ(j.flareVisible, lifeAtStart <= 10) << lifeAtStart;
        if (j.flareVisible)
        {
            EXPECT_TRUE(j.flareShiny);
            EXPECT_EQ(j.flarePosition, (Vec3{7.0f, 8.0f, 9.0f}));
            // The flare brightens and fades around life 6: 0.3 at life 10, 0.9 at 6 and 0.15 at 1.
            EXPECT_FLOAT_EQ(j.flareColour.x, static_cast<float>(6 - std::abs(lifeAtStart - 6)) * 0.15f);
        }
    }
    // A joint is still there when its life has reached 0; the thirteenth tick takes it away.
    rig.tick();
    EXPECT_TRUE(rig.joints.active.empty());
}

TEST(JointTick, LoopingSparksRunSubStepsToTheNextMultipleOfTwelve)
{
    JointRig rig;
    rig.spawn(JointKind::FlareSpark, FlareLoop, Vec3{}, Vec3{}, 10.0f);
    rig.tick();
    // Each sub-step uses one life and adds one quad. From 110 it is 2 down to 108; from 108,
    // already a multiple of twelve, it is a full 12 down to 96.
    EXPECT_EQ(rig.joints.active[0].life, 108);
    EXPECT_EQ(rig.joints.active[0].quadsAdded, 2);
    rig.tick();
    EXPECT_EQ(rig.joints.active[0].life, 96);
    EXPECT_EQ(rig.joints.active[0].quadsAdded, 12);
}

TEST(JointTick, RiserClimbsItsOwnRateEveryStep)
{
    JointRig rig;
    const float climb = rig.spawn(JointKind::FlareSpark, FlareRiser, Vec3{}, Vec3{}, 40.0f).motion.z;
    // The riser's life is 50, so it is present after 50 ticks and gone after the 51st.
    for (int step = 1; step <= 51; ++step)
    {
        rig.tick();
        if (step <= 50)
        {
            ASSERT_EQ(rig.joints.active.size(), 1u) << step;
            EXPECT_NEAR(rig.joints.active[0].position.z, climb * static_cast<float>(step), 1e-3f);
            // On the flat it circles at a distance equal to its width of 40, while its height
            // grows evenly.
            EXPECT_NEAR(length(Vec3{rig.joints.active[0].position.x, rig.joints.active[0].position.y, 0.0f}), 40.0f,
                        1e-3f);
        }
    }
    EXPECT_TRUE(rig.joints.active.empty());
}

TEST(JointTick, RiserOfASmallWidthTurnsOnTheOwnersAction)
{
    JointRig rig;
    rig.spawn(JointKind::FlareSpark, FlareRiser, Vec3{}, Vec3{}, 5.0f, ownedBy(1));
    // The record from the fake leaves the action callback unset, so this test adds one that
    // answers 20 for any owner.
    JointWorld world = rig.fake.record();
    world.action = [](std::uint16_t) { return std::optional<std::int32_t>(20); };
    rig.joints.tick(world, rig.engine);
    // The action changes the subtype of the running joint and leaves it 9 steps at most.
    EXPECT_EQ(rig.joints.active[0].subtype, 1);
    EXPECT_LE(rig.joints.active[0].life, 9);
}

TEST(JointTick, SpiralFollowsItsEffectOrEndsAboveItsAnchor)
{
    JointRig rig;
    rig.fake.frames[4] = EffectFrame{Vec3{300.0f, 0.0f, 0.0f}, Vec3{}, Vec3{}};
    rig.spawn(JointKind::Spiral, 1, Vec3{}, Vec3{}, 10.0f, following(4));
    rig.tick();
    const Joint& spiral = rig.joints.active[0];
    // The spawn anchor was the origin; the followed effect's frame replaces it on each step.
    EXPECT_EQ(spiral.anchor, (Vec3{300.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(length(spiral.position - spiral.anchor), 15.0f, 1e-3f);
    EXPECT_EQ(spiral.quadsAdded, 4);

    rig.fake.frames.clear();
    rig.tick();
    EXPECT_TRUE(rig.joints.active.empty());

    // An empty frame slot counts as a missing effect.
    JointRig lone;
    // The map does hold frame 4, but the callback that would read it is unset, so the spiral ends
    // just as it does when the frame is gone.
    lone.fake.frames[4] = EffectFrame{};
    lone.spawn(JointKind::Spiral, 0, Vec3{}, Vec3{}, 10.0f, following(4));
    lone.tick(0, false);
    EXPECT_TRUE(lone.joints.active.empty());
}

TEST(JointTick, SpiralWithoutEffectEndsAboveItsAnchorWithoutAQuad)
{
    JointRig rig;
    // Stepping a copy directly keeps the finished joint available for checks; a whole tick would
    // have removed it.
    Joint spiral = rig.spawn(JointKind::Spiral, 0, Vec3{}, Vec3{1.0f, 2.0f, 3.0f}, 10.0f, following(4));
    rig.joints.step(spiral, rig.fake.record(), rig.engine);
    EXPECT_EQ(spiral.life, -1);
    // The place is 50 above the anchor: 3 + 50 = 53.
    EXPECT_EQ(spiral.position, (Vec3{1.0f, 2.0f, 53.0f}));
    EXPECT_EQ(spiral.quadsAdded, 0);
    // The one quad left is the quad the spiral was spawned with.
    EXPECT_EQ(spiral.tail.size(), 1u);
}

TEST(JointTick, ConvergingFlareRetargetsOnlyWhenAsked)
{
    for (const bool retargets : {false, true})
    {
        JointRig rig;
        rig.fake.effects[12] = Vec3{500.0f, 0.0f, 0.0f};
        // The flag is set on the returned reference while the joint is still pending. Both runs
        // follow the same effect, so the flag alone explains the difference.
        rig.spawn(JointKind::ConvergingFlare, 0, Vec3{}, Vec3{}, 30.0f, following(12)).retargets = retargets;
        rig.tick(3);
        ASSERT_EQ(rig.fake.retargets.size(), retargets ? 1u : 0u);
        if (retargets)
        {
            EXPECT_EQ(rig.fake.retargets[0].first, 12);
            // The effect is sent to the flare's place after the move, not before it.
            EXPECT_EQ(rig.fake.retargets[0].second, rig.joints.active[0].position);
        }
        rig.fake.effects.clear();
        rig.tick(4);
        EXPECT_TRUE(rig.joints.active.empty());
    }
}

TEST(JointTick, WanderingBoltsStopNearTheirAnchorAndBurstOnlyWhenFilled)
{
    for (const bool filled : {true, false})
    {
        JointRig rig;
        // The two kinds alternate, so both run through the same stopping rule. A first move of 40
        // towards an anchor 40 away can leave at most 80, whatever its direction.
        for (int i = 0; i < 40; ++i)
        {
            rig.spawn(i % 2 == 0 ? JointKind::WanderingBolt : JointKind::WanderingBlueBolt, WanderingWhite, Vec3{},
                      Vec3{40.0f, 0.0f, 0.0f}, 60.0f); // within 80 after the first move
        }
        rig.tick(0, filled);
        // A bolt that stops in its first sub-step does not get as far as lighting the ground.
        EXPECT_TRUE(rig.fake.lights.empty());
        for (const Joint& j : rig.joints.active)
        {
            EXPECT_EQ(j.quadsAdded, 2);
        }
        if (filled)
        {
            // Whether a stopping bolt bursts is random, so some of the forty must burst, but not
            // all.
            EXPECT_GT(rig.fake.bursts.size(), 0u);
            EXPECT_LT(rig.fake.bursts.size(), 40u);
        }
        else
        {
            EXPECT_TRUE(rig.fake.bursts.empty());
        }
    }
    JointRig far;
    // Fifty sub-steps of 40 cover at most 2000 units, so this bolt cannot stop early and lights
    // the ground in each of them.
    far.spawn(JointKind::WanderingBlueBolt, WanderingWhite, Vec3{}, Vec3{5000.0f, 0.0f, 0.0f}, 60.0f);
    far.tick();
    ASSERT_EQ(far.fake.lights.size(), 50u);
    EXPECT_EQ(far.fake.lights[0].colour.x, 0.0f);
    EXPECT_GT(far.fake.lights[0].colour.z, 0.0f);
}

TEST(JointTick, MoreThanFiveHundredActiveAreCutToTheFirst)
{
    JointRig rig;
    rig.fake.characters[1] = Vec3{};
    for (int i = 0; i < 600; ++i)
    {
        // The shared owner keeps all 600 alive, so only the limit can shorten the list. Pending
        // joints have no such limit.
        rig.spawn(JointKind::Orbit, OrbitSoulBarrier, Vec3{}, Vec3{}, 10.0f, ownedBy(1));
    }
    rig.tick();
    ASSERT_EQ(rig.joints.active.size(), 500u);
    for (std::size_t i = 0; i < 500; ++i)
    {
        // Ids 500 to 599 have wrapped to 0 to 99. Had the oldest been dropped instead, the first
        // id would be 100, so this also proves which end is cut.
        ASSERT_EQ(rig.joints.active[i].id, static_cast<std::int32_t>(i));
    }
}

TEST(JointTick, UnknownKindsOnlyMoveGrowAndExpire)
{
    JointRig rig;
    // Speed and life are set by hand, because the defaults for an unknown kind give life 0.
    Joint& odd = rig.spawn(static_cast<JointKind>(77), 0, Vec3{}, Vec3{}, 10.0f);
    odd.speed = 10.0f;
    odd.life = 1;
    rig.tick();
    ASSERT_EQ(rig.joints.active.size(), 1u);
    EXPECT_EQ(rig.joints.active[0].position, (Vec3{0.0f, -10.0f, 0.0f}));
    // One quad from the spawn and one from the step: the common part of the tick still runs for a
    // kind it does not know.
    EXPECT_EQ(rig.joints.active[0].tail.size(), 2u);
    rig.tick();
    rig.tick();
    EXPECT_TRUE(rig.joints.active.empty());
}

} // namespace
} // namespace zq
