/*
 * Checks the flying fragments of gates and coffins, mainly by scripting the random engine.
 * `scriptedEngine` makes a std::mt19937 whose next outputs are the listed numbers, the spawners
 * draw from it, and `drewExactly` checks how far it has moved on from an untouched copy. Single
 * pieces come first, then the calls that decide where pieces appear, and the limit of 200 effects
 * over both lists. The order of draws is itself under test: adding, dropping or swapping one in a
 * spawner changes what the later script numbers mean.
 */
#include "EffectModelsRig.hpp"
#include "ScriptedEngine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zq
{
namespace
{

using test::drewExactly;
using test::scriptedEngine;

constexpr Vec3 kPoint{3000.0f, 4000.0f, 200.0f};
// A single piece starts this far above the point it is given.
constexpr Vec3 kLift{0.0f, 0.0f, 50.0f};

test::EffectModelsRig fragmentModels()
{
    return test::EffectModelsRig{"Object12/Gate01.bmd", "Object12/Gate02.bmd", "Object12/StoneCoffin01.bmd",
                                 "Object12/StoneCoffin02.bmd"};
}

/// `count` shards, split between the two lists.
void fillWith(SkillEffects& fx, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        fx.addEffect(SkillEffectKind::Shard, nullptr, Vec3{}, Vec3{}, Vec3{}, 0).life = 50;
    // Two thirds go to `active` and the rest stay pending: 199 splits into 132 and 67. With
    // effects in both, a limit that looked at one list alone would not be reached.
    const auto split = static_cast<std::ptrdiff_t>(count * 2 / 3);
    fx.active.assign(fx.pending.begin(), fx.pending.begin() + split);
    fx.pending.erase(fx.pending.begin(), fx.pending.begin() + split);
}

// The world points at the caller's engine and holds no copy, so draws move the very engine the
// test inspects afterwards. The engine must outlive the world.
SkillEffectWorld withEngine(std::mt19937& engine)
{
    SkillEffectWorld world;
    world.rng = &engine;
    return world;
}

TEST(GatePieces, KindModelAndSubtypeFollowTheVariant)
{
    struct Case
    {
        bool gate, variant;
        SkillEffectKind kind;
        const char* model;
        std::int32_t subtype;
    };
    // The flag works in opposite ways for the two kinds: a gate piece is the rising one (subtype
    // 1) when it is true, a coffin piece when it is false.
    for (const Case c : {Case{true, true, SkillEffectKind::GatePiece, "Object12/Gate01.bmd", 1},
                         Case{true, false, SkillEffectKind::GatePiece, "Object12/Gate02.bmd", 0},
                         Case{false, true, SkillEffectKind::CoffinPiece, "Object12/StoneCoffin01.bmd", 0},
                         Case{false, false, SkillEffectKind::CoffinPiece, "Object12/StoneCoffin02.bmd", 1}})
    {
        auto rig = fragmentModels();
        std::mt19937 engine(5);
        const bool added =
            c.gate ? rig.effects.spawnGatePiece(c.variant, kPoint, Vec3{0.3f, 0.4f, 0.5f}, engine)
                   : rig.effects.spawnCoffinPiece(c.variant, kPoint, Vec3{}, Vec3{0.3f, 0.4f, 0.5f}, engine);
        ASSERT_TRUE(added);
        ASSERT_EQ(rig.effects.pending.size(), 1u);
        const SkillEffect& e = rig.effects.pending[0];
        const std::string label = std::string(c.model);
        EXPECT_EQ(e.kind, c.kind) << label;
        EXPECT_EQ(test::modelPath(e), c.model);
        EXPECT_EQ(e.subtype, c.subtype) << label;
        EXPECT_EQ(e.lightColour, (Vec3{0.3f, 0.4f, 0.5f}));
        EXPECT_EQ(e.animationSpeed, 0.0f);
        EXPECT_EQ(e.position, kPoint + kLift);
        EXPECT_EQ(e.previousPosition, e.position);
        // Only the rising variant goes above the plain rise of 2 to 6.
        EXPECT_GE(e.verticalSpeed, 2.0f);
        EXPECT_LE(e.verticalSpeed, c.subtype == 1 ? 10.0f : 6.0f) << label;
    }
}

TEST(GatePieces, FragmentFieldsComeFromTheDrawsInOrder)
{
    {
        // Gate, rising variant: speed, life, scale, heading, rise, extra rise, three angles.
        const std::mt19937 start = scriptedEngine({255, 15 + 32, 3 + 4, 450, 4, 9, 10, 20, 30});
        // `start` stays untouched as the mark from which the draws are counted; the spawner uses
        // up the copy.
        std::mt19937 engine = start;
        SkillEffects fx;
        ASSERT_TRUE(fx.spawnGatePiece(true, kPoint, Vec3{}, engine));
        EXPECT_TRUE(drewExactly(start, engine, 9));
        const SkillEffect& e = fx.pending.at(0);
        EXPECT_EQ(e.life, 47);
        EXPECT_FLOAT_EQ(e.scale, 1.1f);
        EXPECT_FLOAT_EQ(e.previousScale, 1.1f);
        // The heading draw of 450 counts as 90, a full turn less. The speed, 19.1 here, points
        // along y until the heading turns it.
        const Vec3 velocity = rotate(rotationFromAngles(Vec3{0.0f, 0.0f, 90.0f}), Vec3{0.0f, 19.1f, 0.0f});
        EXPECT_NEAR(e.velocity.x, velocity.x, 1e-4f);
        EXPECT_NEAR(e.velocity.y, velocity.y, 1e-4f);
        EXPECT_NEAR(e.velocity.z, 0.0f, 1e-4f);
        // 2 + 4 + 4 = 10: the rise draw of 4 counts in full, and the extra draw of 9 wraps at 5 to
        // give 4.
        EXPECT_EQ(e.verticalSpeed, 10.0f);
        EXPECT_EQ(e.angles, (Vec3{10.0f, 20.0f, 30.0f}));
        EXPECT_EQ(e.previousAngles, e.angles);
    }
    {
        // Coffin, rising variant: the given tilt turns the throw as well as the drawn heading.
        const std::mt19937 start = scriptedEngine({0, 0, 0, 0, 0, 3, 1, 2, 3});
        std::mt19937 engine = start;
        SkillEffects fx;
        ASSERT_TRUE(fx.spawnCoffinPiece(false, kPoint, Vec3{30.0f, 0.0f, 77.0f}, Vec3{}, engine));
        EXPECT_TRUE(drewExactly(start, engine, 9));
        const SkillEffect& e = fx.pending.at(0);
        EXPECT_EQ(e.life, 32);
        EXPECT_FLOAT_EQ(e.scale, 0.8f);
        // The tilt's own heading of 77 is dropped in favour of the drawn heading, 0. A speed of
        // 3.2 tilted by 30 degrees has a vertical part of 3.2 x sin 30 = 1.6, hence the check for
        // more than 1 below; an untilted throw would have 0 there.
        const Vec3 velocity = rotate(rotationFromAngles(Vec3{30.0f, 0.0f, 0.0f}), Vec3{0.0f, 3.2f, 0.0f});
        EXPECT_NEAR(e.velocity.y, velocity.y, 1e-4f);
        EXPECT_NEAR(e.velocity.z, velocity.z, 1e-4f);
        EXPECT_GT(std::abs(e.velocity.z), 1.0f);
        EXPECT_EQ(e.verticalSpeed, 5.0f);
        EXPECT_EQ(e.angles, (Vec3{1.0f, 2.0f, 3.0f}));
    }
    {
        // The other two variants make no extra draw.
        const std::mt19937 start = scriptedEngine({0, 0, 0, 0, 0, 1, 2, 3});
        std::mt19937 gateEngine = start;
        std::mt19937 coffinEngine = start;
        SkillEffects fx;
        ASSERT_TRUE(fx.spawnGatePiece(false, kPoint, Vec3{}, gateEngine));
        ASSERT_TRUE(fx.spawnCoffinPiece(true, kPoint, Vec3{}, Vec3{}, coffinEngine));
        EXPECT_TRUE(drewExactly(start, gateEngine, 8));
        EXPECT_TRUE(drewExactly(start, coffinEngine, 8));
        // The draws 1, 2 and 3 land in the angles only if no extra rise is drawn; one more draw
        // would shift them along.
        EXPECT_EQ(fx.pending[0].angles, (Vec3{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(fx.pending[1].angles, (Vec3{1.0f, 2.0f, 3.0f}));
    }
}

TEST(GatePieces, ScattersFollowTheirDraws)
{
    const std::vector<Vec3> points{kPoint, kPoint + Vec3{100.0f, 0, 0}, kPoint + Vec3{200.0f, 0, 0}};
    {
        // Point 0: 24 is a multiple of 12, 1 is no multiple of 50. Point 1: 5 no, 100 yes. Point 2: 7, 49 no.
        const std::mt19937 start = scriptedEngine({24, 0,   0, 0, 0, 0, 0, 0, 0, 1, //
                                                   5,  100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 49});
        std::mt19937 engine = start;
        auto rig = fragmentModels();
        rig.effects.scatterGateFragments(points, withEngine(engine));
        // Point 0 takes 1 + 8 + 1 draws, point 1 takes 2 + 9 because its piece is the rising one,
        // and point 2 takes 2, which makes 23. The second choice is drawn even when the first has
        // already given a piece.
        EXPECT_TRUE(drewExactly(start, engine, 23));
        ASSERT_EQ(rig.effects.pending.size(), 2u);
        EXPECT_EQ(test::modelPath(rig.effects.pending[0]), "Object12/Gate02.bmd");
        EXPECT_EQ(rig.effects.pending[0].position, points[0] + kLift);
        EXPECT_EQ(test::modelPath(rig.effects.pending[1]), "Object12/Gate01.bmd");
        EXPECT_EQ(rig.effects.pending[1].position, points[1] + kLift);
        for (const SkillEffect& e : rig.effects.pending)
            EXPECT_EQ(e.lightColour, (Vec3{0.2f, 0.2f, 0.2f}));
    }
    {
        // Point 0: 3 is odd, 20 a multiple of 10. Point 1: 4 even, 11 no. Point 2: 9 odd, 13 no.
        const std::mt19937 start = scriptedEngine({3, 20, 0, 0, 0, 0, 0, 0, 0, 0, //
                                                   4, 0,  0, 0, 0, 0, 0, 0, 0, 0, 11, 9, 13});
        std::mt19937 engine = start;
        auto rig = fragmentModels();
        rig.effects.randomCoffins(points, withEngine(engine));
        // Point 0 takes 2 + 8 draws, point 1 takes 1 + 9 + 1 and point 2 takes 2, again 23. An
        // even first draw gives the rising piece, a multiple of 10 in the second draw the plain
        // one.
        EXPECT_TRUE(drewExactly(start, engine, 23));
        ASSERT_EQ(rig.effects.pending.size(), 2u);
        EXPECT_EQ(test::modelPath(rig.effects.pending[0]), "Object12/StoneCoffin01.bmd");
        EXPECT_EQ(rig.effects.pending[0].position, points[0] + kLift);
        EXPECT_EQ(test::modelPath(rig.effects.pending[1]), "Object12/StoneCoffin02.bmd");
        EXPECT_EQ(rig.effects.pending[1].position, points[1] + kLift);
        for (const SkillEffect& e : rig.effects.pending)
            EXPECT_EQ(e.lightColour, (Vec3{1.0f, 1.0f, 1.0f}));
    }
}

TEST(GatePieces, TheCeilingEndsScatterAndBurst)
{
    // More points than the calls will get through: the refusal comes at the first point's second
    // choice, and carrying on to the others would raise the draw count.
    const std::vector<Vec3> points(4, kPoint);
    struct Case
    {
        const char* name;
        std::mt19937 start;
        unsigned draws;
        // Lets one loop run three different calls. Two of the lambdas hold `points` by reference,
        // so it has to outlive `cases`.
        std::function<void(SkillEffects&, const SkillEffectWorld&)> run;
    };
    const std::vector<Case> cases{
        // Choice, eight fragment draws, the second choice whose fragment is refused.
        {"gate", scriptedEngine({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 10,
         [&](SkillEffects& fx, const SkillEffectWorld& w) { fx.scatterGateFragments(points, w); }},
        // Choice, nine fragment draws (the rising variant), the second choice whose fragment is refused.
        {"coffin", scriptedEngine({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 11,
         [&](SkillEffects& fx, const SkillEffectWorld& w) { fx.randomCoffins(points, w); }},
        // Even, height, nine fragment draws; even, height, refused.
        {"burst", scriptedEngine({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 13,
         [&](SkillEffects& fx, const SkillEffectWorld& w) { fx.spawnCoffinBurst(kPoint, Vec3{}, Vec3{}, w); }},
    };
    for (const Case& c : cases)
    {
        SkillEffects fx;
        // One place short of the limit, so the first piece fits and the next is refused.
        fillWith(fx, 199);
        std::mt19937 engine = c.start;
        c.run(fx, withEngine(engine));
        EXPECT_EQ(fx.active.size() + fx.pending.size(), 200u) << c.name;
        EXPECT_EQ(fx.pending.back().kind,
                  std::string(c.name) == "gate" ? SkillEffectKind::GatePiece : SkillEffectKind::CoffinPiece)
            << c.name;
        EXPECT_TRUE(drewExactly(c.start, engine, c.draws)) << c.name;
    }

    SkillEffects full;
    fillWith(full, 200);
    std::mt19937 engine(9);
    const std::mt19937 before = engine;
    // A full list is noticed before the first draw, so the engine must still equal its copy after
    // both refusals.
    EXPECT_FALSE(full.spawnGatePiece(true, kPoint, Vec3{}, engine));
    EXPECT_FALSE(full.spawnCoffinPiece(false, kPoint, Vec3{}, Vec3{}, engine));
    EXPECT_EQ(engine, before);
    EXPECT_EQ(full.active.size() + full.pending.size(), 200u);
}

TEST(GatePieces, EmptyPointListsDrawNothing)
{
    std::mt19937 engine(4);
    const std::mt19937 before = engine;
    SkillEffects fx;
    fx.scatterGateFragments({}, withEngine(engine));
    fx.randomCoffins({}, withEngine(engine));
    // Comparing engines compares their whole state, so even a single draw would show.
    EXPECT_EQ(engine, before);
    EXPECT_TRUE(fx.pending.empty());
}

TEST(GatePieces, CoffinBurstMakesWhatItsEvenDrawsAllow)
{
    // Fragment draws: speed, life, scale, heading, rise, extra rise, three angles.
    constexpr std::uint32_t f = 0;
    struct Case
    {
        std::mt19937 start;
        unsigned draws;
        std::vector<float> heights; ///< above the given point
    };
    // Five tries are made. An odd first number ends a try after one draw; an even one costs 11:
    // the choice, the height and nine for the piece. That gives 5 x 1 = 5, 3 x 1 + 2 x 11 = 25 and
    // 5 x 11 = 55 draws.
    const std::vector<Case> cases{
        {scriptedEngine({1, 3, 5, 7, 9}), 5, {}},
        {scriptedEngine({3, 4, 59, f, f, f, f, f, f, f, f, f, 5, 0, 30, f, f, f, f, f, f, f, f, f, 7}), 25, {129, 100}},
        {scriptedEngine({0, 1, f, f, f, f, f, f, f, f, f, 2, 2, f, f, f, f, f, f, f, f, f, 4, 3, f, f, f, f,
                         f, f, f, f, f, 6, 4, f, f, f, f, f, f, f, f, f, 8, 5, f, f, f, f, f, f, f, f, f}),
         55,
         {101, 102, 103, 104, 105}},
    };
    for (const Case& c : cases)
    {
        auto rig = fragmentModels();
        std::mt19937 engine = c.start;
        rig.effects.spawnCoffinBurst(kPoint, Vec3{20.0f, 0.0f, 0.0f}, Vec3{0.9f, 0.8f, 0.7f}, withEngine(engine));
        EXPECT_TRUE(drewExactly(c.start, engine, c.draws)) << c.draws;
        ASSERT_EQ(rig.effects.pending.size(), c.heights.size()) << c.draws;
        for (std::size_t i = 0; i < c.heights.size(); ++i)
        {
            const SkillEffect& e = rig.effects.pending[i];
            EXPECT_EQ(e.kind, SkillEffectKind::CoffinPiece);
            EXPECT_EQ(e.subtype, 1);
            EXPECT_EQ(test::modelPath(e), "Object12/StoneCoffin02.bmd");
            EXPECT_EQ(e.lightColour, (Vec3{0.9f, 0.8f, 0.7f}));
            // The height is 100 plus the height draw modulo 30: 59 gives 129 and 30 gives 100.
            EXPECT_FLOAT_EQ(e.position.z - kPoint.z, c.heights[i]) << c.draws << " " << i;
            EXPECT_EQ(e.position.x, kPoint.x);
        }
    }

    // On a seeded engine the heights stay within 100 to 129 and the count within 0 to 5.
    std::mt19937 engine(1234);
    for (int round = 0; round < 200; ++round)
    {
        // A new list each round keeps the limit of 200 from cutting a burst short, while the
        // engine runs on so that rounds get different numbers.
        SkillEffects fx;
        fx.spawnCoffinBurst(kPoint, Vec3{}, Vec3{}, withEngine(engine));
        ASSERT_LE(fx.pending.size(), 5u);
        for (const SkillEffect& e : fx.pending)
        {
            EXPECT_GE(e.position.z - kPoint.z, 100.0f);
            EXPECT_LE(e.position.z - kPoint.z, 129.0f);
        }
    }
}

// Guards the helper that the tests above lean on: the scripted numbers must come back unchanged
// and in order, from 0 up to the largest 32-bit value. If this test fails, failures in the
// scripted tests say little about the spawners.
TEST(ScriptedEngine, GivesTheScriptedValues)
{
    std::mt19937 engine = scriptedEngine({0, 1, 0xFFFFFFFFU, 0x80000000U, 123456789U});
    for (const std::uint32_t expected : {0U, 1U, 0xFFFFFFFFU, 0x80000000U, 123456789U})
        EXPECT_EQ(engine(), expected);
}

} // namespace
} // namespace zq
