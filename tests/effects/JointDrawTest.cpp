#include "effects/Joints.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/world/FakeTextures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace zq
{
namespace
{

struct DrawRig
{
    test::FakeTextures fakes;
    JointTextures textures;
    SpriteBatch batch{16384, true, "effects"};
    std::vector<Sprite> sprites;
    Joints joints;
    std::optional<Vec3> owner;

    DrawRig()
    {
        const Texture** all[] = {&textures.thunder, &textures.spirit,       &textures.laser,   &textures.flareBlue,
                                 &textures.energy,  &textures.nSkill,       &textures.flare01, &textures.flare,
                                 &textures.flare02, &textures.motionBlurR2, &textures.spark,   &textures.shiny,
                                 &textures.laser2,  &textures.motionBlur};
        for (const Texture** slot : all)
            *slot = fakes.make(16, 16);
    }

    void draw(float alpha, float timeMs = 0.0f)
    {
        joints.draw(
            batch, textures, timeMs, alpha, [this](std::uint16_t) { return owner; }, sprites);
    }
};

// A joint whose tail lies along x, one unit per quad, quad i at x = offset + i.
Joint straightJoint(JointKind kind, int subtype, int quads, float offset = 0.0f)
{
    Joint joint;
    joint.kind = kind;
    joint.subtype = subtype;
    joint.maxTail = quads;
    joint.life = 100;
    for (int i = 0; i < quads; ++i)
        joint.tail.push_back(makeTailQuad(Vec3{offset + static_cast<float>(i), 0.0f, 0.0f}, Vec3{}, 2.0f));
    return joint;
}

TEST(JointDraw, OneQuadJointShowsNothingNotEvenItsFlare)
{
    DrawRig rig;
    Joint joint = straightJoint(JointKind::FlareSpark, FlareRiser, 1);
    joint.flareVisible = true;
    joint.flareSize = 1.0f;
    rig.joints.active.push_back(joint);
    rig.draw(0.5f);
    EXPECT_EQ(rig.batch.quadCount(), 0);
    EXPECT_TRUE(rig.sprites.empty());
}

TEST(JointDraw, AtAlphaZeroAJointThatGrewDrawsAsOneStepEarlier)
{
    DrawRig rig;
    // Tail now: x = 0, 1, 2; before the step it was x = 1, 2, 5 (5 since dropped).
    Joint joint = straightJoint(JointKind::FlareSpark, FlareRiser, 3);
    joint.quadsAdded = 1;
    joint.droppedTail.push_back(makeTailQuad(Vec3{5.0f, 0.0f, 0.0f}, Vec3{}, 2.0f));
    rig.joints.active.push_back(joint);
    rig.draw(0.0f);
    ASSERT_EQ(rig.batch.quadCount(), 4);
    const auto& v = rig.batch.vertices();
    // Vertical ribbon of the first segment: points 2, 3 of quad 0 and 3, 2 of quad 1.
    EXPECT_FLOAT_EQ(v[0].x, 1.0f);
    EXPECT_FLOAT_EQ(v[2].x, 2.0f);
    // Last segment ends at the dropped quad.
    EXPECT_FLOAT_EQ(v[8].x, 2.0f);
    EXPECT_FLOAT_EQ(v[10].x, 5.0f);

    // At alpha 1 it is the current tail.
    rig.batch.clear();
    rig.draw(1.0f);
    EXPECT_FLOAT_EQ(rig.batch.vertices()[0].x, 0.0f);
    EXPECT_FLOAT_EQ(rig.batch.vertices()[10].x, 2.0f);
}

// A scene that knows no character or effect and takes every call.
JointWorld quietWorld()
{
    JointWorld world;
    world.position = [](std::uint16_t) { return std::optional<Vec3>(); };
    world.effectPosition = [](std::int32_t) { return std::optional<Vec3>(); };
    world.groundHeight = [](float, float) { return 0.0f; };
    world.addLight = [](Vec3, Vec3, std::int32_t) {};
    world.sparks = [](Vec3, Vec3) {};
    world.laser = [](const Joint&) {};
    world.energyBurst = [](Vec3, Vec3, Vec3, std::int32_t) {};
    return world;
}

// The ribbons' corners of one joint drawn alone.
std::vector<Vec3> ribbonCorners(DrawRig& rig, const Joint& joint, float alpha)
{
    rig.batch.clear();
    rig.joints.active.assign(1, joint);
    rig.draw(alpha);
    std::vector<Vec3> corners;
    for (const SpriteVertex& v : rig.batch.vertices())
        corners.push_back(Vec3{v.x, v.y, v.z});
    return corners;
}

// Stepped for real, a joint drawn at alpha 0 lies where it lay, at alpha 1, one step earlier: while its tail grows
// (a sweep's, eight quads a step) and once it is full, when it drops quads off its end (the looping sparks twelve
// a step), which come back in their order.
TEST(JointDraw, AtAlphaZeroASteppedJointLiesWhereItLayAStepEarlier)
{
    struct Case
    {
        JointKind kind;
        int subtype;
        int steps;
    };
    for (const Case c : {Case{JointKind::Streak, 0, 8}, Case{JointKind::Streak, StreakFlare, 8},
                         Case{JointKind::FlareSpark, FlareLoop, 8}, Case{JointKind::FlareSpark, FlareSinkingLoop, 6},
                         Case{JointKind::Sweep, 0, 4}})
    {
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << " subtype " << c.subtype);
        DrawRig rig;
        Joints joints;
        std::mt19937 engine(5);
        joints.spawn(c.kind, c.subtype, Vec3{100, 200, 300}, Vec3{0, 0, 30}, JointLink{}, Vec3{100, 600, 300}, 20.0f,
                     engine);
        const JointWorld world = quietWorld();
        std::vector<Vec3> before = ribbonCorners(rig, joints.pending[0], 1.0f);
        std::size_t dropped = 0;
        for (int step = 0; step < c.steps; ++step)
        {
            joints.tick(world, engine);
            ASSERT_FALSE(joints.active.empty()) << step;
            const Joint& joint = joints.active[0]; // sparks a sweep makes come after it
            ASSERT_EQ(joint.kind, c.kind);
            dropped = std::max(dropped, joint.droppedTail.size());
            const std::vector<Vec3> earlier = ribbonCorners(rig, joint, 0.0f);
            ASSERT_GE(earlier.size(), before.size()) << step;
            for (std::size_t k = 0; k < before.size(); ++k)
            {
                ASSERT_NEAR(earlier[k].x, before[k].x, 1e-3f) << "step " << step << ", corner " << k;
                ASSERT_NEAR(earlier[k].y, before[k].y, 1e-3f) << "step " << step << ", corner " << k;
                ASSERT_NEAR(earlier[k].z, before[k].z, 1e-3f) << "step " << step << ", corner " << k;
            }
            before = ribbonCorners(rig, joint, 1.0f);
        }
        EXPECT_EQ(dropped, c.kind == JointKind::FlareSpark ? 12u : c.kind == JointKind::Streak ? 1u : 0u);
    }
}

TEST(JointDraw, KindsZeroTenElevenAreNotInterpolated)
{
    for (const JointKind kind : {JointKind::Bolt, JointKind::WanderingBolt, JointKind::WanderingBlueBolt})
    {
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind));
        DrawRig rig;
        Joint joint = straightJoint(kind, 0, 3);
        joint.quadsAdded = 1;
        joint.droppedTail.push_back(makeTailQuad(Vec3{5.0f, 0.0f, 0.0f}, Vec3{}, 2.0f));
        rig.joints.active.push_back(joint);
        rig.draw(0.0f);
        ASSERT_EQ(rig.batch.quadCount(), 4);
        EXPECT_FLOAT_EQ(rig.batch.vertices()[0].x, 0.0f);
        EXPECT_FLOAT_EQ(rig.batch.vertices()[10].x, 2.0f);
    }
}

TEST(JointDraw, OrbitDimsAboveItsAnchorFadesAtTheEndAndFollowsItsOwner)
{
    DrawRig rig;
    Joint joint;
    joint.kind = JointKind::Orbit;
    joint.subtype = OrbitSoulBarrier;
    joint.maxTail = 3;
    joint.life = 100;
    joint.hasOwner = true;
    joint.anchor = Vec3{0.0f, 0.0f, 0.0f};
    for (float z : {90.0f, 20.0f, 20.0f})
        joint.tail.push_back(makeTailQuad(Vec3{0.0f, 0.0f, z}, Vec3{}, 2.0f));
    rig.joints.active.push_back(joint);
    rig.draw(1.0f);
    ASSERT_EQ(rig.batch.quadCount(), 4);
    // Segment 0 starts at z 90 (point 0 lies at the centre's height): 0.5 dimmer than white.
    const std::uint8_t dim = colourByte(1.0f - (90.0f - 40.0f) * 0.01f);
    EXPECT_EQ(rig.batch.vertices()[0].colour & 0xFFu, dim);
    EXPECT_EQ(rig.batch.vertices()[8].colour & 0xFFu, 255u);
    // The middle segment (1) carries a flareBlue sprite.
    ASSERT_EQ(rig.sprites.size(), 1u);
    EXPECT_EQ(rig.sprites[0].texture, rig.textures.flareBlue);
    EXPECT_FLOAT_EQ(rig.sprites[0].position.z, 20.0f);

    // Fading over the last 20 steps: life 9 at alpha 0 gives (9 + 1) x 0.05.
    rig.joints.active[0].life = 9;
    rig.batch.clear();
    rig.sprites.clear();
    rig.draw(0.0f);
    EXPECT_EQ(rig.batch.vertices()[8].colour & 0xFFu, colourByte(0.5f));

    // With the owner drawn at (100, 0, 0) the orbit moves by owner + (0, 0, 10) - anchor.
    rig.owner = Vec3{100.0f, 0.0f, 0.0f};
    rig.batch.clear();
    rig.draw(1.0f);
    EXPECT_FLOAT_EQ(rig.batch.vertices()[8].x, 100.0f);
    EXPECT_FLOAT_EQ(rig.batch.vertices()[8].z, 20.0f + 10.0f - 1.0f);
}

TEST(JointDraw, SpiritBlendBySubtype)
{
    struct Case
    {
        int subtype, blend, quads;
    };
    for (const Case c : {Case{SpiritDark, 3, 2}, Case{SpiritSpeedingFlare, 2, 1}, Case{SpiritWanderingFlare, 2, 2}})
    {
        DrawRig rig;
        rig.joints.active.push_back(straightJoint(JointKind::Spirit, c.subtype, 2));
        rig.draw(1.0f);
        ASSERT_EQ(rig.batch.quadCount(), c.quads) << c.subtype;
        for (const auto& run : rig.batch.runs())
        {
            EXPECT_EQ(run.blend, c.blend) << c.subtype;
            EXPECT_EQ(run.texture, rig.textures.spirit);
        }
    }
}

TEST(JointDraw, FullTailLaysTheTextureOnceFromHeadToEnd)
{
    DrawRig rig;
    rig.joints.active.push_back(straightJoint(JointKind::FlareSpark, FlareRiser, 5));
    rig.draw(1.0f);
    const auto& v = rig.batch.vertices();
    ASSERT_EQ(v.size(), 32u);
    EXPECT_FLOAT_EQ(v[0].u, 1.0f);
    EXPECT_FLOAT_EQ(v.back().u, 0.0f);
}

// A quarter second into the scene clock, the first segment of a five-quad tail (steps 4 to 3 of 4): the vertical
// ribbon's u at both ends, then the horizontal one's, by each kind's own rule.
TEST(JointDraw, EachKindRunsItsTextureAlongTheTailByItsOwnRule)
{
    struct Case
    {
        JointKind kind;
        int subtype;
        float va, vb, ha, hb;
    };
    const Case cases[] = {
        {JointKind::FlareSpark, FlareRiser, 1.0f, 0.75f, 1.0f, 0.75f}, // once over the length
        {JointKind::Bolt, BoltHoming, 1.75f, 1.25f, 2.25f, 1.75f},     // twice, the two ribbons scrolling apart
        {JointKind::Bolt, BoltRed, 1.75f, 1.25f, 2.25f, 1.75f}, // the red bolt scrolls as the others, not as the arc
        {JointKind::Bolt, BoltArc, 0.0f, -0.25f, 1.0f, 0.75f},  // a quarter a step, only the vertical ribbon scrolling
        {JointKind::WanderingBolt, WanderingWhite, 0.0f, -0.125f, 0.0f,
         -0.125f}, // an eighth a step, both scrolling together
        {JointKind::WanderingBlueBolt, WanderingWhite, 1.0f, 0.75f, 1.0f, 0.75f}, // the blue one only stretched
    };
    for (const Case& c : cases)
    {
        DrawRig rig;
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << " subtype " << c.subtype);
        rig.joints.active.push_back(straightJoint(c.kind, c.subtype, 5));
        rig.draw(1.0f, 250.0f);
        const auto& v = rig.batch.vertices();
        ASSERT_GE(v.size(), 8u);
        EXPECT_FLOAT_EQ(v[0].u, c.va);
        EXPECT_FLOAT_EQ(v[2].u, c.vb);
        EXPECT_FLOAT_EQ(v[4].u, c.ha);
        EXPECT_FLOAT_EQ(v[6].u, c.hb);
    }
}

// Each kind wears its own texture, blend and sampler: the bolt kinds apart from one another, the orbits apart from
// the converging spirits.
TEST(JointDraw, EachKindWearsItsOwnLook)
{
    DrawRig rig;
    const JointTextures& t = rig.textures;
    struct Case
    {
        JointKind kind;
        int subtype;
        const Texture* texture;
        std::int32_t blend;
        std::int32_t sampler;
    };
    const Case cases[] = {
        {JointKind::Bolt, BoltHoming, t.thunder, 2, 1},
        {JointKind::Bolt, BoltArc, t.thunder, 2, 1},
        {JointKind::Spirit, SpiritDark, t.spirit, 3, 1},
        {JointKind::Energy, EnergyBeam, t.laser, 2, 1},
        {JointKind::Orbit, OrbitSoulBarrier, t.flareBlue, 2, 1},
        {JointKind::Orbit, OrbitConvergingSpirit, t.nSkill, 2, 1},
        {JointKind::Streak, StreakBlue, t.energy, 2, 1},
        {JointKind::FlareSpark, FlareRiser, t.flare, 2, 1},
        {JointKind::Spiral, 0, t.flare02, 2, 1},
        {JointKind::Sweep, 0, t.motionBlurR2, 2, 1},
        {JointKind::Spark, SparkPlain, t.spark, 2, 1},
        {JointKind::ConvergingFlare, 0, t.flare, 2, 1},
        {JointKind::WanderingBolt, WanderingWhite, t.laser2, 2, 0},
        {JointKind::WanderingBlueBolt, WanderingWhite, t.motionBlur, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << " subtype " << c.subtype);
        rig.batch.clear();
        rig.joints.active.assign(1, straightJoint(c.kind, c.subtype, 3));
        rig.draw(1.0f);
        ASSERT_FALSE(rig.batch.runs().empty());
        for (const auto& run : rig.batch.runs())
        {
            EXPECT_EQ(run.texture, c.texture);
            EXPECT_EQ(run.blend, c.blend);
            EXPECT_EQ(run.samplerKind, c.sampler);
        }
    }
}

TEST(JointDraw, FullJointsLeaveRoomForWhatIsDrawnAfterThem)
{
    DrawRig rig;
    for (int i = 0; i < 500; ++i)
        rig.joints.active.push_back(straightJoint(JointKind::FlareSpark, FlareRiser, 50));
    rig.draw(1.0f);
    EXPECT_EQ(rig.batch.capacity() - rig.batch.quadCount(), Joints::kReservedBatchQuads);

    // A chain-like ribbon added after the joints still lands.
    SpriteQuad quad;
    rig.batch.add(quad);
    EXPECT_EQ(rig.batch.capacity() - rig.batch.quadCount(), Joints::kReservedBatchQuads - 1);
}

TEST(JointDraw, FlaresAndSparks)
{
    DrawRig rig;
    Joint joint = straightJoint(JointKind::ConvergingFlare, 0, 2);
    joint.flareVisible = true;
    joint.flarePosition = Vec3{7.0f, 8.0f, 9.0f};
    joint.flareSize = 1.0f;
    joint.secondFlareSize = 2.0f;
    joint.sparkSizes = {1.0f, 1.0f, 1.0f};
    rig.joints.active.push_back(joint);
    rig.draw(1.0f);
    ASSERT_EQ(rig.sprites.size(), 5u);
    EXPECT_EQ(rig.sprites[0].texture, rig.textures.flare01);
    EXPECT_FLOAT_EQ(rig.sprites[0].position.x, 7.0f);
    EXPECT_EQ(rig.sprites[1].texture, rig.textures.shiny);
    EXPECT_FLOAT_EQ(rig.sprites[1].size, textureSpriteSize(*rig.textures.shiny, 2.0f));
    EXPECT_EQ(rig.sprites[2].texture, rig.textures.shiny);
    EXPECT_FLOAT_EQ(rig.sprites[2].position.x, 0.0f);
    EXPECT_FLOAT_EQ(rig.sprites[2].b, 0.5f);
}

} // namespace
} // namespace zq
