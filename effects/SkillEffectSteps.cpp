// The larger per-kind steps: the meteor storm, sweep afterimages, bone sparks, the riding spear and the
// flying kinds; and the two explosions they and the shots leave.
#include "effects/EffectConstants.hpp"
#include "effects/EffectGeometry.hpp"
#include "effects/SkillEffectRules.hpp"
#include "effects/SkillEffects.hpp"

#include <cmath>

namespace zq
{

using namespace skillrules;

namespace
{

using effectconstants::kWhite;
// Shared by the glow and the smoke where a storm's meteor lands; the shards take a slightly darker
// blue of their own.
constexpr Vec3 kStormLight{0.85f, 0.92f, 1.0f};
using effectconstants::kDegrees;

} // namespace

// Throws twenty sparks, then one explosion particle and the sound, all from 80 above the point. It
// adds no effect to pending, so it needs no SkillEffects and can be called from anywhere with a
// world.
void spawnExplosion(Vec3 point, const SkillEffectWorld& world)
{
    std::mt19937& engine = engineOf(world);
    const Vec3 at = point + Vec3{0.0f, 0.0f, 80.0f};
    Vec3 angles;
    // The angles live outside the loop because the explosion particle below takes over those of
    // the last spark. Pitch falls in 150 to 209 degrees, heading in 0 to 29.
    for (int i = 0; i < 20; ++i)
    {
        const float pitch = 150.0f + belowF(engine, 60);
        angles = Vec3{pitch, 0.0f, belowF(engine, 30)};
        particle(world, ParticleSpark, 2, at, angles, kWhite, 1.0f);
    }
    particle(world, ParticleExplosion, 0, at, angles, Vec3{0.7f, 0.7f, 0.7f}, 1.0f);
    sound(world, "Sound/eExplosion.wav");
}

// The plain burst: a grey-tinted explosion and its sound, without the sparks of spawnExplosion.
// The position is used as given, so callers add the 80 of height themselves.
void SkillEffects::spawnBurst(Vec3 position, Vec3 angles, float grey, float scale, std::int32_t subtype,
                              const SkillEffectWorld& world)
{
    particle(world, ParticleExplosion, subtype, position, angles, Vec3{grey, grey, grey}, scale);
    sound(world, "Sound/eExplosion.wav");
}

// Drops the meteors of one stage in a ring around the centre. stepBasicKind passes 24 - life, so a
// storm going from life 23 to 3 runs through stages 1 to 21. Any stage outside 0 to 21 does
// nothing.
void SkillEffects::meteorStormStep(Vec3 centre, float heading, std::int32_t stage, const SkillEffectWorld& world)
{
    // Stage 0 drops meteors 0 to 4 at once; stages 1 to 21 share 25 meteors.
    std::int32_t first = 0;
    std::int32_t last = 5;
    if (stage >= 1 && stage <= 21)
    {
        // Integer division shares out the meteors without gap or overlap, since each stage's last
        // is the next one's first. Stage 5 gives 4 to 5, one meteor; stage 6 gives 5 to 7, two
        // meteors; stage 21 ends at exactly 25.
        first = (25 * stage - 25) / 21;
        last = 25 * stage / 21;
    }
    else if (stage != 0)
    {
        return;
    }
    std::mt19937& engine = engineOf(world);
    for (std::int32_t m = first; m < last; ++m)
    {
        // Five spokes 72 degrees apart, turned by the heading: meteor 7 lies on spoke 2, at 144
        // degrees plus the heading.
        const float a = static_cast<float>(stage == 0 ? m : m % 5) * 72.0f + heading;
        Vec3 g = pointAhead(centre, a, 235.0f);
        if (stage != 0)
        {
            // The square root of 0 to 1225 gives a distance of 0 to 35 spread evenly over the
            // disc; a plain random distance would crowd the meteors at its middle.
            const float distance = std::sqrt(belowF(engine, 1226));
            const float direction = belowF(engine, 360) * kDegrees;
            g.x += distance * std::sin(direction);
            g.y += distance * std::cos(direction);
        }
        const float h = groundAt(world, g.x, g.y);
        const Vec3 ground{g.x, g.y, h};
        // The bolt starts 650 to 750 above the ground and up to 35 to each side, so it comes down
        // at a slight slant towards the exact ground point.
        const Vec3 start{g.x - 35.0f + belowF(engine, 71), g.y - 35.0f + belowF(engine, 71),
                         h + 650.0f + belowF(engine, 101)};
        const Vec3 fall{90.0f, 0.0f, a};
        if (stage == 0)
        {
            joint(world, JointKind::Bolt, BoltHoming, start, fall, JointLink{}, ground, 50.0f);
        }
        else
        {
            // Widths run from 42 to 54. About one meteor in five gets a second bolt, 20 further
            // along x but with the same width and the same landing point.
            const float width = 42.0f + belowF(engine, 13);
            joint(world, JointKind::Bolt, BoltHoming, start, fall, JointLink{}, ground, width);
            if (below(engine, 5) == 0)
                joint(world, JointKind::Bolt, BoltHoming, start + Vec3{20.0f, 0.0f, 0.0f}, fall, JointLink{}, ground,
                      width);
        }
        // Life 10 fits the division by ten in the MeteorGlow step: the glow has full strength at
        // 10 and half at 5.
        addEffect(SkillEffectKind::MeteorGlow, nullptr, ground, Vec3{0.0f, 0.0f, a}, kStormLight, 0).life = 10;
        for (int i = 0; i < 2; ++i)
        {
            const Vec3 at{g.x - 42.0f + belowF(engine, 85), g.y - 42.0f + belowF(engine, 85), h + 10.0f};
            particle(world, ParticleSmoke, 13, at, Vec3{}, kStormLight, 1.0f);
        }
        // In stages 1 to 21 only meteors 0, 7, 14 and 21 throw a shard, so a whole storm leaves
        // four.
        if (stage == 0 || m % 7 == 0)
        {
            spawnShard(ground, Vec3{0.0f, 0.0f, a}, Vec3{0.7f, 0.8f, 1.0f}, ShardBouncing, engine, false);
            // The new shard is reached as the last record of pending, so nothing may be added
            // between spawnShard and this line. The reference is good only until the next append.
            SkillEffect& shard = pending.back();
            shard.velocity = shard.velocity * 0.55f;
            // Keeps the Shard step from leaving fire or smoke behind this piece.
            shard.noTrail = true;
        }
    }
}

// One step of a sweep's afterimage, run from tickEffect and, for the first step, straight from
// stepAfterimage. The subtype is the stage set there: -1 leaves puffs on the ground, 0 reports
// hits, and the others only show light and sparks.
void SkillEffects::stepSweepTrail(SkillEffect& e, const SkillEffectWorld& world, float blend)
{
    std::mt19937& engine = engineOf(world);
    if (e.hasCharacter)
        if (const std::optional<Vec3> t = characterAt(world, e.characterKey))
        {
            const float raise = world.mountHeight ? world.mountHeight(e.characterKey) : 0.0f;
            // Placed with the heading from before this step's turn. When the character can't be
            // found the trail stays where it was but goes on turning.
            e.position = pointAhead(Vec3{t->x, t->y, t->z + raise}, e.angles.z, arrowStartOffset(e.itemType));
        }
    // The position belongs to this heading and the previous position to the one 18 degrees further
    // on, so the puff path below runs from oldHeading + 18 to oldHeading.
    const float oldHeading = e.angles.z;
    e.angles.z -= 18.0f;
    e.swingHeading -= 56.0f; // the sweep's radius for the puffs below
    // The puffs call the particle system directly, not through particle(), so the null check has
    // to be made here.
    if (e.subtype == -1 && world.particles != nullptr)
    {
        const auto puff = [&](Vec3 at)
        {
            at.z = groundAt(world, at.x, at.y) + 3.0f;
            world.particles->spawnGlowPuff(at, engine);
        };
        // On the first step there is no earlier position to draw a path from, so a single puff is
        // left. Later steps put puffs at one third, two thirds and the end of the path; its start
        // was covered by the step before.
        if (e.life == 25)
            puff(e.position);
        else
            for (int i = 1; i <= 3; ++i)
                puff(arrowPathPoint(e.previousPosition, oldHeading + 18.0f, e.position, oldHeading, e.swingHeading,
                                    static_cast<float>(i) / 3.0f));
    }
    light(world, e.position, Vec3{0.3f * blend, 0.3f * blend, 0.3f * blend}, 3);
    const Vec3 q{e.position.x - 10.0f + belowF(engine, 20), e.position.y - 10.0f + belowF(engine, 20), e.position.z};
    const float pitch = e.angles.x - 30.0f + belowF(engine, 60);
    const Vec3 angles{pitch, e.angles.y, e.angles.z + 90.0f + belowF(engine, 30)};
    joint(world, JointKind::Spark, SparkPlain, q, angles, JointLink{}, q, 10.0f);
    particle(world, ParticleSpark, 0, q, angles, kWhite, 1.0f);
    // One report every eighth step, for example at life 24 and 16. Only stage 0 reports, so the
    // other images of the same swing add no hits.
    if (e.subtype == 0 && e.life % 8 == 0)
        reportAreaHit(e, e.position, 150.0f, world);
}

// While the bone is found, the position is taken from it afresh, so the height above it is the
// current verticalSpeed and not a sum. Without the bone the speed adds to the last position and
// the spark rises ever faster.
void SkillEffects::stepRisingOnBone(SkillEffect& e, const SkillEffectWorld& world)
{
    std::mt19937& engine = engineOf(world);
    if (e.hasCharacter)
        if (const std::optional<Vec3> at = boneAt(world, e.characterKey, e.kindParameter, Vec3{}))
            e.position = *at;
    // Adds 5.7 to about 9.4 to the speed; the scale below loses 0.04 to 0.08 a step.
    e.verticalSpeed += (60.0f + belowF(engine, 40)) * 0.095f;
    e.scale -= (400.0f + belowF(engine, 400)) * 0.0001f;
    e.position.z += e.verticalSpeed;
    e.lightColour = e.lightColour * 0.7407407f;
}

// Runs by stepCount: flare loops on step 1, streaks on step 2, the sound on step 10 and three
// spears on every step from 13 on. The steps between do nothing. Losing the character ends it at
// once.
void SkillEffects::stepRidingSpear(SkillEffect& e, const SkillEffectWorld& world)
{
    ++e.stepCount;
    const std::optional<Vec3> at = e.hasCharacter ? characterAt(world, e.characterKey) : std::nullopt;
    if (!at)
    {
        e.life = 0;
        return;
    }
    std::mt19937& engine = engineOf(world);
    const Vec3 t = *at;
    const float h = facingOf(world, e.characterKey);
    const Vec3 ahead = turned(Vec3{0.0f, 0.0f, h}, Vec3{0.0f, -1.0f, 0.0f});
    if (e.stepCount == 1)
    {
        const Vec3 point{t.x + 50.0f * ahead.x, t.y + 50.0f * ahead.y, t.z + 110.0f};
        for (int i = 0; i < 2; ++i)
        {
            // The index is read before addEffect appends, so it names the new record. A reference
            // would not do, as stepSpawned may add to pending and move it.
            const std::size_t index = pending.size();
            addEffect(SkillEffectKind::FlareLoops, nullptr, point, Vec3{0.0f, 0.0f, h}, kWhite, 0).life = 10;
            stepSpawned(index, world, 1.0f);
        }
    }
    else if (e.stepCount == 2)
    {
        // A character without that bone gets the streaks 100 above its position instead.
        const Vec3 point = boneAt(world, e.characterKey, 33, Vec3{}).value_or(t + Vec3{0.0f, 0.0f, 100.0f});
        const std::size_t index = pending.size();
        addEffect(SkillEffectKind::Streaks, nullptr, point, Vec3{}, kWhite, 0).life = 5;
        stepSpawned(index, world, 1.0f);
    }
    else if (e.stepCount == 10)
    {
        sound(world, "Sound/eRidingSpear.wav");
    }
    else if (e.stepCount >= 13)
    {
        Model* model = loadSkillModel("Skill/RidingSpear01.bmd");
        // The same direction as ahead, at 5 a step: heading 0 gives (0, -5, 0).
        const Vec3 velocity{5.0f * std::sin(h * kDegrees), -5.0f * std::cos(h * kDegrees), 0.0f};
        for (int i = 0; i < 3; ++i)
        {
            // Each spear starts within 30 of a point 145 ahead and 110 up, drawn separately on
            // each axis.
            const Vec3 point{t.x + 145.0f * ahead.x - 30.0f + belowF(engine, 60),
                             t.y + 145.0f * ahead.y - 30.0f + belowF(engine, 60),
                             t.z + 110.0f - 30.0f + belowF(engine, 60)};
            SkillEffect& spear =
                addEffect(SkillEffectKind::Spear, model, point, Vec3{0.0f, 0.0f, h}, Vec3{0.3f, 0.3f, 0.3f}, 0);
            spear.life = 20;
            spear.scale = 1.5f;
            // The previous values are set to the current ones, so that nothing blending between
            // the two jumps on the spear's first step.
            spear.previousScale = 1.5f;
            spear.velocity = velocity;
            spear.previousLightColour = spear.lightColour;
        }
    }
}

// Steps the kinds that tickEffect sends here; v is the flicker and only scales their lights. Every
// other kind is listed at the end without a default, so that a new kind has to be placed by hand.
void SkillEffects::stepFlyingKinds(SkillEffect& e, const SkillEffectWorld& world, float v)
{
    std::mt19937& engine = engineOf(world);
    Vec3& p = e.position;
    switch (e.kind)
    {
    case SkillEffectKind::FallingStaff:
        if (groundAt(world, p.x, p.y) > p.z)
        {
            spawnBurst(p + Vec3{0.0f, 0.0f, 80.0f}, e.angles, 1.0f, 1.0f, 0, world);
            for (int i = 0; i < 6; ++i)
                spawnShard(p, e.angles, e.lightColour, ShardBouncing, engine, false);
            // The light below is still cast on this last step.
            e.life = 0;
        }
        light(world, p, Vec3{0.2f * v, 0.4f * v, v}, 2);
        break;
    case SkillEffectKind::FallingStar:
    {
        // Above life 15 the star only waits, with its spin size at zero; the fall and the fire
        // begin at 15.
        e.spinAngles.y = 0.0f;
        if (e.life > 15)
            break;
        // The two sines use separate draws, so x and y sway independently. Both offsets are
        // measured from the anchor, not from the last position, so the sway stays within 10 and
        // does not add up.
        const float sway = std::sin(belowF(engine, 1000) * 0.01f);
        p.x = e.anchor.x + 10.0f * sway;
        p.y = e.anchor.y + 10.0f * std::sin(belowF(engine, 1000) * 0.01f);
        p.z += e.verticalSpeed;
        // Lowered after the move, so the new speed counts from the next step. The same holds for
        // the anchor, which drifts 10 along x a step.
        e.verticalSpeed -= 2.0f;
        e.anchor.x -= 10.0f;
        particle(world, ParticleOtherFire, 7, p, e.angles, kWhite, 1.0f);
        const float grey = e.lightColour.x + 0.1f;
        e.lightColour = Vec3{grey, grey, grey};
        // x and z are angles in degrees, while y holds a factor of 0.8 to 1.4.
        e.spinAngles = Vec3{belowF(engine, 360), static_cast<float>(4 + masked(engine, 3)) * 0.2f, belowF(engine, 360)};
        break;
    }
    case SkillEffectKind::PiercingOrb:
        if (masked(engine, 1) == 0)
            particle(world, ParticleSmoke, 0, p, e.angles, kWhite, 1.0f);
        for (int i = 0; i < 2; ++i)
            particle(world, ParticleFire, 5, p, e.angles, kWhite, 1.0f);
        light(world, p, Vec3{0.6f * v, 0.8f * v, 0.8f * v}, 2);
        break;
    case SkillEffectKind::GrowingBall:
    {
        light(world, p, Vec3{0.5f * v, 0.5f * v, 0.8f * v}, 2);
        // Grows from 0 at life 15 to between 1.4 and 2.8 at life 1. The factor 2 to 4 is drawn
        // anew each step, so the ball pulses as it grows. A life above 15 would give a negative
        // scale.
        e.scale = (2.0f + belowF(engine, 3)) * static_cast<float>(15 - e.life) * 0.05f;
        // Turned a quarter from the heading, so the two offsets of 20 put the particles on
        // opposite sides of the ball.
        const Vec3 side{e.angles.x, e.angles.y, e.angles.z + 90.0f};
        particle(world, ParticleOtherFire, 10, p + turned(side, Vec3{0.0f, 20.0f, 0.0f}), e.angles, kWhite, e.scale);
        particle(world, ParticleOtherFire, 10, p + turned(side, Vec3{0.0f, -20.0f, 0.0f}), e.angles, kWhite, e.scale);
        // The burst belongs to life 1 alone: sparks as in spawnExplosion, but from 30 above, with
        // a flame burst in place of the explosion particle.
        if (e.life == 1)
        {
            const Vec3 at = p + Vec3{0.0f, 0.0f, 30.0f};
            for (int i = 0; i < 20; ++i)
            {
                const float pitch = 150.0f + belowF(engine, 60);
                particle(world, ParticleSpark, 2, at, Vec3{pitch, 0.0f, belowF(engine, 30)}, kWhite, 1.0f);
            }
            particle(world, ParticleFlameBurst, 0, at, Vec3{}, kWhite, 4.0f);
            sound(world, "Sound/eExplosion.wav");
        }
        break;
    }
    case SkillEffectKind::Snowball:
        // Pulls the ball down a little more each step; characterReached ignores height, so the
        // drop doesn't affect the hit test.
        e.velocity.z -= 2.5f;
        if (characterReached(e, world))
        {
            e.life = 1;
            for (int i = 0; i < 2; ++i)
            {
                const char* path = (draw(engine) & 1U) != 0 ? "Skill/Snow03.bmd" : "Skill/Snow02.bmd";
                spawnModelShard(path, p, e.angles, e.lightColour, engine);
                particle(world, ParticleSmoke, 0, p, e.angles, e.lightColour, 1.0f);
            }
            sound(world, "Sound/eBreak.wav");
        }
        break;
    case SkillEffectKind::Spinner:
        e.angles.z -= 30.0f;
        break;
    case SkillEffectKind::SparkTrail:
        particle(world, ParticleSwellingFire, 1, p, e.angles, kWhite, 1.0f);
        light(world, p, Vec3{v, 0.6f * v, 0.3f * v}, 2);
        break;
    // Not flying: tickEffect steps them elsewhere.
    case SkillEffectKind::GlowBall:
    case SkillEffectKind::FireBall:
    case SkillEffectKind::Meteor:
    case SkillEffectKind::MagicBall:
    case SkillEffectKind::Ice:
    case SkillEffectKind::Poison:
    case SkillEffectKind::Shard:
    case SkillEffectKind::Flames:
    case SkillEffectKind::Tornado:
    case SkillEffectKind::MeteorStorm:
    case SkillEffectKind::MeteorGlow:
    case SkillEffectKind::Laser:
    case SkillEffectKind::InnerCircle:
    case SkillEffectKind::OuterCircle:
    case SkillEffectKind::FlashBeam:
    case SkillEffectKind::FallingBlast:
    case SkillEffectKind::Inferno:
    case SkillEffectKind::LightPillar:
    case SkillEffectKind::Shot:
    case SkillEffectKind::AfterimageMaker:
    case SkillEffectKind::SweepTrail:
    case SkillEffectKind::ThrownWeapon:
    case SkillEffectKind::FallingTail:
    case SkillEffectKind::Flashing:
    case SkillEffectKind::GroundCrack:
    case SkillEffectKind::GroundRing:
    case SkillEffectKind::IceCrystal:
    case SkillEffectKind::Charge:
    case SkillEffectKind::BoneSparks:
    case SkillEffectKind::RisingSpark:
    case SkillEffectKind::PiercingFlash:
    case SkillEffectKind::DelayedStrike:
    case SkillEffectKind::OrbitSparks:
    case SkillEffectKind::BouncingStone:
    case SkillEffectKind::CastGlow:
    case SkillEffectKind::FlareLoops:
    case SkillEffectKind::Streaks:
    case SkillEffectKind::Spear:
    case SkillEffectKind::RidingSpear:
    case SkillEffectKind::EventRing:
    case SkillEffectKind::MagicCircle:
    case SkillEffectKind::CoffinPiece:
    case SkillEffectKind::GatePiece:
        break;
    }
}

} // namespace zq
