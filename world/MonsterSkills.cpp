// The monster skill step: per type, skill and step, the effect, particle and sound requests it makes.
#include "world/MonsterSkills.hpp"

#include "data/CharacterModels.hpp"
#include "data/SkillNumbers.hpp"
#include "world/CharacterTypes.hpp"
#include "world/JointKinds.hpp"
#include "world/WorldConstants.hpp"
#include "world/WorldHelpers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace zq
{

namespace
{

using worldconstants::kWhite;
// Decides, for one step of a monster's running skill, which effects, particles and sounds to ask
// for; the requests are only collected in MonsterTickOutput. playCharacterSkillEffect is the way
// in: it settles the step, builds a MonsterSkillContext for it, runs byType and then bySkill, and
// advances or clears the PendingEffect. byType chooses by the monster's type and may work without
// a target, while bySkill needs one and answers two skills only. Both build on shared operations
// that start from request, change what differs and hand the result to add.
constexpr Vec3 kFlame{1.0f, 0.5f, 0.0f};
// A run ends when the step reaches this number, so 14 is the last ordinary step. A skill forced to
// 15 runs once: branches waiting for an exact step do not match it, while those without a step
// test, or with a lower bound, still run.
constexpr std::int32_t kForcedStep = 15;
// Which of the bone pair each of four beams starts from.
constexpr std::array<std::int32_t, 4> kPairedBones{0, 0, 1, 1};
// Unlike the paired order, neighbouring beams change bones here, so the turn added between beams
// falls on alternate bones.
constexpr std::array<std::int32_t, 4> kAlternatingBones{0, 1, 0, 1};

using worldhelpers::oneOf;

// A missing model counts as not numbered. The general lightning case in bySkill tests for null
// itself because it wants the opposite answer.
bool isNumberedMonster(const MonsterPose& pose)
{
    return pose.model != nullptr && pose.model->kind == 0;
}

bool isThunderType(std::int32_t type)
{
    return oneOf(type, {89, 95, 112, 118, 124, 130, 136});
}

/// Short skills run once; a few long ones always run their fourteen steps; the rest run once only when a
/// monster model plays an attack.
std::int32_t forcedStep(const MonsterPose& pose, std::int32_t skill, std::int32_t step)
{
    // The ranges include both ends and rest on the numeric order of the skill numbers, so a skill
    // numbered inside one of them becomes short as well.
    const bool shortSkill = (skill >= SkillPoison && skill <= SkillFlame) ||
                            (skill >= SkillIce && skill <= SkillEvilSpirit) ||
                            (skill >= SkillMagicBalls && skill <= SkillInferno) || skill == SkillGlowBall;
    if (shortSkill)
    {
        return kForcedStep;
    }
    // This test comes before the one on the action, so these skills keep their step even while a
    // monster model plays action 3 or 4.
    if (oneOf(skill, {SkillCharge, SkillRidingSpear, SkillSwellLife, SkillRingBlast, SkillPiercingShot, SkillStrike,
                      SkillMagicFan}))
    {
        return step;
    }
    if (isNumberedMonster(pose) && (pose.action == 3 || pose.action == 4))
    {
        return kForcedStep;
    }
    return step;
}

} // namespace

float thunderStartAngle(float clockMs, std::int32_t step)
{
    // In doubles with fmod, so that no clock value can overflow an integer; fmod truncates like %.
    const double ticks = std::trunc(static_cast<double>(clockMs) / 10.0) + 3.0 * static_cast<double>(step);
    // At 1234 ms and step 2 the ticks are 123 + 6 = 129, the remainder is 39 and the angle 186.
    // The angle drops by one degree every 10 ms and jumps back after 90 ticks; for a clock from
    // zero up it stays above 135 and at most 225.
    return static_cast<float>(225.0 - std::fmod(ticks, 90.0));
}

// Keeps the addresses of the pose and the output, so both must outlive the context. The step is
// fixed here; a later change to the pending step does not reach it.
MonsterSkillContext::MonsterSkillContext(const MonsterPose& monster, std::int32_t stepNumber,
                                         std::optional<std::uint16_t> targetKey, std::mt19937& randomEngine,
                                         MonsterTickOutput& requests)
    : pose(&monster), step(stepNumber), target(targetKey), engine(randomEngine),
      output(&requests), baseAngles{0.0f, 0.0f, monster.heading}
{
    if (isNumberedMonster(monster))
    {
        // The right bone becomes number 0 and the left number 1 for bonePoint and the bone arrays.
        // Models that are not numbered monsters skip this.
        const BonePair pair = monsterBonePair(modelKindOf(*monster.model));
        boneA = pair.right;
        boneB = pair.left;
    }
}

Vec3 MonsterSkillContext::namedBonePoint(std::int32_t bone, Vec3 offset) const
{
    // A null bone array counts as zero bones, so the range test below covers it too and the pose's
    // position is returned.
    const std::int32_t count = pose->bones != nullptr ? pose->boneCount : 0;
    if (bone < 0 || bone >= count)
    {
        return pose->position;
    }
    return pose->scale * transformPoint(pose->bones[bone], offset) + pose->position;
}

Vec3 MonsterSkillContext::bonePoint(std::int32_t which, Vec3 offset) const
{
    // Zero picks the first bone, and every other value the second.
    return namedBonePoint(which == 0 ? boneA : boneB, offset);
}

// Returns a fresh request set to the monster's position, heading and light colour, so callers
// write only the fields that differ.
SkillEffectRequest MonsterSkillContext::request(SkillRequestKind kind) const
{
    SkillEffectRequest value;
    value.kind = kind;
    value.position = pose->position;
    value.angles = baseAngles;
    value.colour = pose->lightColour;
    return value;
}

SkillEffectRequest& MonsterSkillContext::add(const SkillEffectRequest& value)
{
    // The list gets a copy, so a caller may change its request and add it again, as the bombs of
    // type 57 do.
    return output->skills.emplace_back(value);
}

void MonsterSkillContext::sound(const char* path)
{
    output->sounds.push_back(path);
}

float MonsterSkillContext::thunderAngle() const
{
    return thunderStartAngle(pose->clockMs, step);
}

// >> Shared operations

void MonsterSkillContext::addInferno(std::int32_t subtype)
{
    SkillEffectRequest inferno = request(SkillRequestKind::Inferno);
    inferno.subtype = subtype;
    add(inferno);
}

void MonsterSkillContext::addRandomMeteor()
{
    SkillEffectRequest meteor = request(SkillRequestKind::Meteor);
    const Vec3 p = pose->position;
    // Each coordinate is drawn in its own statement, x before y. Swapping them would give other
    // meteors for the same random sequence.
    const float x = p.x - 512.0f + masked(1023);
    const float y = p.y - 512.0f + masked(1023);
    meteor.position = {x, y, p.z};
    add(meteor);
    sound("Sound/eMeteorite.wav");
}

void MonsterSkillContext::staffRing()
{
    // Eighteen staffs 20 degrees apart close the full circle, the first along the heading.
    for (int i = 0; i < 18; ++i)
    {
        SkillEffectRequest staff = request(SkillRequestKind::FallingStaff);
        staff.angles = {0.0f, 0.0f, pose->heading + 20.0f * static_cast<float>(i)};
        add(staff);
    }
}

void MonsterSkillContext::evilBeams()
{
    if (step == 1)
    {
        sound("Sound/sEvil.wav");
    }
    // Each bone of the pair sends two beams, every one with its own random angle and a particle at
    // its start.
    for (const std::int32_t which : kPairedBones)
    {
        const Vec3 point = bonePoint(which, {});
        const float a = below(360);
        addBeam(JointKind::WanderingBolt, WanderingWhite, point, {0.0f, 0.0f, a}, 50.0f);
        addParticleRequest(0, point, pose->lightColour);
    }
}

// Makes n starting points, the first m at bone 0 and the rest at bone 1; with 6 and 3 each bone
// gets three.
void MonsterSkillContext::beamPairs(std::int32_t n, std::int32_t m, std::int32_t s)
{
    for (std::int32_t i = 0; i < n; ++i)
    {
        const Vec3 point = bonePoint(i < m ? 0 : 1, {});
        // One angle serves both beams, so the one of scale 10 sets out along the same line as the
        // one of scale 50. Drawing again for the second would part them.
        const float a = below(360);
        addBeam(JointKind::Bolt, s, point, {0.0f, 0.0f, a}, 50.0f);
        addBeam(JointKind::Bolt, s, point, {0.0f, 0.0f, a}, 10.0f);
    }
}

void MonsterSkillContext::thunderBeams()
{
    if (step == 1)
    {
        sound("Sound/eThunder.wav");
    }
    float a = thunderAngle();
    for (const std::int32_t which : kAlternatingBones)
    {
        const Vec3 point = bonePoint(which, {});
        addBeam(JointKind::WanderingBolt, WanderingRed, point, {0.0f, 0.0f, a}, 50.0f);
        addParticleRequest(0, point, pose->lightColour);
        // Adding 270 is a quarter turn back. From 186 the angles are 186, 456, 726 and 996, which
        // point like 186, 96, 6 and 276, so the four beams spread evenly around the circle.
        a += 270.0f;
    }
}

void MonsterSkillContext::addBeam(JointKind jointKind, std::int32_t subtype, Vec3 point, Vec3 angles, float scale)
{
    SkillEffectRequest beam = request(SkillRequestKind::Joint);
    beam.position = point;
    beam.angles = angles;
    beam.jointKind = jointKind;
    beam.subtype = subtype;
    beam.scale = scale;
    // The target may be empty: byType adds beams without testing for one, while bySkill returns
    // early in that case.
    beam.target = target;
    add(beam);
}

void MonsterSkillContext::addParticleRequest(std::int32_t subtype, Vec3 point, Vec3 colour)
{
    SkillEffectRequest spark = request(SkillRequestKind::Particle);
    spark.position = point;
    spark.subtype = subtype;
    spark.colour = colour;
    add(spark);
}

// >> By type

void MonsterSkillContext::byType(std::int32_t skill)
{
    // Most cases wait for a certain step so that their effect comes once in a run; a case without
    // a step test acts again on every step.
    const std::int32_t type = pose->type;
    const Vec3 p = pose->position;
    const float f = pose->heading;
    const bool energyBalls = skill == SkillAreaEnergyBalls;

    switch (type)
    {
    case 35:
        if (energyBalls && step == 1)
        {
            for (int i = 0; i < 18; ++i)
            {
                SkillEffectRequest fire = request(SkillRequestKind::FireBall);
                // The angles do not include the heading. Eighteen steps of 20 degrees make the
                // same full ring whichever way the monster faces.
                fire.angles = {0.0f, 0.0f, 20.0f * static_cast<float>(i)};
                fire.subtype = 1;
                fire.followCaster = true;
                add(fire);
            }
            sound("Sound/eMeteorite.wav");
        }
        break;
    case 38:
    case 67:
        if (energyBalls)
        {
            if (step == 1)
            {
                add(request(SkillRequestKind::FireCircles));
                sound("Sound/sHellFire.wav");
            }
            // Outside the step test, so a meteor is added on every step, the first included.
            addRandomMeteor();
        }
        break;
    case 42:
        if (energyBalls)
        {
            if (step == 1)
            {
                const Vec3 hand = namedBonePoint(11, {});
                // A fan of three from bone 11: the middle one along the heading, the outer two 30
                // degrees to either side and pitched 10 degrees less.
                for (const Vec3 angles :
                     {Vec3{-20.0f, 0.0f, f - 30.0f}, Vec3{-30.0f, 0.0f, f}, Vec3{-20.0f, 0.0f, f + 30.0f}})
                {
                    SkillEffectRequest fire = request(SkillRequestKind::FireBall);
                    fire.position = hand;
                    fire.angles = angles;
                    fire.subtype = 2;
                    add(fire);
                }
                sound("Sound/eMeteorite.wav");
            }
            addRandomMeteor();
        }
        break;
    case 45:
        // Neither skill nor step is tested, so each step adds eight particles, a bubble and a
        // blood particle at each of four points around bone 2. They go to the particle list, not
        // to the skill requests.
        for (int i = 0; i < 4; ++i)
        {
            const float x = masked(31) - 16.0f;
            const float y = masked(31) - 16.0f;
            const float z = masked(31) - 16.0f;
            const Vec3 at = namedBonePoint(2, {x, y, z});
            for (const ParticleType particleType : {ParticleType::Bubble, ParticleType::Blood})
            {
                ParticleRequest spark;
                spark.type = particleType;
                spark.position = at;
                spark.angles = baseAngles;
                spark.light = kWhite;
                spark.subtype = 0;
                spark.scale = 1.0f;
                output->particles.push_back(spark);
            }
        }
        break;
    case 49:
        // This bolt comes with any skill, every fifth step from the first; the ring of bolts below
        // needs the energy balls.
        if (step == 1 || step == 6 || step == 11)
        {
            SkillEffectRequest bolt = request(SkillRequestKind::FlashBeam);
            bolt.position = namedBonePoint(63, {});
            bolt.subtype = 1;
            add(bolt);
        }
        if (energyBalls && step == 1)
        {
            for (int k = 0; k < 9; ++k)
            {
                SkillEffectRequest bolt = request(SkillRequestKind::FlashBeam);
                bolt.position = p + Vec3{0.0f, 0.0f, 50.0f};
                // Nine bolts 40 degrees apart close the circle. Starting at 60 leaves the heading
                // itself free: the nearest bolts point 20 degrees to either side of it.
                bolt.angles = {0.0f, 0.0f, f + 60.0f + 40.0f * static_cast<float>(k)};
                add(bolt);
            }
        }
        break;
    case 53:
    case 58:
    case 59:
        if (step == 1)
        {
            add(request(SkillRequestKind::StoneRing));
        }
        if (type == 59 && step == 14 && energyBalls)
        {
            staffRing();
        }
        break;
    case 54:
    case 57:
    case 151:
        if (step == 1)
        {
            SkillEffectRequest bomb = request(SkillRequestKind::Bomb);
            bomb.followCaster = true;
            add(bomb);
            if (type == 57)
            {
                // The same request is added again with new angles, so type 57 has three bombs,
                // along the heading and 20 degrees to each side, all following the caster.
                for (const float turn : {20.0f, -20.0f})
                {
                    bomb.angles = {0.0f, 0.0f, f + turn};
                    add(bomb);
                }
            }
        }
        break;
    case 61:
        if (step == 1)
        {
            addInferno(0);
        }
        break;
    case 63:
        if (step == 1)
        {
            add(request(SkillRequestKind::StoneRing));
            addInferno(0);
        }
        if (energyBalls)
        {
            SkillEffectRequest blast = request(SkillRequestKind::Blast);
            // Unlike the ring and the inferno, a blast is placed at a new random spot on each
            // step.
            const float x = p.x - 400.0f + below(800);
            const float y = p.y - 400.0f + below(800);
            blast.position = {x, y, p.z};
            add(blast);
            if (step == 14)
            {
                staffRing();
            }
        }
        break;
    case 66:
        if (energyBalls && step == 1)
        {
            addInferno(1);
        }
        break;
    case 70:
        // The twenty stars all carry the target, so without one this step adds nothing. The skill
        // plays no part.
        if (step == 5 && target)
        {
            for (int i = 0; i < 20; ++i)
            {
                SkillEffectRequest meteor = request(SkillRequestKind::FallingStar);
                meteor.colour = kWhite;
                meteor.target = target;
                add(meteor);
            }
        }
        break;
    case 71:
    case 74:
        if ((pose->action == 3 || pose->action == 4) && step == 5)
        {
            add(request(SkillRequestKind::StoneRing));
            addInferno(0);
        }
        break;
    case 72:
        if (energyBalls && step == 14)
        {
            for (int i = 0; i < 36; ++i)
            {
                const float ax = below(360);
                const float ay = below(360);
                const float az = below(360);
                addBeam(JointKind::Spirit, SpiritVioletFlare, p + Vec3{0.0f, 0.0f, 100.0f}, {ax, ay, az}, 60.0f);
            }
            sound("Sound/eSwingLightSword.wav");
        }
        break;
    case 73:
    case 75:
        // Action 3 acts at step 11 and every other action at step 13, so one step never sets off
        // both branches.
        if (pose->action == 3 && step == 11)
        {
            add(request(SkillRequestKind::StoneRing));
            addInferno(0);
            for (int i = 0; i < 5; ++i)
            {
                SkillEffectRequest spear = request(SkillRequestKind::PiercingOrb);
                const float x = p.x - 500.0f + below(1001);
                const float y = p.y - 500.0f + below(1001);
                // These orbs start 500 units above the monster's position, at random places around
                // it, and are pitched 45 degrees.
                spear.position = {x, y, p.z + 500.0f};
                spear.angles = {45.0f, 0.0f, f};
                spear.colour = kFlame;
                add(spear);
            }
        }
        else if (pose->action != 3 && step == 13)
        {
            SkillEffectRequest spear = request(SkillRequestKind::PiercingOrb);
            spear.position = namedBonePoint(11, {-50.0f, 100.0f, 0.0f});
            spear.angles = {45.0f, 0.0f, f};
            spear.colour = kFlame;
            add(spear);
            sound("Sound/eMeteorite.wav");
        }
        break;
    case 77:
        // Each of the two steps adds forty beams, so a full run makes eighty.
        if (energyBalls && (step == 2 || step == 6))
        {
            for (int i = 0; i < 40; ++i)
            {
                const float ax = below(360);
                const float ay = below(360);
                const float az = below(360);
                addBeam(JointKind::Spirit, SpiritWanderingFlare, p + Vec3{0.0f, 0.0f, 100.0f}, {ax, ay, az}, 50.0f);
            }
            sound("Sound/ePhoenixExp.wav");
        }
        break;
    case 103:
        if (energyBalls)
        {
            addRandomMeteor();
        }
        break;
    default:
        if (isThunderType(type) && energyBalls)
        {
            // One bit is drawn on every step. If it is set a meteor falls; if not, the inferno
            // comes only on step 1, and a later step adds nothing.
            if ((draw() & 1U) != 0)
            {
                addRandomMeteor();
            }
            else if (step == 1)
            {
                addInferno(1);
            }
        }
        break;
    }
}

// >> By skill

void MonsterSkillContext::bySkill(std::int32_t skill)
{
    // Everything below aims at a target, so without one the step keeps only what byType added.
    if (!target)
    {
        return;
    }
    const std::int32_t type = pose->type;
    if (skill == SkillGlowBall)
    {
        switch (type)
        {
        case 37:
            evilBeams();
            break;
        case 61:
            // Type 61 gets both sets: twelve bolts, which are six pairs of scales 50 and 10, and
            // then the four wandering beams.
            beamPairs(6, 3, BoltRed);
            evilBeams();
            break;
        case 46:
            if (step == 1)
            {
                sound("Sound/sEvil.wav");
            }
            for (const std::int32_t which : kPairedBones)
            {
                const Vec3 point = bonePoint(which, {});
                // The angles stay zero here, so the two beams that start from the same bone at the
                // same scale are equal requests.
                addBeam(JointKind::WanderingBlueBolt, WanderingDeepBlue, point, {}, 50.0f);
                addBeam(JointKind::WanderingBlueBolt, WanderingDeepBlue, point, {}, 10.0f);
            }
            break;
        case 66:
            thunderBeams();
            break;
        default:
            break;
        }
        return;
    }
    if (skill != SkillLightning)
    {
        return;
    }
    switch (type)
    {
    case 34:
        for (const std::int32_t which : kPairedBones)
        {
            const Vec3 point = bonePoint(which, {});
            const float a = below(360);
            addBeam(JointKind::Bolt, BoltHoming, point, {0.0f, 0.0f, a}, 50.0f);
            addBeam(JointKind::Bolt, BoltHoming, point, {0.0f, 0.0f, a}, 10.0f);
            addParticleRequest(1, point, kWhite);
        }
        break;
    case 37:
        evilBeams();
        break;
    case 48:
        beamPairs(6, 3, BoltRed);
        break;
    case 77:
        // In a full run steps 8 to 14 add four beams each, 28 in all. A step forced to 15 passes
        // the test too and adds four.
        if (step >= 8)
        {
            const Vec3 point = namedBonePoint(23, {});
            for (int i = 0; i < 4; ++i)
            {
                addBeam(JointKind::Bolt, BoltHoming, point, {0.0f, 0.0f, below(360)}, 80.0f);
            }
        }
        break;
    default:
        if (isThunderType(type))
        {
            thunderBeams();
            // Leaves the switch, so thunder types do not also get the general bolt below.
            break;
        }
        {
            const bool monsterModel = pose->model == nullptr || isNumberedMonster(*pose);
            // A monster model, or no model at all, starts the bolt 130 units back along the bone's
            // y axis; other models start it at the bone's origin.
            const Vec3 point = bonePoint(0, monsterModel ? Vec3{0.0f, -130.0f, 0.0f} : Vec3{});
            const Vec3 angles{-60.0f, 0.0f, pose->heading};
            addBeam(JointKind::Bolt, BoltHoming, point, angles, 50.0f);
            addBeam(JointKind::Bolt, BoltHoming, point, angles, 10.0f);
            addParticleRequest(1, point, kWhite);
        }
        break;
    }
}

// >> The step

void playCharacterSkillEffect(const MonsterPose& pose, PendingEffect& pending, std::mt19937& engine,
                              MonsterTickOutput& output)
{
    // Step 0 means that no skill is running, so nothing is added and the pending effect stays as
    // it is.
    if (pending.step == 0)
    {
        return;
    }
    // The forced step is written back, so the count below passes the end and the skill finishes in
    // this same call.
    pending.step = forcedStep(pose, pending.skill, pending.step);
    MonsterSkillContext context(pose, pending.step, pending.target, engine, output);
    // Both parts see the same step, and the type's requests come before the skill's in the output.
    // Swapping them would also change which random numbers each one gets.
    context.byType(pending.skill);
    context.bySkill(pending.skill);
    pending.step += 1;
    // Step 14 becomes 15 and ends the run; a forced 15 becomes 16, which is why the test is not
    // for equality. Clearing the skill and target with the step keeps old values out of the next
    // run.
    if (pending.step >= kForcedStep)
    {
        pending.step = 0;
        pending.skill = 0;
        pending.target.reset();
    }
}

} // namespace zq
