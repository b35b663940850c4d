// The soul barrier, the hit joints, and the laser, spark, retarget and energy bodies that the joints reach
// through their callbacks.
#include "effects/JointCallbacks.hpp"

#include "effects/EffectConstants.hpp"
#include "effects/SkillEffectRules.hpp"
#include "effects/SkillEffects.hpp"

namespace zq
{

using namespace skillrules;

namespace
{

using effectconstants::kWhite;
// Links joints with the rest of the scene: it starts and removes joints that belong to a
// character, and turns what a joint reports into beams, area hits, particles and sounds. The
// functions keep no state of their own; joints, random engine and sound are reached through the
// world passed in, and beams and retargeted shots live in the effect list.
constexpr std::int32_t kBarrierJoints = 5;
constexpr float kLaserWidth = 80.0f;
constexpr std::int32_t kLaserHitEvery = 15;
constexpr float kLaserHitRadius = 150.0f;

} // namespace

void removeSoulBarrier(std::uint16_t ownerKey, const SkillEffectWorld& world)
{
    if (world.joints != nullptr)
        world.joints->remove(JointKind::Orbit, OrbitSoulBarrier, ownerKey);
}

void startSoulBarrier(std::uint16_t ownerKey, Vec3 position, const SkillEffectWorld& world)
{
    // Removing first keeps repeated casts at five joints per owner instead of adding five more
    // each time.
    removeSoulBarrier(ownerKey, world);
    for (std::int32_t i = 0; i < kBarrierJoints; ++i)
        joint(world, JointKind::Orbit, OrbitSoulBarrier, position, Vec3{}, ownedByCharacter(ownerKey), position, 20.0f);
    sound(world, "Sound/eSoulBarrier.wav");
}

void SkillEffects::spawnHitJoint(Vec3 position, float heading, std::uint16_t ownerKey, const SkillEffectWorld& world)
{
    // Both joints share start, heading and width, and differ only in subtype.
    for (const std::int32_t subtype : {EnergyBall, EnergyBallCounterTurn})
        joint(world, JointKind::Energy, subtype, position, Vec3{0.0f, 0.0f, heading}, ownedByCharacter(ownerKey),
              position, 20.0f);
}

void SkillEffects::spawnLaser(const Joint& source, const SkillEffectWorld& world)
{
    // Width serves as an exact marker here: a joint whose width is not precisely 80 yields neither
    // beam nor hit, so scaling or blending it would silence both.
    if (source.width != kLaserWidth)
        return;
    SkillEffect& laser = addEffect(SkillEffectKind::Laser, loadSkillModel("Skill/Laser01.bmd"), source.position,
                                   source.angles, source.colour, 0);
    // The earlier pose comes from the joint, not from the new effect, so the beam blends along the
    // joint's own last movement.
    laser.previousPosition = source.previousPosition;
    laser.previousAngles = source.earlierAngles;
    laser.previousLightColour = source.colour;
    laser.life = 1;
    laser.brightMesh = 0;
    laser.brightness = source.colour.x;
    laser.previousBrightness = source.colour.x;
    laser.scale = 1.3f;
    laser.previousScale = 1.3f;
    laser.blendFlag = true;
    laser.interpolatePending = true;

    // The hit is paced by the joint's remaining life: values such as 45, 30 and 15 report, those
    // between do not.
    if (source.sendsHits && source.life % kLaserHitEvery == 0)
    {
        // A stand-in record that carries the joint's hit data; it joins no list.
        SkillEffect hit;
        hit.sendsHits = true;
        hit.skill = source.skill;
        hit.hitSerial = source.hitSerial;
        hit.extraTargetKey = source.extraTargetKey;
        reportAreaHit(hit, source.position, kLaserHitRadius, world);
    }
}

void SkillEffects::retarget(std::int32_t id, Vec3 point, const SkillEffectWorld& world)
{
    // Only active effects are searched, so one still pending is not moved; an unknown id or a
    // finished effect leaves everything as it was.
    for (SkillEffect& effect : active)
    {
        if (effect.id == id && effect.life > 0)
        {
            // The move comes first, so that the hit check sees the effect at its new point.
            effect.position = point;
            shotHitCheck(effect, world);
            return;
        }
    }
}

void jointSparkParticles(Vec3 position, Vec3 angles, const SkillEffectWorld& world)
{
    particle(world, ParticleThunder, 0, position, angles, kWhite, 1.0f);
    // The draw is made on each call, so the engine advances whether or not the puff appears.
    if ((draw(engineOf(world)) & 7U) == 0)
        particle(world, ParticleSmoke, 0, position, Vec3{}, Vec3{}, 1.0f);
}

void jointEnergyBurst(Vec3 position, Vec3 angles, Vec3 colour, std::int32_t arrived, const SkillEffectWorld& world)
{
    particle(world, ParticleLightning, arrived, position, angles, colour, 1.0f);
    if (arrived == 1)
        sound(world, "Sound/pEnergy.wav");
}

} // namespace zq
