// Monster skill requests turned into effects, joints and particles against a scripted scene, with kit models at
// the paths the kinds load: what each kind creates, the stone ring, and the kinds that create nothing.
#include "effects/SkillEffects.hpp"
#include "tests/effects/EffectModelsRig.hpp"
#include "tests/effects/SkillStepScene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

// The three coordinates differ and none is 0, so a swapped or forgotten one shows up.
constexpr Vec3 kAt{3000.0f, 4000.0f, 100.0f};
constexpr Vec3 kColour{0.1f, 0.2f, 0.3f};
// Not 0, so a bound caster can be told from the key 0 that an unbound effect carries.
constexpr std::uint16_t kCaster = 12;

// Carries no target and does not ask to follow the caster; a test that needs either sets it
// afterwards. The heading of 90 makes a missing rotation visible.
SkillEffectRequest requestOf(SkillRequestKind kind, std::int32_t subtype = 0)
{
    SkillEffectRequest request;
    request.kind = kind;
    request.position = kAt;
    request.angles = {0.0f, 0.0f, 90.0f};
    request.colour = kColour;
    request.subtype = subtype;
    return request;
}

// Spawns requests without ever ticking, so the created effects are all found in
// rig.effects.pending and still have their starting values.
class CharacterSkillsTest : public ::testing::Test
{
protected:
    void spawn(const SkillEffectRequest& request) { rig.effects.spawnCharacterSkill(request, kCaster, world); }

    // Keeps the order of creation, so comparing the list also checks which effect was made first.
    std::vector<SkillEffectKind> kinds() const
    {
        std::vector<SkillEffectKind> list;
        for (const SkillEffect& e : rig.effects.pending)
            list.push_back(e.kind);
        return list;
    }

    EffectModelsRig rig{{"Skill/Inferno01.bmd", "Skill/Circle01.bmd", "Skill/Circle02.bmd", "Skill/Fire01.bmd",
                         "Item/Staff09.bmd", "Skill/Blast01.bmd", "Skill/ArrowBomb01.bmd", "Skill/Piercing.bmd"}};
    StepScene scene{0.0f, 7};
    // Must stay declared after scene, since members are initialised in that order and this one is
    // built from it. It is recorded once per test, yet characters added to the scene later are
    // still found through it.
    SkillEffectWorld world = scene.record();
};

TEST_F(CharacterSkillsTest, KindsOutsideTheTableChangeNothing)
{
    scene.characters[40] = kAt;
    for (const std::int32_t kind : {13, -1, 100})
    {
        SkillEffectRequest request = requestOf(static_cast<SkillRequestKind>(kind));
        // The target exists in the scene, so a request cannot come to nothing merely for lack of
        // one.
        request.target = 40;
        // A copy of the whole engine state. Comparing it afterwards shows that not even one random
        // number was drawn, which would shift the results of later effects.
        const std::mt19937 before = scene.rng;
        spawn(request);
        EXPECT_TRUE(rig.effects.pending.empty()) << kind;
        EXPECT_TRUE(scene.joints.pending.empty()) << kind;
        EXPECT_EQ(scene.particles.size(), 0U) << kind;
        EXPECT_TRUE(scene.sounds.empty()) << kind;
        EXPECT_EQ(scene.rng, before) << kind;
    }
}

TEST_F(CharacterSkillsTest, EachKindCreatesItsEffects)
{
    struct Case
    {
        SkillRequestKind kind;
        std::int32_t subtype;
        std::vector<SkillEffectKind> effects;
        const char* model; ///< of the first effect
        std::size_t joints;
        std::vector<std::string_view> sounds;
    };
    // The subtype can change the kind of effect: a fire ball of subtype 2 becomes a Meteor, while
    // subtype 1 stays a FireBall. The last two rows create no effect at all, only a joint or a
    // particle.
    const std::vector<Case> cases = {
        {SkillRequestKind::Inferno, 0, {SkillEffectKind::Inferno}, "Skill/Inferno01.bmd", 0, {}},
        {SkillRequestKind::FireCircles,
         0,
         {SkillEffectKind::InnerCircle, SkillEffectKind::OuterCircle},
         "Skill/Circle01.bmd",
         0,
         {}},
        {SkillRequestKind::Meteor, 0, {SkillEffectKind::Meteor}, "Skill/Fire01.bmd", 0, {}},
        {SkillRequestKind::FireBall, 2, {SkillEffectKind::Meteor}, "Skill/Fire01.bmd", 0, {}},
        {SkillRequestKind::FireBall, 1, {SkillEffectKind::FireBall}, "Skill/Fire01.bmd", 0, {}},
        {SkillRequestKind::FlashBeam, 1, {SkillEffectKind::FlashBeam}, "", 0, {}},
        {SkillRequestKind::FallingStaff, 0, {SkillEffectKind::FallingStaff}, "Item/Staff09.bmd", 0, {}},
        {SkillRequestKind::Bomb, 0, {SkillEffectKind::Shot}, "Skill/ArrowBomb01.bmd", 0, {}},
        {SkillRequestKind::Blast, 0, {SkillEffectKind::FallingBlast}, "Skill/Blast01.bmd", 1, {}},
        {SkillRequestKind::PiercingOrb,
         0,
         {SkillEffectKind::PiercingOrb, SkillEffectKind::PiercingFlash},
         "",
         4,
         {"Sound/sAquaFlash.wav"}},
        {SkillRequestKind::Joint, 0, {}, "", 1, {}},
        {SkillRequestKind::Particle, 1, {}, "", 0, {}},
    };
    for (const Case& c : cases)
    {
        // All cases share one fixture, so the three lists compared below are emptied first;
        // otherwise a case would also count what earlier ones left.
        rig.effects.clear();
        scene.joints.pending.clear();
        scene.sounds.clear();
        spawn(requestOf(c.kind, c.subtype));
        const std::string label =
            "kind " + std::to_string(static_cast<int>(c.kind)) + " subtype " + std::to_string(c.subtype);
        EXPECT_EQ(kinds(), c.effects) << label;
        // Calling front on an empty list is undefined, and the joint and particle rows leave it
        // empty.
        if (!rig.effects.pending.empty())
        {
            EXPECT_EQ(modelPath(rig.effects.pending.front()), c.model) << label;
        }
        EXPECT_EQ(scene.joints.pending.size(), c.joints) << label;
        EXPECT_EQ(scene.sounds, c.sounds) << label;
    }
}

TEST_F(CharacterSkillsTest, FieldsOfTheFlyingKinds)
{
    // The inferno takes its own light, not the request's.
    for (const std::int32_t subtype : {0, 1})
    {
        rig.effects.clear();
        spawn(requestOf(SkillRequestKind::Inferno, subtype));
        const SkillEffect& inferno = rig.effects.pending.front();
        // Subtype 1 is the warmer and longer-lived form, with a life of 35 instead of 15.
        EXPECT_EQ(inferno.lightColour, subtype == 1 ? (Vec3{1.0f, 0.5f, 0.2f}) : (Vec3{0.8f, 0.8f, 0.8f}));
        EXPECT_EQ(inferno.life, subtype == 1 ? 35 : 15);
        EXPECT_EQ(inferno.brightMesh, -2);
        EXPECT_EQ(inferno.animationSpeed, 0.5f);
        EXPECT_EQ(inferno.subtype, subtype);
    }

    // A fire ball of subtype 2 starts where asked and follows nobody, even when asked to.
    rig.effects.clear();
    SkillEffectRequest fire = requestOf(SkillRequestKind::FireBall, 2);
    // Set on purpose, to show that subtype 2 ignores it.
    fire.followCaster = true;
    spawn(fire);
    const SkillEffect& falling = rig.effects.pending.front();
    EXPECT_EQ(falling.position, kAt);
    EXPECT_FALSE(falling.hasCharacter);
    EXPECT_EQ(falling.velocity, (Vec3{0.0f, 0.0f, -50.0f}));
    // The scale is drawn at random between 1.0 and 1.7; the tiny margin allows for float rounding
    // at the ends.
    EXPECT_GE(falling.scale, 1.0f - 1e-6f);
    EXPECT_LE(falling.scale, 1.7f + 1e-6f);

    // Any other subtype rises 120 above and, following the caster, binds the caster's key.
    for (const bool follow : {false, true})
    {
        rig.effects.clear();
        SkillEffectRequest rising = requestOf(SkillRequestKind::FireBall, 0);
        rising.followCaster = follow;
        spawn(rising);
        const SkillEffect& e = rig.effects.pending.front();
        EXPECT_EQ(e.position, (kAt + Vec3{0.0f, 0.0f, 120.0f}));
        EXPECT_EQ(e.hasCharacter, follow);
        // hasCharacter and characterKey have to change together: the key is only bound when the
        // request asks to follow.
        EXPECT_EQ(e.characterKey, follow ? kCaster : 0);
        EXPECT_EQ(e.life, 60);
        EXPECT_EQ(e.lightColour, kColour);
    }

    // The flash beam flies along its heading: (0, -50, 0) turned by 90 degrees is +x.
    rig.effects.clear();
    spawn(requestOf(SkillRequestKind::FlashBeam, 0));
    const SkillEffect& bolt = rig.effects.pending.front();
    EXPECT_EQ(bolt.lightColour, (Vec3{0.5f, 0.7f, 1.0f}));
    // Turning by 90 maps (x, y) to (-y, x), so (0, -50) becomes (50, 0). The rotation leaves
    // rounding errors, hence the tolerance.
    EXPECT_NEAR(bolt.velocity.x, 50.0f, 1e-3f);
    EXPECT_NEAR(bolt.velocity.y, 0.0f, 1e-3f);

    // The falling staff tilts 20 degrees up, 280 above.
    rig.effects.clear();
    spawn(requestOf(SkillRequestKind::FallingStaff));
    const SkillEffect& staff = rig.effects.pending.front();
    EXPECT_EQ(staff.position, (kAt + Vec3{0.0f, 0.0f, 280.0f}));
    // The tilt goes into x only, and the requested heading of 90 is kept.
    EXPECT_EQ(staff.angles, (Vec3{20.0f, 0.0f, 90.0f}));
    EXPECT_EQ(staff.animationSpeed, 0.0f);

    // The bomb: a bomb arrow of the caster's, reporting no hits, in the request's colour.
    rig.effects.clear();
    spawn(requestOf(SkillRequestKind::Bomb));
    const SkillEffect& arrow = rig.effects.pending.front();
    EXPECT_EQ(arrow.arrowKind, ArrowKind::Bomb);
    EXPECT_EQ(arrow.characterKey, kCaster);
    EXPECT_FALSE(arrow.sendsHits);
    EXPECT_EQ(arrow.lightColour, kColour);

    // The blast: its joint follows it from its spawn point.
    rig.effects.clear();
    scene.joints.pending.clear();
    spawn(requestOf(SkillRequestKind::Blast));
    const SkillEffect& blast = rig.effects.pending.front();
    const Joint& trail = scene.joints.pending.front();
    EXPECT_EQ(trail.kind, JointKind::Energy);
    EXPECT_EQ(trail.subtype, EnergyBeam);
    EXPECT_TRUE(trail.hasTargetEffect);
    EXPECT_EQ(trail.targetEffectId, blast.id);
    // The blast's position is random, so exact equality shows that the joint took it from the
    // effect and did not draw its own.
    EXPECT_EQ(trail.position, blast.position);
    // With kAt this means x from 3200 up to 3300 and z from 400 up to 900.
    EXPECT_GE(blast.position.x, kAt.x + 200.0f);
    EXPECT_LT(blast.position.x, kAt.x + 300.0f);
    EXPECT_GE(blast.position.z, kAt.z + 300.0f);
    EXPECT_LT(blast.position.z, kAt.z + 800.0f);

    // The piercing orb: a wide piercing flash rides on the new effect.
    rig.effects.clear();
    scene.joints.pending.clear();
    spawn(requestOf(SkillRequestKind::PiercingOrb));
    ASSERT_EQ(rig.effects.pending.size(), 2U);
    // The flash finds the orb by id, so the orb has to be created first.
    EXPECT_EQ(rig.effects.pending[1].parentId, rig.effects.pending[0].id);
    EXPECT_EQ(rig.effects.pending[1].subtype, 1);
    // The same width as the joints of a wide spawnPiercing, which matches the flash's subtype of
    // 1.
    for (const Joint& ring : scene.joints.pending)
        EXPECT_EQ(ring.width, 40.0f);
}

TEST_F(CharacterSkillsTest, TargetedKindsAskTheSceneWhereTheTargetIs)
{
    // The falling star needs a target the scene finds.
    SkillEffectRequest meteor = requestOf(SkillRequestKind::FallingStar);
    // First without any target, then with one the scene does not know; both must leave no effect
    // and no sound behind.
    spawn(meteor);
    meteor.target = 40;
    spawn(meteor);
    EXPECT_TRUE(rig.effects.pending.empty());
    EXPECT_TRUE(scene.sounds.empty());
    scene.characters[40] = {500.0f, 600.0f, 10.0f};
    spawn(meteor);
    ASSERT_EQ(kinds(), std::vector<SkillEffectKind>{SkillEffectKind::FallingStar});
    const SkillEffect& drop = rig.effects.pending.front();
    // The star starts at a random place around the target at (500, 600, 10): x is 0 to 200 further
    // on, y is up to 100 to either side, and z is exactly 500 higher.
    EXPECT_GE(drop.position.x, 500.0f);
    EXPECT_LT(drop.position.x, 700.0f);
    EXPECT_GE(drop.position.y, 500.0f);
    EXPECT_LT(drop.position.y, 700.0f);
    EXPECT_EQ(drop.position.z, 510.0f);
    EXPECT_EQ(drop.anchor, drop.position);
    EXPECT_EQ(drop.lightColour, Vec3{});
    EXPECT_EQ(drop.verticalSpeed, -20.0f);
    EXPECT_GE(drop.life, 15);
    EXPECT_LT(drop.life, 30);
    // One sound for three requests, so the two that failed stayed silent.
    EXPECT_EQ(scene.sounds, std::vector<std::string_view>{"Sound/eMeteorite.wav"});

    // The joint: owned by its target; anchored above it when found, else at the request position.
    SkillEffectRequest beam = requestOf(SkillRequestKind::Joint, 2);
    beam.jointKind = JointKind::Bolt;
    beam.scale = 50.0f;
    // The same request is sent three times with only the target changed: unknown, known, then
    // none. The joints are read back by index in that order.
    beam.target = 41; // not in the scene
    spawn(beam);
    beam.target = 40;
    spawn(beam);
    beam.target.reset();
    spawn(beam);
    ASSERT_EQ(scene.joints.pending.size(), 3U);
    const Joint& lost = scene.joints.pending[0];
    EXPECT_EQ(lost.kind, JointKind::Bolt);
    EXPECT_EQ(lost.subtype, BoltRed);
    // For a joint the request's scale is taken as the width.
    EXPECT_EQ(lost.width, 50.0f);
    EXPECT_EQ(lost.anchor, kAt);
    EXPECT_TRUE(lost.hasOwner);
    // The owner is taken from the request even though the scene cannot find it; only the anchor
    // falls back to the request position.
    EXPECT_EQ(lost.ownerKey, 41);
    EXPECT_FALSE(lost.hasTargetEffect);
    // 80 above the target, whose z is 10.
    EXPECT_EQ(scene.joints.pending[1].anchor, (Vec3{500.0f, 600.0f, 90.0f}));
    EXPECT_FALSE(scene.joints.pending[2].hasOwner);
    EXPECT_EQ(scene.joints.pending[2].anchor, kAt);
}

TEST_F(CharacterSkillsTest, TheStoneRingRingsTheCentreWithExplosionsAndStones)
{
    spawn(requestOf(SkillRequestKind::StoneRing));
    // Two shards for each of the eight explosions, and one of each two has subtype 1, which gives
    // the 8 counted below.
    EXPECT_EQ(countKind(rig.effects.pending, SkillEffectKind::Shard), 16);
    EXPECT_EQ(rig.effects.pending.size(), 16U);
    int stuck = 0;
    for (const SkillEffect& shard : rig.effects.pending)
    {
        stuck += shard.subtype == 1 ? 1 : 0;
        EXPECT_FALSE(shard.ice);
        // Only the horizontal distance is measured, so the stones' heights are left open.
        EXPECT_NEAR(std::hypot(shard.position.x - kAt.x, shard.position.y - kAt.y), 220.0f, 1e-2f);
    }
    EXPECT_EQ(stuck, 8);
    EXPECT_EQ(scene.count("Sound/eExplosion.wav"), 8);
    EXPECT_EQ(scene.sounds.size(), 8U);
    // 20 sparks for each of the 8 explosions.
    EXPECT_EQ(countParticles(scene.particles, ParticleType::Spark), 160);
    EXPECT_EQ(countParticles(scene.particles, ParticleType::Explosion), 8);

    // The particle: one particle, type 7 for subtype 1, else type 0, in the request's colour.
    for (const std::int32_t subtype : {1, 0, 3})
    {
        // Removes the ring's sparks and explosions, and later the previous round's particle, so
        // that the size must be exactly 1.
        scene.particles.clear();
        spawn(requestOf(SkillRequestKind::Particle, subtype));
        ASSERT_EQ(scene.particles.size(), 1U);
        EXPECT_EQ(scene.particles.particles()[0].type, subtype == 1 ? ParticleType::Thunder : ParticleType::Fire);
        // The request's subtype only chooses the particle type and is not passed on: a request
        // with 3 still gives a particle of subtype 0.
        EXPECT_EQ(scene.particles.particles()[0].subtype, 0);
    }
}

} // namespace
} // namespace zq::test
