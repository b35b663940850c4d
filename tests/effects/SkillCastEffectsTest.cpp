// What a cast shows by skill number, against a scripted scene.
#include "SkillStepScene.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace zq
{
namespace
{

using test::countKind;
using test::StepScene;

// Spawns the effects of single casts and checks what they leave behind. A CastScene holds a
// caster, a cast record and the effects; a test picks a skill, may aim it or change a flag, and
// calls spawn(), which runs spawnForSkill against the scene's recording world. New effects then
// wait in fx.pending in the order they were made, next to the recorded sounds, joints, area hits,
// the cast serial and the random engine. No step is run, so the values are those at birth.
// Headings are degrees: 0 points to -y, 90 to +x and 180 to +y.
constexpr std::uint16_t kCaster = 3;
constexpr std::uint16_t kTarget = 4;
constexpr Vec3 kCasterAt{10000.0f, 10000.0f, 0.0f};

struct CastScene : StepScene
{
    SkillEffects fx;
    SkillCast cast;
    // typeInfo returns this for any key. The default matches neither value with a rule of its own
    // below, 18 for skill 11 and 12 for skill 17.
    std::pair<std::int32_t, std::int32_t> pair{-1, -1};

    // Starts without a target in view: targetKey is set, but it is aimAt() that places the
    // character and raises hasTarget. Cell (120, 80) has its centre at (12050, 8050), cells being
    // 100 units wide.
    explicit CastScene(std::int32_t skill, float ground = 0.0f) : StepScene(ground)
    {
        characters[kCaster] = kCasterAt;
        facings[kCaster] = 30.0f;
        cast.skill = skill;
        cast.casterKey = kCaster;
        cast.targetKey = kTarget;
        cast.cellX = 120;
        cast.cellY = 80;
    }

    void aimAt(Vec3 at)
    {
        characters[kTarget] = at;
        cast.hasTarget = true;
    }

    void spawn()
    {
        SkillEffectWorld world = record();
        world.typeInfo = [this](std::uint16_t) { return pair; };
        fx.spawnForSkill(cast, world);
    }
};

TEST(SkillCasts, NeedsOfTheTargetAndTheCell)
{
    // Skill 4 at a target that has left the view shows nothing and plays nothing.
    CastScene gone(4);
    // Set by hand instead of through aimAt(), so the cast claims a target whose key is not in
    // characters.
    gone.cast.hasTarget = true;
    const std::mt19937 before = gone.rng;
    gone.spawn();
    EXPECT_TRUE(gone.fx.pending.empty());
    EXPECT_TRUE(gone.sounds.empty());
    // An unchanged engine state means that the refused cast made no draw, which would have shifted
    // the random values of later effects.
    EXPECT_EQ(gone.rng, before);

    CastScene seen(4);
    seen.aimAt(kCasterAt + Vec3{300, 0, 0});
    seen.spawn();
    ASSERT_EQ(seen.fx.pending.size(), 1u);
    EXPECT_EQ(seen.fx.pending[0].kind, SkillEffectKind::FireBall);
    EXPECT_FLOAT_EQ(seen.fx.pending[0].angles.z, 90.0f); // towards +x
    EXPECT_EQ(seen.fx.pending[0].characterKey, kTarget);
    EXPECT_EQ(seen.sounds, (std::vector<std::string_view>{"Sound/eMeteorite.wav"}));

    // Skill 5 always shows its flames on the cell's ground.
    CastScene flames(5, 42.0f);
    flames.spawn();
    ASSERT_EQ(flames.fx.pending.size(), 1u);
    EXPECT_EQ(flames.fx.pending[0].kind, SkillEffectKind::Flames);
    EXPECT_EQ(flames.fx.pending[0].position, (Vec3{12050.0f, 8050.0f, 42.0f}));
    EXPECT_EQ(flames.fx.pending[0].life, 40);
    EXPECT_EQ(flames.sounds, (std::vector<std::string_view>{"Sound/sFlame.wav"}));

    // No caster: nothing at all, for any skill.
    CastScene noCaster(5);
    noCaster.characters.clear();
    noCaster.spawn();
    EXPECT_TRUE(noCaster.fx.pending.empty());
    EXPECT_TRUE(noCaster.sounds.empty());
}

TEST(SkillCasts, UnknownSkillsShowNothing)
{
    for (const std::int32_t skill : {0, 6, 15, 25, 50, 57, -1})
    {
        CastScene scene(skill);
        scene.aimAt(kCasterAt + Vec3{0, 300, 0});
        // An own cast with a target in view, so the silence comes from the skill number and not
        // from a condition that failed.
        scene.cast.ownCast = true;
        const std::mt19937 before = scene.rng;
        scene.spawn();
        EXPECT_TRUE(scene.fx.pending.empty()) << skill;
        EXPECT_TRUE(scene.sounds.empty()) << skill;
        EXPECT_TRUE(scene.joints.pending.empty()) << skill;
        EXPECT_EQ(scene.fx.castSerial, 0) << skill;
        EXPECT_EQ(scene.rng, before) << skill;
    }
}

TEST(SkillCasts, EnergyBallsFanOutOnPairValue18)
{
    CastScene one(11);
    one.aimAt(kCasterAt + Vec3{0, 300, 0}); // H = 180
    one.spawn();
    ASSERT_EQ(countKind(one.fx.pending, SkillEffectKind::MagicBall), 1);
    EXPECT_FLOAT_EQ(one.fx.pending[0].angles.z, 180.0f);

    CastScene three(11);
    three.aimAt(kCasterAt + Vec3{0, 300, 0});
    three.pair = {18, 0};
    three.spawn();
    ASSERT_EQ(countKind(three.fx.pending, SkillEffectKind::MagicBall), 3);
    // Heading 180 plus 10, minus 10, then straight: the test fixes the order too. One sound is
    // expected for the three balls.
    EXPECT_FLOAT_EQ(three.fx.pending[0].angles.z, 190.0f);
    EXPECT_FLOAT_EQ(three.fx.pending[1].angles.z, 170.0f);
    EXPECT_FLOAT_EQ(three.fx.pending[2].angles.z, 180.0f);
    EXPECT_EQ(three.sounds, (std::vector<std::string_view>{"Sound/sMagic.wav"}));

    // Without a target the caster's facing is the heading.
    CastScene facing(11);
    facing.spawn();
    EXPECT_FLOAT_EQ(facing.fx.pending[0].angles.z, 30.0f);
}

TEST(SkillCasts, FallingBlastsDrawTheEngineInOrder)
{
    CastScene scene(13, 20.0f);
    scene.cast.ownCast = true;
    // Copied before the spawn and then drawn from in the same order. Each blast takes five draws,
    // for scale, x, y, z and fall speed, then its joint takes its own, so a draw too many or out
    // of order shifts the values after it.
    std::mt19937 replay = scene.rng;
    Joints replayJoints;
    scene.spawn();
    ASSERT_EQ(countKind(scene.fx.pending, SkillEffectKind::FallingBlast), 2);
    ASSERT_EQ(scene.joints.pending.size(), 2u);
    const Vec3 P{12050.0f, 8050.0f, 0.0f};
    for (std::size_t i = 0; i < 2; ++i)
    {
        // The low three bits give 0 to 7, so the scale runs from 1.0 to 1.7. Below, x lies 200 to
        // 299 beyond the cell's centre, y from -50 to 49 around it, z 300 to 799 above the ground
        // of 20, and the fall speed is -50 to -99.
        const float scale = static_cast<float>(10 + (replay() & 7U)) * 0.1f;
        const float x = P.x + 200.0f + static_cast<float>(replay() % 100U);
        const float y = P.y + static_cast<float>(replay() % 100U) - 50.0f;
        const float z = 20.0f + 300.0f + static_cast<float>(replay() % 500U);
        const float fall = -(50.0f + static_cast<float>(replay() % 50U));
        const SkillEffect& blast = scene.fx.pending[i];
        EXPECT_FLOAT_EQ(blast.scale, scale) << i;
        EXPECT_EQ(blast.position, (Vec3{x, y, z})) << i;
        EXPECT_EQ(blast.velocity, (Vec3{0, 0, fall})) << i;
        // Both blasts carry serial 0 and the serial is 1 afterwards: it moves once for the cast,
        // not once for each blast.
        EXPECT_EQ(blast.hitSerial, 0);
        EXPECT_TRUE(blast.sendsHits);
        const Joint& trail = scene.joints.pending[i];
        EXPECT_EQ(trail.targetEffectId, blast.id);
        EXPECT_TRUE(trail.hasTargetEffect);
        // The joint's own draws come between the two blasts.
        replayJoints.spawn(JointKind::Energy, EnergyBeam, blast.position, Vec3{0, 20, 0}, JointLink{}, blast.position,
                           100.0f, replay);
    }
    EXPECT_EQ(scene.rng, replay);
    EXPECT_EQ(scene.fx.castSerial, 1);
    EXPECT_TRUE(scene.sounds.empty());
}

TEST(SkillCasts, SerialAdvancesByRowAndOwnership)
{
    struct Case
    {
        std::int32_t skill;
        bool own;
        std::uint8_t afterTwo;
    };
    // A 2 means one step per cast. The 0 for skills 5 and 9 means that casts by others leave the
    // serial alone, and the 10 for skill 56 is five steps per cast.
    for (const Case& c : {Case{8, false, 2}, Case{5, false, 0}, Case{5, true, 2}, Case{55, false, 2}, Case{9, false, 0},
                          Case{9, true, 2}, Case{14, true, 2}, Case{56, false, 10}})
    {
        CastScene scene(c.skill);
        scene.cast.ownCast = c.own;
        scene.spawn();
        scene.spawn();
        EXPECT_EQ(scene.fx.castSerial, c.afterTwo) << c.skill << " own " << c.own;
    }

    // The serial wraps, and each effect carries the one current at its birth.
    CastScene wrap(8);
    wrap.fx.castSerial = 255;
    wrap.spawn();
    wrap.spawn();
    EXPECT_EQ(wrap.fx.pending[0].hitSerial, 255);
    EXPECT_EQ(wrap.fx.pending[1].hitSerial, 0);
    EXPECT_EQ(wrap.fx.castSerial, 1);
}

TEST(SkillCasts, ArrowVolleysByAim)
{
    CastScene atCharacter(24);
    atCharacter.cast.leftItem = 129;
    atCharacter.aimAt(kCasterAt + Vec3{0, -500, 0});
    atCharacter.spawn();
    EXPECT_EQ(countKind(atCharacter.fx.pending, SkillEffectKind::Shot), 5);
    EXPECT_EQ(atCharacter.count("Sound/eBow.wav"), 3);

    CastScene atCell(24);
    atCell.cast.leftItem = 129;
    atCell.cast.groundCast = true;
    atCell.spawn();
    EXPECT_EQ(countKind(atCell.fx.pending, SkillEffectKind::Shot), 3);

    CastScene ice(51);
    ice.cast.leftItem = 129;
    ice.spawn();
    EXPECT_EQ(countKind(ice.fx.pending, SkillEffectKind::Shot), 2);
    EXPECT_EQ(ice.count("Sound/eIceArrow.wav"), 2);
}

TEST(SkillCasts, StrikeDelayAndOwnAreaHits)
{
    CastScene strike(55);
    strike.cast.hitDelay = 0;
    strike.spawn();
    ASSERT_EQ(strike.fx.pending.size(), 1u);
    EXPECT_EQ(strike.fx.pending[0].kind, SkillEffectKind::DelayedStrike);
    // A delay of 0 is raised to 1, and the life is the resulting delay plus one: 0 gives 1 and 2,
    // while 7 below gives 7 and 8.
    EXPECT_EQ(strike.fx.pending[0].kindParameter, 1);
    EXPECT_EQ(strike.fx.pending[0].life, 2);

    CastScene later(55);
    later.cast.hitDelay = 7;
    later.spawn();
    EXPECT_EQ(later.fx.pending[0].kindParameter, 7);
    EXPECT_EQ(later.fx.pending[0].life, 8);

    // Skill 12 reports four hits along its line for an own cast; others report none.
    CastScene flash(12);
    flash.cast.ownCast = true;
    flash.cast.extraTargetKey = 77;
    flash.nearby = {kTarget};
    flash.facings[kCaster] = 0.0f;
    flash.spawn();
    ASSERT_EQ(flash.areaHits.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(flash.areaHits[i].skill, 12);
        EXPECT_EQ(flash.areaHits[i].radius, 150.0f);
        // Facing 0 leads to -y, so the points lie 90 + 150 x (i + 1) from the caster, at y 9760,
        // 9610, 9460 and 9310. The tolerance leaves room for float rounding.
        EXPECT_NEAR(flash.areaHits[i].point.y, kCasterAt.y - 90.0f - 150.0f * static_cast<float>(i + 1), 1e-2f);
    }
    CastScene theirs(12);
    // The neighbour is present here as well, so the empty hit list comes from ownCast being left
    // unset and not from empty surroundings. The effect itself still shows.
    theirs.nearby = {kTarget};
    theirs.spawn();
    EXPECT_TRUE(theirs.areaHits.empty());
    EXPECT_EQ(theirs.fx.pending.size(), 1u);
}

TEST(SkillCasts, RingsBindToTargetOrCaster)
{
    CastScene onTarget(26);
    onTarget.aimAt(kCasterAt + Vec3{100, 0, 0});
    onTarget.facings[kTarget] = 200.0f;
    onTarget.spawn();
    ASSERT_EQ(onTarget.fx.pending.size(), 1u);
    EXPECT_EQ(onTarget.fx.pending[0].subtype, 1);
    EXPECT_EQ(onTarget.fx.pending[0].characterKey, kTarget);
    // The target's own facing, not the direction towards it, which would be 90.
    EXPECT_FLOAT_EQ(onTarget.fx.pending[0].angles.z, 200.0f);

    CastScene noFlag(27);
    noFlag.spawn();
    EXPECT_TRUE(noFlag.fx.pending.empty());
    CastScene flag(27);
    flag.cast.eventFlag = 1;
    flag.spawn();
    ASSERT_EQ(flag.fx.pending.size(), 1u);
    // The ring binds to the caster even though targetKey names another character.
    EXPECT_EQ(flag.fx.pending[0].characterKey, kCaster);

    // Skill 17 with pair value 12 throws a snowball and stays silent.
    CastScene snow(17);
    snow.aimAt(kCasterAt + Vec3{0, 300, 0});
    snow.pair = {12, 0};
    snow.spawn();
    ASSERT_EQ(snow.fx.pending.size(), 1u);
    EXPECT_EQ(snow.fx.pending[0].kind, SkillEffectKind::Snowball);
    EXPECT_TRUE(snow.sounds.empty());
}

} // namespace
} // namespace zq
