// The skill visuals of monsters on synthetic poses with seeded and scripted engines: the step forcing, the rows
// by type and by skill, the shared operations, bone points and their fallbacks.
#include "world/MonsterSkills.hpp"

#include "data/CharacterModels.hpp"
#include "tests/effects/ScriptedEngine.hpp"
#include "world/CharacterTypes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

using zq::SkillEffectRequest;
using zq::SkillRequestKind;
using zq::Vec3;

// The components of position and light all differ, so a swapped axis or channel fails a
// comparison. The scale of 1.5 does the same for an operation that forgets to scale.
constexpr Vec3 kOrigin{5000.0f, 6000.0f, 100.0f};
constexpr Vec3 kLight{0.3f, 0.6f, 0.9f};
constexpr float kScale = 1.5f;
constexpr float kHeading = 45.0f;
constexpr std::uint16_t kTarget = 77;

// Compares with a small tolerance because bone points come out of float arithmetic. Near 5000 the
// gap between neighbouring floats is about 0.0005, so 1e-3 allows roughly two such gaps and no
// visible shift.
void expectNear(Vec3 a, Vec3 b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

/// What one tick wrote, and the step it ran as.
struct Tick
{
    // The pending step as it stood before the call. A skill that is forced to step fifteen
    // therefore still shows 1 here, because the forcing happens inside the call.
    std::int32_t step = 0;
    std::vector<SkillEffectRequest> skills;
    std::vector<zq::ParticleRequest> particles;
    std::vector<std::string> sounds;

    int count(SkillRequestKind kind) const
    {
        return static_cast<int>(std::count_if(skills.begin(), skills.end(),
                                              [kind](const SkillEffectRequest& r) { return r.kind == kind; }));
    }
    int countSound(const char* path) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), path)); }
};

/// Bone i sits at (10 i, -5 i, 200 + 3 i) in model space, unturned, so every bone point is told apart.
class Caster
{
public:
    // The default of 90 bones gives indices 0 to 89, which covers the NPC pair 33 and 42. Tests
    // pass a smaller count to make a bone missing and reach the fallback positions.
    explicit Caster(int type, int boneCount = 90) : bones(static_cast<std::size_t>(boneCount))
    {
        for (int i = 0; i < boneCount; ++i)
        {
            zq::Matrix3x4& m = bones[static_cast<std::size_t>(i)];
            // Column 3 is the translation, the only part set here. Bone 33 lands at (330, -165,
            // 299) and bone 42 at (420, -210, 326).
            m.at(0, 3) = 10.0f * static_cast<float>(i);
            m.at(1, 3) = -5.0f * static_cast<float>(i);
            m.at(2, 3) = 200.0f + 3.0f * static_cast<float>(i);
        }
        pose.type = type;
        // The pose keeps pointers into this object's own info and bones. A copied Caster would
        // still point at the members of its source, so the tests build each one in place and leave
        // the bone vector at its size.
        pose.model = &info;
        pose.position = kOrigin;
        pose.lightColour = kLight;
        pose.scale = kScale;
        pose.heading = kHeading;
        pose.clockMs = 1000.0f;
        // A vector without elements may return any pointer from data(), so an empty skeleton is
        // passed explicitly as null.
        pose.bones = bones.empty() ? nullptr : bones.data();
        pose.boneCount = boneCount;
        npc();
    }

    /// A numbered monster model (category 0) of a model kind.
    Caster& monsterModel(int kind)
    {
        // The pose points at info, so a change made after construction is seen by the next tick
        // without touching the pose again.
        info.kind = 0;
        info.monsterIndex = kind;
        return *this;
    }
    /// An NPC model: no numbered monster model, so the bone pair is 33 and 42 and no action forces a step.
    Caster& npc()
    {
        info.kind = 1;
        info.monsterIndex = -1;
        return *this;
    }

    // Arms the effect at step 1, since step 0 means that nothing is pending. An empty target
    // stands for a cast at nobody, which some rows treat as a reason to write nothing.
    void cast(std::int32_t skill, std::optional<std::uint16_t> target)
    {
        pending.step = 1;
        pending.skill = skill;
        pending.target = target;
    }

    // Runs one step into a fresh output, so counts belong to that step alone. The pending effect
    // and the engine are members and carry over: the next call continues with the following step
    // and the following draws.
    Tick tick()
    {
        zq::MonsterTickOutput out;
        Tick result;
        // Has to be read before the call, which moves the pending step on or clears it.
        result.step = pending.step;
        zq::playCharacterSkillEffect(pose, pending, engine, out);
        result.skills = out.skills;
        result.particles = out.particles;
        for (const char* sound : out.sounds)
        {
            // Copied into strings so that later comparisons look at the text of the path and not
            // at pointer values.
            result.sounds.emplace_back(sound);
        }
        return result;
    }

    /// Every tick until the pending effect clears (at most 20).
    std::vector<Tick> run()
    {
        std::vector<Tick> ticks;
        // The cap lies above the longest expected run of 14. An effect that never cleared would
        // give 20 ticks and fail the size check instead of looping forever.
        while (pending.step != 0 && ticks.size() < 20)
        {
            ticks.push_back(tick());
        }
        return ticks;
    }

    // The expected world position: the offset goes through the bone, then the scale, then the
    // monster position is added. The heading plays no part. Bone 33 without offset gives (5000 +
    // 495, 6000 - 247.5, 100 + 448.5) = (5495, 5752.5, 548.5). The bone must exist, as the index
    // is not checked.
    Vec3 point(int bone, Vec3 offset = {}) const
    {
        return kOrigin + kScale * zq::transformPoint(bones[static_cast<std::size_t>(bone)], offset);
    }

    std::vector<zq::Matrix3x4> bones;
    zq::CharacterModelInfo info;
    zq::MonsterPose pose;
    zq::PendingEffect pending;
    // A fixed seed makes each run draw the same numbers. Tests that depend on particular draws
    // replace the engine before the first tick.
    std::mt19937 engine{99};
};

// Checks which casts collapse into a single tick. Some skills are short by themselves; on a
// numbered monster model, actions 3 and 4 shorten others too, while skills 43, 47, 52 and 56 keep
// their full length there.
TEST(MonsterSkillsTest, ShortSkillsRunOnceAsStepFifteenAndLongOnesFourteenTicks)
{
    struct Case
    {
        std::int32_t skill;
        bool monsterModel;
        std::int32_t action;
        // Calls needed until the pending step is back at 0.
        std::size_t ticks;
    };
    // Skill 6 appears four times to separate the conditions: with a monster model, actions 3 and 4
    // give one tick and action 2 gives 14, and action 3 with an NPC model gives 14 as well. Both
    // the model and the action are needed.
    const Case cases[] = {
        {1, false, 0, 1},  {5, false, 0, 1},  {7, false, 0, 1},  {9, false, 0, 1},   {11, false, 0, 1},
        {14, false, 0, 1}, {17, false, 0, 1}, {6, true, 3, 1},   {6, true, 4, 1},    {6, true, 2, 14},
        {6, false, 3, 14}, {0, true, 3, 1},   {57, true, 4, 1},  {10, false, 0, 14}, {15, false, 2, 14},
        {43, true, 3, 14}, {47, true, 3, 14}, {52, true, 4, 14}, {56, true, 3, 14},  {50, false, 0, 14},
    };
    for (const Case& c : cases)
    {
        Caster caster(500);
        if (c.monsterModel)
        {
            caster.monsterModel(0);
        }
        caster.pose.action = c.action;
        caster.cast(c.skill, kTarget);
        const std::vector<Tick> ticks = caster.run();
        const std::string label = "skill " + std::to_string(c.skill) + " action " + std::to_string(c.action);
        // Stops the test on a wrong count, because the checks below read the first and last tick.
        ASSERT_EQ(ticks.size(), c.ticks) << label;
        EXPECT_EQ(caster.pending.step, 0) << label;
        EXPECT_EQ(caster.pending.skill, 0) << label;
        EXPECT_FALSE(caster.pending.target) << label << ": the target is cleared with the effect";
        if (c.ticks == 1)
        {
            EXPECT_EQ(ticks[0].step, 1) << label;
        }
        else
        {
            EXPECT_EQ(ticks.back().step, 14) << label;
        }
    }

    // A cleared effect does nothing at all, not even a draw.
    Caster idle(45);
    // Comparing two mt19937 objects compares their whole state, so even one draw would show. Type
    // 45 suits this check because it writes particles on every tick while a skill is pending.
    const std::mt19937 before = idle.engine;
    const Tick none = idle.tick();
    EXPECT_TRUE(none.skills.empty() && none.particles.empty() && none.sounds.empty());
    EXPECT_EQ(idle.engine, before);
}

// Without a target the effect still uses up its one tick but writes no beams. With one, each of
// the four points gets a wide beam, a narrow beam and a spark, in that order.
TEST(MonsterSkillsTest, TypeThirtyFourBeamsAtItsTargetFromBothHands)
{
    Caster lonely(34);
    lonely.monsterModel(0);
    lonely.cast(3, std::nullopt);
    const std::vector<Tick> nothing = lonely.run();
    ASSERT_EQ(nothing.size(), 1U);
    EXPECT_TRUE(nothing[0].skills.empty()) << "no target, no beams";

    // Skill 3 is short, so one tick writes everything: two beams and one spark for each of four bone points.
    Caster caster(34);
    caster.monsterModel(0);
    caster.cast(3, kTarget);
    const std::vector<Tick> ticks = caster.run();
    ASSERT_EQ(ticks.size(), 1U);
    const Tick& t = ticks[0];
    ASSERT_EQ(t.skills.size(), 12U);
    EXPECT_EQ(t.count(SkillRequestKind::Joint), 8);
    EXPECT_EQ(t.count(SkillRequestKind::Particle), 4);
    const zq::BonePair hands = zq::monsterBonePair(0);
    // Each hand is visited twice in a row, right before left, so requests 0 to 5 belong to the
    // right hand and 6 to 11 to the left.
    const int bones[] = {hands.right, hands.right, hands.left, hands.left};
    for (int i = 0; i < 4; ++i)
    {
        // Three requests per point: for i = 2 the wide beam is at index 6, the narrow one at 7 and
        // the spark at 8.
        const SkillEffectRequest& wide = t.skills[static_cast<std::size_t>(3 * i)];
        const SkillEffectRequest& narrow = t.skills[static_cast<std::size_t>(3 * i + 1)];
        const SkillEffectRequest& spark = t.skills[static_cast<std::size_t>(3 * i + 2)];
        const Vec3 at = caster.point(bones[i]);
        expectNear(wide.position, at, "beam " + std::to_string(i));
        EXPECT_EQ(wide.kind, SkillRequestKind::Joint);
        EXPECT_EQ(wide.jointKind, zq::JointKind::Bolt);
        EXPECT_EQ(wide.scale, 50.0f);
        EXPECT_EQ(narrow.scale, 10.0f);
        EXPECT_EQ(wide.target, std::optional<std::uint16_t>(kTarget));
        EXPECT_EQ(narrow.angles, wide.angles) << "both beams of a pair share one draw";
        EXPECT_EQ(spark.kind, SkillRequestKind::Particle);
        EXPECT_EQ(spark.subtype, 1);
        EXPECT_EQ(spark.colour, (Vec3{1.0f, 1.0f, 1.0f}));
        EXPECT_FALSE(spark.target);
    }
}

// Runs each row through all its steps and checks both the step that should write and the sum over
// the run. The sum catches a row that also fires on a step where it should stay quiet.
TEST(MonsterSkillsTest, RowsByTypeWriteTheirRequestsOnTheirSteps)
{
    struct Case
    {
        int type;
        std::int32_t skill;
        bool target;
        // Counted from 1 like the pending step, so the tick is found at step - 1.
        int step;
        SkillRequestKind kind;
        int count;
        // Null means that the sounds of the step are not checked, not that the step must be
        // silent.
        const char* sound;
        int total; ///< of the kind over all steps
    };
    // Type 77 writes 40 joints on step 2 and 40 on step 6, hence 80 in total. Type 49 with skill
    // 43 writes one flash beam on step 6 and two more on other steps. Type 70 appears with and
    // without a target, since it drops nothing when there is none.
    const Case cases[] = {
        {35, 50, false, 1, SkillRequestKind::FireBall, 18, "Sound/eMeteorite.wav", 18},
        {70, 50, true, 5, SkillRequestKind::FallingStar, 20, nullptr, 20},
        {70, 50, false, 5, SkillRequestKind::FallingStar, 0, nullptr, 0},
        {72, 50, false, 14, SkillRequestKind::Joint, 36, "Sound/eSwingLightSword.wav", 36},
        {77, 50, false, 2, SkillRequestKind::Joint, 40, "Sound/ePhoenixExp.wav", 80},
        {77, 50, false, 6, SkillRequestKind::Joint, 40, "Sound/ePhoenixExp.wav", 80},
        {59, 50, false, 14, SkillRequestKind::FallingStaff, 18, nullptr, 18},
        {53, 43, false, 1, SkillRequestKind::StoneRing, 1, nullptr, 1},
        {61, 43, false, 1, SkillRequestKind::Inferno, 1, nullptr, 1},
        {66, 50, false, 1, SkillRequestKind::Inferno, 1, nullptr, 1},
        {49, 43, false, 6, SkillRequestKind::FlashBeam, 1, nullptr, 3},
        {49, 50, false, 1, SkillRequestKind::FlashBeam, 10, nullptr, 12},
        {57, 43, false, 1, SkillRequestKind::Bomb, 3, nullptr, 3},
        {54, 43, false, 1, SkillRequestKind::Bomb, 1, nullptr, 1},
    };
    for (const Case& c : cases)
    {
        Caster caster(c.type);
        caster.cast(c.skill, c.target ? std::optional<std::uint16_t>(kTarget) : std::nullopt);
        const std::vector<Tick> ticks = caster.run();
        const std::string label = "type " + std::to_string(c.type) + " step " + std::to_string(c.step);
        // A full run of 14 is required before indexing, because rows reach up to step 14.
        ASSERT_EQ(ticks.size(), 14U) << label;
        const Tick& t = ticks[static_cast<std::size_t>(c.step - 1)];
        EXPECT_EQ(t.count(c.kind), c.count) << label;
        if (c.sound != nullptr)
        {
            // The whole list is compared, so the same sound played twice on one step also fails.
            EXPECT_EQ(t.sounds, std::vector<std::string>{c.sound}) << label;
        }
        int total = 0;
        for (const Tick& other : ticks)
        {
            total += other.count(c.kind);
        }
        EXPECT_EQ(total, c.total) << label << ": over all steps";
    }

    // The fields of the first two rows.
    Caster ring(35);
    ring.cast(50, std::nullopt);
    // A single tick is enough, as all 18 fires are written on step 1. They stand 20 degrees apart,
    // from 0 to 340, and the angle does not include the monster's heading.
    const Tick fires = ring.tick();
    for (std::size_t i = 0; i < fires.skills.size(); ++i)
    {
        const SkillEffectRequest& r = fires.skills[i];
        EXPECT_EQ(r.subtype, 1);
        EXPECT_TRUE(r.followCaster);
        EXPECT_EQ(r.angles, (Vec3{0.0f, 0.0f, 20.0f * static_cast<float>(i)}));
        EXPECT_EQ(r.position, kOrigin);
        EXPECT_EQ(r.colour, kLight);
        EXPECT_EQ(r.scale, 10.0f);
    }

    Caster rain(70);
    rain.cast(50, kTarget);
    const std::vector<Tick> drops = rain.run();
    // Index 4 is step 5, the step on which this type drops its stars. They are white and do not
    // take the light colour of the pose.
    for (const SkillEffectRequest& r : drops[4].skills)
    {
        EXPECT_EQ(r.target, std::optional<std::uint16_t>(kTarget));
        EXPECT_EQ(r.colour, (Vec3{1.0f, 1.0f, 1.0f}));
    }

    Caster phoenix(77);
    phoenix.cast(50, kTarget);
    const std::vector<Tick> flames = phoenix.run();
    // Index 1 is step 2, the first of the two steps that write. The flares start 100 units above
    // the monster position, and that height is not multiplied by the scale.
    for (const SkillEffectRequest& r : flames[1].skills)
    {
        EXPECT_EQ(r.jointKind, zq::JointKind::Spirit);
        EXPECT_EQ(r.subtype, zq::SpiritWanderingFlare);
        EXPECT_EQ(r.scale, 50.0f);
        EXPECT_EQ(r.position, (kOrigin + Vec3{0.0f, 0.0f, 100.0f}));
        EXPECT_EQ(r.target, std::optional<std::uint16_t>(kTarget));
    }
}

// The first draw decides by its parity which of the two effects is cast. Scripted draws take the
// chance out, so both branches are reached for each listed type.
TEST(MonsterSkillsTest, ThunderTypesCastEitherAMeteorOrAnInfernoOnStepOne)
{
    for (const int type : {89, 95, 112, 118, 124, 130, 136})
    {
        // Odd: a meteor at 512 - 512 + (draw & 1023) around the monster with its sound.
        Caster odd(type);
        // 3 is odd and picks the meteor; 1000 and 24 then place it. The position is (5000 - 512 +
        // 1000, 6000 - 512 + 24) = (5488, 5512), at the height of the monster.
        odd.engine = zq::test::scriptedEngine({3U, 1000U, 24U});
        odd.cast(50, std::nullopt);
        const Tick meteor = odd.tick();
        ASSERT_EQ(meteor.skills.size(), 1U) << type;
        EXPECT_EQ(meteor.skills[0].kind, SkillRequestKind::Meteor);
        EXPECT_EQ(meteor.skills[0].position,
                  (Vec3{kOrigin.x - 512.0f + 1000.0f, kOrigin.y - 512.0f + 24.0f, kOrigin.z}));
        EXPECT_EQ(meteor.sounds, std::vector<std::string>{"Sound/eMeteorite.wav"});

        Caster even(type);
        // Two even values: 4 gives the inferno on step 1, and 6 is the later even draw that gives
        // nothing on step 2.
        even.engine = zq::test::scriptedEngine({4U, 6U});
        even.cast(50, std::nullopt);
        const Tick inferno = even.tick();
        ASSERT_EQ(inferno.skills.size(), 1U) << type;
        EXPECT_EQ(inferno.skills[0].kind, SkillRequestKind::Inferno);
        EXPECT_EQ(inferno.skills[0].subtype, 1);
        EXPECT_TRUE(inferno.sounds.empty());
        // Later even draws write nothing.
        EXPECT_TRUE(even.tick().skills.empty());
    }
}

// Each tick writes four pairs of particles, a bubble and a blood particle at the same place,
// scattered around bone 2.
TEST(MonsterSkillsTest, TypeFortyFiveSparklesAtBoneTwoOnEveryTick)
{
    Caster caster(45);
    caster.cast(43, std::nullopt);
    const std::vector<Tick> ticks = caster.run();
    ASSERT_EQ(ticks.size(), 14U);
    for (const Tick& t : ticks)
    {
        ASSERT_EQ(t.particles.size(), 8U);
        for (std::size_t i = 0; i < 8; i += 2)
        {
            EXPECT_EQ(t.particles[i].type, zq::ParticleType::Bubble);
            EXPECT_EQ(t.particles[i + 1].type, zq::ParticleType::Blood);
            EXPECT_EQ(t.particles[i].position, t.particles[i + 1].position) << "one offset for the pair";
            // Undoes the way a bone point is built to get the random offset back: subtract the
            // bone's world position, then divide by the scale. This works because the bones are
            // unturned, so the axes of model and world agree.
            const Vec3 offset = (t.particles[i].position - caster.point(2)) * (1.0f / kScale);
            for (const float d : {offset.x, offset.y, offset.z})
            {
                EXPECT_GE(d, -16.0f - 1e-3f);
                EXPECT_LE(d, 15.0f + 1e-3f);
            }
            EXPECT_FALSE(t.particles[i].owned);
            EXPECT_EQ(t.particles[i].angles, (Vec3{0.0f, 0.0f, kHeading}));
        }
    }

    // With two bones or fewer the sparkles sit on the monster itself.
    Caster bare(45, 2);
    bare.cast(43, std::nullopt);
    for (const zq::ParticleRequest& p : bare.tick().particles)
    {
        EXPECT_EQ(p.position, kOrigin);
    }
}

TEST(MonsterSkillsTest, ThunderStartsAtAClockAndStepAngle)
{
    // trunc(1234.56) + 3 * 2 = 1240, and 1240 mod 90 = 70, so the angle is 225 - 70 = 155.
    EXPECT_EQ(zq::thunderStartAngle(12345.6f, 2), 155.0f);
    EXPECT_EQ(zq::thunderStartAngle(0.0f, 0), 225.0f);
    EXPECT_EQ(zq::thunderStartAngle(895.0f, 1), 225.0f - 2.0f) << "trunc(89.5) + 3 = 92, and 92 mod 90 = 2";
    // trunc(-2.5) is -2 and its remainder stays -2, so the angle rises above 225. A remainder that
    // is always positive would give 88 and an angle of 137.
    EXPECT_EQ(zq::thunderStartAngle(-25.0f, 0), 227.0f) << "the remainder truncates towards zero";

    // Skill 17 of type 66 runs the thunder beams once as step 15: four beams turned by 270 each.
    Caster caster(66);
    caster.pose.clockMs = 12345.6f;
    caster.cast(17, kTarget);
    const std::vector<Tick> ticks = caster.run();
    ASSERT_EQ(ticks.size(), 1U);
    const Tick& t = ticks[0];
    ASSERT_EQ(t.skills.size(), 8U);
    EXPECT_TRUE(t.sounds.empty()) << "the thunder sound belongs to step 1, which a forced step never is";
    // Uses the forced step 15, not the 1 recorded in the tick: 1234 + 45 = 1279, and 1279 mod 90 =
    // 19, so the first beam starts at 206.
    const float start = zq::thunderStartAngle(12345.6f, 15);
    // The hands alternate here, unlike the beams of type 34, which finish one hand before the
    // other. 33 and 42 are the pair of an NPC model.
    const int bones[] = {33, 42, 33, 42};
    for (int i = 0; i < 4; ++i)
    {
        const SkillEffectRequest& beam = t.skills[static_cast<std::size_t>(2 * i)];
        EXPECT_EQ(beam.kind, SkillRequestKind::Joint);
        EXPECT_EQ(beam.jointKind, zq::JointKind::WanderingBolt);
        EXPECT_EQ(beam.subtype, 1);
        // The sum is not wrapped to a full turn: the four angles are 206, 476, 746 and 1016.
        EXPECT_EQ(beam.angles.z, start + 270.0f * static_cast<float>(i));
        expectNear(beam.position, caster.point(bones[i]), "thunder beam");
        EXPECT_EQ(t.skills[static_cast<std::size_t>(2 * i + 1)].kind, SkillRequestKind::Particle);
    }
}

TEST(MonsterSkillsTest, PlainBeamsOfSkillThreeStartAheadOfAMonsterModelsHand)
{
    Caster model(500);
    model.monsterModel(0);
    model.cast(3, kTarget);
    // Copies the tick out of the temporary vector that run() returns. A reference here would
    // dangle after this line.
    const Tick beams = model.run().front();
    ASSERT_EQ(beams.skills.size(), 3U);
    // The offset is in model space and is scaled with the bone point, so the start lies 195 units
    // from the hand along the world y axis.
    const Vec3 hand = model.point(zq::monsterBonePair(0).right, {0.0f, -130.0f, 0.0f});
    for (const SkillEffectRequest& r : beams.skills)
    {
        expectNear(r.position, hand, "beam start");
    }
    EXPECT_EQ(beams.skills[0].angles, (Vec3{-60.0f, 0.0f, kHeading}));
    EXPECT_EQ(beams.skills[0].scale, 50.0f);
    EXPECT_EQ(beams.skills[1].scale, 10.0f);
    EXPECT_EQ(beams.skills[2].kind, SkillRequestKind::Particle);

    // An NPC model beams from bone 33 itself; a pose without that bone from the monster position.
    Caster person(500);
    person.cast(3, kTarget);
    expectNear(person.run().front().skills[0].position, person.point(33), "NPC hand");
    // With ten bones there is no bone 33, so the beam falls back to the monster position.
    Caster stub(500, 10);
    stub.cast(3, kTarget);
    EXPECT_EQ(stub.run().front().skills[0].position, kOrigin);
}

TEST(MonsterSkillsTest, SharedOperationsFollowTheirRules)
{
    Caster caster(500);
    caster.monsterModel(0);
    zq::MonsterTickOutput out;
    std::mt19937 engine(5);
    // Built by hand with step 1, so the shared operations can be called one by one without a row
    // by type or skill choosing them. The requests land in the output passed in here.
    zq::MonsterSkillContext context(caster.pose, 1, kTarget, engine, out);
    const zq::BonePair pair = zq::monsterBonePair(0);
    EXPECT_EQ(context.boneA, pair.right);
    EXPECT_EQ(context.boneB, pair.left);
    // Index 1 selects boneB, the left hand of the pair. The offset has three different values so
    // that a mixed-up axis is noticed.
    expectNear(context.bonePoint(1, {1.0f, 2.0f, 3.0f}), caster.point(pair.left, {1.0f, 2.0f, 3.0f}), "boneB");
    // Indices run to 89, so 90 is the first one past the end; -1 tests the other side of the
    // range.
    EXPECT_EQ(context.namedBonePoint(90, {}), kOrigin) << "a bone the pose lacks";
    EXPECT_EQ(context.namedBonePoint(-1, {}), kOrigin);

    context.staffRing();
    ASSERT_EQ(out.skills.size(), 18U);
    EXPECT_EQ(out.skills[17].kind, SkillRequestKind::FallingStaff);
    // The last of 18 staffs, turned by 17 * 20 = 340 on top of the heading. The result of 385 is
    // not wrapped.
    EXPECT_EQ(out.skills[17].angles, (Vec3{0.0f, 0.0f, kHeading + 340.0f}));

    // The output keeps what earlier operations wrote, so it is emptied before each count.
    out.clear();
    // Six pairs make twelve requests. The first three pairs start at the right hand and the other
    // three at the left, so the bone changes at request 6; the last argument becomes the subtype.
    context.beamPairs(6, 3, 2);
    ASSERT_EQ(out.skills.size(), 12U);
    for (std::size_t i = 0; i < 12; ++i)
    {
        const int bone = i < 6 ? pair.right : pair.left;
        expectNear(out.skills[i].position, caster.point(bone), "pair " + std::to_string(i));
        EXPECT_EQ(out.skills[i].subtype, 2);
        EXPECT_EQ(out.skills[i].scale, i % 2 == 0 ? 50.0f : 10.0f);
    }

    out.clear();
    context.evilBeams();
    ASSERT_EQ(out.skills.size(), 8U);
    EXPECT_EQ(out.skills[0].jointKind, zq::JointKind::WanderingBolt);
    EXPECT_EQ(out.skills[1].kind, SkillRequestKind::Particle);
    // This particle takes the light colour of the pose, whereas the spark of type 34 is white.
    EXPECT_EQ(out.skills[1].colour, kLight);
    ASSERT_EQ(out.sounds.size(), 1U);
    EXPECT_EQ(std::string(out.sounds[0]), "Sound/sEvil.wav");
}

} // namespace
