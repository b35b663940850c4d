// The per-kind step of the skill effects: one switch on the kind, with the small rules written out here and
// the larger ones handed to the steps of SkillEffectSteps.cpp and Arrows.cpp.
#include "effects/EffectConstants.hpp"
#include "effects/EffectGeometry.hpp"
#include "effects/SkillEffectRules.hpp"
#include "effects/SkillEffects.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace zq
{

using namespace skillrules;

namespace
{

using effectconstants::kDegrees;
using effectconstants::kWhite;

} // namespace

// Hands the effect to the one step that knows its kind. It neither takes life off nor applies the
// generic motion; stepSpawned, for one, counts the life down itself. There is no default, so that
// a new kind must be given a place here.
void SkillEffects::tickEffect(SkillEffect& effect, const SkillEffectWorld& world, float flicker)
{
    switch (effect.kind)
    {
    case SkillEffectKind::Shot:
        tickShot(effect, world, flicker);
        break;
    case SkillEffectKind::AfterimageMaker:
        stepAfterimage(effect, world);
        break;
    case SkillEffectKind::SweepTrail:
        stepSweepTrail(effect, world, flicker);
        break;
    case SkillEffectKind::ThrownWeapon:
        stepThrownWeapon(effect, world);
        break;
    case SkillEffectKind::GroundCrack:
        stepEarthQuake(effect, world, flicker);
        break;
    case SkillEffectKind::IceCrystal:
        stepFollowingKind(effect, world);
        break;
    case SkillEffectKind::Charge:
        tickCharge(effect, world, flicker);
        break;
    case SkillEffectKind::BoneSparks:
        stepBoneSparks(effect, world);
        break;
    case SkillEffectKind::RisingSpark:
        stepRisingOnBone(effect, world);
        break;
    case SkillEffectKind::PiercingFlash:
        stepRider(effect, world);
        break;
    case SkillEffectKind::DelayedStrike:
        stepStrikeCountdown(effect, world);
        break;
    case SkillEffectKind::OrbitSparks:
        stepOrbitSparks(effect, world);
        break;
    case SkillEffectKind::RidingSpear:
        stepRidingSpear(effect, world);
        break;
    case SkillEffectKind::FallingStaff:
    case SkillEffectKind::FallingStar:
    case SkillEffectKind::PiercingOrb:
    case SkillEffectKind::GrowingBall:
    case SkillEffectKind::Snowball:
    case SkillEffectKind::Spinner:
    case SkillEffectKind::SparkTrail:
        stepFlyingKinds(effect, world, flicker);
        break;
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
    case SkillEffectKind::FallingTail:
    case SkillEffectKind::Flashing:
    case SkillEffectKind::GroundRing:
    case SkillEffectKind::BouncingStone:
    case SkillEffectKind::CastGlow:
    case SkillEffectKind::FlareLoops:
    case SkillEffectKind::Streaks:
    case SkillEffectKind::Spear:
    case SkillEffectKind::EventRing:
    case SkillEffectKind::MagicCircle:
    case SkillEffectKind::CoffinPiece:
    case SkillEffectKind::GatePiece:
        stepBasicKind(effect, world, flicker);
        break;
    }
}

// Measures on the ground plane only, so height does not matter. The limit is inclusive: 60 and 80
// apart make exactly 100 and count. An effect without a character, or one whose position is
// unknown, never reaches it.
bool SkillEffects::characterReached(const SkillEffect& effect, const SkillEffectWorld& world) const
{
    if (!effect.hasCharacter)
        return false;
    const std::optional<Vec3> at = characterAt(world, effect.characterKey);
    return at && std::hypot(at->x - effect.position.x, at->y - effect.position.y) <= 100.0f;
}

// Gives an effect just added its first step within the step that made it, and counts that step: a
// life of 10 is 9 afterwards. Callers take the index from pending.size() before addEffect.
void SkillEffects::stepSpawned(std::size_t pendingIndex, const SkillEffectWorld& world, float flicker)
{
    // Stepped on a copy: a step may append to pending and so move the record.
    SkillEffect effect = pending[pendingIndex];
    tickEffect(effect, world, flicker);
    --effect.life;
    // Written back by index, which still names the same record after the step has appended others
    // behind it.
    pending[pendingIndex] = effect;
}

// Steps the kinds with small rules. The life is read once at the start, so a case that changes
// e.life still computes brightness and timing from the old value. Setting e.life to 0 ends the
// effect, but the rest of its case still runs.
void SkillEffects::stepBasicKind(SkillEffect& e, const SkillEffectWorld& world, float flicker)
{
    std::mt19937& engine = engineOf(world);
    const std::int32_t life = e.life;
    const auto lifeLeft = static_cast<float>(life);
    Vec3& p = e.position;
    switch (e.kind)
    {
    case SkillEffectKind::GlowBall:
    {
        // Above 1 while the life is over 5, then fading: life 2 gives 0.4. The light and both
        // particles share it.
        const float w = 0.2f * lifeLeft;
        particle(world, ParticleThunder, 0, p, e.angles, Vec3{w, w, w}, 1.0f);
        particle(world, ParticleBrightSpark, 0, p, e.angles, Vec3{w, w, w}, 4.0f);
        light(world, p, Vec3{0.2f * w, 0.4f * w, w}, 2);
        if (characterReached(e, world))
        {
            // Contact shortens the life and shows a larger spark; no hit is reported from here.
            e.life = 1;
            particle(world, ParticleBrightSpark, 1, p, e.angles, kWhite, 6.0f);
        }
        break;
    }
    case SkillEffectKind::FireBall:
    {
        e.brightness = 0.0f;
        const Vec3 c{flicker, 0.1f * flicker, 0.0f};
        light(world, p, c, 2);
        particle(world, ParticleFire, 5, p, e.angles, c, 1.0f);
        if (characterReached(e, world))
        {
            e.life = 1;
            for (int i = 0; i < 2; ++i)
                spawnShard(p, e.angles, e.lightColour, ShardBouncing, engine, false);
        }
        break;
    }
    case SkillEffectKind::Meteor:
    {
        // Touching the ground counts: a meteor 400 above it falling 50 a step bursts on its ninth step.
        const float ground = groundAt(world, p.x, p.y);
        if (p.z <= ground)
        {
            // Put back on the surface, so that the light and the fire drawn below on this last
            // step don't come from under the ground.
            p.z = ground;
            particle(world, ParticleExplosion, 0, Vec3{p.x, p.y, ground + 80.0f}, e.angles, kWhite, 1.0f);
            sound(world, "Sound/eExplosion.wav");
            for (int i = 0; i < 6; ++i)
                spawnShard(Vec3{p.x, p.y, ground}, e.angles, e.lightColour, ShardBouncing, engine, false);
            e.life = 0;
        }
        // Flickers between 0.4 and 0.7 for a lit meteor.
        e.brightness = e.subtype == MeteorUnlit ? 0.0f : static_cast<float>(4 + masked(engine, 3)) * 0.1f;
        const Vec3 c{flicker, 0.1f * flicker, 0.0f};
        light(world, p, c, 2);
        particle(world, ParticleFire, 5, p, e.angles, c, 1.0f);
        break;
    }
    case SkillEffectKind::MagicBall:
    {
        e.brightness = 0.1f * lifeLeft;
        // Follows the life, so the texture shifts by 0.2 with every life lost.
        e.scrollU = -0.2f * lifeLeft;
        for (int i = 0; i < 4; ++i)
            particle(world, ParticleSmoke, 3, p, Vec3{}, e.lightColour, 1.0f);
        const Vec3 c{0.3f * flicker, 0.6f * flicker, flicker};
        light(world, p, c, 3);
        if (e.subtype == MagicBallSparkling)
        {
            // Gives a scale of 1.2 to about 1.67.
            const float scale = (maskedF(engine, 31) + 80.0f) * 0.015f;
            particle(world, ParticleSmoke, 11, p, e.angles, c, scale);
            e.spinAngles = Vec3{belowF(engine, 360), belowF(engine, 360), belowF(engine, 360)};
        }
        break;
    }
    case SkillEffectKind::Ice:
        // Until frame 5 the ice is still forming. Then the animation is stopped, which keeps the
        // frame at 5 or more, so this branch runs on every later step and melts it; from an alpha
        // of 1 that takes about twenty steps.
        if (e.animation.current.frame >= 5.0f)
        {
            e.animationSpeed = 0.0f;
            if (masked(engine, 1) == 0)
            {
                const Vec3 at{p.x + maskedF(engine, 63) - 32.0f, p.y + maskedF(engine, 63) - 32.0f,
                              p.z + maskedF(engine, 127) + 32.0f};
                particle(world, ParticleSmoke, 0, at, e.angles, Vec3{}, 1.0f);
            }
            e.alpha -= 0.05f;
            if (e.alpha < 0.0f)
                e.life = 0;
        }
        // Negative colours take light away, so the ice darkens the ground; blue loses least, which
        // leaves a cold tint.
        light(world, p, Vec3{-0.4f * flicker, -0.3f * flicker, -0.2f * flicker}, 2);
        break;
    case SkillEffectKind::Poison:
        e.brightness = 0.1f * lifeLeft;
        // Capped at 1, so the cloud stays solid until life 10 and fades over the last steps.
        e.alpha = std::min(0.1f * lifeLeft, 1.0f);
        light(world, p, Vec3{0.3f * flicker, flicker, 0.6f * flicker}, 2);
        break;
    case SkillEffectKind::Shard:
        // Lifted and whirled shards move by the velocity turned by their angles, gain 0.5 of
        // upward speed a step and skip the ground test altogether.
        if (e.subtype != ShardBouncing)
        {
            p = p + turned(e.angles, e.velocity);
            e.velocity = e.velocity * 0.9f;
            p.z += e.verticalSpeed;
            e.verticalSpeed += 0.5f;
            if (e.subtype == ShardWhirled)
                e.angles.z += 20.0f;
            break;
        }
        // The generic motion moves the shard once more, by the damped velocity turned by its angles.
        p = p + e.velocity;
        e.velocity = e.velocity * 0.9f;
        p.z += e.verticalSpeed;
        e.verticalSpeed -= 3.0f;
        // The speed was already lowered by 3 when the bounce turns it: a shard falling at 10 moves
        // by 10, has 13 and leaves the ground at 6.5. Every bounce costs four lives, so a shard
        // that keeps landing ends sooner.
        if (const float ground = groundAt(world, p.x, p.y); ground > p.z)
        {
            e.life -= 4;
            p.z = ground;
            e.verticalSpeed *= -0.5f;
            e.angles.x -= 128.0f * e.scale;
        }
        else
        {
            e.angles.x -= 32.0f * e.scale;
        }
        // The number is drawn before noTrail is looked at, so a shard without a trail uses up as
        // many draws here as one that misses its chance.
        if (below(engine, 10) == 0 && !e.noTrail)
        {
            if (e.ice)
            {
                particle(world, ParticleSmoke, 0, p, e.angles, Vec3{}, 1.0f);
            }
            else
            {
                const std::int32_t subtype = 1 + below(engine, 3);
                particle(world, ParticleFire, subtype, p, e.angles, e.lightColour, 1.0f);
            }
        }
        break;
    case SkillEffectKind::Flames:
        // One step in eight throws a shard.
        if (masked(engine, 7) == 0)
            spawnShard(p, e.angles, e.lightColour, ShardBouncing, engine, false);
        for (int i = 0; i < 6; ++i)
        {
            const Vec3 at{p.x + belowF(engine, 50) - 25.0f, p.y + belowF(engine, 50) - 25.0f, p.z};
            particle(world, ParticleFlame, 0, at, Vec3{}, kWhite, 1.0f);
        }
        light(world, p, Vec3{flicker, 0.4f * flicker, 0.0f}, 3);
        // The life serves as the clock: a hit goes out at 60, 40 and 20, for example, and not on
        // every step.
        if (life % 20 == 0)
            reportAreaHit(e, p, 150.0f, world);
        break;
    case SkillEffectKind::Tornado:
        e.brightness = 0.1f * lifeLeft;
        e.scrollU = -0.1f * lifeLeft;
        particle(world, ParticleSmoke, 3, p, Vec3{}, e.lightColour, 1.0f);
        // Each side has an even chance of a bolt on every step, so a step may bring none, one or
        // two. They start 700 up and 200 to the side, tied to this effect by its id.
        for (const float offset : {-200.0f, 200.0f})
            if (masked(engine, 1) == 0)
                joint(world, JointKind::Bolt, BoltHoming, Vec3{p.x + offset, p.y, p.z + 700.0f},
                      Vec3{90.0f, 0.0f, e.angles.z}, ownedByEffect(e.id), p, 10.0f);
        // Keeps the storm on the terrain as it wanders. This comes after the bolts, which
        // therefore aim at the height from before the correction.
        p.z = groundAt(world, p.x, p.y);
        // One step in four whirls up a shard from the corrected ground position.
        if (masked(engine, 3) == 0)
            spawnShard(p, e.angles, e.lightColour, ShardWhirled, engine, false);
        light(world, p, Vec3{-0.4f * flicker, -0.3f * flicker, -0.2f * flicker}, 5);
        if (life % 15 == 0)
            reportAreaHit(e, p, 150.0f, world);
        break;
    case SkillEffectKind::MeteorStorm:
        // Life 23 is stage 1 and life 3 is stage 21; before and after that the storm idles.
        if (life >= 3 && life <= 23)
        {
            meteorStormStep(p, e.angles.z, 24 - life, world);
            // Just two reports, at stages 10 and 20. Their radius of 450 takes in the whole ring,
            // since meteors land at most 270 from the centre.
            if (life == 14 || life == 4)
                reportAreaHit(e, p, 450.0f, world);
        }
        break;
    case SkillEffectKind::MeteorGlow:
    {
        const float g = lifeLeft / 10.0f;
        light(world, p, Vec3{0.35f * g, 0.48f * g, 0.7f * g}, 2);
        break;
    }
    case SkillEffectKind::InnerCircle:
        e.brightness = 0.1f * lifeLeft;
        break;
    case SkillEffectKind::OuterCircle:
    {
        e.scrollU = -0.01f * lifeLeft;
        e.brightness = 0.1f * (life < 30 ? lifeLeft : 40.0f - lifeLeft);
        // Gives -0.6 to -0.1. The value is overwritten, not added, so with several rings the last
        // one stepped decides the shake.
        const float shake = static_cast<float>(below(engine, 6) - 6) * 0.1f;
        if (world.shake != nullptr)
            world.shake->current = shake;
        if (masked(engine, 3) == 0)
        {
            // An even draw of the distance, without a square root, so the lifted shards gather
            // towards the middle.
            const float reach = belowF(engine, 300);
            const float heading = belowF(engine, 360);
            spawnShard(p + turned(Vec3{0.0f, 0.0f, heading}, Vec3{0.0f, reach, 0.0f}), e.angles, e.lightColour,
                       ShardLifted, engine, false);
        }
        light(world, p, Vec3{flicker, 0.8f * flicker, 0.2f * flicker}, 4);
        break;
    }
    case SkillEffectKind::FlashBeam:
    {
        // Walks a copy, so the effect itself does not move. The lights start one velocity ahead
        // and reach thirty of them: a velocity of 40 long makes a beam of 1200.
        Vec3 at = p;
        for (int i = 0; i < 30; ++i)
        {
            at = at + e.velocity;
            light(world, at, e.lightColour, 2);
        }
        break;
    }
    case SkillEffectKind::FallingBlast:
        if (const float ground = groundAt(world, p.x, p.y); p.z <= ground)
        {
            p.z = ground;
            // Stops the generic motion from carrying the blast on below the ground it has just
            // been set on.
            e.velocity = Vec3{};
            const Vec3 above{p.x, p.y, ground + 80.0f};
            spawnBurst(above, e.angles, 1.0f, 1.0f, 0, world);
            particle(world, ParticleRing, 0, above, e.angles, kWhite, 1.0f);
            for (int i = 0; i < 6; ++i)
                spawnShard(p, e.angles, e.lightColour, ShardBouncing, engine, false);
            reportAreaHit(e, p, 150.0f, world);
            e.life = 0;
        }
        light(world, p, Vec3{0.2f * flicker, 0.4f * flicker, flicker}, 2);
        break;
    case SkillEffectKind::Inferno:
        // Full brightness at life 20, fading evenly to nothing.
        e.brightness = 0.05f * lifeLeft;
        light(world, p, Vec3{-0.5f * flicker, -0.5f * flicker, -0.5f * flicker}, 5);
        break;
    case SkillEffectKind::LightPillar:
        // Eighteen sparks 24 apart, from 24 to 432 above the ground point. The lowest is twice the
        // size and forms the foot; all of them dim with the life.
        for (int j = 1; j <= 18; ++j)
            particle(world, ParticleBrightSpark, 1, Vec3{p.x, p.y, p.z + 24.0f * static_cast<float>(j)}, Vec3{},
                     Vec3{0.1f * lifeLeft, 0.1f * lifeLeft, 0.1f * lifeLeft}, j == 1 ? 12.0f : 6.0f);
        break;
    case SkillEffectKind::FallingTail:
        // Here a positive verticalSpeed points down, unlike in the shards and stones. It grows
        // after the move, so from 0 the tail drops 0, 60, then 120.
        p.z -= e.verticalSpeed;
        e.verticalSpeed += 60.0f;
        e.brightness = 0.05f * lifeLeft;
        break;
    case SkillEffectKind::Flashing:
        // Two phases split by the scale: a fast growth up to 2, then a slow one. A flash starting
        // at 1 is at 2.2 after one step and slow from then on. The brightness follows the life
        // only in the slow phase.
        if (e.scale <= 2.0f)
        {
            e.scale += 1.2f;
            p.z -= 1.8f;
            p.x -= 1.2f;
        }
        else
        {
            e.brightness = lifeLeft / 30.0f;
            e.scale += 0.1f;
            p.z -= 1.5f;
            p.x -= 1.0f;
        }
        light(world, p, Vec3{-0.5f * flicker, -0.5f * flicker, -0.5f * flicker}, 5);
        break;
    case SkillEffectKind::GroundRing:
        // The coloured rings draw streaks of their own colour: their subtypes are the streaks' tints.
        if (e.subtype >= RingBlue && e.subtype <= RingOrange && e.hasCharacter)
            for (int i = 0; i < 3; ++i)
            {
                // A pitch of 0 to 89 and any heading place the start of the streak 200 away from
                // the ring, raised by 120; its end is the ring itself, so it runs inwards.
                const float a = belowF(engine, 90);
                const float b = belowF(engine, 360);
                const Vec3 angles{a, 0.0f, b};
                const Vec3 d = turned(angles, Vec3{0.0f, -200.0f, 0.0f});
                joint(world, JointKind::Streak, e.subtype, p - d + Vec3{0.0f, 0.0f, 120.0f}, angles,
                      ownedByCharacter(e.characterKey), p, 5.0f);
            }
        break;
    case SkillEffectKind::BouncingStone:
        p.z += e.verticalSpeed;
        e.verticalSpeed -= 1.0f;
        // A bounce keeps 0.4 of the speed, after this step's pull: falling at 9 it has 10 and
        // rises at 4. Each bounce costs four lives and shifts the sideways velocity by 2.
        if (const float ground = groundAt(world, p.x, p.y); ground > p.z)
        {
            e.life -= 4;
            p.z = ground;
            e.verticalSpeed *= -0.4f;
            e.velocity.y -= 2.0f;
        }
        break;
    case SkillEffectKind::CastGlow:
        // If the bone can't be found, the glow keeps its last place and still changes size.
        if (e.hasCharacter)
            if (const std::optional<Vec3> at = boneAt(world, e.characterKey, 33, Vec3{0.0f, -120.0f, 0.0f}))
                p = *at;
        // A half sine over the life: 0 at life 19, the full 3 at life 10 and 0 again at life 1, so
        // the glow swells and shrinks without a jump.
        e.scale = 3.0f * std::sin((lifeLeft - 1.0f) * 10.0f * kDegrees);
        break;
    case SkillEffectKind::FlareLoops:
        // One more joint on every step, tied to the effect by its id, so the number of loops grows
        // with the steps the effect lives.
        if (e.subtype == FlareLoopsSinking)
            joint(world, JointKind::FlareSpark, FlareSinkingLoop, p, e.angles, ownedByEffect(e.id), p, 100.0f);
        else
            joint(world, JointKind::FlareSpark, FlareLoop, p, e.angles, ownedByEffect(e.id), p, 50.0f);
        break;
    case SkillEffectKind::Streaks:
        for (int i = 0; i < 3; ++i)
        {
            // As for the coloured rings, but from 100 away, not raised and without an owning
            // character.
            const float a = belowF(engine, 90);
            const float b = belowF(engine, 360);
            const Vec3 angles{a, 0.0f, b};
            const Vec3 d = turned(angles, Vec3{0.0f, -100.0f, 0.0f});
            joint(world, JointKind::Streak, StreakFlare, p - d, angles, JointLink{}, p, 5.0f);
        }
        break;
    case SkillEffectKind::Spear:
        e.brightness = 1.0f;
        break;
    case SkillEffectKind::MagicCircle:
        // Follows the character while its position is known and otherwise stays put; growth and
        // fading go on either way.
        if (e.hasCharacter)
            if (const std::optional<Vec3> at = characterAt(world, e.characterKey))
                p = *at;
        e.scale += 0.01f;
        e.brightness = 0.1f * lifeLeft;
        break;
    case SkillEffectKind::CoffinPiece:
    case SkillEffectKind::GatePiece:
    {
        // Tumbling debris; the generic motion then adds the velocity turned by the angles.
        p = p + e.velocity;
        // A rising fragment keeps 0.99 of its velocity a step, a plain one 0.9: after ten steps
        // about 90 percent is left against 35.
        e.velocity = e.velocity * (e.subtype == FragmentRising ? 0.9f * 1.1f : 0.9f);
        p.z += e.verticalSpeed;
        e.verticalSpeed -= e.kind == SkillEffectKind::GatePiece ? 4.0f : 3.0f;
        if (const float ground = groundAt(world, p.x, p.y); ground > p.z)
        {
            p.z = ground;
            e.life -= 5;
            // Gate pieces fall harder but bounce with half their speed; coffin pieces keep a fifth
            // and soon lie still. Each landing costs five lives.
            e.verticalSpeed *= e.kind == SkillEffectKind::GatePiece ? -0.5f : -0.2f;
            e.angles.x -= 128.0f * e.scale;
        }
        else
        {
            e.angles.x -= 16.0f * e.scale;
        }
        if (below(engine, 10) == 0)
            particle(world, ParticleGroundSmoke, 0, p, e.angles, kWhite, 1.0f);
        break;
    }
    case SkillEffectKind::Laser:
    case SkillEffectKind::Shot:
    case SkillEffectKind::AfterimageMaker:
    case SkillEffectKind::SweepTrail:
    case SkillEffectKind::ThrownWeapon:
    case SkillEffectKind::GroundCrack:
    case SkillEffectKind::IceCrystal:
    case SkillEffectKind::Charge:
    case SkillEffectKind::BoneSparks:
    case SkillEffectKind::RisingSpark:
    case SkillEffectKind::PiercingFlash:
    case SkillEffectKind::DelayedStrike:
    case SkillEffectKind::OrbitSparks:
    case SkillEffectKind::RidingSpear:
    case SkillEffectKind::FallingStaff:
    case SkillEffectKind::FallingStar:
    case SkillEffectKind::PiercingOrb:
    case SkillEffectKind::GrowingBall:
    case SkillEffectKind::Snowball:
    case SkillEffectKind::EventRing:
    case SkillEffectKind::Spinner:
    case SkillEffectKind::SparkTrail:
        break; // stepped by their own steps from tickEffect, or with no rule: they only move and age
    }
}

// Keeps the crystal on its character and alive while state flag 32 is set, by renewing the life on
// every step. Once the flag or the character is gone the life is no longer renewed and the alpha
// falls, so it fades out by itself.
void SkillEffects::stepFollowingKind(SkillEffect& e, const SkillEffectWorld& world)
{
    const std::optional<Vec3> at = e.hasCharacter ? characterAt(world, e.characterKey) : std::nullopt;
    if (at)
        e.position = *at;
    if (at && world.hasStateFlags && world.hasStateFlags(e.characterKey, 32))
    {
        // While the character is busy the animation is held at frame 0, so the ice forms from the
        // beginning once it is free again.
        if (world.busy && world.busy(e.characterKey))
        {
            e.hiddenMesh = -2;
            e.animation.current.frame = 0.0f;
        }
        else
        {
            e.hiddenMesh = -1;
        }
        // Holds the crystal fully formed: the animation may not run past frame 4 while the flag
        // lasts.
        e.animation.current.frame = std::min(e.animation.current.frame, 4.0f);
        e.life = 10;
    }
    else
    {
        e.alpha -= 0.05f;
    }
    if (e.subtype == CrystalTurning && at)
    {
        // Eighteen steps make one turn. The angle is kept in savedAngles, so the crystal's own
        // angles stay as they are.
        e.savedAngles.z += 20.0f;
        // Set from the clock, not added up: the spark bobs between 10 and 50 above the character,
        // once in about 628 milliseconds.
        e.verticalSpeed = 20.0f * std::sin(0.01f * world.clockMs) + 30.0f;
        Vec3 spark = *at + turned(e.savedAngles, Vec3{60.0f, 0.0f, 0.0f});
        spark.z += e.verticalSpeed;
        particle(world, ParticleOtherFire, 10, spark, e.angles, kWhite, 2.0f);
    }
}

// Leaves one sweep trail per step and runs its first step here. The maker is only read; its life,
// counted elsewhere, decides the stage.
void SkillEffects::stepAfterimage(const SkillEffect& e, const SkillEffectWorld& world)
{
    // Life 5 gives stage -1, the image that leaves puffs, and life 4 gives stage 0, the one that
    // reports hits. Later images have higher stages and their own alpha from stageFactor.
    const std::int32_t stage = 4 - e.life;
    const std::size_t index = pending.size();
    // A copy, not a reference: it is filled and stepped aside, then written back to its index at
    // the end. Until then the record in pending is incomplete.
    SkillEffect image = addEffect(SkillEffectKind::SweepTrail, e.model, e.position, e.angles, e.lightColour, stage);
    image.life = 25;
    image.alpha = stageFactor(stage);
    // The character and hit fields pass on unchanged, so a hit reported by the image carries the
    // skill and serial of the swing that made it.
    image.characterKey = e.characterKey;
    image.hasCharacter = e.hasCharacter;
    image.sendsHits = e.sendsHits;
    image.extraTargetKey = e.extraTargetKey;
    image.skill = e.skill;
    image.hitSerial = e.hitSerial;
    image.itemType = e.itemType;
    image.itemLevel = e.itemLevel;
    image.swingOffset = e.swingOffset;
    image.scale = e.scale;
    image.animationSpeed = e.animationSpeed;

    // Its first step at once, with a flicker drawn for its 25 steps of life (so never faded).
    const float v = static_cast<float>(masked(engineOf(world), 3) + 7) * 0.1f;
    // Must run while the life is still 25, which stepSweepTrail takes as the sign of a first step
    // without a previous position.
    stepSweepTrail(image, world, v);
    image.life = 24;
    // Copied after the step, so that the previous values match the image's real starting place.
    // The puffs read previousPosition as the start of their path.
    image.previousPosition = image.position;
    image.previousAngles = image.angles;
    image.previousScale = image.scale;
    image.previousAlpha = image.alpha;
    image.previousLightColour = image.lightColour;
    image.flicker = v;
    image.previousFlicker = v;
    pending[index] = image;
}

// Lives as long as state flag 16 is set: each step renews the life, and a missing flag, character
// or flag lookup ends it at once. Every step starts sparks on a pair of bones.
void SkillEffects::stepBoneSparks(SkillEffect& e, const SkillEffectWorld& world)
{
    const std::optional<Vec3> at = e.hasCharacter ? characterAt(world, e.characterKey) : std::nullopt;
    if (!at || !world.hasStateFlags || !world.hasStateFlags(e.characterKey, 16))
    {
        e.life = 0;
        return;
    }
    e.life = 10;
    // Symmetric bone pairs: entry n and entry 7 - n.
    static constexpr std::array<std::int32_t, 8> kBones{25, 26, 27, 20, 34, 35, 36, 0};
    // Draws 0 to 6, so both n and 7 - n stay inside the table. An n of 2 pairs bones 27 and 35; an
    // n of 0 pairs bone 25 with bone 0.
    const auto n = static_cast<std::size_t>(below(engineOf(world), 7));
    for (const std::int32_t bone : {kBones[n], kBones[7 - n]})
    {
        const std::optional<Vec3> point = boneAt(world, e.characterKey, bone, Vec3{});
        // A bone that can't be found costs only its own spark; the other of the pair is still
        // tried.
        if (!point)
            continue;
        const std::size_t index = pending.size();
        SkillEffect& spark =
            addEffect(SkillEffectKind::RisingSpark, nullptr, *point, Vec3{}, Vec3{1.0f, 0.5f, 0.1f}, 0);
        spark.scale = 2.0f;
        spark.characterKey = e.characterKey;
        spark.hasCharacter = e.hasCharacter;
        // stepRisingOnBone reads the bone from here on every step to stay with it.
        spark.kindParameter = bone;
        spark.life = 9;
        // The first step is taken directly, without stepSpawned, so no life is taken off for it
        // and the spark goes on with the 9 set above.
        SkillEffect copy = spark;
        stepRisingOnBone(copy, world);
        copy.previousPosition = copy.position;
        copy.previousLightColour = copy.lightColour;
        copy.previousScale = copy.scale;
        pending[index] = copy;
    }
}

// Takes place and angles from the effect named by parentId. Only active is searched, so a parent
// still in pending is not found, and the rider ends with it or without it.
void SkillEffects::stepRider(SkillEffect& e, const SkillEffectWorld& world)
{
    const SkillEffect* parent = nullptr;
    for (const SkillEffect& other : active)
        if (other.id == e.parentId)
        {
            parent = &other;
            break;
        }
    if (parent == nullptr || parent->life < 1)
    {
        e.life = 0;
        return;
    }
    e.angles = parent->angles;
    e.savedAngles = parent->angles;
    // The anchor keeps the place of the step before, so anchor and position together span the
    // stretch just flown.
    e.anchor = e.position;
    e.position = parent->position;
    // Used as a roll angle here, not as a speed: a quarter turn a step, handed on through
    // savedAngles.y.
    e.verticalSpeed += 90.0f;
    e.savedAngles.y = e.verticalSpeed;
    if (e.subtype == PiercingWide)
    {
        std::mt19937& engine = engineOf(world);
        e.spinAngles.x = belowF(engine, 360);
        // A factor of 1.6 to 3.0 stored in the y field, beside the angle in degrees in x.
        e.spinAngles.y = static_cast<float>(8 + masked(engine, 7)) * 0.2f;
    }
}

// Counts its steps up to kindParameter, then strikes once and ends; with 5 the strike comes on the
// fifth step. If the character is lost before that, it ends without striking.
void SkillEffects::stepStrikeCountdown(SkillEffect& e, const SkillEffectWorld& world)
{
    ++e.stepCount;
    const std::optional<Vec3> at = e.hasCharacter ? characterAt(world, e.characterKey) : std::nullopt;
    if (!at)
    {
        e.life = 0;
        return;
    }
    const Vec3 p = *at;
    // The first two steps each add a set of orbiting sparks of 20 lives, bound to the same
    // character, to announce the strike.
    if (e.stepCount <= 2)
    {
        SkillEffect& glow = addEffect(SkillEffectKind::OrbitSparks, nullptr, p, e.angles, e.lightColour, 1);
        glow.life = 20;
        glow.characterKey = e.characterKey;
        glow.hasCharacter = e.hasCharacter;
    }
    if (e.stepCount >= e.kindParameter)
    {
        sound(world, "Sound/sKnightSkill3.wav");
        const Vec3 angles{0.0f, 0.0f, facingOf(world, e.characterKey) + 45.0f};
        // The sweep takes over the hit fields, as this effect ends here and reports nothing
        // itself. Without a joint system there is only the sound.
        if (Joint* strike = joint(world, JointKind::Sweep, 0, Vec3{p.x, p.y, p.z + 100.0f}, angles,
                                  ownedByCharacter(e.characterKey), p, 150.0f))
        {
            strike->sendsHits = e.sendsHits;
            strike->skill = e.skill;
            strike->hitSerial = e.hitSerial;
            strike->extraTargetKey = e.extraTargetKey;
        }
        e.life = 0;
    }
}

// Alternates by the life: odd steps draw three sparks, even steps three bolts, both from 120 away
// towards the hand. Without the bone it stays at its last place.
void SkillEffects::stepOrbitSparks(SkillEffect& e, const SkillEffectWorld& world)
{
    std::mt19937& engine = engineOf(world);
    if (e.hasCharacter)
        if (const std::optional<Vec3> at = boneAt(world, e.characterKey, 33, Vec3{0.0f, 0.0f, 10.0f}))
            e.position = *at;
    const bool odd = e.life % 2 != 0;
    for (std::size_t j = 0; j < 3; ++j)
    {
        const float a = belowF(engine, 360);
        const float b = belowF(engine, 360);
        const Vec3 angles{a, 0.0f, b};
        const Vec3 from = e.position + turned(angles, Vec3{0.0f, 120.0f, 0.0f});
        if (odd)
        {
            const float scale = (belowF(engine, 50) + 10.0f) * 0.01f;
            particle(world, ParticleBrightSpark, 2, from, angles, kWhite, scale, e.position);
        }
        else if (Joint* bolt =
                     joint(world, JointKind::Bolt, BoltSweepSpark, from, angles, JointLink{}, e.position, 10.0f))
        {
            // Replaces the values the joint was spawned with, to keep these bolts short and brief;
            // skipped when there is no joint system.
            bolt->speed = 10.0f;
            bolt->life = 10;
            bolt->maxTail = 10;
        }
        // Each pass fills one axis, so x, y and z hold three unrelated spins and spinSpeeds three
        // sizes of 1.6 to 3.0.
        const float spin = belowF(engine, 360);
        const float size = static_cast<float>(8 + masked(engine, 7)) * 0.2f;
        (j == 0 ? e.spinAngles.x : j == 1 ? e.spinAngles.y : e.spinAngles.z) = spin;
        (j == 0 ? e.spinSpeeds.x : j == 1 ? e.spinSpeeds.y : e.spinSpeeds.z) = size;
    }
}

// Runs by stepCount in overlapping phases: spirits gather on steps 1 to 8, flare loops show on 6
// to 12 and the shock is started on 10 to 12. After step 12 it does nothing more and leaves the
// life alone.
void SkillEffects::tickCharge(SkillEffect& e, const SkillEffectWorld& world, float /*flicker*/)
{
    ++e.stepCount;
    if (e.stepCount > 12)
        return;
    const std::optional<Vec3> at = e.hasCharacter ? characterAt(world, e.characterKey) : std::nullopt;
    if (!at)
    {
        // The next step counts to 13 and returns at the top, so a charge that loses its character
        // does not start again if the character comes back.
        e.stepCount = 12;
        return;
    }
    std::mt19937& engine = engineOf(world);
    const Vec3 p = *at;
    const float h = facingOf(world, e.characterKey);
    const Vec3 ahead = turned(Vec3{0.0f, 0.0f, h}, Vec3{0.0f, -1.0f, 0.0f});
    const Vec3 angles{0.0f, 0.0f, h};
    if (e.stepCount == 8)
        sound(world, "Sound/sKnightSkill2.wav");
    if (e.stepCount <= 8)
    {
        const Vec3 q = boneAt(world, e.characterKey, 33, Vec3{}).value_or(p + Vec3{0.0f, 0.0f, 100.0f});
        // Moved 300 ahead of the hand before the joints are made: they are tied to this effect by
        // its id.
        e.position = Vec3{q.x + 300.0f * ahead.x, q.y + 300.0f * ahead.y, q.z};
        for (int i = 0; i < 3; ++i)
        {
            // The spirits start around a point 1400 behind the character, up to 300 off on each
            // axis.
            const Vec3 point{p.x - 1400.0f * ahead.x + belowF(engine, 601) - 300.0f,
                             p.y - 1400.0f * ahead.y + belowF(engine, 601) - 300.0f,
                             p.z + 120.0f + belowF(engine, 601) - 300.0f};
            joint(world, JointKind::Orbit, OrbitConvergingSpirit, point, angles, ownedByEffect(e.id), point, 40.0f);
        }
    }
    if (e.stepCount >= 6)
    {
        // The loops move forward by 10 a step: 80 ahead on step 6, 100 on step 8 and 140 on step
        // 12.
        const float k = static_cast<float>(e.stepCount - 8) * 10.0f + 100.0f;
        const Vec3 point{p.x + k * ahead.x, p.y + k * ahead.y, p.z + 120.0f};
        for (int i = 0; i < 2; ++i)
        {
            const std::size_t index = pending.size();
            addEffect(SkillEffectKind::FlareLoops, nullptr, point, angles, kWhite, FlareLoopsSinking).life = 10;
            stepSpawned(index, world, 1.0f);
        }
    }
    // Called on each of steps 10, 11 and 12, and only for a charge that was given a timer key.
    if (e.stepCount >= 10 && e.hasTimerKey && world.startShock)
        world.startShock(e.timerKey);
}

} // namespace zq
