// Arrows and bolts (SkillEffectKind::Shot): how each arrow kind is made, how it flies and lights the ground, what it
// hits, and the piercing flash that rides on a shot.
#include "effects/SkillEffectRules.hpp"
#include "effects/SkillEffects.hpp"

#include <array>

namespace zq
{

using namespace skillrules;

namespace
{

// One row of the table that spawnArrow copies into a new shot; tickShot and shotHitCheck then work
// on the copy, never on the row.
struct ArrowLook
{
    const char* model; ///< null: no model
    std::int32_t brightMesh;
    float scale;
    Vec3 velocity;
    float verticalSpeed;
    std::int32_t life;
    float startY;   ///< how far ahead of the shooter it starts
    bool fromAbove; ///< starts 130 straight above the shooter
};

constexpr Vec3 kDefaultSpeed{0.0f, -70.0f, 0.0f};

// Indexed by the number of the ArrowKind, so the rows must stay in the order of that enum, and a
// new kind needs its row at the matching place. Where fromAbove is set, startY has no effect.
constexpr std::array<ArrowLook, 16> kArrows{{
    {nullptr, 0, 0.8f, kDefaultSpeed, 0.0f, 30, -60.0f, false},
    {"Skill/Arrow01.bmd", 1, 0.8f, kDefaultSpeed, 0.0f, 30, -60.0f, false},
    {"Skill/ArrowSteel01.bmd", -1, 0.8f, kDefaultSpeed, 0.0f, 30, -60.0f, false},
    {"Skill/ArrowThunder01.bmd", 0, 0.8f, kDefaultSpeed, 0.0f, 30, -60.0f, false},
    {"Skill/ArrowLaser01.bmd", 0, 0.8f, kDefaultSpeed, 0.0f, 30, -60.0f, false},
    {"Skill/ArrowV01.bmd", 0, 0.8f, kDefaultSpeed, 0.0f, 30, -60.0f, false},
    {"Skill/ArrowSaw01.bmd", -1, 0.8f, kDefaultSpeed, 0.0f, 30, -60.0f, false},
    {"Skill/ArrowNature01.bmd", -2, 0.8f, kDefaultSpeed, 0.0f, 30, -60.0f, false},
    {"Skill/ArrowBomb01.bmd", 0, 1.0f, {0.0f, -30.0f, 0.0f}, -10.0f, 40, -60.0f, false},
    {"Skill/ArrowWing01.bmd", 0, 1.8f, {0.0f, -50.0f, 0.0f}, 0.0f, 30, -60.0f, false},
    {nullptr, -2, 1.0f, {0.0f, -30.0f, 0.0f}, 0.0f, 30, -60.0f, true},
    {"Skill/ArrowDouble01.bmd", -2, 1.0f, kDefaultSpeed, 0.0f, 30, -60.0f, true},
    {"Skill/Arrow_Spark.bmd", 0, 0.8f, kDefaultSpeed, 0.0f, 30, -60.0f, false},
    {"Skill/ArrowImpact.bmd", 0, 1.5f, kDefaultSpeed, 0.0f, 30, -60.0f, false},
    {"Skill/LaceArrow.bmd", 0, 0.8f, kDefaultSpeed, 0.0f, 30, -108.0f, false},
    {"Skill/ArrowNetherwing.bmd", 0, 0.58f, {0.0f, -50.0f, 0.0f}, 0.0f, 30, -30.0f, false},
}};

// shotHitCheck draws an index below 7 for this table, so a change of its size must be made there
// too.
constexpr std::array<const char*, 7> kBlowSounds{
    "Sound/eShortBlow1.wav", "Sound/eShortBlow2.wav", "Sound/eShortBlow3.wav", "Sound/eBlow1.wav",
    "Sound/eBlow2.wav",      "Sound/eBlow3.wav",      "Sound/eBlow4.wav"};

constexpr Vec3 kPlainArrowLight{0.6f, 0.8f, 0.8f};

/// Four sparks each jittered up to 8 units along every axis.
void jitteredSparks(const SkillEffect& e, const SkillEffectWorld& world)
{
    std::mt19937& engine = engineOf(world);
    for (int i = 0; i < 4; ++i)
    {
        const Vec3 at{e.position.x + maskedF(engine, 15) - 8.0f, e.position.y + maskedF(engine, 15) - 8.0f,
                      e.position.z + maskedF(engine, 15) - 8.0f};
        particle(world, ParticleType::Bubble, 1, at, e.angles, e.lightColour, 1.0f);
    }
}

// Accepts null so that the result of particle can be handed straight in, whether or not a particle
// was made.
void setLifetime(Particle* p, std::int32_t lifetime)
{
    if (p != nullptr)
        p->lifetime = lifetime;
}

} // namespace

// Runs one step of a shot: the switch lights the ground, adds particles and moves what is special
// to the kind, then the shared hit check runs on the position as it stands after that. Flicker
// scales the light colours, so the glow varies from step to step with the value passed in.
void SkillEffects::tickShot(SkillEffect& e, const SkillEffectWorld& world, float flicker)
{
    std::mt19937& engine = engineOf(world);
    Vec3& p = e.position;
    // The way from the previous position to the current one. Lace and Netherwing place their shine
    // 65 and 70 percent back along it, so that it trails behind the arrow.
    const Vec3 trail = p - e.previousPosition;
    switch (e.arrowKind)
    {
    case ArrowKind::Plain:
    {
        const Vec3 c{0.8f * flicker, 0.5f * flicker, 0.2f * flicker};
        light(world, p, c, 2);
        particle(world, ParticleType::Fire, 0, p, e.angles, c, 1.0f);
        break;
    }
    case ArrowKind::Nature:
        light(world, p, kPlainArrowLight * flicker, 2);
        for (int i = 0; i < 4; ++i)
        {
            const std::int32_t subtype = below(engine, 3);
            const Vec3 at{p.x + maskedF(engine, 31) - 16.0f, p.y + maskedF(engine, 63) - 32.0f,
                          p.z + maskedF(engine, 31) - 16.0f};
            particle(world, ParticleType::Petal, subtype, at, e.angles, e.lightColour, 1.0f);
        }
        // A spin of 30 a step makes a full turn in 12 steps.
        e.angles.y += 30.0f;
        break;
    case ArrowKind::Bomb:
        light(world, p, kPlainArrowLight * flicker, 2);
        jitteredSparks(e, world);
        // The height changes by the old speed before the speed drops by 1, so from a speed of -10
        // the bomb falls 10, then 11, then 12.
        p.z += e.verticalSpeed;
        e.verticalSpeed -= 1.0f;
        if (const float ground = groundAt(world, p.x, p.y); ground > p.z)
        {
            // A bounce puts the bomb back on the ground, cuts its forward speed to 40 percent and
            // reverses the fall at 40 percent: a vertical speed of -20 becomes 8 and a forward
            // speed of -30 becomes -12. Each further bounce shrinks both again.
            p.z = ground;
            e.velocity.y *= 0.4f;
            e.verticalSpeed *= -0.4f;
        }
        // A bomb that reaches life 1 goes off where it is, even if it met nobody. Only a bomb with
        // a skill reports an area hit here; the one made by spawnCharacterSkill has skill 0 and
        // just explodes.
        if (e.life == 1)
        {
            spawnExplosion(p, world);
            if (e.skill != 0)
                reportAreaHit(e, p, 100.0f, world);
        }
        break;
    case ArrowKind::Wing:
        light(world, p, kPlainArrowLight * flicker, 2);
        jitteredSparks(e, world);
        particle(world, ParticleType::Smoke, 0, p, e.angles, e.lightColour, 1.0f);
        break;
    case ArrowKind::FlareBolt:
        // The bolt itself flies at its anchor; it only lights and spins, and never hits by itself.
        light(world, e.anchor, Vec3{0.2f * flicker, 0.4f * flicker, flicker}, 2);
        e.angles.y += 30.0f;
        // spawnArrow leaves out the piercing flash for this kind, so it is made here instead, and
        // the equality test ties it to the step at life 13.
        if (e.subtype != ShotPlain && e.life == 13)
            spawnPiercing(e.id, p, e.angles, e.lightColour, world, PiercingNarrow);
        // Leaves before the shared hit check at the end of the method.
        return;
    case ArrowKind::Double:
        light(world, p, Vec3{0.2f * flicker, 0.4f * flicker, flicker}, 2);
        e.angles.y += 30.0f;
        break;
    case ArrowKind::Spark:
    {
        const Vec3 c{flicker, 0.55f * flicker, 0.15f * flicker};
        light(world, p, c, 2);
        particle(world, ParticleType::Fire, 0, p, e.angles, c, 1.0f);
        break;
    }
    case ArrowKind::Impact:
    {
        const Vec3 c{0.72f * flicker, 0.85f * flicker, flicker};
        light(world, p, c, 2);
        setLifetime(particle(world, ParticleType::Shine, 0, p, e.angles, c, 0.8f), 6);
        break;
    }
    case ArrowKind::Lace:
    {
        light(world, p, Vec3{flicker, 0.45f * flicker, 0.65f * flicker}, 2);
        // One random bit picks between an orange and a pink tint for the shine, while the ground
        // light keeps a single colour.
        const Vec3 c = masked(engine, 1) == 1 ? Vec3{flicker, 0.75f * flicker, 0.35f * flicker}
                                              : Vec3{flicker, 0.5f * flicker, 0.75f * flicker};
        setLifetime(particle(world, ParticleType::Shine, 3, p - trail * 0.65f, e.angles, c, 0.42f), 7);
        break;
    }
    case ArrowKind::Netherwing:
    {
        const Vec3 c{flicker, 0.42f * flicker, 0.12f * flicker};
        light(world, p, c, 2);
        setLifetime(particle(world, ParticleType::Shine, 2, p - trail * 0.7f, e.angles, c, 0.4f), 6);
        break;
    }
    // These kinds only light the ground. The switch has no default branch, so a kind added without
    // a case would fly dark but still reach the hit check.
    case ArrowKind::None:
    case ArrowKind::Steel:
    case ArrowKind::Thunder:
    case ArrowKind::Laser:
    case ArrowKind::Vee:
    case ArrowKind::Saw:
        light(world, p, kPlainArrowLight * flicker, 2);
        break;
    }
    shotHitCheck(e, world);
}

// Takes one of two paths by the piercing value given to spawnArrow. At zero the shot only ends
// when it meets someone and reports nothing; otherwise it looks for hits itself and reports them
// through reportAreaHit.
void SkillEffects::shotHitCheck(SkillEffect& e, const SkillEffectWorld& world)
{
    if (e.piercing == 0)
    {
        // A plain shot only ends; the hit itself comes from the server.
        if (!world.firstInRadius)
            return;
        if (world.firstInRadius(e.position, 100.0f, e.hasCharacter ? e.characterKey : std::uint16_t{0xFFFF}))
        {
            e.life = 0;
            if (e.arrowKind == ArrowKind::Bomb || e.arrowKind == ArrowKind::FlareBolt)
                spawnExplosion(e.position, world);
        }
        return;
    }
    // Set from ownCast in spawnArrow: piercing shots of other casters are drawn here but report no
    // hits, so they also never end in this method.
    if (!e.sendsHits)
        return;
    std::mt19937& engine = engineOf(world);
    // An odd draw skips the whole step, including the wait count below. A wait of 2 therefore
    // takes two even draws to run out and a third before the next hit can be tested, which is
    // usually more than three steps.
    if ((draw(engine) & 1U) != 0)
        return;
    if (e.skill == SkillPiercingShot && e.kindParameter > 0)
    {
        --e.kindParameter;
        return;
    }
    // Without a hit the shot keeps its life and tries again in a later step.
    if (!reportAreaHit(e, e.position, 100.0f, world))
        return;
    // spawnArrow gives this subtype to the arrows of SkillPiercingShot. Their life is left alone,
    // so one arrow can report several hits, with kindParameter as the pause between them: 5 for a
    // bomb, 2 for an ordinary arrow.
    if (e.skill == SkillPiercingShot && e.subtype == ShotFliesOn)
    {
        // Flies on and waits a few steps before it may hit again.
        e.kindParameter =
            (e.arrowKind == ArrowKind::FlareBolt && e.life > 14) || e.arrowKind == ArrowKind::Bomb ? 5 : 2;
        joint(world, JointKind::FlareSpark, FlareSpiral, e.position, e.angles, ownedByEffect(e.id), e.position, 30.0f);
        return;
    }
    e.life = 0;
    if (e.skill != SkillIceArrow && e.skill != SkillPiercingShot)
        sound(world, kBlowSounds[static_cast<std::size_t>(below(engine, 7))]);
    if (e.arrowKind == ArrowKind::Bomb || e.arrowKind == ArrowKind::FlareBolt || e.skill == SkillPiercingShot)
        spawnExplosion(e.position, world);
}

void SkillEffects::spawnArrow(ArrowKind arrowKind, Vec3 origin, Vec3 angles, const SkillCast& shot,
                              std::int32_t piercing, const SkillEffectWorld& world)
{
    // A number cast past the kinds adds nothing rather than reading past the table.
    const auto number = static_cast<std::int32_t>(arrowKind);
    if (number < 0 || number >= static_cast<std::int32_t>(kArrows.size()))
        return;
    const ArrowLook& look = kArrows[static_cast<std::size_t>(number)];
    // The offset is turned with the shooter, and forward is negative y, as in the velocities: a
    // startY of -60 begins 60 ahead and 135 up. The start from above is not turned, as it has no
    // sideways part.
    const Vec3 start =
        look.fromAbove ? origin + Vec3{0.0f, 0.0f, 130.0f} : origin + turned(angles, Vec3{-10.0f, look.startY, 135.0f});
    SkillEffect& arrow =
        addEffect(SkillEffectKind::Shot, look.model != nullptr ? loadSkillModel(look.model) : nullptr, start, angles,
                  shot.colour, shot.skill == SkillPiercingShot ? ShotFliesOn : ShotPlain);
    arrow.arrowKind = arrowKind;
    arrow.animationSpeed = 1.0f;
    arrow.characterKey = shot.casterKey;
    arrow.hasCharacter = true;
    // Decides whether shotHitCheck may report hits for a piercing arrow.
    arrow.sendsHits = shot.ownCast;
    arrow.extraTargetKey = shot.extraTargetKey;
    arrow.skill = shot.skill;
    arrow.hitSerial = castSerial;
    arrow.piercing = piercing;
    arrow.brightMesh = look.brightMesh;
    arrow.scale = look.scale;
    arrow.velocity = look.velocity;
    arrow.verticalSpeed = look.verticalSpeed;
    arrow.life = look.life;
    // Replaces the caller's colour on the arrow only; the piercing flash below still takes
    // shot.colour.
    if (arrowKind == ArrowKind::Netherwing)
        arrow.lightColour = Vec3{1.0f, 0.42f, 0.12f};
    // Copied once scale and colour are final, so the previous and current values agree from the
    // start. Done before the Netherwing colour, it would keep the old one.
    arrow.previousScale = arrow.scale;
    arrow.previousLightColour = arrow.lightColour;
    // The joints and the flash are tied to the arrow by this id rather than by the reference.
    const std::int32_t id = arrow.id;

    if (arrowKind == ArrowKind::Double)
        joint(world, JointKind::Energy, EnergyBeam, start, angles, ownedByEffect(id), start, 100.0f);
    if (arrowKind == ArrowKind::FlareBolt)
    {
        // Lies 100 further ahead of the start and 15 higher; tickShot lights the ground from this
        // point, not from the position.
        arrow.anchor = start + turned(angles, Vec3{-10.0f, -100.0f, 15.0f});
        const Vec3 anchor = arrow.anchor;
        // Only the heading goes to the four flares, without pitch or roll. The second one alone
        // retargets, and the test is needed because joint may return null.
        for (int i = 0; i < 4; ++i)
            if (Joint* bolt = joint(world, JointKind::ConvergingFlare, 11, anchor, Vec3{0.0f, 0.0f, angles.z},
                                    ownedByEffect(id), anchor, 50.0f))
                bolt->retargets = i == 1;
        sound(world, "Sound/eMeteorite.wav");
    }
    // A bomb gets no flash at all, and a FlareBolt gets its flash later, in tickShot.
    if (shot.skill == SkillPiercingShot && arrowKind != ArrowKind::Bomb && arrowKind != ArrowKind::FlareBolt)
        spawnPiercing(id, start, angles, shot.colour, world, PiercingNarrow);
}

// Adds a flash linked to its parent by id, with four spirals that belong to the flash and not to
// the parent. Arrows use the narrow form, the orb of spawnCharacterSkill the wide one.
void SkillEffects::spawnPiercing(std::int32_t parentId, Vec3 position, Vec3 angles, Vec3 colour,
                                 const SkillEffectWorld& world, std::int32_t wide)
{
    const bool isWide = wide != 0;
    SkillEffect& flash =
        addEffect(SkillEffectKind::PiercingFlash, loadSkillModel("Skill/Piercing.bmd"), position, angles, colour, wide);
    flash.previousLightColour = colour;
    flash.brightMesh = 0;
    if (isWide)
        flash.hiddenMesh = 0;
    flash.anchor = position;
    flash.savedAngles = angles;
    flash.parentId = parentId;
    flash.life = 100;
    flash.scale = 1.0f;
    flash.previousScale = 1.0f;
    const std::int32_t id = flash.id;
    for (std::int32_t subtype = 0; subtype < 4; ++subtype)
    {
        Joint* ring = joint(world, JointKind::Spiral, subtype, position, angles, ownedByEffect(id), position,
                            isWide ? 24.0f : 12.0f);
        // Only the wide form overrides width and colour, giving thick orange spirals; narrow ones
        // keep what joint gave them. The previous colour is set as well, so it does not lag behind
        // the new one.
        if (ring != nullptr && isWide)
        {
            ring->width = 40.0f;
            ring->colour = Vec3{1.0f, 0.5f, 0.0f};
            ring->previousColour = ring->colour;
        }
    }
    sound(world, "Sound/sAquaFlash.wav");
}

} // namespace zq
