/*
 * Checks single kinds of skill effect step by step against a scripted scene. Each test puts
 * effects into a SkillEffects with their life, speed and other starting values set by hand,
 * advances them with tick or a direct meteorStormStep, and compares the result with worked
 * numbers. The first tick merges an added effect from the pending list into the active one, and
 * effects born during a tick are left in pending. Everything else a step causes, such as sounds,
 * particles, joints, lights, area hits, timers and camera shake, is read back from the scene that
 * scene.record() passes in. Many loops therefore clear these lists between steps.
 */
#include "ScriptedEngine.hpp"
#include "SkillStepScene.hpp"
#include "effects/EffectGeometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace zq
{
namespace
{

using test::addAt;
using test::countKind;
using test::countParticles;
using test::findId;
using test::LightList;
using test::StepScene;

// The height here is 0, so the z a test adds to it is also the absolute height, to be compared
// with the ground height given to StepScene.
constexpr Vec3 kSpot{5000.0f, 5000.0f, 0.0f};

// The meteor starts at 430 over a ground at 30 and falls by 50 a step. Eight steps cover the 400
// between them (430 - 8 x 50 = 30), so the burst belongs to the ninth. Its life of 40 is long
// enough not to end it earlier.
TEST(SkillSteps, MeteorBurstsOnItsNinthStep)
{
    StepScene scene(30.0f);
    SkillEffects fx;
    SkillEffect& meteor = addAt(fx, SkillEffectKind::Meteor, kSpot + Vec3{0, 0, 430.0f}, 40);
    meteor.velocity = Vec3{0.0f, 0.0f, -50.0f};
    // The id is copied now because the first tick moves the effect to another list and a later one
    // removes it. Looking it up by id works in both cases.
    const std::int32_t id = meteor.id;
    for (int step = 1; step <= 8; ++step)
    {
        fx.tick(scene.record());
        // An ASSERT rather than an EXPECT, since after an early burst the remaining steps would
        // prove nothing.
        ASSERT_NE(findId(fx, id), nullptr) << step;
        EXPECT_TRUE(scene.sounds.empty()) << step;
        EXPECT_TRUE(fx.pending.empty()) << step;
    }
    EXPECT_EQ(countParticles(scene.particles, 5), 0);
    fx.tick(scene.record());
    EXPECT_EQ(findId(fx, id), nullptr);
    EXPECT_EQ(scene.sounds, std::vector<std::string_view>{"Sound/eExplosion.wav"});
    ASSERT_EQ(fx.pending.size(), 6u);
    // The shards lie at 30, the ground height, and not at the height a further fall of 50 would
    // give.
    for (const SkillEffect& shard : fx.pending)
    {
        EXPECT_EQ(shard.kind, SkillEffectKind::Shard);
        EXPECT_EQ(shard.subtype, 0);
        EXPECT_EQ(shard.position.z, 30.0f);
    }
    ASSERT_EQ(countParticles(scene.particles, 5), 1);
}

// One tick covers both branches of the shard's step. The first shard starts 5 above the ground
// with a speed of -10, so it lands at once; the second starts at 500 and stays in the air.
TEST(SkillSteps, ShardBouncesAndMovesTwice)
{
    StepScene scene;
    SkillEffects fx;
    SkillEffect& falling = addAt(fx, SkillEffectKind::Shard, kSpot + Vec3{0, 0, 5.0f}, 30);
    falling.verticalSpeed = -10.0f;
    falling.scale = 1.0f;
    falling.noTrail = true;
    SkillEffect& flying = addAt(fx, SkillEffectKind::Shard, kSpot + Vec3{0, 0, 500.0f}, 30);
    flying.velocity = Vec3{10.0f, 0.0f, 0.0f};
    flying.scale = 0.5f;
    fx.tick(scene.record());
    ASSERT_EQ(fx.active.size(), 2u);
    // The active list keeps the order of adding, so index 0 is the falling shard and index 1 the
    // flying one.
    const SkillEffect& bounced = fx.active[0];
    EXPECT_EQ(bounced.life, 25); // 4 for the bounce and 1 for the step
    EXPECT_FLOAT_EQ(bounced.verticalSpeed, 6.5f);
    EXPECT_EQ(bounced.position.z, 0.0f);
    EXPECT_EQ(bounced.angles.x, -128.0f);
    const SkillEffect& air = fx.active[1];
    // Without a bounce only the step itself is charged: 30 - 1 = 29, against 25 for the shard that
    // landed.
    EXPECT_EQ(air.life, 29);
    EXPECT_NEAR(air.position.x, kSpot.x + 10.0f + 9.0f, 1e-3f); // its own move, then the damped generic one
    EXPECT_EQ(air.angles.x, -16.0f);
}

TEST(SkillSteps, LightRowsAndPillars)
{
    {
        StepScene scene;
        SkillEffects fx;
        SkillEffect& row = addAt(fx, SkillEffectKind::FlashBeam, kSpot, 20);
        row.velocity = Vec3{100.0f, 0.0f, 0.0f};
        row.lightColour = Vec3{0.5f, 0.7f, 1.0f};
        fx.tick(scene.record());
        LightList expected;
        // The beam lights 30 points spaced by its velocity, from 100 to 3000 ahead of its
        // position. The start itself gets no light of its own, which is why i begins at 1.
        for (int i = 1; i <= 30; ++i)
            expected.add(kSpot + Vec3{100.0f * static_cast<float>(i), 0, 0}, row.lightColour, 2);
        EXPECT_LT(expected.differenceFrom(scene.map), 1e-4f);
        EXPECT_EQ(fx.active[0].position, kSpot); // kind 15 does not move
    }
    {
        StepScene scene;
        SkillEffects fx;
        addAt(fx, SkillEffectKind::LightPillar, kSpot, 10);
        fx.tick(scene.record());
        const auto& all = scene.particles.particles();
        ASSERT_EQ(all.size(), 18u);
        // The particles form a column with a spacing of 24, from 24 up to 18 x 24 = 432. Only the
        // lowest one has the double scale of 12.
        for (std::size_t j = 0; j < all.size(); ++j)
        {
            EXPECT_EQ(all[j].type, 6);
            EXPECT_FLOAT_EQ(all[j].position.z, 24.0f * static_cast<float>(j + 1));
            EXPECT_EQ(all[j].scale, j == 0 ? 12.0f : 6.0f);
            EXPECT_FLOAT_EQ(all[j].light.x, 1.0f);
        }
    }
}

TEST(SkillSteps, SinkingCloudGrowsFastThenSlowly)
{
    // Kind 24 grows by 1.2 while its scale is 2 or less (sinking 1.8 and drifting 1.2), then by 0.1 (1.5
    // and 1) with its brightness at life / 30.
    StepScene scene;
    SkillEffects fx;
    addAt(fx, SkillEffectKind::Flashing, kSpot + Vec3{0, 0, 100.0f}, 30).scale = 0.9f;
    struct Expected
    {
        float scale, x, z, brightness;
    };
    // The scale is tested before it grows: 0.9 is at most 2, so the first step adds 1.2 and gives
    // 2.1, and from there the slow branch adds 0.1. The height follows the same switch: 100 - 1.8
    // = 98.2, then 98.2 - 1.5 = 96.7. The second step still reads a life of 29, so the brightness
    // is set before that step's life is taken off.
    const Expected steps[] = {
        {2.1f, kSpot.x - 1.2f, 98.2f, 1.0f},
        {2.2f, kSpot.x - 2.2f, 96.7f, 29.0f / 30.0f},
        {2.3f, kSpot.x - 3.2f, 95.2f, 28.0f / 30.0f},
    };
    for (const Expected& e : steps)
    {
        fx.tick(scene.record());
        ASSERT_EQ(fx.active.size(), 1u);
        const SkillEffect& cloud = fx.active[0];
        EXPECT_NEAR(cloud.scale, e.scale, 1e-5f);
        EXPECT_NEAR(cloud.position.x, e.x, 1e-3f);
        EXPECT_NEAR(cloud.position.z, e.z, 1e-3f);
        EXPECT_NEAR(cloud.brightness, e.brightness, 1e-5f);
    }
}

TEST(SkillSteps, StoneFadesByAlphaStepsOnceItsAnimationReachesFrameFive)
{
    struct Case
    {
        float frame, alpha, alphaAfter;
        bool alive;
    };
    for (const Case& c : {Case{4.9f, 1.0f, 1.0f, true}, Case{5.0f, 1.0f, 0.95f, true}, Case{5.0f, 0.06f, 0.01f, true},
                          Case{5.0f, 0.04f, -0.01f, false}})
    {
        StepScene scene;
        SkillEffects fx;
        SkillEffect& stone = addAt(fx, SkillEffectKind::Ice, kSpot, 30);
        stone.animation.current.frame = c.frame;
        stone.alpha = c.alpha;
        const std::int32_t id = stone.id;
        fx.tick(scene.record());
        const SkillEffect* after = findId(fx, id);
        EXPECT_EQ(after != nullptr, c.alive) << c.frame << " " << c.alpha;
        // A removed stone has no fields left to read, so the alphaAfter of the last row is there
        // for the arithmetic only and is not compared.
        if (after != nullptr)
        {
            EXPECT_NEAR(after->alpha, c.alphaAfter, 1e-5f) << c.frame << " " << c.alpha;
            EXPECT_EQ(after->animationSpeed, c.frame >= 5.0f ? 0.0f : 0.3f);
        }
    }
}

// The stone starts 3 above the ground and falls by more than that in one step, so it bounces at
// once and is put back at height 0. Its life goes from 30 to 25: 4 for the bounce and 1 for the
// step.
TEST(SkillSteps, BouncingStoneLosesFourLife)
{
    StepScene scene;
    SkillEffects fx;
    SkillEffect& stone = addAt(fx, SkillEffectKind::BouncingStone, kSpot + Vec3{0, 0, 3.0f}, 30);
    stone.verticalSpeed = -5.0f;
    fx.tick(scene.record());
    const SkillEffect& s = fx.active.at(0);
    EXPECT_EQ(s.life, 25);
    EXPECT_FLOAT_EQ(s.verticalSpeed, 2.4f); // (-5 - 1) x -0.4
    EXPECT_EQ(s.velocity.y, -2.0f);
    EXPECT_EQ(s.position.z, 0.0f + 0.0f);
}

// The beat is read from the remaining life: the tornado reports at multiples of 15 and the flames
// at multiples of 20. The values 20 and 15 appear for both kinds with opposite results, so
// swapping the two beats would fail here.
TEST(SkillSteps, GroundFiresReportOnTheirBeat)
{
    struct Case
    {
        SkillEffectKind kind;
        std::int32_t life;
        bool reports;
    };
    for (const Case c : {Case{SkillEffectKind::Tornado, 15, true}, Case{SkillEffectKind::Tornado, 30, true},
                         Case{SkillEffectKind::Tornado, 16, false}, Case{SkillEffectKind::Tornado, 20, false},
                         Case{SkillEffectKind::Flames, 20, true}, Case{SkillEffectKind::Flames, 40, true},
                         Case{SkillEffectKind::Flames, 15, false}, Case{SkillEffectKind::Flames, 21, false}})
    {
        StepScene scene(12.0f);
        scene.nearby = {44};
        SkillEffects fx;
        // The fire starts at 90, well off the ground at 12, so that the height check below can
        // tell a tornado set down on the ground from one left where it was made.
        SkillEffect& fire = addAt(fx, c.kind, kSpot + Vec3{0, 0, 90.0f}, c.life);
        fire.sendsHits = true;
        fire.skill = 9;
        fx.tick(scene.record());
        // Must stop the test on a mismatch, because the radius check below reads the first hit.
        ASSERT_EQ(scene.areaHits.size(), c.reports ? 1u : 0u) << static_cast<int>(c.kind) << " " << c.life;
        if (c.reports)
        {
            EXPECT_EQ(scene.areaHits[0].radius, 150.0f);
        }
        if (c.kind == SkillEffectKind::Tornado)
        {
            EXPECT_EQ(fx.active.at(0).position.z, 12.0f); // sits on the ground
        }
    }
}

// The shake is random, so the test collects the values of 200 steps and expects exactly the tenths
// from -0.6 to -0.1. The life of 400 keeps the circle going through all of them.
TEST(SkillSteps, EarthShakeIsNegative)
{
    StepScene scene;
    SkillEffects fx;
    addAt(fx, SkillEffectKind::OuterCircle, kSpot, 400);
    std::set<int> seen;
    for (int step = 0; step < 200; ++step)
    {
        // Set anew before each tick, so that a step which leaves the shake untouched puts 50 into
        // the set and fails the comparison.
        scene.shake.current = 5.0f;
        fx.tick(scene.record());
        seen.insert(static_cast<int>(std::lround(scene.shake.current * 10.0f)));
    }
    EXPECT_EQ(seen, (std::set<int>{-6, -5, -4, -3, -2, -1}));
}

// The image's stage is 4 minus the swing's life. Lives 3 down to 0 give stages 1 to 4 with alphas
// 0.6, 0.5, 0.4 and 0.3, while a life of 4 or 9 leaves the image at full alpha. A swing with a
// life of 0 still gets its step and makes its image.
TEST(SkillSteps, AfterimagesFadeByStage)
{
    struct Case
    {
        std::int32_t life;
        float alpha;
    };
    for (const Case c : {Case{3, 0.6f}, Case{2, 0.5f}, Case{1, 0.4f}, Case{0, 0.3f}, Case{4, 1.0f}, Case{9, 1.0f}})
    {
        StepScene scene;
        scene.characters[7] = kSpot;
        SkillEffects fx;
        SkillEffect& swing = addAt(fx, SkillEffectKind::AfterimageMaker, kSpot, c.life);
        swing.angles = Vec3{0, 0, 90.0f};
        swing.characterKey = 7;
        swing.hasCharacter = true;
        swing.itemType = 100;
        swing.itemLevel = 5;
        swing.scale = 1.3f;
        // An arbitrary heading that must not reach the image: its own sweep starts from 0, so the
        // value below is -56 whatever stands here.
        swing.swingHeading = 33.0f;
        fx.tick(scene.record());
        ASSERT_EQ(fx.pending.size(), 1u) << c.life;
        const SkillEffect& image = fx.pending[0];
        EXPECT_EQ(image.kind, SkillEffectKind::SweepTrail);
        EXPECT_EQ(image.subtype, 4 - c.life);
        EXPECT_FLOAT_EQ(image.alpha, c.alpha) << c.life;
        EXPECT_EQ(image.previousAlpha, image.alpha);
        EXPECT_EQ(image.life, 24);
        EXPECT_EQ(image.itemType, 100);
        EXPECT_EQ(image.scale, 1.3f);
        // Its first step ran at once: the heading turned by 18 and the sweep started from 0.
        EXPECT_EQ(image.swingHeading, -56.0f);
        EXPECT_EQ(image.angles.z, 72.0f);
        EXPECT_EQ(image.previousAngles.z, 72.0f);
        // The place is worked out from the swing's heading of 90, before the image's first step
        // turns it to 72. Using the turned heading here would give another point.
        const Vec3 expected = pointAhead(kSpot, 90.0f, arrowStartOffset(100));
        EXPECT_NEAR(image.position.x, expected.x, 1e-3f);
        EXPECT_NEAR(image.position.y, expected.y, 1e-3f);
        EXPECT_EQ(image.previousPosition, image.position);
        EXPECT_GE(image.flicker, 0.7f - 1e-6f);
        EXPECT_EQ(image.previousFlicker, image.flicker);
        EXPECT_EQ(scene.joints.pending.size(), 1u);
    }
}

// The character's state flags decide whether the effect lives: with 16 it makes two sparks a step,
// with 32 it ends in the same tick and makes none.
TEST(SkillSteps, BoneSparksNeedTheStateFlag)
{
    StepScene scene;
    scene.characters[3] = kSpot;
    // The eight bones are the two sides of the four pairs below. Each gets its own height of 100
    // plus its index, so a spark's height can be checked against its own bone.
    for (const std::int32_t bone : {25, 26, 27, 20, 34, 35, 36, 0})
        scene.bones[{3, bone}] = kSpot + Vec3{0, 0, 100.0f + static_cast<float>(bone)};
    scene.stateFlags[3] = 16;
    SkillEffects fx;
    SkillEffect& aura = addAt(fx, SkillEffectKind::BoneSparks, kSpot, 5);
    aura.characterKey = 3;
    aura.hasCharacter = true;
    const std::int32_t id = aura.id;
    const std::map<std::int32_t, std::int32_t> pairs{{25, 0}, {26, 36}, {27, 35}, {20, 34}};
    for (int step = 1; step <= 3; ++step)
    {
        if (step > 1) // the first step merges the effect itself
            fx.pending.clear();
        fx.tick(scene.record());
        ASSERT_EQ(fx.pending.size(), 2u) << step;
        const SkillEffect& a = fx.pending[0];
        const SkillEffect& b = fx.pending[1];
        const auto pair = std::minmax(a.kindParameter, b.kindParameter);
        // The pair is sorted before the lookup, but the table's keys are not always the smaller
        // bone. For 26 and 36 the first lookup succeeds; for 25 and 0 the smaller one, 0, is no
        // key, and the second lookup finds 25 -> 0.
        const bool symmetric = pairs.count(pair.first) != 0
                                   ? pairs.at(pair.first) == pair.second
                                   : pairs.count(pair.second) != 0 && pairs.at(pair.second) == pair.first;
        EXPECT_TRUE(symmetric) << a.kindParameter << " " << b.kindParameter;
        for (const SkillEffect& spark : fx.pending)
        {
            EXPECT_EQ(spark.kind, SkillEffectKind::RisingSpark);
            EXPECT_EQ(spark.life, 9);
            EXPECT_GT(spark.position.z, 100.0f + static_cast<float>(spark.kindParameter)); // risen once
            EXPECT_EQ(spark.previousPosition, spark.position);
            EXPECT_LT(spark.scale, 2.0f);
        }
        // The life was 5 at the start. Each step sets it to 10 before the usual 1 is taken off, so
        // the effect lasts as long as the flag does.
        EXPECT_EQ(findId(fx, id)->life, 9); // held at 10 by the step
    }
    scene.stateFlags[3] = 32;
    fx.pending.clear();
    fx.tick(scene.record());
    EXPECT_EQ(findId(fx, id), nullptr);
    EXPECT_TRUE(fx.pending.empty());
}

struct ChargeLog
{
    std::map<int, int> pairsAt; // step -> kind-36 effects made
    std::map<int, int> jointsAt;
    std::map<int, int> soundsAt;
    std::vector<std::uint16_t> timers;
};

// Runs one charge for 15 steps, three more than the last step that makes anything, and notes what
// each step produced. The character's place and facing are set because a charge without its
// character stops.
ChargeLog charge(bool withTimer)
{
    StepScene scene;
    scene.characters[4] = kSpot;
    scene.facings[4] = 90.0f;
    SkillEffects fx;
    SkillEffect& c = addAt(fx, SkillEffectKind::Charge, kSpot, 30);
    c.characterKey = 4;
    c.hasCharacter = true;
    c.timerKey = 12;
    c.hasTimerKey = withTimer;
    ChargeLog log;
    for (int step = 1; step <= 15; ++step)
    {
        // Clearing keeps the effects made in the last step from being merged and stepped
        // themselves, which would add their joints to the counts. Before the first step the list
        // holds the charge itself, and clearing it would leave nothing to test.
        if (step > 1) // the first step merges the effect itself
            fx.pending.clear();
        scene.joints.pending.clear();
        scene.sounds.clear();
        // The timer list is not cleared like the joints and sounds, so a growth in its size marks
        // a step that set a timer.
        const std::size_t timersBefore = scene.timers.size();
        fx.tick(scene.record());
        log.pairsAt[step] = countKind(fx.pending, SkillEffectKind::FlareLoops);
        log.jointsAt[step] = static_cast<int>(scene.joints.pending.size());
        log.soundsAt[step] = scene.count("Sound/sKnightSkill2.wav");
        for (const SkillEffect& e : fx.pending)
            EXPECT_EQ(e.life, 9);
        if (scene.timers.size() > timersBefore)
            log.timers.push_back(static_cast<std::uint16_t>(step));
    }
    return log;
}

TEST(SkillSteps, ChargeSoundsPairsAndTimer)
{
    const ChargeLog with = charge(true);
    const ChargeLog without = charge(false);
    for (int step = 1; step <= 15; ++step)
    {
        EXPECT_EQ(with.soundsAt.at(step), step == 8 ? 1 : 0) << step;
        const int pairs = step >= 6 && step <= 12 ? 2 : 0;
        EXPECT_EQ(with.pairsAt.at(step), pairs) << step;
        // Three charge joints up to step 8, one joint from each kind-36 effect.
        EXPECT_EQ(with.jointsAt.at(step), (step <= 8 ? 3 : 0) + pairs) << step;
    }
    EXPECT_EQ(with.timers, (std::vector<std::uint16_t>{10, 11, 12}));
    EXPECT_TRUE(without.timers.empty());

    // Without its character the charge stops at once.
    StepScene scene;
    SkillEffects fx;
    SkillEffect& lost = addAt(fx, SkillEffectKind::Charge, kSpot, 30);
    lost.characterKey = 4;
    lost.hasCharacter = true;
    fx.tick(scene.record());
    // The step count jumps to 12, the last step with any output, so the charge stays in the active
    // list but produces nothing.
    EXPECT_EQ(fx.active.at(0).stepCount, 12);
    EXPECT_TRUE(fx.pending.empty());
    EXPECT_TRUE(scene.joints.pending.empty());
}

// The parameter of 4 counts the steps: the first two make orbit sparks, and the fourth hands the
// hit over and ends the effect. Sounds and joints are not cleared in the loop, so a count of one
// holds for the whole run.
TEST(SkillSteps, StrikeCountdownHandsItsHitToTheJoint)
{
    StepScene scene;
    scene.characters[5] = kSpot;
    scene.facings[5] = 10.0f;
    SkillEffects fx;
    SkillEffect& strike = addAt(fx, SkillEffectKind::DelayedStrike, kSpot, 30);
    strike.characterKey = 5;
    strike.hasCharacter = true;
    strike.kindParameter = 4;
    strike.sendsHits = true;
    strike.skill = 61;
    strike.hitSerial = 9;
    const std::int32_t id = strike.id;
    for (int step = 1; step <= 4; ++step)
    {
        if (step > 1) // the first step merges the effect itself
            fx.pending.clear();
        fx.tick(scene.record());
        EXPECT_EQ(countKind(fx.pending, SkillEffectKind::OrbitSparks), step <= 2 ? 1 : 0) << step;
    }
    EXPECT_EQ(findId(fx, id), nullptr);
    EXPECT_EQ(scene.count("Sound/sKnightSkill3.wav"), 1);
    ASSERT_EQ(scene.joints.pending.size(), 1u);
    const Joint& j = scene.joints.pending[0];
    EXPECT_EQ(j.kind, JointKind::Sweep);
    EXPECT_TRUE(j.hasOwner);
    EXPECT_EQ(j.ownerKey, 5);
    EXPECT_TRUE(j.sendsHits);
    EXPECT_EQ(j.skill, 61);
    EXPECT_EQ(j.hitSerial, 9);
    EXPECT_EQ(j.previousAngles.z, 55.0f); // facing + 45, as handed over
}

TEST(SkillSteps, RiderEndsWithItsParent)
{
    StepScene scene;
    SkillEffects fx;
    // The parent is added first so that it is stepped before its rider; the second tick depends on
    // this order. Its life of 2 ends it there, while the rider's own life of 50 would carry it
    // much further.
    SkillEffect& parent = addAt(fx, static_cast<SkillEffectKind>(60), kSpot, 2);
    parent.angles = Vec3{0, 0, 45.0f};
    const std::int32_t parentId = parent.id;
    SkillEffect& rider = addAt(fx, SkillEffectKind::PiercingFlash, Vec3{}, 50, 1);
    rider.parentId = parentId;
    const std::int32_t riderId = rider.id;
    fx.tick(scene.record());
    const SkillEffect* r = findId(fx, riderId);
    ASSERT_NE(r, nullptr);
    // The rider was made at the origin, so this place can only come from the parent.
    EXPECT_EQ(r->position, kSpot);
    EXPECT_EQ(r->anchor, Vec3{});
    EXPECT_EQ(r->savedAngles.y, 90.0f);
    EXPECT_EQ(r->angles.z, 45.0f);
    EXPECT_GE(r->spinAngles.y, 1.6f - 1e-5f);
    fx.tick(scene.record()); // the parent's last step comes first and ends it, then the rider follows
    EXPECT_EQ(findId(fx, riderId), nullptr);
}

// The stages are called directly and without a tick, so the pending list gathers the marks and
// shards of all of them. Stages 1 to 21 drop the 25 meteors and stage 22 drops none.
TEST(MeteorStorm, StagesShareTwentyFiveMeteors)
{
    StepScene scene(20.0f);
    SkillEffects fx;
    int joints = 0;
    for (int stage = 1; stage <= 22; ++stage)
    {
        // Joints are cleared for each stage, so that stage 22 can be checked alone; their total is
        // summed by hand.
        scene.joints.pending.clear();
        fx.meteorStormStep(kSpot, 30.0f, stage, scene.record());
        const int made = static_cast<int>(scene.joints.pending.size());
        if (stage == 22)
        {
            EXPECT_EQ(made, 0);
        }
        joints += made;
        for (const Joint& j : scene.joints.pending)
        {
            EXPECT_GE(j.width, 42.0f);
            EXPECT_LE(j.width, 54.0f);
            EXPECT_EQ(j.anchor.z, 20.0f);
        }
    }
    EXPECT_EQ(countKind(fx.pending, SkillEffectKind::MeteorGlow), 25);
    // A meteor falls as one or two bolts, so 25 meteors give between 25 and 50 joints. The exact
    // number depends on the draws.
    EXPECT_GE(joints, 25);
    EXPECT_LE(joints, 50);
    ASSERT_EQ(countKind(fx.pending, SkillEffectKind::Shard), 4); // meteors 0, 7, 14 and 21
    for (const SkillEffect& e : fx.pending)
    {
        const float ring = std::hypot(e.position.x - kSpot.x, e.position.y - kSpot.y);
        EXPECT_GE(ring, 235.0f - 35.5f);
        EXPECT_LE(ring, 235.0f + 35.5f);
        if (e.kind == SkillEffectKind::Shard)
        {
            EXPECT_TRUE(e.noTrail);
        }
    }
    // Two particles of type 1 for each of the 25 meteors.
    EXPECT_EQ(countParticles(scene.particles, 1), 50);

    SkillEffects none;
    // Stage -1 makes nothing. Stage 0 is a case apart: it drops five meteors at once, each with
    // one bolt and a shard, instead of a shard for every seventh.
    none.meteorStormStep(kSpot, 0.0f, -1, scene.record());
    EXPECT_TRUE(none.pending.empty());
    SkillEffects first;
    scene.joints.pending.clear();
    first.meteorStormStep(kSpot, 0.0f, 0, scene.record());
    EXPECT_EQ(countKind(first.pending, SkillEffectKind::MeteorGlow), 5);
    EXPECT_EQ(countKind(first.pending, SkillEffectKind::Shard), 5);
    ASSERT_EQ(scene.joints.pending.size(), 5u);
    EXPECT_EQ(scene.joints.pending[0].width, 50.0f);
}

// The engine repeats one draw, which makes the choice predictable. Draws 0 and 5 both leave 0 when
// divided by five and give two bolts; 1 and 4 leave a remainder and give one.
TEST(MeteorStorm, AMeteorFallsAsTwoBoltsOnADrawOfZeroInFive)
{
    struct Case
    {
        std::uint32_t draw;
        std::size_t bolts;
    };
    for (const Case c : {Case{0, 2}, Case{1, 1}, Case{4, 1}, Case{5, 2}})
    {
        StepScene scene;
        scene.rng = test::repeatingEngine(c.draw);
        SkillEffects fx;
        fx.meteorStormStep(kSpot, 30.0f, 1, scene.record()); // stage 1 drops meteor 0 alone
        ASSERT_EQ(scene.joints.pending.size(), c.bolts) << "every draw " << c.draw;
        if (c.bolts == 2)
        {
            // The second bolt starts 20 further along x and falls like the first.
            const Joint& first = scene.joints.pending[0];
            const Joint& second = scene.joints.pending[1];
            EXPECT_EQ(second.position, (first.position + Vec3{20.0f, 0.0f, 0.0f}));
            EXPECT_EQ(second.angles, first.angles);
            EXPECT_EQ(second.anchor, first.anchor);
            EXPECT_EQ(second.width, first.width);
        }
    }
}

// Here the storm is driven by tick, and its marks are left in pending so that they are merged and
// live out their lives. Each mark is counted once, in the tick that made it, because the next tick
// moves it to the active list.
TEST(MeteorStorm, TheStormEffectRunsEveryStageAndHitsTwice)
{
    StepScene scene;
    scene.nearby = {8};
    SkillEffects fx;
    SkillEffect& storm = addAt(fx, SkillEffectKind::MeteorStorm, kSpot, 26);
    storm.sendsHits = true;
    int meteors = 0;
    for (int step = 0; step < 40; ++step)
    {
        fx.tick(scene.record());
        meteors += countKind(fx.pending, SkillEffectKind::MeteorGlow); // made in this step
    }
    EXPECT_EQ(meteors, 25);
    ASSERT_EQ(scene.areaHits.size(), 2u);
    EXPECT_EQ(scene.areaHits[0].radius, 450.0f);
    EXPECT_EQ(countKind(fx.active, SkillEffectKind::MeteorStorm) + countKind(fx.active, SkillEffectKind::MeteorGlow),
              0); // the storm and its marks are over
}

// The height is tested before the move. The staff starts at 150 and falls by 40: the first step
// finds 150, the second 110, and the third finds 70, below the ground at 100, and bursts.
TEST(FlyingKinds, FallingStaffLightsThenBursts)
{
    StepScene scene(100.0f);
    SkillEffects fx;
    SkillEffect& staff = addAt(fx, SkillEffectKind::FallingStaff, kSpot + Vec3{0, 0, 150.0f}, 30);
    staff.velocity = Vec3{0, 0, -40.0f};
    const std::int32_t id = staff.id;
    fx.tick(scene.record());
    EXPECT_TRUE(fx.pending.empty());
    EXPECT_TRUE(scene.sounds.empty());
    EXPECT_EQ(scene.particles.size(), 0u);
    // The blue part of the whole light map is summed, so the test needs no knowledge of which
    // cells the staff lit.
    float lit = 0.0f;
    for (const Vec3& c : scene.map.currentLight)
        lit += c.z;
    EXPECT_GT(lit, 0.0f);
    fx.tick(scene.record()); // at 110, still above a ground of 100
    fx.tick(scene.record()); // at 70: bursts and ends
    EXPECT_EQ(findId(fx, id), nullptr);
    EXPECT_EQ(countKind(fx.pending, SkillEffectKind::Shard), 6);
    EXPECT_EQ(scene.sounds, std::vector<std::string_view>{"Sound/eExplosion.wav"});
    EXPECT_EQ(countParticles(scene.particles, 5), 1);
}

// With a life of 17 the star waits for two steps, at 17 and 16, keeping its place and holding the
// middle spin angle at 0. At 15 it begins to fall, by 20 from 500 to 480.
TEST(FlyingKinds, SparkWaitsWhileItsLifeIsAboveFifteen)
{
    StepScene scene;
    SkillEffects fx;
    SkillEffect& spark = addAt(fx, SkillEffectKind::FallingStar, kSpot + Vec3{0, 0, 500.0f}, 17);
    spark.anchor = kSpot;
    spark.spinAngles = Vec3{1, 2, 3};
    spark.verticalSpeed = -20.0f;
    fx.tick(scene.record());
    const SkillEffect& s = fx.active.at(0);
    EXPECT_EQ(s.spinAngles, (Vec3{1, 0, 3}));
    EXPECT_EQ(s.position, (kSpot + Vec3{0, 0, 500.0f}));
    EXPECT_EQ(scene.particles.size(), 0u);
    fx.tick(scene.record()); // life 16
    fx.tick(scene.record()); // life 15: falls beside its anchor, which drifts
    const SkillEffect& f = fx.active.at(0);
    EXPECT_EQ(f.position.z, 480.0f);
    EXPECT_LE(std::abs(f.position.y - kSpot.y), 10.0f);
    EXPECT_EQ(f.anchor.x, kSpot.x - 10.0f);
    EXPECT_GT(f.spinAngles.y, 0.0f);
    EXPECT_FLOAT_EQ(f.lightColour.y, 1.1f);
    // The particle list is not cleared, so a single particle also shows that the second waiting
    // step made none.
    EXPECT_EQ(scene.particles.size(), 1u);
}

// The steps are counted from 1: two flare loops at step 1, streaks at step 2, the sound at step 10
// and three spears at each step from 13 on. The life of 20 outlasts the 15 steps observed.
TEST(FlyingKinds, RidingSpearTimeline)
{
    StepScene scene;
    scene.characters[6] = kSpot;
    scene.facings[6] = 180.0f;
    SkillEffects fx;
    SkillEffect& ride = addAt(fx, SkillEffectKind::RidingSpear, kSpot, 20);
    ride.characterKey = 6;
    ride.hasCharacter = true;
    for (int step = 1; step <= 15; ++step)
    {
        if (step > 1) // the first step merges the effect itself
            fx.pending.clear();
        scene.sounds.clear();
        fx.tick(scene.record());
        EXPECT_EQ(scene.count("Sound/eRidingSpear.wav"), step == 10 ? 1 : 0) << step;
        EXPECT_EQ(countKind(fx.pending, SkillEffectKind::FlareLoops), step == 1 ? 2 : 0) << step;
        EXPECT_EQ(countKind(fx.pending, SkillEffectKind::Streaks), step == 2 ? 1 : 0) << step;
        EXPECT_EQ(countKind(fx.pending, SkillEffectKind::Spear), step >= 13 ? 3 : 0) << step;
        for (const SkillEffect& e : fx.pending)
        {
            if (e.kind == SkillEffectKind::FlareLoops)
            {
                EXPECT_EQ(e.life, 9);
            }
            if (e.kind == SkillEffectKind::Streaks)
            {
                EXPECT_EQ(e.life, 4);
            }
            if (e.kind == SkillEffectKind::Spear)
            {
                EXPECT_NEAR(e.velocity.y, 5.0f, 1e-4f); // heading 180 faces +y
            }
        }
    }
    SkillEffects alone;
    SkillEffect& lost = addAt(alone, SkillEffectKind::RidingSpear, kSpot, 20);
    // No character has the key 99. Unlike a charge, which stays in the active list, a ride without
    // its character is removed in its first tick.
    lost.characterKey = 99;
    lost.hasCharacter = true;
    alone.tick(scene.record());
    EXPECT_TRUE(alone.active.empty());
}

} // namespace
} // namespace zq
