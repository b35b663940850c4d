// The hero step: mount and riding, companion, wings and helper animations, weapon animations, the cloth
// clock, trail sampling and the head movement, on the demo Data's kit gear.
#include "tests/world/HeroFixture.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{

using zq::Hero;
using zq::Vec3;
using zq::test::HeroFixture;

TEST_F(HeroFixture, riderTwoDoesNotRideInTheWorldsSafeZone)
{
    struct Case
    {
        int helper;
        bool inWorld;
        bool safeZone;
        bool riding;
    };
    // Helper 419 is off duty only when the world and the safe zone come together; the second row
    // has the safe zone without the world and still rides. Helper 418 follows the same rule, and
    // 416 does not carry the body at all.
    const Case cases[] = {{419, true, true, false}, {419, false, true, true}, {419, true, false, true},
                          {418, true, false, true}, {418, true, true, false}, {416, false, false, false}};
    for (const Case& c : cases)
    {
        Hero hero = makeHero();
        hero.equipment.helperType = c.helper;
        hero.inWorld = c.inWorld;
        hero.inSafeZone = c.safeZone;
        hero.tick(kStep, engine);
        EXPECT_EQ(hero.riding(), c.riding) << c.helper << " world " << c.inWorld << " safe " << c.safeZone;
    }
}

TEST_F(HeroFixture, theMountFollowsTheBodysAction)
{
    struct Case
    {
        int helper;
        bool sky;
        int bodyAction;
        int mountAction;
    };
    // The mount's action depends on the helper, the map and the body's action together. Body
    // action 15 gives 2 for helper 419 off the sky map and 3 on it, while 418 stays at 2 even
    // there. Actions 40 and 55 share a result, and 56 is already outside that range and falls back
    // to the standing one.
    const Case cases[] = {
        {419, false, 15, 2}, {419, true, 15, 3},  {418, true, 15, 2}, {419, true, 40, 5}, {418, true, 40, 3},
        {419, true, 64, 7},  {419, false, 65, 6}, {419, true, 1, 1},  {418, true, 1, 0},  {419, false, 76, 2},
        {419, true, 55, 5},  {418, true, 55, 3},  {419, true, 56, 1},
    };
    for (const Case& c : cases)
    {
        Hero hero = makeHero();
        hero.equipment.helperType = c.helper;
        hero.inWorld = true;
        hero.onSkyMap = c.sky;
        // startAction puts the body straight into the action, and the mount picks its own during
        // the tick that follows.
        hero.startAction(c.bodyAction);
        hero.tick(kStep, engine);
        EXPECT_EQ(hero.mountAnimation().current.action, c.mountAction)
            << c.helper << " sky " << c.sky << " body " << c.bodyAction;
        // Whatever action was chosen, it must have started at frame 0 and made one step: 8.5 *
        // 0.04 = 0.34 keys.
        EXPECT_FLOAT_EQ(hero.mountAnimation().current.frame, 8.5f * kStep);
    }
}

TEST_F(HeroFixture, theCompanionComesWithItsHelperAndGoesWithAnother)
{
    Hero hero = makeHero(0, {500, 500, 0});
    hero.equipment.helperType = 416;
    hero.tick(kStep, engine);
    // The address is kept to see that the second tick goes on with the same companion instead of
    // building another.
    const zq::CompanionModel* companion = hero.companion();
    ASSERT_NE(companion, nullptr);
    hero.tick(kStep, engine);
    EXPECT_EQ(hero.companion(), companion) << "built once";
    EXPECT_GT(companion->animation().current.frame, 0.0f) << "it steps with the body";

    hero.equipment.helperType = 417;
    hero.tick(kStep, engine);
    EXPECT_EQ(hero.companion(), nullptr);
    // The body has had three ticks by now, but the helper animation shows just one step of 12.5 *
    // 0.04 = 0.5 keys, so nothing carries over from helper 416.
    EXPECT_FLOAT_EQ(hero.helperAnimation().current.frame, 12.5f * kStep) << "helper 417 flaps";
}

TEST_F(HeroFixture, wingsOpenInTheSafeZoneAndBeatFastWhileFlying)
{
    struct Case
    {
        int wings;
        bool safeZone;
        int bodyAction;
        int wingsAction;
        float speed;
    };
    // Wings 390 switch to action 1 in the safe zone, wings 384 do not. Body actions 30 and 31
    // raise the speed from 6.25 to 25, which is a whole key per step instead of a quarter.
    const Case cases[] = {{390, true, 1, 1, 6.25f},
                          {390, false, 1, 0, 6.25f},
                          {384, true, 1, 0, 6.25f},
                          {390, false, 30, 0, 25.0f},
                          {384, false, 31, 0, 25.0f}};
    for (const Case& c : cases)
    {
        Hero hero = makeHero();
        hero.equipment.wingsType = c.wings;
        hero.inSafeZone = c.safeZone;
        hero.startAction(c.bodyAction);
        hero.tick(kStep, engine);
        EXPECT_EQ(hero.wingsAnimation().current.action, c.wingsAction) << c.wings << " " << c.safeZone;
        EXPECT_FLOAT_EQ(hero.wingsAnimation().current.frame, c.speed * kStep) << c.wings << " " << c.bodyAction;
    }
}

TEST_F(HeroFixture, weaponModelsPlayByWeaponAndSwing)
{
    struct Case
    {
        int type;
        int bodyAction;
        int weaponAction;
        float frame; // after one step
    };
    // During a swing the weapon advances at the body's speed. The rows for body actions 35 and 36
    // share this value, which is taken from action 35.
    const float swing = zq::playerActionSpeed(35) * kStep;
    // Type 66 changes its action with the swing: 2 for body actions 35 and 36, back to 1 for 37,
    // and 0 for 47. For type 166 the step is just under 105 * 0.04 = 4.2 keys, and since its cycle
    // is 4 long the frame wraps to about 0.2.
    const Case cases[] = {
        {66, 1, 1, 7.0f * kStep},
        {66, 35, 2, swing},
        {66, 36, 2, swing},
        {66, 37, 1, 7.0f * kStep},
        {66, 47, 0, zq::playerActionSpeed(47) * kStep},
        {69, 1, 0, 14.0f * kStep},
        {166, 1, 0, std::fmod(std::nextafter(105.0f, 0.0f) * kStep, 4.0f)},
        {0, 1, 0, 0.0f}, // one key: stands still
    };
    for (const Case& c : cases)
    {
        // Both hands go through every row, because the rules must not depend on the side that
        // holds the weapon.
        for (const bool left : {false, true})
        {
            Hero hero = makeHero();
            (left ? hero.equipment.leftHand : hero.equipment.rightHand).type = c.type;
            hero.startAction(c.bodyAction);
            hero.tick(kStep, engine);
            const zq::AnimationState& weapon = left ? hero.leftWeaponAnimation() : hero.rightWeaponAnimation();
            EXPECT_EQ(weapon.current.action, c.weaponAction) << c.type << " body " << c.bodyAction << " left " << left;
            EXPECT_NEAR(weapon.current.frame, c.frame, 1e-4f) << c.type << " body " << c.bodyAction;
        }
    }

    // A new item starts its animation over.
    Hero hero = makeHero();
    // After its tick, type 69 stands at 14 * 0.04 = 0.56 keys. The frame checked below is 0.28,
    // one step of type 66 from zero, so the old frame was thrown away. The blend of 0.2 shows that
    // the animation was reset to action 0 first and then changed to 1.
    hero.equipment.rightHand.type = 69;
    hero.tick(kStep, engine);
    hero.equipment.rightHand.type = 66;
    hero.tick(kStep, engine);
    EXPECT_EQ(hero.rightWeaponAnimation().current.action, 1);
    EXPECT_FLOAT_EQ(hero.rightWeaponAnimation().current.frame, 7.0f * kStep);
    EXPECT_EQ(hero.rightWeaponAnimation().blendDuration, 0.2f) << "from the reset action 0";
}

TEST_F(HeroFixture, theClothStepsTwentyFiveTimesASecond)
{
    Hero hero = makeHero();
    hero.wearsCape = true;
    hero.equipment.pants.type = 306;
    int clothSteps = 0;
    // Three frame steps make 0.04 s, so 75 of them are one second and hold 25 cloth steps.
    for (int i = 1; i <= 75; ++i)
    {
        // The clock grows until a cloth step is due and then drops, so a value lower than before
        // the tick reveals that the cloth was stepped.
        const std::int64_t before = hero.clothClock();
        hero.tick(kFrameStep, engine);
        if (hero.clothClock() < before)
        {
            ++clothSteps;
            EXPECT_EQ(i % 3, 0) << "every third step";
        }
        if (i < 3)
        {
            EXPECT_EQ(hero.cape(), nullptr) << "built on the first cloth step";
        }
    }
    EXPECT_EQ(clothSteps, 25);
    ASSERT_NE(hero.cape(), nullptr);
    ASSERT_NE(hero.secondCloth(), nullptr);
    // Step 75 lands exactly on a cloth step, so no remainder may be left on the clock.
    EXPECT_EQ(hero.clothClock(), 0);

    // Taking off both the cape and pants 306 must remove both cloths. Three frame steps are enough
    // to include one cloth step.
    hero.wearsCape = false;
    hero.equipment.pants.type = -1;
    for (int i = 0; i < 3; ++i)
    {
        hero.tick(kFrameStep, engine);
    }
    EXPECT_EQ(hero.cape(), nullptr);
    EXPECT_EQ(hero.secondCloth(), nullptr);

    Hero special = makeHero(3);
    // A full step of 0.04 s already holds one cloth step, so a single tick is enough to build the
    // cape, although wearsCape was not set.
    special.tick(kStep, engine);
    EXPECT_NE(special.cape(), nullptr) << "body kind 3 always wears a cape";
    EXPECT_EQ(special.secondCloth(), nullptr);
}

TEST_F(HeroFixture, denseTrailsTakeTenSamplesPerTickFromFrameThree)
{
    Hero hero = makeHero(0, {300, 400, 0});
    hero.equipment.rightHand = {0, 0, 0};
    hero.playTimedAction(36, 10.0f, 0.0f);
    int step = 0;
    // At 10 keys a second a frame step adds about 0.133 keys, so frame 3 is passed in step 23.
    // Until then neither samples nor a fraction may be collected, or the first dense step would
    // hold too many.
    while (hero.animation().current.frame < 3.0f && step < 100)
    {
        hero.tick(kFrameStep, engine);
        ++step;
        if (hero.animation().current.frame < 3.0f)
        {
            EXPECT_TRUE(hero.trailSegments().empty()) << "frame " << hero.animation().current.frame;
            EXPECT_EQ(hero.trailCarry(), 0.0f);
        }
    }
    ASSERT_GE(hero.animation().current.frame, 3.0f);
    // The step that reaches frame 3 counts in full. Each step is worth 10 / 3 samples, so the
    // three steps give 3, 3 and 4, with carries of about 0.33, 0.67 and 0.
    std::size_t samples = hero.trailSegments().size();
    for (int i = 0; i < 2; ++i)
    {
        hero.tick(kFrameStep, engine);
        samples += hero.trailSegments().size();
    }
    EXPECT_EQ(samples, 10u) << "ten samples per 0.04 s, the fraction carried";
    EXPECT_EQ(hero.trailSegments().size(), 4u);
    EXPECT_NEAR(hero.trailCarry(), 0.0f, 1e-3f);

    // The last sample of a step is the right hand at the current frame; samples before it lie between.
    const zq::TrailSample last = hero.trailSegments().back();
    // The expected point is worked out from a fresh pose at the current frame: the hand bone moves
    // the blade point at y = -120, and the body's position is added on top.
    const std::vector<zq::Matrix3x4> pose = poseAt({36, hero.animation().current.frame, false});
    const Vec3 outer = Vec3{300, 400, 0} + zq::transformPoint(pose[Hero::kRightHandBone], {0, -120, 0});
    EXPECT_NEAR(last.outer.x, outer.x, 1e-3f);
    EXPECT_NEAR(last.outer.y, outer.y, 1e-3f);
    EXPECT_NEAR(last.outer.z, outer.z, 1e-3f);
    EXPECT_NEAR(zq::length(last.outer - last.inner), 100.0f, 1e-3f) << "the inner point at -20";
    // A fast swing would look angular if the samples of one step all sat on its last frame, so the
    // first and the last must differ.
    EXPECT_NE(hero.trailSegments().front().outer, last.outer);
    EXPECT_FALSE(hero.trail().samples().empty());
}

TEST_F(HeroFixture, theTrailStartsOnFrameThreeItself)
{
    // At 25 keys a second each 0.04 s step moves one whole key: frames 1, 2 and then exactly 3.
    Hero hero = makeHero();
    hero.equipment.rightHand = {0, 0, 0};
    hero.playTimedAction(36, 25.0f, 0.0f);
    for (int step = 1; step <= 3; ++step)
    {
        hero.tick(kStep, engine);
        // Exact equality is intended. The frames have to be the whole numbers 1, 2 and 3, since a
        // value just below 3 would miss the limit and hide whether frame 3 itself counts.
        ASSERT_EQ(hero.animation().current.frame, static_cast<float>(step));
        EXPECT_EQ(hero.trailSegments().size(), step == 3 ? 10u : 0u) << "frame " << step;
    }
}

TEST_F(HeroFixture, actionEightyOneSamplesFromItsFirstFrameWithTheLeftHandForSecondHandSwings)
{
    Hero hero = makeHero();
    hero.equipment.rightHand = {0, 0, 0};
    hero.playTimedAction(81, 10.0f, 0.0f);
    hero.tick(kFrameStep, engine);
    // The first tick ends at frame 0.133 and already gives three samples, the whole part of 3.33,
    // so action 81 does not wait for frame 3.
    EXPECT_EQ(hero.trailSegments().size(), 3u);

    Hero second = makeHero();
    second.equipment.leftHand = {0, 0, 0};
    second.playTimedAction(37, 10.0f, 0.0f);
    // The frame limit of 9 ends the loop when no trail appears, so the assertion below reports it
    // instead of the loop running on.
    while (second.trailSegments().empty() && second.animation().current.frame < 9.0f)
    {
        second.tick(kFrameStep, engine);
    }
    ASSERT_FALSE(second.trailSegments().empty());
    const std::vector<zq::Matrix3x4> pose = poseAt({37, second.animation().current.frame, false});
    // Only the left hand holds an item, and the trail has to follow the left hand's bone. No
    // position is added because this body stands at the origin.
    const Vec3 outer = zq::transformPoint(pose[Hero::kLeftHandBone], {0, -120, 0});
    EXPECT_NEAR(second.trailSegments().back().outer.x, outer.x, 1e-3f);
    EXPECT_NEAR(second.trailSegments().back().outer.y, outer.y, 1e-3f);

    Hero still = makeHero();
    still.playTimedAction(36, 10.0f, 0.0f);
    // Forty frame steps reach frame 5.3, well past the point where a body with a weapon begins its
    // trail.
    for (int i = 0; i < 40; ++i)
    {
        still.tick(kFrameStep, engine);
        ASSERT_TRUE(still.trailSegments().empty()) << "no weapon, no trail";
    }
}

TEST_F(HeroFixture, theHeadWandersWithinItsRange)
{
    Hero hero = makeHero();
    std::set<std::pair<float, float>> targets;
    // Three thousand frame steps are 40 s. At one new target in about 95 steps roughly 31 are
    // expected, so asking for more than ten leaves room for chance and for repeated values.
    for (int i = 0; i < 3000; ++i)
    {
        // The head's angle from before the tick must come back as headPrevious, so that a pose can
        // be drawn between the two.
        const Vec3 before = hero.headCurrent();
        hero.tick(kFrameStep, engine);
        const Vec3 target = hero.headTarget;
        ASSERT_GE(target.x, -64.0f);
        ASSERT_LE(target.x, 63.0f);
        ASSERT_GE(target.y, -16.0f);
        ASSERT_LE(target.y, 15.0f);
        ASSERT_EQ(target.z, 0.0f);
        ASSERT_EQ(hero.headPrevious(), before);
        targets.insert({target.x, target.y});
    }
    EXPECT_GT(targets.size(), 10u) << "about one new target in 95 steps";

    Hero fixed = makeHero();
    // The flag stops the random choice of targets but not the easing. After 200 frame steps, about
    // 2.7 s, far less than a thousandth of the 30 is left.
    fixed.headTargetFixed = true;
    fixed.headTarget = {30, 10, 0};
    for (int i = 0; i < 200; ++i)
    {
        fixed.tick(kFrameStep, engine);
    }
    EXPECT_EQ(fixed.headTarget, (Vec3{30, 10, 0}));
    EXPECT_NEAR(fixed.headCurrent().x, 30.0f, 1e-3f) << "the head still turns to the owner's target";
    EXPECT_NEAR(fixed.headCurrent().y, 10.0f, 1e-3f);

    // It covers a fifth of what is left in 0.04 s, at any step length: 6 of 30 in one step, 10.8 in two.
    for (const int steps : {1, 3})
    {
        Hero easing = makeHero();
        easing.headTargetFixed = true;
        easing.headTarget = {30, 10, 0};
        for (int i = 0; i < 2 * steps; ++i)
        {
            // The same 0.04 s is made in one tick or in three. The first stretch covers 30 * 0.2 =
            // 6, the second (30 - 6) * 0.2 = 4.8, together 10.8. With thirds, each tick must cover
            // 1 minus the cube root of 0.8, about 7.2 percent; a plain 0.2 / 3 would end short of
            // 6.
            easing.tick(kStep / static_cast<float>(steps), engine);
            if (i + 1 == steps)
            {
                EXPECT_NEAR(easing.headCurrent().x, 6.0f, 1e-4f) << steps;
                EXPECT_NEAR(easing.headCurrent().y, 2.0f, 1e-4f) << steps;
            }
        }
        EXPECT_NEAR(easing.headCurrent().x, 10.8f, 1e-4f) << steps;
    }
}

} // namespace
