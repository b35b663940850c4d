// The per-step effects of a body's equipment on the demo Data's kit body: staff sparks, holstering, mount dust.
#include "tests/world/HeroFixture.hpp"
#include "world/ItemEffects.hpp"

#include <gtest/gtest.h>

namespace
{

using zq::EffectRequests;
using zq::Hero;
using zq::ParticleRequest;
using zq::Vec3;
using zq::test::HeroFixture;

constexpr int kStaff = 166;
constexpr int kWalk = 15;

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
        EXPECT_FLOAT_EQ(p.light.z, 0.4f * p.light.x);
    }
    EXPECT_TRUE(out.joints.empty());

    EffectRequests holstered;
    hero.inSafeZone = true;
    hero.emitItemEffects(0, engine, holstered);
    EXPECT_TRUE(holstered.particles.empty());

    EffectRequests tinted;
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
        EXPECT_GT(out.size(), 60u) << c.helper;
        EXPECT_LT(out.size(), 140u) << c.helper;
        for (const ParticleRequest& p : out)
        {
            EXPECT_EQ(p.type, 12);
            EXPECT_GE(p.position.z, 50.0f + c.height - 16.0f);
            EXPECT_LT(p.position.z, 50.0f + c.height + 16.0f);
            EXPECT_GE(p.position.x, 100.0f - 32.0f);
            EXPECT_LT(p.position.x, 100.0f + 32.0f);
        }

        out.clear();
        for (int i = 0; i < 50; ++i)
            hero.mountEffect(10, engine, out);
        EXPECT_TRUE(out.empty());
        hero.mountEffect(2, engine, out);
        hero.mountEffect(2, engine, out);
        hero.mountEffect(2, engine, out);
        for (const ParticleRequest& p : out)
            EXPECT_EQ(p.type, 1);

        out.clear();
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
