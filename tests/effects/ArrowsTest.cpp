/*
 * Drives a SkillEffects instance against a scripted StepScene to check how shots are created,
 * flown and ended. A test either puts a Shot in with addAt and sets its fields by hand, or lets
 * spawnArrow or spawnPiercing fill them. New effects wait in fx.pending until a tick moves them to
 * fx.active, so the list to look in depends on whether a tick has run. What a shot does to its
 * surroundings is read back from the scene: radiusQueries, areaHits, sounds and joints.pending.
 */
#include "SkillStepScene.hpp"
#include "effects/EffectGeometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace zq
{
namespace
{

using test::addAt;
using test::countKind;
using test::findId;
using test::StepScene;

// With z at 0, an expected height such as 130 or 135 is exactly the offset that the spawn adds.
constexpr Vec3 kArrowSpot{5000.0f, 5000.0f, 0.0f};

// For points that went through a rotation, where sine and cosine leave small rounding errors;
// values that are merely copied are compared exactly instead.
void expectNear(Vec3 a, Vec3 b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(EffectGeometry, Helpers)
{
    // The item numbers sit on both sides of the two limits: 96 and 127 still give -180, while
    // their neighbours 95 and 128 give -150, as does -1 for no valid index.
    for (const auto& [item, offset] : {std::pair{96, -180.0f}, std::pair{127, -180.0f}, std::pair{95, -150.0f},
                                       std::pair{128, -150.0f}, std::pair{-1, -150.0f}})
        EXPECT_EQ(arrowStartOffset(item), offset) << item;
    // Stages 1 to 4 lose 0.1 each, from 0.6 down to 0.3; 0 and 5 lie just outside and leave the
    // value unscaled.
    for (const auto& [stage, factor] : {std::pair{1, 0.6f}, std::pair{2, 0.5f}, std::pair{3, 0.4f}, std::pair{4, 0.3f},
                                        std::pair{0, 1.0f}, std::pair{5, 1.0f}})
        EXPECT_FLOAT_EQ(stageFactor(stage), factor) << stage;

    // Fixes the direction of headings: 90 faces -x, so x goes from 1 to -9, and 180 faces -y, so y
    // goes from 2 to -8. Heading 0 therefore faces +y.
    expectNear(pointAhead(Vec3{1, 2, 3}, 90.0f, 10.0f), Vec3{-9, 2, 3});
    expectNear(pointAhead(Vec3{1, 2, 3}, 180.0f, 10.0f), Vec3{1, -8, 3});

    const Vec3 a{100, 200, 30};
    const Vec3 b{-400, 50, 80};
    // The path must meet both end points whatever the distance is, including zero and a negative
    // one, even with headings as far apart as 10 and 300.
    for (const float d : {-150.0f, 0.0f, 75.0f})
    {
        expectNear(arrowPathPoint(a, 10.0f, b, 300.0f, d, 0.0f), a);
        expectNear(arrowPathPoint(a, 10.0f, b, 300.0f, d, 1.0f), b);
    }
    // Two points on one circle: halfway, the heading turns through 0, not through 180.
    const Vec3 centre{1000, 1000, 0};
    // Averaging the plain numbers, (350 + 10) / 2 = 180, would put the midpoint at (1000, 900, 0);
    // turning the short way gives heading 0 and (1000, 1100, 0).
    const Vec3 mid = arrowPathPoint(pointAhead(centre, 350.0f, 100.0f), 350.0f, pointAhead(centre, 10.0f, 100.0f),
                                    10.0f, 100.0f, 0.5f);
    expectNear(mid, pointAhead(centre, 0.0f, 100.0f));
}

TEST(Shots, PlainArrowEndsAtTheFirstOtherCharacter)
{
    StepScene scene;
    // The shooter stands at distance 0, so without the exclusion through characterKey the arrow
    // would end in its first step.
    scene.characters[1] = kArrowSpot; // the shooter, left out
    scene.characters[2] = kArrowSpot + Vec3{0, -300.0f, 0};
    SkillEffects fx;
    SkillEffect& arrow = addAt(fx, SkillEffectKind::Shot, kArrowSpot, 30);
    arrow.arrowKind = ArrowKind::Plain;
    arrow.characterKey = 1;
    arrow.hasCharacter = true;
    arrow.sendsHits = true;
    arrow.velocity = Vec3{0, -70.0f, 0};
    // Kept by value because tick moves the effect to another list, after which the reference may
    // no longer be valid.
    const std::int32_t id = arrow.id;
    int steps = 0;
    // The limit of 30 equals the arrow's life; it stops the loop if the arrow never ends.
    while (findId(fx, id) != nullptr && steps < 30)
    {
        fx.tick(scene.record());
        ++steps;
    }
    // The hit test runs before the move: at 0, 70 and 140 the target is farther than 100; at 210 it is not.
    EXPECT_EQ(steps, 4);
    // Although sendsHits is set, a plain arrow ends without a radius query, an area hit or a
    // sound; those belong to the piercing shots below.
    EXPECT_EQ(scene.radiusQueries, 0);
    EXPECT_TRUE(scene.areaHits.empty());
    EXPECT_TRUE(scene.sounds.empty());
}

TEST(Shots, OwnPiercingArrowReportsOnAboutHalfTheSteps)
{
    StepScene scene(0.0f, 17);
    SkillEffects fx;
    // A life of 400 outlasts the 300 counted steps and the up to 50 that follow, so the shot
    // cannot simply expire during the test.
    SkillEffect& arrow = addAt(fx, SkillEffectKind::Shot, kArrowSpot, 400);
    arrow.arrowKind = ArrowKind::Thunder;
    arrow.piercing = 1;
    arrow.sendsHits = true;
    arrow.skill = 24;
    for (int step = 0; step < 300; ++step)
        fx.tick(scene.record());
    // An even chance over 300 steps gives 150 queries with a standard deviation near 8.7, so a
    // margin of 40 leaves room for chance but still catches a query on every step. No one is
    // nearby yet, so none of these queries leads to a report.
    EXPECT_GT(scene.radiusQueries, 110);
    EXPECT_LT(scene.radiusQueries, 190);

    // A report ends an ordinary piercing shot with one of the blow sounds.
    scene.nearby = {31};
    scene.sounds.clear();
    const std::int32_t id = fx.active.at(0).id;
    // Each step asks only about half the time, so the shot gets several tries; 50 misses in a row
    // are practically impossible.
    for (int step = 0; step < 50 && findId(fx, id) != nullptr; ++step)
        fx.tick(scene.record());
    EXPECT_EQ(findId(fx, id), nullptr);
    ASSERT_EQ(scene.areaHits.size(), 1u);
    EXPECT_EQ(scene.areaHits[0].radius, 100.0f);
    ASSERT_EQ(scene.sounds.size(), 1u);
    EXPECT_NE(scene.sounds[0].find("Blow"), std::string::npos);

    // Someone else's piercing shot never asks.
    StepScene other;
    SkillEffects theirs;
    // sendsHits stays unset here, which marks the shot as not ours. An own shot would have asked
    // about 15 times in the 30 steps.
    SkillEffect& foreign = addAt(theirs, SkillEffectKind::Shot, kArrowSpot, 40);
    foreign.arrowKind = ArrowKind::Thunder;
    foreign.piercing = 1;
    for (int step = 0; step < 30; ++step)
        theirs.tick(other.record());
    EXPECT_EQ(other.radiusQueries, 0);
}

TEST(Shots, SkillFiftyTwoFliesOnAndWaits)
{
    // The wait after a hit depends on the arrow kind and, for the flare bolt, also on its
    // remaining life: 5 at life 20 but 2 at life 14.
    struct Case
    {
        ArrowKind arrowKind;
        std::int32_t life, wait;
    };
    for (const Case c : {Case{ArrowKind::Thunder, 20, 2}, Case{ArrowKind::Bomb, 20, 5},
                         Case{ArrowKind::FlareBolt, 20, 5}, Case{ArrowKind::FlareBolt, 14, 2}})
    {
        StepScene scene(0.0f, 5);
        scene.nearby = {31};
        SkillEffects fx;
        SkillEffect& shot = addAt(fx, SkillEffectKind::Shot, kArrowSpot, c.life, 2);
        shot.arrowKind = c.arrowKind;
        shot.piercing = 1;
        shot.sendsHits = true;
        shot.skill = 52;
        fx.tick(scene.record()); // into the active list
        SkillEffect& s = fx.active.at(0);
        // The tick counts life down, so it is put back to give the check exactly the value the
        // case names.
        s.life = c.life;
        const SkillEffectWorld world = scene.record();
        // Calling the check directly keeps movement and ageing out of it, so life can only change
        // through the hit itself. Several tries are needed because a call may fail the coin.
        for (int tries = 0; tries < 40 && scene.areaHits.empty(); ++tries)
            fx.shotHitCheck(s, world);
        ASSERT_EQ(scene.areaHits.size(), 1u);
        SCOPED_TRACE(::testing::Message() << "arrow " << static_cast<int>(c.arrowKind) << " life " << c.life);
        EXPECT_EQ(s.life, c.life); // flies on
        // kindParameter holds the remaining wait; while it is above 0 the shot makes no further
        // query.
        EXPECT_EQ(s.kindParameter, c.wait);
        ASSERT_FALSE(scene.joints.pending.empty());
        EXPECT_EQ(scene.joints.pending.back().kind, JointKind::FlareSpark);
        EXPECT_EQ(scene.joints.pending.back().subtype, 6);
        EXPECT_EQ(scene.joints.pending.back().targetEffectId, s.id);
        // No query while it waits; the wait only counts down on the steps that pass the coin.
        const int queries = scene.radiusQueries;
        int calls = 0;
        while (s.kindParameter > 0 && calls < 100)
        {
            fx.shotHitCheck(s, world);
            ++calls;
        }
        EXPECT_EQ(scene.radiusQueries, queries);
        // A call takes at most one off the wait, and a call that fails the coin takes none, so
        // c.wait is only the lower bound.
        EXPECT_GE(calls, c.wait);
        // Once the wait has reached 0, the next call that passes the coin asks again, which proves
        // the shot is still able to hit.
        for (int more = 0; more < 40 && scene.radiusQueries == queries; ++more)
            fx.shotHitCheck(s, world);
        EXPECT_EQ(scene.radiusQueries, queries + 1);
        EXPECT_TRUE(scene.sounds.empty());
    }
}

TEST(Shots, BombArrowFallsBouncesAndExplodesAtTheEnd)
{
    StepScene scene(10.0f);
    scene.nearby = {3};
    SkillEffects fx;
    SkillCast shot;
    shot.casterKey = 1;
    shot.skill = 24;
    shot.ownCast = true;
    fx.spawnArrow(ArrowKind::Bomb, kArrowSpot, Vec3{}, shot, 0, scene.record());
    ASSERT_EQ(fx.pending.size(), 1u);
    const std::int32_t id = fx.pending[0].id;
    EXPECT_EQ(fx.pending[0].life, 40);
    // Starts far above any real height, so the first position seen replaces it.
    float lowest = 1e9f;
    for (int step = 0; step < 40; ++step)
    {
        fx.tick(scene.record());
        // The lookup fails after the step that removes the shot, so only positions of a living
        // shot are measured.
        if (const SkillEffect* e = findId(fx, id))
            lowest = std::min(lowest, e->position.z);
    }
    EXPECT_EQ(findId(fx, id), nullptr);
    // The scene was built with 10.0f, and the falling arrow must never be seen below that height.
    EXPECT_GE(lowest, 10.0f);
    EXPECT_EQ(scene.count("Sound/eExplosion.wav"), 1); // at its last step, with an area hit for the skill
    ASSERT_EQ(scene.areaHits.size(), 1u);
    EXPECT_EQ(scene.areaHits[0].skill, 24);
}

TEST(Arrows, SkillFiftyTwoAddsThePiercingFlash)
{
    for (const ArrowKind kind : {ArrowKind::Thunder, ArrowKind::Bomb})
    {
        StepScene scene;
        SkillEffects fx;
        // An unusual number, so that finding it in hitSerial below shows it was taken from here.
        fx.castSerial = 77;
        SkillCast shot;
        shot.skill = 52;
        shot.casterKey = 9;
        shot.ownCast = true;
        shot.colour = Vec3{0.1f, 0.2f, 0.3f};
        fx.spawnArrow(kind, kArrowSpot, Vec3{0, 0, 90.0f}, shot, 1, scene.record());
        const SkillEffect& arrow = fx.pending.at(0);
        EXPECT_EQ(arrow.kind, SkillEffectKind::Shot);
        EXPECT_EQ(arrow.subtype, 2);
        EXPECT_EQ(arrow.hitSerial, 77);
        EXPECT_EQ(arrow.piercing, 1);
        EXPECT_TRUE(arrow.sendsHits);
        EXPECT_EQ(arrow.characterKey, 9);
        // With skill 52 the bomb gets the same hit fields as the thunder arrow, but no flash,
        // joints or sound.
        if (kind == ArrowKind::Bomb)
        {
            EXPECT_EQ(fx.pending.size(), 1u);
            EXPECT_TRUE(scene.joints.pending.empty());
            EXPECT_TRUE(scene.sounds.empty());
            continue;
        }
        ASSERT_EQ(fx.pending.size(), 2u);
        const SkillEffect& flash = fx.pending[1];
        EXPECT_EQ(flash.kind, SkillEffectKind::PiercingFlash);
        EXPECT_EQ(flash.parentId, arrow.id);
        EXPECT_EQ(flash.position, arrow.position);
        EXPECT_EQ(flash.life, 100);
        EXPECT_EQ(flash.lightColour, shot.colour);
        ASSERT_EQ(scene.joints.pending.size(), 4u);
        // The four spirals are told apart by subtype 0 to 3 and are tied to the flash, not to the
        // arrow; the flash in turn finds the arrow through parentId.
        for (std::size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(scene.joints.pending[i].kind, JointKind::Spiral);
            EXPECT_EQ(scene.joints.pending[i].subtype, static_cast<std::int32_t>(i));
            EXPECT_EQ(scene.joints.pending[i].targetEffectId, flash.id);
        }
        EXPECT_EQ(scene.sounds, std::vector<std::string_view>{"Sound/sAquaFlash.wav"});
    }
}

TEST(Arrows, KindTenBoltsAndKindElevenJoint)
{
    StepScene scene;
    SkillEffects fx;
    SkillCast shot;
    const Vec3 angles{0, 0, 90.0f};
    fx.spawnArrow(ArrowKind::FlareBolt, kArrowSpot, angles, shot, 0, scene.record());
    const SkillEffect& bolt = fx.pending.at(0);
    EXPECT_EQ(bolt.position, (kArrowSpot + Vec3{0, 0, 130.0f}));
    // Turning by 90 maps (x, y) to (-y, x), so (-10, -100) becomes (100, -10) and the height stays
    // 15.
    expectNear(bolt.anchor, bolt.position + Vec3{100.0f, -10.0f, 15.0f}); // (-10, -100, 15) turned by 90
    ASSERT_EQ(scene.joints.pending.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        const Joint& j = scene.joints.pending[i];
        EXPECT_EQ(j.kind, JointKind::ConvergingFlare);
        EXPECT_EQ(j.subtype, 11);
        // Of the four otherwise equal flares, only the second one retargets.
        EXPECT_EQ(j.retargets, i == 1) << i;
        EXPECT_EQ(j.targetEffectId, bolt.id);
    }
    EXPECT_EQ(scene.sounds, std::vector<std::string_view>{"Sound/eMeteorite.wav"});

    // Only the joints are cleared; the bolt stays in fx.pending, so the new arrow has to be read
    // from the back.
    scene.joints.pending.clear();
    fx.spawnArrow(ArrowKind::Double, kArrowSpot, angles, shot, 0, scene.record());
    ASSERT_EQ(scene.joints.pending.size(), 1u);
    EXPECT_EQ(scene.joints.pending[0].kind, JointKind::Energy);
    EXPECT_EQ(scene.joints.pending[0].subtype, 5);
    EXPECT_EQ(scene.joints.pending[0].targetEffectId, fx.pending.back().id);
}

TEST(Arrows, TableOfKinds)
{
    // speed and startY are both along y, because the arrows are spawned with zero angles and
    // nothing is rotated.
    struct Case
    {
        ArrowKind kind;
        std::int32_t brightMesh;
        float scale, speed, startY;
        std::int32_t life;
    };
    StepScene scene;
    SkillCast shot;
    // The common row is scale 0.8, speed -70, start -60 and life 30; the later rows show the kinds
    // that depart from it, such as the slower bomb with its life of 40.
    for (const Case c :
         {Case{ArrowKind::None, 0, 0.8f, -70, -60, 30}, Case{ArrowKind::Plain, 1, 0.8f, -70, -60, 30},
          Case{ArrowKind::Steel, -1, 0.8f, -70, -60, 30}, Case{ArrowKind::Saw, -1, 0.8f, -70, -60, 30},
          Case{ArrowKind::Nature, -2, 0.8f, -70, -60, 30}, Case{ArrowKind::Bomb, 0, 1.0f, -30, -60, 40},
          Case{ArrowKind::Wing, 0, 1.8f, -50, -60, 30}, Case{ArrowKind::Impact, 0, 1.5f, -70, -60, 30},
          Case{ArrowKind::Lace, 0, 0.8f, -70, -108, 30}, Case{ArrowKind::Netherwing, 0, 0.58f, -50, -30, 30}})
    {
        SCOPED_TRACE(::testing::Message() << "arrow " << static_cast<int>(c.kind));
        SkillEffects fx;
        fx.spawnArrow(c.kind, kArrowSpot, Vec3{}, shot, 0, scene.record());
        ASSERT_EQ(fx.pending.size(), 1u);
        const SkillEffect& a = fx.pending[0];
        EXPECT_EQ(a.arrowKind, c.kind);
        EXPECT_EQ(a.brightMesh, c.brightMesh);
        EXPECT_EQ(a.scale, c.scale);
        // The previous values start equal to the current ones, so blending between the two right
        // after the spawn gives no jump.
        EXPECT_EQ(a.previousScale, c.scale);
        EXPECT_EQ(a.velocity.y, c.speed);
        EXPECT_EQ(a.life, c.life);
        // For a common row this is (4990, 4940, 135).
        expectNear(a.position, kArrowSpot + Vec3{-10.0f, c.startY, 135.0f});
        EXPECT_EQ(a.subtype, 0);
        EXPECT_EQ(a.lightColour, c.kind == ArrowKind::Netherwing ? (Vec3{1.0f, 0.42f, 0.12f}) : shot.colour);
        EXPECT_EQ(a.previousLightColour, a.lightColour);
    }
    // A number cast past the kinds adds nothing.
    SkillEffects fx;
    // Takes numbers from below and above the valid kinds, so the spawn has to check both ends
    // before it uses the kind.
    for (const std::int32_t outside : {-1, 16, 1000})
        fx.spawnArrow(static_cast<ArrowKind>(outside), kArrowSpot, Vec3{}, shot, 0, scene.record());
    EXPECT_TRUE(fx.pending.empty());
}

TEST(Arrows, WidePiercingJointsEndFortyWide)
{
    for (const std::int32_t wide : {0, 1})
    {
        StepScene scene;
        SkillEffects fx;
        // The colour passed in is white, so the orange expected on the wide joints cannot have
        // come from the argument.
        fx.spawnPiercing(5, kArrowSpot, Vec3{}, Vec3{1, 1, 1}, scene.record(), wide);
        const SkillEffect& flash = fx.pending.at(0);
        EXPECT_EQ(flash.subtype, wide);
        EXPECT_EQ(flash.hiddenMesh, wide == 1 ? 0 : -1);
        ASSERT_EQ(scene.joints.pending.size(), 4u);
        for (const Joint& j : scene.joints.pending)
        {
            if (wide == 1)
            {
                EXPECT_EQ(j.width, 40.0f);
                EXPECT_EQ(j.colour, (Vec3{1.0f, 0.5f, 0.0f}));
                EXPECT_EQ(j.previousColour, j.colour);
            }
            else
            {
                EXPECT_NE(j.width, 40.0f);
            }
        }
    }
}

TEST(Arrows, BoltSpawnsItsFlashAtLifeThirteen)
{
    StepScene scene;
    SkillEffects fx;
    SkillCast shot;
    shot.skill = 52;
    fx.spawnArrow(ArrowKind::FlareBolt, kArrowSpot, Vec3{}, shot, 1, scene.record());
    ASSERT_EQ(fx.pending.size(), 1u); // the flare bolt takes no flash at the start
    // Sets the life just above the trigger: the first tick activates the bolt and takes it to 13,
    // and the second one adds the flash.
    fx.pending[0].life = 14;
    fx.tick(scene.record());
    // Empty because the bolt has moved to the active list and the flash has not been made yet; the
    // flash found after the next tick is therefore new.
    EXPECT_TRUE(fx.pending.empty());
    fx.tick(scene.record());
    ASSERT_EQ(countKind(fx.pending, SkillEffectKind::PiercingFlash), 1);
    EXPECT_EQ(fx.pending[0].parentId, fx.active.at(0).id);
}

} // namespace
} // namespace zq
