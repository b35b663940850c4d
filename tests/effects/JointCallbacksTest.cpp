// The soul barrier, hit joints and the joints' callback bodies against a scripted scene: barriers never double,
// lasers only from 80-wide joints and their hit rhythm, retargeting only living active effects, sparks and
// energy particles; and the bound joint context reaching them from a joint tick.
#include "effects/JointCallbacks.hpp"

#include "effects/SkillEffects.hpp"
#include "tests/effects/EffectBridges.hpp"
#include "tests/effects/SkillStepScene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

// Lies away from the origin, so a position left at its zero default cannot pass for this one.
constexpr Vec3 kCallbackAt{3000.0f, 4000.0f, 100.0f};

// Counts a joint only if hasOwner is set as well, so an ownerless joint whose key happens to hold
// the same number is left out.
int countJoints(const std::vector<Joint>& list, JointKind kind, std::uint16_t owner)
{
    int n = 0;
    for (const Joint& j : list)
        n += j.kind == kind && j.hasOwner && j.ownerKey == owner ? 1 : 0;
    return n;
}

// Members initialise in the order they are declared, so scene has to stand before world, whose
// initialiser calls scene.record(). Each test gets a fresh fixture, so no joints, sounds or hits
// carry over between tests.
class JointCallbacksTest : public ::testing::Test
{
protected:
    SkillEffects effects;
    StepScene scene{0.0f, 3};
    SkillEffectWorld world = scene.record();
};

TEST_F(JointCallbacksTest, ABarrierNeverDoubles)
{
    startSoulBarrier(5, kCallbackAt, world);
    // Moves the first barrier to the active list, so the second call for owner 5 has to find it
    // there and not among the pending joints.
    scene.joints.active = scene.joints.pending; // as if one joint tick had passed
    scene.joints.pending.clear();
    startSoulBarrier(5, kCallbackAt, world);
    startSoulBarrier(6, kCallbackAt, world);
    // Both lists are added up because a doubled barrier would leave five joints in active and put
    // five more in pending, giving 10.
    EXPECT_EQ(countJoints(scene.joints.active, JointKind::Orbit, 5) +
                  countJoints(scene.joints.pending, JointKind::Orbit, 5),
              5);
    EXPECT_EQ(countJoints(scene.joints.pending, JointKind::Orbit, 6), 5);
    // Three calls give three sounds: the refused call for owner 5 adds no joints but is still
    // heard.
    EXPECT_EQ(scene.count("Sound/eSoulBarrier.wav"), 3);
    // Pending holds just owner 6's five joints here, since owner 5's were moved out and its second
    // call added none.
    for (const Joint& j : scene.joints.pending)
    {
        EXPECT_EQ(j.subtype, 0);
        EXPECT_EQ(j.anchor, kCallbackAt);
        EXPECT_FALSE(j.hasTargetEffect);
    }

    removeSoulBarrier(5, world);
    removeSoulBarrier(5, world); // nothing left: nothing happens
    // The count is zero straight after the call, with no joint tick in between.
    EXPECT_EQ(countJoints(scene.joints.active, JointKind::Orbit, 5) +
                  countJoints(scene.joints.pending, JointKind::Orbit, 5),
              0);
    EXPECT_EQ(countJoints(scene.joints.pending, JointKind::Orbit, 6), 5) << "another owner's barrier stays";

    // Drops owner 6's barrier so that the size and indices below cover the hit joints alone.
    scene.joints.pending.clear();
    effects.spawnHitJoint(kCallbackAt, 135.0f, 9, world);
    ASSERT_EQ(scene.joints.pending.size(), 2U);
    // One hit makes a pair of Energy joints that share the angle and owner and differ in subtype,
    // 0 then 1. The single angle passed in becomes the z component.
    for (std::size_t i = 0; i < 2; ++i)
    {
        const Joint& j = scene.joints.pending[i];
        EXPECT_EQ(j.kind, JointKind::Energy);
        EXPECT_EQ(j.subtype, static_cast<std::int32_t>(i));
        EXPECT_EQ(j.angles, (Vec3{0.0f, 0.0f, 135.0f}));
        EXPECT_EQ(j.ownerKey, 9);
    }
}

TEST_F(JointCallbacksTest, LasersComeOnlyFromEightyWideJointsAndHitEveryFifteenSteps)
{
    Joint beam;
    beam.position = kCallbackAt;
    beam.previousPosition = kCallbackAt - Vec3{0.0f, 30.0f, 0.0f};
    beam.angles = {0.0f, 0.0f, 40.0f};
    beam.earlierAngles = {0.0f, 0.0f, 30.0f};
    beam.colour = {0.6f, 0.2f, 0.1f};
    // Just under the limit. Together with 80.0 below, which does give a laser, this pins the limit
    // as inclusive.
    beam.width = 79.9f;
    effects.spawnLaser(beam, world);
    EXPECT_TRUE(effects.pending.empty());

    beam.width = 80.0f;
    effects.spawnLaser(beam, world);
    ASSERT_EQ(effects.pending.size(), 1U);
    const SkillEffect& laser = effects.pending.front();
    EXPECT_EQ(laser.kind, SkillEffectKind::Laser);
    EXPECT_EQ(laser.life, 1);
    // The laser starts its interpolation from the joint's last step: the previous position is
    // copied as it is, and the previous angles come from earlierAngles.
    EXPECT_EQ(laser.previousPosition, beam.previousPosition);
    EXPECT_EQ(laser.previousAngles, beam.earlierAngles);
    // Equals the first component of the beam's colour (0.6, 0.2, 0.1).
    EXPECT_EQ(laser.brightness, 0.6f);
    EXPECT_EQ(laser.scale, 1.3f);
    EXPECT_TRUE(laser.blendFlag);
    EXPECT_TRUE(laser.interpolatePending);
    EXPECT_TRUE(scene.areaHits.empty()) << "a joint without hits reports none";
    effects.tick(world);
    EXPECT_TRUE(effects.active.empty()) << "it lives for one tick";
    EXPECT_TRUE(effects.pending.empty());

    beam.sendsHits = true;
    beam.skill = 44;
    beam.hitSerial = 9;
    // The scene's nearby list supplies the targets that the hit report carries, checked at the
    // end.
    scene.nearby = {31};
    std::vector<std::int32_t> hitLives;
    // Counts life down as a living joint would. A hit falls where life is a multiple of 15, so 46
    // gives none, 45 gives the first and 0 still gives one.
    for (std::int32_t life = 46; life >= 0; --life)
    {
        beam.life = life;
        // The list of hits grows over the whole loop, so a change in its size tells whether this
        // one call reported a hit.
        const std::size_t before = scene.areaHits.size();
        effects.spawnLaser(beam, world);
        if (scene.areaHits.size() > before)
            hitLives.push_back(life);
    }
    EXPECT_EQ(hitLives, (std::vector<std::int32_t>{45, 30, 15, 0}));
    // Lives 46 down to 0 make 47 calls, and no tick runs in between to take lasers out of pending.
    EXPECT_EQ(effects.pending.size(), 47U) << "every call draws its beam";
    EXPECT_EQ(scene.areaHits.front().skill, 44);
    EXPECT_EQ(scene.areaHits.front().serial, 9);
    EXPECT_EQ(scene.areaHits.front().radius, 150.0f);
    EXPECT_EQ(scene.areaHits.front().targets, std::vector<std::uint16_t>{31});
}

TEST_F(JointCallbacksTest, RetargetMovesOnlyALivingActiveEffect)
{
    SkillEffect& waiting = addAt(effects, SkillEffectKind::Shot, kCallbackAt, 10);
    // The id is copied because the reference must not be used once the pending list is cleared
    // below.
    const std::int32_t waitingId = waiting.id;
    effects.retarget(waitingId, Vec3{}, world);
    EXPECT_EQ(effects.pending.front().position, kCallbackAt) << "pending effects are skipped";

    effects.active = effects.pending;
    effects.pending.clear();
    // The dead effect stays in front of its living twin, so a search that stopped at the first
    // matching id would move nothing.
    effects.active.front().life = 0;
    SkillEffect twin = effects.active.front();
    twin.life = 5;
    effects.active.push_back(twin); // same id, alive
    effects.retarget(waitingId, Vec3{1.0f, 2.0f, 3.0f}, world);
    EXPECT_EQ(effects.active[0].position, kCallbackAt) << "dead effects are skipped";
    EXPECT_EQ(effects.active[1].position, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(effects.active[1].life, 5);

    // The shot check runs at the new point: a plain shot ends at a character there.
    scene.characters[8] = {5000.0f, 5000.0f, 0.0f};
    // The point is ten units from character 8, near enough to end the shot. Life falls from 5 to 0
    // inside the call, without a tick.
    effects.retarget(waitingId, Vec3{5010.0f, 5000.0f, 0.0f}, world);
    EXPECT_EQ(effects.active[1].life, 0);
    effects.retarget(12345, Vec3{}, world); // unknown id: nothing
}

TEST_F(JointCallbacksTest, SparksAndEnergyParticles)
{
    // At one in eight, 400 calls should give about 50 puffs. The bounds of 20 and 80 lie more than
    // four standard deviations away, so only a clearly different rate fails. Type 7 comes from
    // each call without chance.
    for (int i = 0; i < 400; ++i)
        jointSparkParticles(kCallbackAt, {10.0f, 0.0f, 0.0f}, world);
    EXPECT_EQ(countParticles(scene.particles, 7), 400);
    const int puffs = countParticles(scene.particles, 1);
    EXPECT_GT(puffs, 20) << "about one in eight";
    EXPECT_LT(puffs, 80);

    // Empties the list so that the two bursts below sit at indices 0 and 1.
    scene.particles.clear();
    jointEnergyBurst(kCallbackAt, {}, {0.2f, 0.4f, 0.6f}, 0, world);
    EXPECT_TRUE(scene.sounds.empty());
    // The last number becomes the particle's subtype and also decides the sound: 0 was silent, 1
    // plays it once.
    jointEnergyBurst(kCallbackAt, {}, {0.2f, 0.4f, 0.6f}, 1, world);
    EXPECT_EQ(scene.sounds, std::vector<std::string_view>{"Sound/pEnergy.wav"});
    ASSERT_EQ(scene.particles.size(), 2U);
    EXPECT_EQ(scene.particles.particles()[0].type, 11);
    EXPECT_EQ(scene.particles.particles()[0].subtype, 0);
    EXPECT_EQ(scene.particles.particles()[1].subtype, 1);
}

TEST_F(JointCallbacksTest, TheBoundJointContextReachesTheLaser)
{
    // A kind-1 beam 80 wide asks for its laser on every tick it lives.
    scene.joints.spawn(JointKind::Spirit, SpiritDark, kCallbackAt, Vec3{}, JointLink{},
                       kCallbackAt + Vec3{0.0f, -500.0f, 0.0f}, 80.0f, scene.rng);
    const JointWorld bridge = boundJointWorld(effects, world);
    EXPECT_FALSE(bridge.action) << "slot 10 is the world step's";
    // One tick is enough for the beam spawned above to run and call back. Its width of 80 just
    // meets the limit spawnLaser checks.
    scene.joints.tick(bridge, scene.rng);
    EXPECT_GE(countKind(effects.pending, SkillEffectKind::Laser), 1);
}

} // namespace
} // namespace zq::test
