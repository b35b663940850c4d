// The per-step effects of a body's equipment on the demo Data's kit body: swing and staff sparks, holstering,
// mount dust.
#include "tests/world/HeroFixture.hpp"
#include "world/ItemEffects.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using zq::EffectRequests;
using zq::Hero;
using zq::ParticleRequest;
using zq::Vec3;
using zq::test::HeroFixture;

// Runs emitItemEffects and mountEffect on bodies from HeroFixture and inspects the requests they
// add. Equipment, action, angles and zone flags are set on the hero first, while the map number is
// passed with each call. The effects are partly random, so counts are checked against wide bounds,
// and values derived from another are checked exactly. Requests pile up in the list passed in, so
// tests use a new list or clear the old one between phases.
constexpr int kStaff = 166;
constexpr int kSparkingSword = 31;
constexpr int kSwing = 80;
constexpr int kWalk = 15;

TEST_F(HeroFixture, swordThirtyOneSparksAtItsTipOnAboutHalfTheStepsOfItsSwing)
{
    Hero hero = makeHero(0, {100, 200, 0});
    hero.angles.z = 90.0f;
    hero.equipment.rightHand.type = kSparkingSword;
    hero.startAction(kSwing);
    std::vector<zq::Matrix3x4> effectPose;
    // Has to follow startAction, since the tip below is taken from the pose of the swing.
    hero.computeEffectPose(effectPose);
    ASSERT_GT(effectPose.size(), 33u);
    // The kit sword's bone 1 sits 10 down the blade from the hand.
    const Vec3 tip = zq::transformPoint(effectPose[33], {0.0f, -10.0f, 0.0f}) + Vec3{100, 200, 0};

    int emitting = 0;
    for (int tick = 0; tick < 400; ++tick)
    {
        // New lists for each step, so the counts of four below belong to a single step.
        EffectRequests out;
        hero.emitItemEffects(0, engine, out);
        // A step gives either the full set of four joints and four particles or nothing at all.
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
            const zq::JointRequest& joint = out.joints[i];
            EXPECT_EQ(joint.kind, zq::JointKind::Spark);
            EXPECT_FALSE(joint.owned);
            // The sparks scatter up to 15 around the tip in x and y, but sit at a fixed 20 above
            // it.
            EXPECT_LE(std::abs(joint.position.x - tip.x), 15.0f);
            EXPECT_LE(std::abs(joint.position.y - tip.y), 15.0f);
            EXPECT_NEAR(joint.position.z, tip.z + 20.0f, 1e-3f);
            EXPECT_FLOAT_EQ(joint.angles.z, 90.0f);
            EXPECT_EQ(out.particles[i].type, 2);
            EXPECT_EQ(out.particles[i].position, joint.position);
        }
    }
    // With a chance of one half, 400 steps average 200 with a standard deviation of 10, so both
    // bounds lie five deviations away.
    EXPECT_GT(emitting, 150);
    EXPECT_LT(emitting, 250);

    // Never on the sky map, outside the swing, with another sword, or holstered.
    struct Case
    {
        const char* what;
        int map, action, sword;
        bool safe;
    };
    // Each case changes one condition of the swing above. If that condition were ignored, 50 steps
    // in a row without a spark would have a chance of about 2^-50.
    for (const Case& c : {Case{"sky map", 10, kSwing, kSparkingSword, false}, Case{"idle", 0, 1, kSparkingSword, false},
                          Case{"other sword", 0, kSwing, 0, false}, Case{"in town", 0, kSwing, kSparkingSword, true}})
    {
        Hero other = makeHero();
        other.equipment.rightHand.type = c.sword;
        other.inSafeZone = c.safe;
        other.startAction(c.action);
        EffectRequests out;
        for (int tick = 0; tick < 50; ++tick)
            other.emitItemEffects(c.map, engine, out);
        EXPECT_TRUE(out.joints.empty() && out.particles.empty()) << c.what;
    }
}

TEST_F(HeroFixture, staffInTheRightHandSparksEveryStepUnlessHolsteredOrTinted)
{
    Hero hero = makeHero(0, {100, 200, 0});
    hero.equipment.rightHand.type = kStaff;
    EffectRequests out;
    hero.emitItemEffects(0, engine, out);
    ASSERT_EQ(out.particles.size(), 4u);
    for (const ParticleRequest& p : out.particles)
    {
        EXPECT_EQ(p.type, 2);
        EXPECT_EQ(p.subtype, 1);
        EXPECT_GE(p.light.x, 0.7f);
        // Blue follows the varying red: 0.8 gives 0.32.
        EXPECT_FLOAT_EQ(p.light.z, 0.4f * p.light.x);
    }
    EXPECT_TRUE(out.joints.empty());

    EffectRequests holstered;
    hero.inSafeZone = true;
    hero.emitItemEffects(0, engine, holstered);
    EXPECT_TRUE(holstered.particles.empty());

    EffectRequests tinted;
    // Town is left again before the tint is set; otherwise the empty list would only prove
    // holstering a second time.
    hero.inSafeZone = false;
    hero.redTint = true;
    hero.emitItemEffects(0, engine, tinted);
    EXPECT_TRUE(tinted.particles.empty());
}

TEST_F(HeroFixture, mountDustOnlyWhileMovingOutsideSafeZonesAndTheSkyMap)
{
    struct Case
    {
        int helper;
        bool sky;
        float height; // of the dust point above the body
    };
    for (const Case c : {Case{419, false, 0.0f}, Case{419, true, 80.0f}, Case{418, false, 0.0f}})
    {
        Hero hero = makeHero(0, {100, 200, 50});
        hero.equipment.helperType = c.helper;
        hero.inWorld = true;
        hero.onSkyMap = c.sky;
        std::vector<ParticleRequest> out;
        // Standing still: nothing.
        for (int i = 0; i < 20; ++i)
            EXPECT_NE(hero.mountEffect(0, engine, out), nullptr);
        EXPECT_TRUE(out.empty());

        hero.startAction(kWalk);
        for (int i = 0; i < 200; ++i)
            hero.mountEffect(0, engine, out);
        // The bounds lie evenly around 100, which is half of the 200 steps.
        EXPECT_GT(out.size(), 60u) << c.helper;
        EXPECT_LT(out.size(), 140u) << c.helper;
        for (const ParticleRequest& p : out)
        {
            EXPECT_EQ(p.type, 12);
            // The body stands at 50, so with the sky height of 80 the centre is 130 and z runs
            // from 114 up to, but not including, 146.
            EXPECT_GE(p.position.z, 50.0f + c.height - 16.0f);
            EXPECT_LT(p.position.z, 50.0f + c.height + 16.0f);
            EXPECT_GE(p.position.x, 100.0f - 32.0f);
            EXPECT_LT(p.position.x, 100.0f + 32.0f);
        }

        out.clear();
        // Map number 10 is what stops the dust, not the onSkyMap flag: the second case has the
        // flag set and still raised dust on map 0, only higher up.
        for (int i = 0; i < 50; ++i)
            hero.mountEffect(10, engine, out);
        EXPECT_TRUE(out.empty());
        // On map 2 the dust is of type 1 instead of 12.
        hero.mountEffect(2, engine, out);
        hero.mountEffect(2, engine, out);
        hero.mountEffect(2, engine, out);
        for (const ParticleRequest& p : out)
            EXPECT_EQ(p.type, 1);

        out.clear();
        // The body is still walking and the map is 0 again, so the safe zone alone stops the dust.
        hero.inSafeZone = true;
        for (int i = 0; i < 50; ++i)
            hero.mountEffect(0, engine, out);
        EXPECT_TRUE(out.empty());
    }

    Hero walker = makeHero();
    std::vector<ParticleRequest> none;
    EXPECT_EQ(walker.mountEffect(0, engine, none), nullptr);
}

} // namespace
