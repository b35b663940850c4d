// Monster skill requests turned into skill effects, joints and particles, and the stone ring.
#include "effects/EffectConstants.hpp"
#include "effects/SkillEffectRules.hpp"
#include "effects/SkillEffects.hpp"
#include "graphics/ModelLibrary.hpp"
#include "world/SkillEffectRequest.hpp"

namespace zq
{

using namespace skillrules;

namespace
{

using effectconstants::kWhite;

} // namespace

// Turns one offset of 220 by eight steps of 45 degrees, which spaces the points evenly around the
// centre. Each point gets an explosion and two shards, one lifted and one bouncing, so a ring
// makes 8 explosions and 16 shards.
void SkillEffects::spawnStoneRing(Vec3 centre, const SkillEffectWorld& world)
{
    for (int i = 0; i < 8; ++i)
    {
        const Vec3 angles{0.0f, 0.0f, 45.0f * static_cast<float>(i)};
        const Vec3 p = centre + turned(angles, Vec3{0.0f, -220.0f, 0.0f});
        spawnExplosion(p, world);
        spawnShard(p, angles, kWhite, ShardLifted, world, false);
        spawnShard(p, angles, kWhite, ShardBouncing, world, false);
    }
}

// Turns one request into effects, with the request's kind choosing the branch. The caster's key
// matters only for a fire ball that follows its caster and for the bomb; the other kinds are not
// tied to the caster here.
void SkillEffects::spawnCharacterSkill(const SkillEffectRequest& request, std::uint16_t casterKey,
                                       const SkillEffectWorld& world)
{
    std::mt19937& engine = engineOf(world);
    const Vec3 p = request.position;
    const Vec3 angles = request.angles;
    const Vec3 colour = request.colour;
    const std::int32_t subtype = request.subtype;

    switch (request.kind)
    {
    case SkillRequestKind::StoneRing:
        spawnStoneRing(p, world);
        break;
    case SkillRequestKind::Inferno:
    {
        // Subtype 1 is the orange form that lasts 35 steps instead of 15. Both forms use a fixed
        // colour and ignore the one in the request.
        const bool hot = subtype == 1;
        SkillEffect& e = addEffect(SkillEffectKind::Inferno, loadSkillModel("Skill/Inferno01.bmd"), p, angles,
                                   hot ? Vec3{1.0f, 0.5f, 0.2f} : Vec3{0.8f, 0.8f, 0.8f}, subtype);
        e.life = hot ? 35 : 15;
        e.brightMesh = -2;
        e.scale = 0.9f;
        e.animationSpeed = 0.5f;
        break;
    }
    case SkillRequestKind::FireCircles:
    {
        // The inner circle is filled in completely before the outer one is added, so nothing
        // depends on the first reference after the second addEffect call.
        SkillEffect& inner =
            addEffect(SkillEffectKind::InnerCircle, loadSkillModel("Skill/Circle01.bmd"), p, angles, colour, 0);
        inner.life = 45;
        inner.brightMesh = 0;
        SkillEffect& outer =
            addEffect(SkillEffectKind::OuterCircle, loadSkillModel("Skill/Circle02.bmd"), p, angles, colour, 0);
        outer.life = 40;
        outer.brightMesh = 0;
        break;
    }
    case SkillRequestKind::Meteor:
    {
        // Starts 400 above the requested point and off to one side in x, and uses a fixed tilt
        // instead of the request's angles.
        const Vec3 from{p.x + 130.0f + maskedF(engine, 31), p.y, p.z + 400.0f};
        SkillEffect& e = addEffect(SkillEffectKind::Meteor, loadSkillModel("Skill/Fire01.bmd"), from,
                                   Vec3{0.0f, 20.0f, 0.0f}, colour, 0);
        e.brightMesh = 1;
        e.life = 40;
        // Sizes vary in steps of a tenth: a draw of 5 gives a scale of 1.5.
        e.scale = static_cast<float>(10 + masked(engine, 7)) * 0.1f;
        e.velocity = Vec3{0.0f, 0.0f, -50.0f};
        break;
    }
    case SkillRequestKind::FireBall:
        // Subtype 2 is really a falling meteor. Unlike the Meteor request it starts at the given
        // point with the given angles, so the caller must choose the height.
        if (subtype == 2)
        {
            SkillEffect& e =
                addEffect(SkillEffectKind::Meteor, loadSkillModel("Skill/Fire01.bmd"), p, angles, colour, MeteorUnlit);
            e.brightMesh = 1;
            e.life = 40;
            e.scale = static_cast<float>(10 + masked(engine, 7)) * 0.1f;
            e.velocity = Vec3{0.0f, 0.0f, -50.0f};
        }
        else
        {
            SkillEffect& e = addEffect(SkillEffectKind::FireBall, loadSkillModel("Skill/Fire01.bmd"),
                                       p + Vec3{0.0f, 0.0f, 120.0f}, angles, colour, subtype);
            e.brightMesh = 1;
            e.life = 60;
            e.scale = static_cast<float>(8 + masked(engine, 3)) * 0.1f;
            e.velocity = Vec3{0.0f, -50.0f, 0.0f};
            // Without this flag the ball is not linked to its caster and flies on its own.
            if (request.followCaster)
            {
                e.characterKey = casterKey;
                e.hasCharacter = true;
            }
        }
        break;
    case SkillRequestKind::FlashBeam:
    {
        SkillEffect& e = addEffect(SkillEffectKind::FlashBeam, nullptr, p, angles,
                                   subtype == 1 ? Vec3{1.0f, 0.4f, 0.2f} : Vec3{0.5f, 0.7f, 1.0f}, subtype);
        e.life = 20;
        e.scale = 16.0f;
        // Turned into the world direction once, here. The fire ball, staff and orb store their
        // velocity unturned, along their own axes.
        e.velocity = turned(angles, Vec3{0.0f, -50.0f, 0.0f});
        break;
    }
    case SkillRequestKind::FallingStaff:
    {
        // The staff is an item model, so it comes from the model library and not from
        // loadSkillModel. Without a library the effect is still added, only with no model.
        Model* staff = modelLibrary != nullptr ? modelLibrary->load("Item/Staff09.bmd", "Item/") : nullptr;
        SkillEffect& e = addEffect(SkillEffectKind::FallingStaff, staff, p + Vec3{0.0f, 0.0f, 280.0f},
                                   Vec3{angles.x + 20.0f, angles.y, angles.z}, colour, 0);
        e.life = 30;
        e.brightMesh = -2;
        e.scale = 1.0f;
        e.animationSpeed = 0.0f;
        e.velocity = Vec3{0.0f, -80.0f, -10.0f};
        break;
    }
    case SkillRequestKind::Bomb:
    {
        // With skill 0, no own cast and a piercing value of 0, the bomb is for show: tickShot
        // reports no area hit when it goes off, and shotHitCheck takes the path that only ends it.
        SkillCast shot;
        shot.skill = 0;
        shot.casterKey = casterKey;
        shot.hasTarget = false;
        shot.ownCast = false;
        shot.extraTargetKey = 0xFFFF;
        shot.hitDelay = 1;
        shot.colour = colour;
        spawnArrow(ArrowKind::Bomb, p, angles, shot, 0, world);
        break;
    }
    case SkillRequestKind::Blast:
    {
        // Separate statements fix the order in which the random engine is used, first x, then y,
        // then z.
        const float x = p.x + 200.0f + belowF(engine, 100);
        const float y = p.y - 50.0f + belowF(engine, 100);
        const float z = p.z + 300.0f + belowF(engine, 500);
        const Vec3 at{x, y, z};
        const Vec3 tilt{0.0f, 20.0f, 0.0f};
        SkillEffect& e =
            addEffect(SkillEffectKind::FallingBlast, loadSkillModel("Skill/Blast01.bmd"), at, tilt, colour, 0);
        e.life = 30;
        e.brightMesh = 0;
        e.scale = static_cast<float>(10 + masked(engine, 7)) * 0.1f;
        // Each blast falls at its own speed of at least 50: a draw of 20 gives -70.
        e.velocity = Vec3{0.0f, 0.0f, -50.0f - belowF(engine, 50)};
        joint(world, JointKind::Energy, EnergyBeam, at, tilt, ownedByEffect(e.id), at, 100.0f);
        break;
    }
    case SkillRequestKind::FallingStar:
    {
        // Needs a target that can still be found. Otherwise nothing is added and the sound stays
        // out too.
        if (!request.target)
            break;
        const std::optional<Vec3> target = characterAt(world, *request.target);
        if (!target)
            break;
        const float x = target->x + belowF(engine, 200);
        const float y = target->y - 100.0f + belowF(engine, 200);
        const Vec3 at{x, y, target->z + 500.0f};
        SkillEffect& e = addEffect(SkillEffectKind::FallingStar, nullptr, at, angles, Vec3{}, 0);
        e.verticalSpeed = -20.0f;
        // The random part keeps stars that start together from ending together: a draw of 7 gives
        // 22 steps.
        e.life = 15 + below(engine, 15);
        e.anchor = at;
        e.previousLightColour = e.lightColour;
        sound(world, "Sound/eMeteorite.wav");
        break;
    }
    case SkillRequestKind::PiercingOrb:
    {
        // The same offset, scale and speed as an ordinary arrow in spawnArrow, so the orb leaves
        // from where an arrow would.
        const Vec3 at = p + turned(angles, Vec3{-10.0f, -60.0f, 135.0f});
        SkillEffect& e = addEffect(SkillEffectKind::PiercingOrb, nullptr, at, angles, colour, 1);
        e.life = 30;
        e.animationSpeed = 1.0f;
        e.scale = 0.8f;
        e.velocity = Vec3{0.0f, -70.0f, 0.0f};
        spawnPiercing(e.id, at, angles, colour, world, PiercingWide);
        break;
    }
    case SkillRequestKind::Joint:
    {
        JointLink link;
        Vec3 anchor = p;
        if (request.target)
        {
            // The owner is linked even if its position cannot be found; the anchor then stays at
            // the requested point instead of 80 above the target.
            link.ownerKey = *request.target;
            link.hasOwner = true;
            if (const std::optional<Vec3> target = characterAt(world, *request.target))
                anchor = *target + Vec3{0.0f, 0.0f, 80.0f};
        }
        joint(world, request.jointKind, subtype, p, angles, link, anchor, request.scale);
        break;
    }
    case SkillRequestKind::Particle:
        // Subtype 1 chooses thunder, and every other value gives fire.
        particle(world, subtype == 1 ? ParticleType::Thunder : ParticleType::Fire, 0, p, angles, colour, 1.0f);
        break;
    }
}

} // namespace zq
