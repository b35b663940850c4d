// The hero body: idle actions, the base-action rule, timed actions with delay, death and revival, the hold
// after a one-shot with its frame clamps, the queued base action, mount heights and the pose queries.
#include "tests/world/HeroFixture.hpp"
#include "world/StanceRules.hpp"

#include <gtest/gtest.h>

namespace
{

using zq::Hero;
using zq::Vec3;
using zq::test::HeroFixture;

constexpr int kStand = 1;
constexpr int kAttack = 38; // stationary, 10 keys
constexpr int kWalk = 15;   // moving, 8 keys, last key repeats the first
constexpr int kRun = 16;    // moving, 8 keys

// Compares only the place in the action: action, frame and the once flag. Blend state is left out,
// so callers that care about a fade check it themselves.
void expectSamePoint(const zq::ActionFrame& a, const zq::ActionFrame& b)
{
    EXPECT_EQ(a.action, b.action);
    EXPECT_FLOAT_EQ(a.frame, b.frame);
    EXPECT_EQ(a.once, b.once);
}

// Kind 2 is the only one of the four that idles in action 2. A new body must stand on frame 0 with
// a blend duration of zero, so it does not fade in from anything.
TEST_F(HeroFixture, newBodiesPlayTheIdleActionOfTheirKind)
{
    ASSERT_NE(models.body(), nullptr);
    ASSERT_EQ(models.body()->skeleton.actionCount(), static_cast<std::size_t>(zq::testkit::kKitPlayerActions));
    for (const auto& [kind, idle] : {std::pair{0, 1}, {1, 1}, {2, 2}, {3, 1}})
    {
        const Hero hero = makeHero(kind);
        EXPECT_EQ(hero.animation().current.action, idle) << "kind " << kind;
        EXPECT_EQ(hero.baseAction(), idle);
        EXPECT_FLOAT_EQ(hero.animation().current.frame, 0.0f);
        EXPECT_EQ(hero.animation().blendDuration, 0.0f);
        EXPECT_EQ(hero.equipment.helperType, -1);
        EXPECT_EQ(hero.colour, (Vec3{0.3f, 0.3f, 0.3f}));
    }
}

TEST_F(HeroFixture, settingTheSameBaseActionRestartsNothingButTakesTheSpeed)
{
    Hero hero = makeHero();
    hero.setBaseAction(kWalk, 8.5f);
    EXPECT_EQ(hero.animation().current.action, kWalk);
    EXPECT_EQ(hero.baseAction(), kWalk);
    EXPECT_FLOAT_EQ(hero.animation().blendDuration, zq::kMaxActionBlend);
    hero.tick(kStep, engine);
    EXPECT_FLOAT_EQ(hero.animation().current.frame, 8.5f * kStep) << "the base action runs at its speed";

    // Copied by value, so the state from before the second call is still there to compare with.
    const zq::AnimationState before = hero.animation();
    hero.setBaseAction(kWalk, 9.0f);
    expectSamePoint(hero.animation().current, before.current);
    EXPECT_FLOAT_EQ(hero.animation().blendElapsed, before.blendElapsed);
    EXPECT_FLOAT_EQ(hero.baseSpeed(), 9.0f);
    EXPECT_FLOAT_EQ(hero.currentSpeed(), 9.0f);
}

TEST_F(HeroFixture, aStationaryBaseActionLeavesARunningStationaryTimedActionAlone)
{
    Hero hero = makeHero();
    hero.playTimedAction(kAttack, 10.0f, 0.0f);
    hero.tick(kStep, engine);
    EXPECT_FLOAT_EQ(hero.currentSpeed(), 10.0f);

    // Stand and attack are both stationary, so the new base action is only stored and the attack
    // keeps its own speed of 10. The run below is a moving action and replaces the attack at once.
    hero.setBaseAction(kStand, 7.0f);
    EXPECT_EQ(hero.animation().current.action, kAttack) << "standing does not cut the attack";
    EXPECT_EQ(hero.storedBaseAction(), kStand);
    EXPECT_FLOAT_EQ(hero.timedSpeed(), 10.0f);

    hero.setBaseAction(kRun, 8.0f);
    EXPECT_EQ(hero.animation().current.action, kRun) << "moving cuts it";
    EXPECT_FLOAT_EQ(hero.currentSpeed(), 8.0f);
}

TEST_F(HeroFixture, aDelayedTimedActionStartsBeforeItsFirstKey)
{
    Hero hero = makeHero();
    // The delay becomes a negative start frame: 0.5 s at 10 keys a second is -5.
    hero.playTimedAction(kAttack, 10.0f, 0.5f);
    EXPECT_EQ(hero.animation().current.action, kAttack);
    EXPECT_FLOAT_EQ(hero.animation().current.frame, -5.0f);
    EXPECT_FLOAT_EQ(hero.animation().blendDuration, 0.1f) << "blend 1 / speed";
    EXPECT_FLOAT_EQ(hero.timedSpeed(), 10.0f);
    // Each step adds 0.4 keys, so twelve steps lead from -5 to -0.2 and the thirteenth crosses
    // zero to 0.2.
    for (int i = 0; i < 12; ++i)
    {
        hero.tick(kStep, engine);
    }
    EXPECT_LT(hero.animation().current.frame, 0.0f) << "0.48 s later the first key has not shown";
    hero.tick(kStep, engine);
    EXPECT_GE(hero.animation().current.frame, 0.0f);
    // frameAfter looks ahead at the timed speed: 0.1 s at 10 keys a second is one key.
    EXPECT_FLOAT_EQ(hero.frameAfter(0.1f), hero.animation().current.frame + 1.0f);
}

TEST_F(HeroFixture, deathRefusesEveryStartButTheDirectOnes)
{
    Hero hero = makeHero();
    hero.startDeath();
    EXPECT_TRUE(hero.locked());
    EXPECT_EQ(hero.animation().current.action, Hero::kDeathAction);
    EXPECT_TRUE(hero.animation().current.once);
    EXPECT_FLOAT_EQ(hero.timedSpeed(), 11.25f);
    // One step moves the death action off frame 0, so a restart by one of the calls below would
    // show up as a changed frame.
    hero.tick(kStep, engine);
    const zq::AnimationState dying = hero.animation();

    // All three calls must bounce off the lock, leaving the frame and the speed of 11.25 as they
    // were.
    hero.playTimedAction(kAttack, 10.0f, 0.0f);
    hero.returnToBaseAction();
    hero.startDeath();
    expectSamePoint(hero.animation().current, dying.current);
    EXPECT_FLOAT_EQ(hero.timedSpeed(), 11.25f);
    EXPECT_FALSE(hero.actionFinishing(10.0f)) << "a dead body finishes nothing";

    // Forty steps at 11.25 keys a second cover 18 keys, three times the length of the six-key
    // action. The frame must therefore be clamped at 5.99 instead of wrapping, and no hold may
    // begin that would lead back to the base action.
    for (int i = 0; i < 40; ++i)
    {
        hero.tick(kStep, engine);
    }
    EXPECT_EQ(hero.animation().current.action, Hero::kDeathAction) << "the dead body stays on its last key";
    EXPECT_FLOAT_EQ(hero.animation().current.frame, 6.0f - 0.01f);
    EXPECT_EQ(hero.holdRemaining(), 0.0f);

    // startAction and setBaseAction change the action even on a dead body, but neither lifts the
    // lock. startAction also clears the timed speed.
    hero.startAction(kWalk);
    EXPECT_EQ(hero.animation().current.action, kWalk);
    EXPECT_EQ(hero.timedSpeed(), 0.0f);
    hero.setBaseAction(kRun, 8.0f);
    EXPECT_EQ(hero.animation().current.action, kRun);
    EXPECT_TRUE(hero.locked());

    // This call ends the lock. It goes to the stored base action, the run set just above, at frame
    // 0, and the attack that was refused earlier now starts.
    hero.resetToBaseAction();
    EXPECT_FALSE(hero.locked());
    EXPECT_EQ(hero.animation().current.action, kRun);
    EXPECT_FLOAT_EQ(hero.animation().current.frame, 0.0f);
    EXPECT_EQ(hero.animation().blendDuration, 0.0f) << "no fade";
    hero.playTimedAction(kAttack, 10.0f, 0.0f);
    EXPECT_EQ(hero.animation().current.action, kAttack) << "alive again";
}

// Steps until the hold after the attack starts; the attack ends after 10 keys at 10 keys a second.
int runUntilHold(Hero& hero, std::mt19937& engine, float dt)
{
    // Returns the number of the tick that started the hold, counted from 1, or -1 if none came
    // within 199 ticks. The hero is left at the very start of its hold, which the callers build
    // on.
    for (int i = 1; i < 200; ++i)
    {
        hero.tick(dt, engine);
        if (hero.holdRemaining() > 0.0f)
        {
            return i;
        }
    }
    return -1;
}

// Goes through the whole life of a stationary one-shot: it plays to its last key, stands there for
// the hold time, then fades over 0.2 s into the stand and drops its timed speed. Both hold lengths
// take the same path and differ only in the time spent on the last key.
TEST_F(HeroFixture, aStationaryOneShotHoldsItsLastKeyThenBlendsBack)
{
    for (const bool longHold : {false, true})
    {
        Hero hero = makeHero();
        hero.longHold = longHold;
        hero.playTimedAction(kAttack, 10.0f, 0.0f);
        EXPECT_FALSE(hero.actionFinishing(kStep));
        // Ten keys at 0.4 keys a step make 25 steps. The tolerance of one step allows for rounding
        // in the summed frame.
        ASSERT_NEAR(runUntilHold(hero, engine, kStep), 25, 1) << "10 keys at 0.4 keys a step";
        EXPECT_EQ(hero.animation().current.action, kAttack);
        EXPECT_FLOAT_EQ(hero.animation().current.frame, 9.0f) << "stops on the last key";
        // With the previous point equal to the current one, a pose drawn between two ticks has no
        // movement left to show.
        expectSamePoint(hero.animation().prev, hero.animation().current);
        EXPECT_FLOAT_EQ(hero.holdFrame(kAttack), 9.0f);

        // Measures the hold by counting ticks until it runs out, so held * 0.04 s has to match
        // actionHoldTime. The limit of ten keeps a hold that does not end from looping forever.
        int held = 0;
        while (hero.holdRemaining() > 0.0f && held < 10)
        {
            hero.tick(kStep, engine);
            ++held;
            if (hero.holdRemaining() > 0.0f)
            {
                EXPECT_FLOAT_EQ(hero.animation().current.frame, 9.0f) << "still while held";
            }
        }
        EXPECT_FLOAT_EQ(static_cast<float>(held) * kStep, zq::actionHoldTime(longHold)) << "long " << longHold;
        EXPECT_EQ(hero.animation().current.action, kStand);
        EXPECT_FLOAT_EQ(hero.animation().blendDuration, 0.2f);
        EXPECT_EQ(hero.timedSpeed(), 0.0f);
    }
}

// Starting the attack again while its own hold runs marks the body as repeated. The stored frame
// still starts at 0, but poses are computed as if it were at least 1, so the body does not jump
// back to the opening key between two swings.
TEST_F(HeroFixture, restartingDuringTheHoldShowsNoFrameBelowOne)
{
    Hero hero = makeHero();
    hero.playTimedAction(kAttack, 10.0f, 0.0f);
    ASSERT_GT(runUntilHold(hero, engine, kStep), 0);
    hero.playTimedAction(kAttack, 10.0f, 0.0f);
    EXPECT_TRUE(hero.repeated());
    EXPECT_FLOAT_EQ(hero.animation().current.frame, 0.0f);

    std::vector<zq::Matrix3x4> pose;
    hero.computeEffectPose(pose);
    // The stored frame is 0 here, yet the pose must equal the one at frame 1.
    EXPECT_EQ(pose, poseAt({kAttack, 1.0f, false})) << "frame 0 shows as frame 1";
    // Alpha 0 would show the earliest point of the step, so this is where a missing clamp in the
    // draw pose would appear.
    hero.computeDrawPose(0.0f, kStep, true);
    ASSERT_TRUE(hero.drawPoseReady());
    EXPECT_NE(hero.drawPose(), poseAt({kAttack, 0.0f, false}));

    // One step brings the frame to 0.4, still below 1, so the effect pose has to stay on key 1.
    hero.tick(kStep, engine);
    hero.computeEffectPose(pose);
    EXPECT_EQ(pose, poseAt({kAttack, 1.0f, false}));

    // A different action during the hold is no repeat.
    ASSERT_GT(runUntilHold(hero, engine, kStep), 0);
    // The repeat mark depends on the action being the same one that is held. Action 39 follows 38
    // here, so the mark must be cleared.
    hero.playTimedAction(kAttack + 1, 10.0f, 0.0f);
    EXPECT_FALSE(hero.repeated());
}

// Sixty steps of 0.4 keys cover 24 keys, so the eight-key run wraps about three times without a
// hold and without falling back to the stand.
TEST_F(HeroFixture, movingActionsNeverHold)
{
    Hero hero = makeHero();
    hero.playTimedAction(kRun, 10.0f, 0.0f);
    for (int i = 0; i < 60; ++i)
    {
        hero.tick(kStep, engine);
        ASSERT_EQ(hero.holdRemaining(), 0.0f) << "step " << i;
    }
    EXPECT_EQ(hero.animation().current.action, kRun);
    // A holdFrame of -1 means that the action has no key to hold. The calls below go through the
    // reasons one by one, ending with 500, for which the kit is not expected to offer a hold
    // either.
    EXPECT_EQ(hero.holdFrame(kRun), -1.0f);
    EXPECT_EQ(hero.holdFrame(kStand), -1.0f) << "the base action";
    EXPECT_EQ(hero.holdFrame(50), -1.0f) << "last key repeats the first";
    EXPECT_EQ(hero.holdFrame(100), -1.0f) << "one key";
    EXPECT_EQ(hero.holdFrame(500), -1.0f);
}

// The queued action must not cut into the stand. It replaces the base action and its speed
// together, at the moment the stand's cycle ends.
TEST_F(HeroFixture, aQueuedBaseActionWaitsForTheEndOfTheCycle)
{
    Hero hero = makeHero();
    hero.queuedBaseAction = 3;
    hero.queuedBaseSpeed = 6.5f;
    int step = 0;
    float lastFrame = 0.0f;
    while (hero.animation().current.action == kStand && step < 100)
    {
        // Keeps the frame from before the tick, because the tick that switches has already
        // replaced it afterwards.
        lastFrame = hero.animation().current.frame;
        hero.tick(kStep, engine);
        ++step;
    }
    // The stand runs at 7 keys a second, 0.28 a step, and its cycle is 6 long, so the switch is
    // due only when the last frame seen was above 5.72.
    EXPECT_GT(lastFrame + 7.0f * kStep, 6.0f) << "taken when the stand wrapped";
    EXPECT_EQ(hero.animation().current.action, 3);
    EXPECT_EQ(hero.storedBaseAction(), 3);
    // A value of -1 marks the queue as empty, so the same change is not taken again at the next
    // wrap.
    EXPECT_EQ(hero.queuedBaseAction, -1);
    EXPECT_FLOAT_EQ(hero.baseSpeed(), 6.5f);
}

TEST_F(HeroFixture, actionFinishingLooksAtTheEndOfTheTimedAction)
{
    Hero hero = makeHero();
    EXPECT_FALSE(hero.actionFinishing(100.0f)) << "the base action";
    hero.playTimedAction(kAttack, 10.0f, 0.0f);
    // From frame 0 at 10 keys a second, 0.95 s reaches 9.5, short of the end at 10. One full
    // second reaches it, and the limit itself counts as finishing.
    EXPECT_FALSE(hero.actionFinishing(0.95f));
    EXPECT_TRUE(hero.actionFinishing(1.0f)) << "10 keys at 10 a second";
    hero.playTimedAction(50, 10.0f, 0.0f);
    EXPECT_TRUE(hero.actionFinishing(0.5f)) << "6 keys, the last repeating the first: ends at 5";
    EXPECT_FALSE(hero.actionFinishing(0.45f));
    hero.playTimedAction(100, 10.0f, 0.0f);
    EXPECT_FALSE(hero.actionFinishing(100.0f)) << "a single key";
}

TEST_F(HeroFixture, mountHeightsByPlace)
{
    struct Case
    {
        int helper;
        bool inWorld;
        bool safeZone;
        bool sky;
        float height;
    };
    // Only helper 419 lifts its rider here. Outside the world it gives 20. Inside, the safe zone
    // is decided first and gives 0 even on the sky map, then the sky map gives 90 and any other
    // place 30. Helper 418 and an empty slot give 0.
    const Case cases[] = {
        {419, false, true, true, 20.0f},  {419, true, true, true, 0.0f},   {419, true, false, true, 90.0f},
        {419, true, false, false, 30.0f}, {418, true, false, false, 0.0f}, {-1, false, false, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        Hero hero = makeHero(0, {10, 20, 5});
        hero.equipment.helperType = c.helper;
        hero.inWorld = c.inWorld;
        hero.inSafeZone = c.safeZone;
        hero.onSkyMap = c.sky;
        EXPECT_FLOAT_EQ(hero.mountHeight(), c.height) << c.helper << c.inWorld << c.safeZone << c.sky;
        EXPECT_EQ(hero.mountedPosition(), (Vec3{10, 20, 5 + c.height}));
        // Setting tickPosition alone has no effect: tickOrigin goes on using the body's own
        // position until hasTickPlacement is set. The mount height is added in both cases.
        hero.tickPosition = {1, 2, 3};
        EXPECT_EQ(hero.tickOrigin(), (Vec3{10, 20, 5 + c.height})) << "no tick placement yet";
        hero.hasTickPlacement = true;
        EXPECT_EQ(hero.tickOrigin(), (Vec3{1, 2, 3 + c.height}));
    }
}

TEST_F(HeroFixture, bonePointsLieOnTheTickPose)
{
    Hero hero = makeHero(0, {100, 200, 0});
    hero.equipment.helperType = 419;
    hero.inWorld = true;
    // Helper 419 in the world, off the sky map and out of the safe zone, raises the origin by 30.
    const Vec3 origin{100, 200, 30};
    // Bone numbers outside the skeleton answer the origin and drop the offset {1, 2, 3} as well.
    // The bone count itself is the first number past the end.
    EXPECT_EQ(hero.bonePoint(1000, {1, 2, 3}), origin);
    EXPECT_EQ(hero.bonePoint(-1, {}), origin);
    EXPECT_EQ(hero.bonePoint(zq::testkit::kKitPlayerBones, {}), origin);

    // The kit hand sits at (25, 0, 110) in the idle action's first key; the root turns by 0 there.
    const Vec3 hand = hero.bonePoint(zq::testkit::kKitPlayerRightHand, {});
    // The expected point is the raised origin plus the hand's place in the pose: 100 + 25, 200 + 0
    // and 30 + 110.
    EXPECT_NEAR(hand.x, 125.0f, 1e-3f);
    EXPECT_NEAR(hand.y, 200.0f, 1e-3f);
    EXPECT_NEAR(hand.z, 140.0f, 1e-3f);

    const std::vector<Vec3> segments = hero.bones();
    // The list holds two points for each bone that has a parent, and the second point of a pair is
    // the parent's.
    EXPECT_EQ(segments.size(), 2u * (zq::testkit::kKitPlayerBones - 1)) << "every bone but the root has a parent";
    EXPECT_EQ(segments[1], origin) << "parents are the root at the origin";

    // Two engines with one seed let the test repeat the choice of bones. This works only while
    // randomBodyPoints takes exactly one value per point and reduces it modulo the bone count; one
    // more draw would shift every later bone.
    std::mt19937 a(7);
    std::mt19937 b(7);
    const std::vector<Vec3> points = hero.randomBodyPoints(6, {}, a);
    ASSERT_EQ(points.size(), 6u);
    for (const Vec3& point : points)
    {
        const auto bone = static_cast<std::int32_t>(b() % zq::testkit::kKitPlayerBones);
        EXPECT_EQ(point, hero.bonePoint(bone, {}));
    }
}

// A body whose model could not be loaded must still be usable. Starts leave it in action 1, death
// does not lock it, ticks do not move its frame, and pose queries answer the body's position or an
// empty list.
TEST(HeroWithoutModel, actionsAreIgnoredAndQueriesAnswerTheOrigin)
{
    zq::test::DummyGraphics g;
    zq::PlayerModels models(nullptr, *g.cache, nullptr);
    Hero hero(models, 0, {5, 6, 7}, {}, 1.0f, 0);
    hero.playTimedAction(38, 10.0f, 0.0f);
    hero.setBaseAction(15, 8.0f);
    hero.startDeath();
    EXPECT_EQ(hero.animation().current.action, 1);
    EXPECT_FALSE(hero.locked());
    std::mt19937 engine(1);
    hero.tick(0.04f, engine);
    EXPECT_FLOAT_EQ(hero.animation().current.frame, 0.0f);
    EXPECT_EQ(hero.bonePoint(3, {}), (Vec3{5, 6, 7}));
    EXPECT_TRUE(hero.bones().empty());
    EXPECT_TRUE(hero.randomBodyPoints(3, {}, engine).empty());
    // The tick pose reports failure through its return value, while the draw pose simply stays
    // empty.
    EXPECT_FALSE(hero.computeTickPose());
    hero.computeDrawPose(0.5f, 0.04f, true);
    EXPECT_TRUE(hero.drawPose().empty());
}

} // namespace
