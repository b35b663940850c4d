/*
 * Checks the effects that worn and held items add to a body: sparks, sparkles, joint chains and
 * glow sprites. Each function under test reads bones or a hand matrix plus a placement and appends
 * to a list given by the caller, so the tests use fresh or cleared lists and count what arrives.
 * The poses are built so that a bone's number can be read back from the x of a result. Random
 * effects run on engines with fixed seeds and are judged by ranges and by counts over many ticks.
 */
#include "world/ItemEffects.hpp"

#include "tests/world/FakeTextures.hpp"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

namespace zq
{
namespace
{

// A pose of n bones, bone i translated to (i, 0, 0).
std::vector<Matrix3x4> linePose(int n)
{
    std::vector<Matrix3x4> pose(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        // Zero angles give a matrix that does not turn. The x translation set next is then all
        // that tells one bone from another, so an effect at x = 22 was placed on bone 22.
        pose[static_cast<std::size_t>(i)] = rotationFromAngles(Vec3{});
        pose[static_cast<std::size_t>(i)].at(0, 3) = static_cast<float>(i);
    }
    return pose;
}

TEST(ItemEffects, SwingSparksOnAboutHalfTheStepsNeverOnTheSkyMap)
{
    const auto pose = linePose(2);
    std::mt19937 engine(5);
    int emitting = 0;
    for (int tick = 0; tick < 400; ++tick)
    {
        // A new request list for every tick makes an empty one mean that this tick gave no sparks.
        // When sparks come, four joints and four particles come together.
        EffectRequests out;
        addSwingSparks(31, 80, pose, Placement{1.0f, Vec3{100.0f, 0.0f, 0.0f}}, 90.0f, false, engine, out);
        if (out.joints.empty())
        {
            EXPECT_TRUE(out.particles.empty());
            continue;
        }
        ++emitting;
        ASSERT_EQ(out.joints.size(), 4u);
        ASSERT_EQ(out.particles.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(out.joints[i].kind, JointKind::Spark);
            EXPECT_EQ(out.joints[i].anchor, out.joints[i].position);
            EXPECT_FLOAT_EQ(out.joints[i].position.z, 20.0f);
            // With the body at x = 100, the sparks scatter by up to 15 around bone 1.
            EXPECT_NEAR(out.joints[i].position.x, 101.0f, 15.0f);
            EXPECT_GE(out.joints[i].angles.x, 150.0f);
            EXPECT_LT(out.joints[i].angles.x, 210.0f);
            EXPECT_FLOAT_EQ(out.joints[i].angles.z, 90.0f);
            EXPECT_EQ(out.particles[i].type, 2);
        }
    }
    // Half of 400 ticks is 200. For an even chance the spread is about 10, so the limits of 150
    // and 250 are wide.
    EXPECT_GT(emitting, 150);
    EXPECT_LT(emitting, 250);

    // Each row differs in one value from the case that gives sparks above: the sky map, body
    // action 79 instead of 80, and item 30 instead of 31.
    for (const auto& [item, action, sky] :
         {std::tuple{31, 80, true}, std::tuple{31, 79, false}, std::tuple{30, 80, false}})
        for (int tick = 0; tick < 20; ++tick)
        {
            EffectRequests out;
            addSwingSparks(item, action, pose, Placement{}, 0.0f, sky, engine, out);
            EXPECT_TRUE(out.joints.empty() && out.particles.empty()) << item << ' ' << action;
        }
}

TEST(ItemEffects, StaffSparksAreWarm)
{
    std::mt19937 engine(9);
    EffectRequests out;
    addStaffSparks(166, rotationFromAngles(Vec3{}), Placement{}, Vec3{0.0f, 0.0f, 45.0f}, engine, out);
    ASSERT_EQ(out.particles.size(), 4u);
    // The brightness is drawn once for the whole call. All four particles are measured against the
    // first one's red, with green at 0.6 and blue at 0.4 of it; at 0.8 that is 0.48 and 0.32.
    const float c = out.particles[0].light.x;
    EXPECT_GE(c, 0.7f);
    EXPECT_LE(c, 0.99f + 1e-6f);
    for (const ParticleRequest& p : out.particles)
    {
        EXPECT_EQ(p.type, 2);
        EXPECT_EQ(p.subtype, 1);
        EXPECT_FLOAT_EQ(p.light.y, 0.6f * c);
        EXPECT_FLOAT_EQ(p.light.z, 0.4f * c);
        EXPECT_GE(p.position.y, -100.0f);
        EXPECT_LT(p.position.y, -80.0f);
        EXPECT_FLOAT_EQ(p.angles.z, 45.0f);
    }
    // The neighbouring item 165 gets the same call and must give nothing.
    EffectRequests none;
    addStaffSparks(165, rotationFromAngles(Vec3{}), Placement{}, Vec3{}, engine, none);
    EXPECT_TRUE(none.particles.empty());
}

TEST(ItemEffects, SetSparklesByLevel)
{
    std::mt19937 engine(3);
    int emitting = 0, joints = 0;
    for (int tick = 0; tick < 20000; ++tick)
    {
        EffectRequests out;
        addSetSparkles(11, Vec3{}, Vec3{}, engine, out);
        // Particles and joints are counted together, because an emission can be either. About one
        // tick in twenty emits, 1000 of 20000, and about one emission in eight is a joint.
        emitting += static_cast<int>(out.particles.size() + out.joints.size());
        joints += static_cast<int>(out.joints.size());
        for (const JointRequest& j : out.joints)
            EXPECT_TRUE(j.kind == JointKind::FlareSpark && j.owned);
        for (const ParticleRequest& p : out.particles)
            EXPECT_TRUE(p.type == 13 && p.owned && p.scale == 0.19f);
    }
    EXPECT_NEAR(emitting, 1000, 150);
    EXPECT_NEAR(joints, emitting / 8, 45);

    // Neither the lower level 9 nor the higher level 12 gives sparkles, so the level has an upper
    // limit as well.
    for (int level : {9, 12})
        for (int tick = 0; tick < 200; ++tick)
        {
            EffectRequests out;
            addSetSparkles(level, Vec3{}, Vec3{}, engine, out);
            EXPECT_TRUE(out.particles.empty() && out.joints.empty()) << level;
        }
}

TEST(ItemEffects, WingsNeedThirtyOneBones)
{
    test::FakeTextures fakes;
    const Texture* flare = fakes.make(32, 32);
    std::vector<Sprite> sprites;
    SpriteSink sink{sprites, true};
    std::vector<JointChain> chains;
    // Bone 30 is the highest one the wings use, so a pose of 30 bones, numbered 0 to 29, is one
    // short. Nothing at all is drawn then, not even the pairs whose bones exist.
    addWingJointChains(390, linePose(30), Placement{}, 0.0f, flare, &chains, sink);
    EXPECT_TRUE(chains.empty());
    EXPECT_TRUE(sprites.empty());

    addWingJointChains(390, linePose(31), Placement{}, 0.0f, flare, &chains, sink);
    // Ten bone pairs give two chains each and one flare each.
    ASSERT_EQ(chains.size(), 20u);
    EXPECT_EQ(sprites.size(), 10u);
    // First pair (22, 30): lightning from B to A, then the spirit strand back, 5 wider.
    EXPECT_EQ(chains[0].type, 0);
    EXPECT_EQ(chains[0].subtype, 14);
    // The lightning runs from bone 30 to bone 22, which the x values show directly. It is 23 wide,
    // so the strand after it is 28.
    EXPECT_FLOAT_EQ(chains[0].start.x, 30.0f);
    EXPECT_FLOAT_EQ(chains[0].end.x, 22.0f);
    EXPECT_EQ(chains[1].type, 1);
    EXPECT_FLOAT_EQ(chains[1].width, chains[0].width + 5.0f);
    EXPECT_FLOAT_EQ(chains[0].width, 23.0f);
    EXPECT_FLOAT_EQ(sprites[0].position.x, 22.0f);

    // Without a chain list only the flares.
    sprites.clear();
    // A null chain list is allowed and leaves the sprites unchanged at ten.
    addWingJointChains(390, linePose(31), Placement{}, 0.0f, flare, nullptr, sink);
    EXPECT_EQ(sprites.size(), 10u);
}

TEST(ItemEffects, SwordChains)
{
    const Matrix3x4 hand = rotationFromAngles(Vec3{});
    // The seed state is kept by the caller and handed to each call. The chains of one sword must
    // draw different seeds from it, or they would all take the same shape, and a seed may not be
    // 0.
    std::uint32_t state = 77;
    std::vector<JointChain> chains;
    addWeaponJointChains(17, hand, Placement{}, 0.0f, state, chains);
    ASSERT_EQ(chains.size(), 2u);
    for (const JointChain& c : chains)
    {
        EXPECT_EQ(c.type, 6);
        EXPECT_FLOAT_EQ(c.width, 20.0f);
    }
    EXPECT_FLOAT_EQ(chains[0].end.y, -160.0f);

    chains.clear();
    addWeaponJointChains(18, hand, Placement{2.0f, Vec3{}}, 0.0f, state, chains);
    ASSERT_EQ(chains.size(), 3u);
    for (const JointChain& c : chains)
    {
        EXPECT_EQ(c.type, 0);
        EXPECT_EQ(c.subtype, 10);
        EXPECT_GE(c.seed, 1u);
        EXPECT_FLOAT_EQ(c.start.y, -40.0f);
    }
    EXPECT_NE(chains[0].seed, chains[1].seed);

    chains.clear();
    // Item 19 has no chains, so the cleared list stays empty.
    addWeaponJointChains(19, hand, Placement{}, 0.0f, state, chains);
    EXPECT_TRUE(chains.empty());
}

TEST(ItemEffects, SetGlowAtHandsAndFeetSkippingMissingBones)
{
    test::FakeTextures fakes;
    const Texture* flare = fakes.make(32, 32);
    std::vector<Sprite> sprites;
    SpriteSink sink{sprites, true};
    // Forty-three bones are just enough for bone 42, the highest one used.
    addSetGlowSprites(0, 1.0f, nullptr, linePose(43), Placement{}, flare, sink);
    ASSERT_EQ(sprites.size(), 6u);
    // The numbers are the bones in the order the sprites are added, three for each side.
    const float expected[] = {33, 27, 26, 42, 36, 35};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(sprites[i].position.x, expected[i]);

    sprites.clear();
    // With 40 bones only the sprite at bone 42 is left out and the other five stay, unlike the
    // wings, which draw nothing when a bone is missing.
    addSetGlowSprites(0, 1.0f, nullptr, linePose(40), Placement{}, flare, sink);
    EXPECT_EQ(sprites.size(), 5u); // bone 42 lies outside
}

} // namespace
} // namespace zq
