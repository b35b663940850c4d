// What a cast shows, by skill number: the effects with their models, start points, speeds and lifetimes, the
// joints and particles beside them, the immediate area hits of own casts, and the cast's sound.
#include "effects/EffectConstants.hpp"
#include "effects/SkillEffectKinds.hpp"
#include "effects/SkillEffectRules.hpp"
#include "effects/SkillEffects.hpp"
#include "graphics/ModelLibrary.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace zq
{

using namespace skillrules;

namespace
{

using effectconstants::kWhite;

/// The heading from one point to another, 0 facing -y and 90 facing +x.
float headingTowards(Vec3 from, Vec3 to)
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    if (std::abs(dx) < 0.0001f)
        return dy < 0.0f ? 0.0f : 180.0f;
    if (std::abs(dy) < 0.0001f)
        return dx < 0.0f ? 270.0f : 90.0f;
    float heading = std::atan(dy / dx) * 57.2958f + 90.0f;
    if (dx < 0.0f)
        heading += 180.0f;
    return heading;
}

/// The first of the caster's two type values; -1 when the scene has no such answer.
std::int32_t firstPairValue(const SkillEffectWorld& world, std::uint16_t key)
{
    return world.typeInfo ? world.typeInfo(key).first : -1;
}

float bodyHeight(const SkillEffectWorld& world, std::uint16_t key)
{
    return world.mountHeight ? world.mountHeight(key) : 0.0f;
}

/// Casters whose first type value is this fire three magic balls; 34 lights from both hands; 12 throws a snowball.
constexpr std::int32_t kTripleCaster = 18;
constexpr std::int32_t kHandBeamCaster = 34;
constexpr std::int32_t kSnowballCaster = 12;
/// The caster's right hand.
constexpr std::int32_t kHandBone = 33;

/// One cast being spawned: the places worked out once, and one function per skill, each answering the sound the
/// cast plays (null for none; a cast whose needs are not met plays nothing).
struct CastSpawn
{
    SkillEffects& effects;
    const SkillCast& cast;
    const SkillEffectWorld& world;
    std::mt19937& engine;
    Vec3 caster;                ///< where the caster stands
    float facing = 0.0f;        ///< the caster's heading
    std::optional<Vec3> target; ///< where the target stands, when the cast has one and it is known
    float heading = 0.0f;       ///< from the caster towards the target, else the caster's facing
    Vec3 cell;                  ///< the centre of the cast's ground cell, at height 0
    Vec3 colour;                ///< the cast's light colour

    Vec3 facingAngles() const { return Vec3{0.0f, 0.0f, facing}; }
    Vec3 headingAngles() const { return Vec3{0.0f, 0.0f, heading}; }
    Vec3 onGround(Vec3 at) const { return Vec3{at.x, at.y, groundAt(world, at.x, at.y)}; }

    SkillEffect& add(SkillEffectKind kind, const char* model, Vec3 position, Vec3 angles, Vec3 light,
                     std::int32_t subtype = 0)
    {
        return effects.addEffect(kind, model != nullptr ? effects.loadSkillModel(model) : nullptr, position, angles,
                                 light, subtype);
    }

    /// The effect reports its area hits as this cast's when the cast is own.
    void carryHits(SkillEffect& e) const
    {
        e.sendsHits = cast.ownCast;
        e.extraTargetKey = cast.extraTargetKey;
        e.skill = cast.skill;
        e.hitSerial = effects.castSerial;
    }
    void carryHits(Joint& joint) const
    {
        joint.sendsHits = cast.ownCast;
        joint.skill = cast.skill;
        joint.hitSerial = effects.castSerial;
        joint.extraTargetKey = cast.extraTargetKey;
    }
    static void bind(SkillEffect& e, std::uint16_t key, bool known)
    {
        e.characterKey = key;
        e.hasCharacter = known;
    }
    void bindToCaster(SkillEffect& e) const { bind(e, cast.casterKey, true); }
    void bindToTarget(SkillEffect& e) const { bind(e, cast.targetKey, cast.hasTarget); }
    void nextSerialIfOwn() const
    {
        if (cast.ownCast)
            ++effects.castSerial;
    }

    const char* spawn();

    const char* poison();
    const char* meteor();
    const char* lightning();
    const char* fireBall();
    const char* flame();
    const char* ice();
    const char* tornado();
    const char* evilSpirit();
    const char* hellFire();
    const char* magicBalls();
    const char* aquaFlash();
    const char* blast();
    const char* inferno();
    const char* glowBall();
    const char* spreadShot();
    const char* ringOnTarget();
    const char* casterRing();
    const char* weaponSweep();
    const char* weaponThrow();
    const char* charge();
    const char* ridingSpear();
    const char* swellLife();
    const char* ringBlast();
    const char* arrowShot();
    const char* meteorStorm();
    const char* strike();
    const char* magicFan();
};

const char* CastSpawn::spawn()
{
    switch (cast.skill)
    {
    case SkillPoison:
        return poison();
    case SkillMeteor:
        return meteor();
    case SkillLightning:
        return lightning();
    case SkillFireBall:
        return fireBall();
    case SkillFlame:
        return flame();
    case SkillIce:
        return ice();
    case SkillTornado:
        return tornado();
    case SkillEvilSpirit:
        return evilSpirit();
    case SkillHellFire:
        return hellFire();
    case SkillMagicBalls:
        return magicBalls();
    case SkillAquaFlash:
        return aquaFlash();
    case SkillBlast:
        return blast();
    case SkillInferno:
        return inferno();
    case SkillGlowBall:
        return glowBall();
    case SkillSpreadShot:
        return spreadShot();
    case SkillBlueRing:
    case SkillGreenRing:
    case SkillOrangeRing:
        return ringOnTarget();
    case SkillWeaponSweep:
        return weaponSweep();
    case SkillWeaponThrow:
        return weaponThrow();
    case SkillCharge:
        return charge();
    case SkillRidingSpear:
        return ridingSpear();
    case SkillSwellLife:
        return swellLife();
    case SkillRingBlast:
        return ringBlast();
    case SkillIceArrow:
    case SkillPiercingShot:
        return arrowShot();
    case SkillMeteorStorm:
        return meteorStorm();
    case SkillStrike:
        return strike();
    case SkillMagicFan:
        return magicFan();
    default:
        if (cast.skill >= SkillCasterRingFirst && cast.skill <= SkillCasterRingLast)
            return casterRing();
        return nullptr;
    }
}

const char* CastSpawn::poison()
{
    if (!target)
        return nullptr;
    if (world.hasBody && world.hasBody(cast.casterKey))
    {
        SkillEffect& cloud = add(SkillEffectKind::Poison, "Skill/Poison01.bmd", *target, facingAngles(), colour);
        cloud.brightMesh = 1;
        cloud.life = 40;
        cloud.scale = 1.0f;
    }
    for (int i = 0; i < 10; ++i)
        particle(world, ParticleSmoke, 1, *target, facingAngles(), Vec3{0.4f, 0.6f, 1.0f}, 1.0f);
    return "Sound/pHeartBeat.wav";
}

const char* CastSpawn::meteor()
{
    if (!target)
        return nullptr;
    const float scale = static_cast<float>(10 + masked(engine, 7)) * 0.1f;
    const float x = target->x + 130.0f + maskedF(engine, 31);
    SkillEffect& falling = add(SkillEffectKind::Meteor, "Skill/Fire01.bmd", Vec3{x, target->y, target->z + 400.0f},
                               Vec3{0.0f, 20.0f, 0.0f}, colour);
    falling.scale = scale;
    falling.brightMesh = 1;
    falling.life = 40;
    falling.velocity = Vec3{0.0f, 0.0f, -50.0f};
    return "Sound/eMeteorite.wav";
}

// Two bolts from the caster's hand to the target; casters of one look light it from both hands instead.
const char* CastSpawn::lightning()
{
    if (!cast.hasTarget)
        return nullptr;
    const std::int32_t value = firstPairValue(world, cast.casterKey);
    if (value < 0)
    {
        const Vec3 hand = boneAt(world, cast.casterKey, kHandBone, Vec3{}).value_or(caster + Vec3{0.0f, 0.0f, 100.0f});
        const Vec3 end = target.value_or(hand);
        JointLink link;
        link.ownerKey = cast.targetKey;
        link.hasOwner = cast.hasTarget;
        const Vec3 angles{-60.0f, 0.0f, facing};
        joint(world, JointKind::Bolt, BoltHoming, hand, angles, link, end, 50.0f);
        joint(world, JointKind::Bolt, BoltHoming, hand, angles, link, end, 10.0f);
        particle(world, ParticleThunder, 0, hand, facingAngles(), kWhite, 1.0f);
    }
    else if (value == kHandBeamCaster)
        effects.spawnHandBeams(cast.casterKey, cast.targetKey, target.value_or(caster), world);
    return nullptr;
}

const char* CastSpawn::fireBall()
{
    if (!target)
        return nullptr;
    SkillEffect& ball = add(SkillEffectKind::FireBall, "Skill/Fire01.bmd", caster + Vec3{0.0f, 0.0f, 120.0f},
                            headingAngles(), colour, 1);
    ball.brightMesh = 1;
    ball.life = 60;
    ball.scale = static_cast<float>(8 + masked(engine, 3)) * 0.1f;
    ball.velocity = Vec3{0.0f, -50.0f, 0.0f};
    bindToTarget(ball);
    return "Sound/eMeteorite.wav";
}

// Burns at the aimed cell whether or not anyone stands there.
const char* CastSpawn::flame()
{
    SkillEffect& flames = add(SkillEffectKind::Flames, nullptr, onGround(cell), facingAngles(), colour);
    flames.life = 40;
    bindToCaster(flames);
    carryHits(flames);
    nextSerialIfOwn();
    return "Sound/sFlame.wav";
}

const char* CastSpawn::ice()
{
    if (!target)
        return nullptr;
    SkillEffect& block = add(SkillEffectKind::Ice, "Skill/Ice01.bmd", *target, facingAngles(), kWhite);
    block.life = 50;
    block.scale = 0.8f;
    block.animationSpeed = 1.0f;
    block.brightMesh = 0;
    for (int i = 0; i < 5; ++i)
        effects.spawnShard(*target, facingAngles(), colour, ShardBouncing, engine, true);
    return "Sound/sIce.wav";
}

const char* CastSpawn::tornado()
{
    SkillEffect& storm = add(SkillEffectKind::Tornado, "Skill/Storm01.bmd", onGround(caster), facingAngles(), kWhite);
    storm.life = 59;
    storm.brightMesh = 0;
    storm.velocity = Vec3{0.0f, -40.0f, 0.0f};
    bindToCaster(storm);
    carryHits(storm);
    ++effects.castSerial;
    return "Sound/sTornado.wav";
}

// Spirits flying out in four directions and back to the caster; the wide ones carry the hits and the laser.
const char* CastSpawn::evilSpirit()
{
    const Vec3 from = caster + Vec3{0.0f, 0.0f, 100.0f};
    const JointLink link = ownedByCharacter(cast.casterKey);
    for (const float a : {0.0f, 90.0f, 180.0f, 270.0f})
    {
        const Vec3 angles{0.0f, 0.0f, a};
        if (Joint* wide = joint(world, JointKind::Spirit, SpiritDark, from, angles, link, caster, 80.0f))
            carryHits(*wide);
        joint(world, JointKind::Spirit, SpiritDark, from, angles, link, caster, 20.0f);
    }
    nextSerialIfOwn();
    return "Sound/sEvil.wav";
}

const char* CastSpawn::hellFire()
{
    SkillEffect& inner = add(SkillEffectKind::InnerCircle, "Skill/Circle01.bmd", caster, facingAngles(), colour);
    inner.life = 45;
    inner.brightMesh = 0;
    carryHits(inner);
    effects.reportAreaHit(inner, caster, 300.0f, world);
    nextSerialIfOwn();
    SkillEffect& outer = add(SkillEffectKind::OuterCircle, "Skill/Circle02.bmd", caster, facingAngles(), colour);
    outer.life = 40;
    outer.brightMesh = 0;
    return "Sound/sHellFire.wav";
}

const char* CastSpawn::magicBalls()
{
    Model* model = effects.loadSkillModel("Skill/Magic02.bmd");
    static constexpr float kOne[] = {0.0f};
    static constexpr float kThree[] = {10.0f, -10.0f, 0.0f};
    const std::span<const float> offsets =
        firstPairValue(world, cast.casterKey) == kTripleCaster ? std::span<const float>(kThree) : kOne;
    for (const float offset : offsets)
    {
        SkillEffect& ball =
            effects.addEffect(SkillEffectKind::MagicBall, model, caster, Vec3{0.0f, 0.0f, heading + offset}, colour, 0);
        ball.brightMesh = 0;
        ball.life = 20;
        ball.velocity = Vec3{0.0f, -60.0f, 0.0f};
    }
    return "Sound/sMagic.wav";
}

// A beam ahead of the caster that hits four places along its way at once.
const char* CastSpawn::aquaFlash()
{
    const Vec3 start = caster + turned(facingAngles(), Vec3{-20.0f, -90.0f, 100.0f});
    const Vec3 step = turned(facingAngles(), Vec3{0.0f, -150.0f, 0.0f});
    SkillEffect& flash = add(SkillEffectKind::FlashBeam, nullptr, start, facingAngles(), Vec3{0.5f, 0.7f, 1.0f});
    flash.life = 20;
    flash.scale = 16.0f;
    flash.velocity = turned(facingAngles(), Vec3{0.0f, -50.0f, 0.0f});
    carryHits(flash);
    const SkillEffect hits = flash;
    for (int i = 1; i <= 4; ++i)
        effects.reportAreaHit(hits, start + step * static_cast<float>(i), 150.0f, world);
    return "Sound/sAquaFlash.wav";
}

// Two blasts falling on the aimed cell from above and behind, each with an energy beam on it.
const char* CastSpawn::blast()
{
    Model* model = effects.loadSkillModel("Skill/Blast01.bmd");
    const float ground = groundAt(world, cell.x, cell.y);
    for (int i = 0; i < 2; ++i)
    {
        // The draws in this order: scale, x, y, height, then the fall speed.
        const float scale = static_cast<float>(10 + masked(engine, 7)) * 0.1f;
        const float x = cell.x + 200.0f + belowF(engine, 100);
        const float y = cell.y + belowF(engine, 100) - 50.0f;
        const float z = ground + 300.0f + belowF(engine, 500);
        const Vec3 start{x, y, z};
        const Vec3 angles{0.0f, 20.0f, 0.0f};
        SkillEffect& falling = effects.addEffect(SkillEffectKind::FallingBlast, model, start, angles, colour, 0);
        falling.scale = scale;
        falling.life = 30;
        falling.brightMesh = 0;
        falling.velocity = Vec3{0.0f, 0.0f, -(50.0f + belowF(engine, 50))};
        carryHits(falling);
        joint(world, JointKind::Energy, EnergyBeam, start, angles, ownedByEffect(falling.id), start, 100.0f);
    }
    nextSerialIfOwn();
    return nullptr;
}

// Eight explosions in a ring around the caster, each throwing stones, and the inferno that hits at once.
const char* CastSpawn::inferno()
{
    for (int a = 0; a < 360; a += 45)
    {
        const Vec3 angles{0.0f, 0.0f, static_cast<float>(a)};
        const Vec3 p = caster + turned(angles, Vec3{0.0f, -220.0f, 0.0f});
        spawnExplosion(p, world);
        effects.spawnShard(p, angles, kWhite, ShardLifted, engine, false);
        effects.spawnShard(p, angles, kWhite, ShardBouncing, engine, false);
    }
    SkillEffect& blaze =
        add(SkillEffectKind::Inferno, "Skill/Inferno01.bmd", caster, facingAngles(), Vec3{0.8f, 0.8f, 0.8f});
    blaze.brightMesh = -2;
    blaze.scale = 0.9f;
    blaze.animationSpeed = 0.5f;
    blaze.life = 15;
    carryHits(blaze);
    effects.reportAreaHit(blaze, caster, 400.0f, world);
    nextSerialIfOwn();
    return nullptr;
}

const char* CastSpawn::glowBall()
{
    if (!target)
        return nullptr;
    if (firstPairValue(world, cast.casterKey) == kSnowballCaster)
    {
        effects.spawnSnowball(caster, headingAngles(), colour, cast.targetKey);
        return nullptr;
    }
    SkillEffect& ball =
        add(SkillEffectKind::GlowBall, nullptr, caster + Vec3{0.0f, 0.0f, 100.0f}, headingAngles(), colour);
    ball.life = 20;
    ball.velocity = Vec3{0.0f, -60.0f, 0.0f};
    bindToTarget(ball);
    return "Sound/sMagic.wav";
}

// At a cell the fan of three arrows alone; at a character a single arrow on either side of it.
const char* CastSpawn::spreadShot()
{
    if (cast.groundCast)
        effects.spawnArrowShot(cast, 1, world);
    else
    {
        effects.spawnArrowShot(cast, 0, world);
        effects.spawnArrowShot(cast, 1, world);
        effects.spawnArrowShot(cast, 0, world);
    }
    return nullptr;
}

// The ring of the skill's colour on the target, or on the caster when the cast has none.
const char* CastSpawn::ringOnTarget()
{
    const std::uint16_t key = cast.hasTarget ? cast.targetKey : cast.casterKey;
    const std::optional<Vec3> at = characterAt(world, key);
    if (!at || (cast.skill == SkillGreenRing && cast.eventFlag == 0))
        return nullptr;
    SkillEffect& ring = add(SkillEffectKind::GroundRing, nullptr, *at, Vec3{0.0f, 0.0f, facingOf(world, key)}, Vec3{},
                            RingBlue + (cast.skill - SkillBlueRing));
    ring.life = 20;
    bind(ring, key, true);
    return nullptr;
}

const char* CastSpawn::casterRing()
{
    SkillEffect& ring = add(SkillEffectKind::GroundRing, nullptr, caster, facingAngles(), Vec3{}, RingOrange);
    ring.life = 20;
    bindToCaster(ring);
    return nullptr;
}

// The weapon in the right hand sweeps around the caster, leaving afterimages.
const char* CastSpawn::weaponSweep()
{
    Model* model = effects.loadItemModel(cast.rightItem, effects.gameData);
    const Vec3 at{caster.x, caster.y, caster.z + bodyHeight(world, cast.casterKey)};
    SkillEffect& sweep = effects.addEffect(SkillEffectKind::AfterimageMaker, model, at, facingAngles(), Vec3{}, 0);
    SkillEffects::makeItemShot(sweep, cast.rightItem, cast.rightItemLevel);
    sweep.swingOffset = itemPoint(model, cast.rightItem);
    sweep.life = 5;
    bindToCaster(sweep);
    carryHits(sweep);
    ++effects.castSerial;
    return "Sound/sKnightSkill4.wav";
}

const char* CastSpawn::weaponThrow()
{
    const std::int32_t subtype = below(engine, 100);
    SkillEffect& thrown =
        effects.addEffect(SkillEffectKind::ThrownWeapon, effects.loadItemModel(cast.rightItem, effects.gameData),
                          caster, Vec3{0.0f, 0.0f, facing + 330.0f}, colour, subtype);
    SkillEffects::makeItemShot(thrown, cast.rightItem, cast.rightItemLevel);
    thrown.savedAngles = Vec3{80.0f, 0.0f, facing + 180.0f};
    thrown.anchor = caster;
    thrown.life = 20;
    thrown.verticalSpeed = 50.0f;
    bindToCaster(thrown);
    carryHits(thrown);
    ++effects.castSerial;
    return "Sound/sKnightSkill4.wav";
}

const char* CastSpawn::charge()
{
    SkillEffect& rush = add(SkillEffectKind::Charge, nullptr, caster, facingAngles(), Vec3{});
    rush.life = 28;
    bindToCaster(rush);
    rush.timerKey = cast.targetKey;
    rush.hasTimerKey = cast.hasTarget;
    return nullptr;
}

const char* CastSpawn::ridingSpear()
{
    SkillEffect& spear = add(SkillEffectKind::RidingSpear, nullptr, caster, facingAngles(), Vec3{});
    spear.life = 14;
    bindToCaster(spear);
    spear.itemType = cast.rightItem;
    return nullptr;
}

// A ring of 36 spirits flying out from above the caster, and two swelling glows under it.
const char* CastSpawn::swellLife()
{
    const Vec3 from = caster + Vec3{0.0f, 0.0f, 100.0f};
    const JointLink link = ownedByCharacter(cast.casterKey);
    for (int a = 0; a < 360; a += 10)
        joint(world, JointKind::Spirit, SpiritSpeedingFlare, from, Vec3{-10.0f, 0.0f, static_cast<float>(a)}, link,
              from, 60.0f);
    for (const float z : {0.0f, 200.0f})
    {
        SkillEffect& glow =
            add(SkillEffectKind::GroundRing, nullptr, caster, Vec3{-10.0f, 0.0f, z}, Vec3{}, RingSwelling);
        glow.life = 60;
        glow.scale = static_cast<float>(50 + below(engine, 50)) * 0.04f;
        bindToCaster(glow);
    }
    return "Sound/eSwellLife.wav";
}

const char* CastSpawn::ringBlast()
{
    const Vec3 at{caster.x, caster.y, caster.z + bodyHeight(world, cast.casterKey)};
    effects.spawnRingBlast(at, facingAngles(), colour, world);
    return "Sound/sKnightSkill3.wav";
}

// One arrow, and a second one unless the cast aims at a cell.
const char* CastSpawn::arrowShot()
{
    effects.spawnArrowShot(cast, 0, world);
    if (!cast.groundCast)
        effects.spawnArrowShot(cast, 0, world);
    return nullptr;
}

// The storm drops its first five meteors and hits at once; its steps drop the rest.
const char* CastSpawn::meteorStorm()
{
    SkillEffect& storm =
        add(SkillEffectKind::MeteorStorm, nullptr, onGround(caster), facingAngles(), Vec3{0.45f, 0.65f, 1.0f});
    storm.life = 24;
    bindToCaster(storm);
    carryHits(storm);
    const SkillEffect hits = storm;
    effects.meteorStormStep(hits.position, facing, 0, world);
    effects.reportAreaHit(hits, hits.position, 450.0f, world);
    nextSerialIfOwn();
    return "Sound/gigantic_storm.wav";
}

// Strikes once the cast's hit is due, on its first step at the earliest.
const char* CastSpawn::strike()
{
    SkillEffect& countdown = add(SkillEffectKind::DelayedStrike, nullptr, caster, facingAngles(), colour);
    countdown.kindParameter = std::max(cast.hitDelay, 1);
    countdown.life = countdown.kindParameter + 1;
    bindToCaster(countdown);
    carryHits(countdown);
    ++effects.castSerial;
    return nullptr;
}

// Five sparkling balls fanned 20 degrees apart, each with a serial of its own.
const char* CastSpawn::magicFan()
{
    Model* model = effects.loadSkillModel("Skill/Magic02.bmd");
    for (int i = 0; i < 5; ++i)
    {
        SkillEffect& ball = effects.addEffect(SkillEffectKind::MagicBall, model, caster,
                                              Vec3{0.0f, 0.0f, facing - 40.0f + 20.0f * static_cast<float>(i)}, colour,
                                              MagicBallSparkling);
        ball.brightMesh = 0;
        ball.hiddenMesh = 0;
        ball.life = 20;
        ball.velocity = Vec3{0.0f, -60.0f, 0.0f};
        ++effects.castSerial;
    }
    return "Sound/sKnightSkill3.wav";
}

} // namespace

void SkillEffects::spawnForSkill(const SkillCast& cast, const SkillEffectWorld& world)
{
    const std::optional<Vec3> casterAt = characterAt(world, cast.casterKey);
    if (!casterAt)
        return;
    if (world.gameData != nullptr)
        gameData = world.gameData;

    const Vec3 caster = *casterAt;
    const float facing = facingOf(world, cast.casterKey);
    const std::optional<Vec3> target = cast.hasTarget ? characterAt(world, cast.targetKey) : std::nullopt;
    CastSpawn spawn{.effects = *this,
                    .cast = cast,
                    .world = world,
                    .engine = engineOf(world),
                    .caster = caster,
                    .facing = facing,
                    .target = target,
                    .heading = target ? headingTowards(caster, *target) : facing,
                    .cell = Vec3{(static_cast<float>(cast.cellX) + 0.5f) * 100.0f,
                                 (static_cast<float>(cast.cellY) + 0.5f) * 100.0f, 0.0f},
                    .colour = cast.colour};
    if (const char* castSound = spawn.spawn())
        sound(world, castSound);
}

} // namespace zq
