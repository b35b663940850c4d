// What a cast shows, by skill number: the effects with their models, start points, speeds and lifetimes, the
// joints and particles beside them, the immediate area hits of own casts, and the cast's sound.
#include "effects/EffectConstants.hpp"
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

} // namespace

void SkillEffects::spawnForSkill(const SkillCast& cast, const SkillEffectWorld& world)
{
    const std::optional<Vec3> casterAt = characterAt(world, cast.casterKey);
    if (!casterAt)
        return;
    if (world.gameData != nullptr)
        gameData = world.gameData;

    const Vec3 C = *casterAt;
    const float F = facingOf(world, cast.casterKey);
    const std::optional<Vec3> T = cast.hasTarget ? characterAt(world, cast.targetKey) : std::nullopt;
    const float H = T ? headingTowards(C, *T) : F;
    const Vec3 P{(static_cast<float>(cast.cellX) + 0.5f) * 100.0f, (static_cast<float>(cast.cellY) + 0.5f) * 100.0f,
                 0.0f};
    const Vec3 K = cast.colour;
    const Vec3 facing{0.0f, 0.0f, F};
    std::mt19937& engine = engineOf(world);

    const auto hitFields = [&](SkillEffect& e)
    {
        e.sendsHits = cast.ownCast;
        e.extraTargetKey = cast.extraTargetKey;
        e.skill = cast.skill;
        e.hitSerial = castSerial;
    };
    const auto bindTo = [](SkillEffect& e, std::uint16_t key, bool known)
    {
        e.characterKey = key;
        e.hasCharacter = known;
    };
    const auto serialIfOwn = [&]
    {
        if (cast.ownCast)
            ++castSerial;
    };
    const char* castSound = nullptr;

    switch (cast.skill)
    {
    case 1:
        if (!T)
            return;
        if (world.hasBody && world.hasBody(cast.casterKey))
        {
            SkillEffect& poison = addEffect(6, loadSkillModel("Skill/Poison01.bmd"), *T, facing, K, 0);
            poison.brightMesh = 1;
            poison.life = 40;
            poison.scale = 1.0f;
        }
        for (int i = 0; i < 10; ++i)
            particle(world, 1, 1, *T, facing, Vec3{0.4f, 0.6f, 1.0f}, 1.0f);
        castSound = "Sound/pHeartBeat.wav";
        break;
    case 2:
    {
        if (!T)
            return;
        const float scale = static_cast<float>(10 + masked(engine, 7)) * 0.1f;
        const float x = T->x + 130.0f + maskedF(engine, 31);
        SkillEffect& meteor = addEffect(2, loadSkillModel("Skill/Fire01.bmd"), Vec3{x, T->y, T->z + 400.0f},
                                        Vec3{0.0f, 20.0f, 0.0f}, K, 0);
        meteor.scale = scale;
        meteor.brightMesh = 1;
        meteor.life = 40;
        meteor.velocity = Vec3{0.0f, 0.0f, -50.0f};
        castSound = "Sound/eMeteorite.wav";
        break;
    }
    case 3:
    {
        if (!cast.hasTarget)
            return;
        const std::int32_t value = firstPairValue(world, cast.casterKey);
        if (value < 0)
        {
            const Vec3 hand = boneAt(world, cast.casterKey, 33, Vec3{}).value_or(C + Vec3{0.0f, 0.0f, 100.0f});
            const Vec3 end = T.value_or(hand);
            JointLink link;
            link.ownerKey = cast.targetKey;
            link.hasOwner = cast.hasTarget;
            const Vec3 angles{-60.0f, 0.0f, F};
            joint(world, JointBolt, BoltHoming, hand, angles, link, end, 50.0f);
            joint(world, JointBolt, BoltHoming, hand, angles, link, end, 10.0f);
            particle(world, 7, 0, hand, facing, kWhite, 1.0f);
        }
        else if (value == 34)
            spawnHandBeams(cast.casterKey, cast.targetKey, T.value_or(C), world);
        break;
    }
    case 4:
    {
        if (!T)
            return;
        SkillEffect& ball =
            addEffect(1, loadSkillModel("Skill/Fire01.bmd"), C + Vec3{0.0f, 0.0f, 120.0f}, Vec3{0.0f, 0.0f, H}, K, 1);
        ball.brightMesh = 1;
        ball.life = 60;
        ball.scale = static_cast<float>(8 + masked(engine, 3)) * 0.1f;
        ball.velocity = Vec3{0.0f, -50.0f, 0.0f};
        bindTo(ball, cast.targetKey, cast.hasTarget);
        castSound = "Sound/eMeteorite.wav";
        break;
    }
    case 5:
    {
        SkillEffect& flames = addEffect(8, nullptr, Vec3{P.x, P.y, groundAt(world, P.x, P.y)}, facing, K, 0);
        flames.life = 40;
        bindTo(flames, cast.casterKey, true);
        hitFields(flames);
        serialIfOwn();
        castSound = "Sound/sFlame.wav";
        break;
    }
    case 7:
    {
        if (!T)
            return;
        SkillEffect& ice = addEffect(4, loadSkillModel("Skill/Ice01.bmd"), *T, facing, kWhite, 0);
        ice.life = 50;
        ice.scale = 0.8f;
        ice.animationSpeed = 1.0f;
        ice.brightMesh = 0;
        for (int i = 0; i < 5; ++i)
            spawnShard(*T, facing, K, 0, engine, true);
        castSound = "Sound/sIce.wav";
        break;
    }
    case 8:
    {
        SkillEffect& storm = addEffect(9, loadSkillModel("Skill/Storm01.bmd"),
                                       Vec3{C.x, C.y, groundAt(world, C.x, C.y)}, facing, kWhite, 0);
        storm.life = 59;
        storm.brightMesh = 0;
        storm.velocity = Vec3{0.0f, -40.0f, 0.0f};
        bindTo(storm, cast.casterKey, true);
        hitFields(storm);
        ++castSerial;
        castSound = "Sound/sTornado.wav";
        break;
    }
    case 9:
    {
        const Vec3 from = C + Vec3{0.0f, 0.0f, 100.0f};
        const JointLink link = ownedByCharacter(cast.casterKey);
        for (const float a : {0.0f, 90.0f, 180.0f, 270.0f})
        {
            const Vec3 angles{0.0f, 0.0f, a};
            if (Joint* wide = joint(world, JointSpirit, SpiritDark, from, angles, link, C, 80.0f))
            {
                wide->sendsHits = cast.ownCast;
                wide->skill = cast.skill;
                wide->hitSerial = castSerial;
                wide->extraTargetKey = cast.extraTargetKey;
            }
            joint(world, JointSpirit, SpiritDark, from, angles, link, C, 20.0f);
        }
        serialIfOwn();
        castSound = "Sound/sEvil.wav";
        break;
    }
    case 10:
    {
        SkillEffect& circle = addEffect(13, loadSkillModel("Skill/Circle01.bmd"), C, facing, K, 0);
        circle.life = 45;
        circle.brightMesh = 0;
        hitFields(circle);
        reportAreaHit(circle, C, 300.0f, world);
        serialIfOwn();
        SkillEffect& ring = addEffect(14, loadSkillModel("Skill/Circle02.bmd"), C, facing, K, 0);
        ring.life = 40;
        ring.brightMesh = 0;
        castSound = "Sound/sHellFire.wav";
        break;
    }
    case 11:
    {
        Model* model = loadSkillModel("Skill/Magic02.bmd");
        static constexpr float kOne[] = {0.0f};
        static constexpr float kThree[] = {10.0f, -10.0f, 0.0f};
        const std::span<const float> offsets =
            firstPairValue(world, cast.casterKey) == 18 ? std::span<const float>(kThree) : kOne;
        for (const float offset : offsets)
        {
            SkillEffect& ball = addEffect(3, model, C, Vec3{0.0f, 0.0f, H + offset}, K, 0);
            ball.brightMesh = 0;
            ball.life = 20;
            ball.velocity = Vec3{0.0f, -60.0f, 0.0f};
        }
        castSound = "Sound/sMagic.wav";
        break;
    }
    case 12:
    {
        const Vec3 S = C + turned(facing, Vec3{-20.0f, -90.0f, 100.0f});
        const Vec3 step = turned(facing, Vec3{0.0f, -150.0f, 0.0f});
        SkillEffect& flash = addEffect(15, nullptr, S, facing, Vec3{0.5f, 0.7f, 1.0f}, 0);
        flash.life = 20;
        flash.scale = 16.0f;
        flash.velocity = turned(facing, Vec3{0.0f, -50.0f, 0.0f});
        hitFields(flash);
        const SkillEffect hits = flash;
        for (int i = 1; i <= 4; ++i)
            reportAreaHit(hits, S + step * static_cast<float>(i), 150.0f, world);
        castSound = "Sound/sAquaFlash.wav";
        break;
    }
    case 13:
    {
        Model* model = loadSkillModel("Skill/Blast01.bmd");
        const float ground = groundAt(world, P.x, P.y);
        for (int i = 0; i < 2; ++i)
        {
            // The draws in this order: scale, x, y, height, then the fall speed.
            const float scale = static_cast<float>(10 + masked(engine, 7)) * 0.1f;
            const float x = P.x + 200.0f + belowF(engine, 100);
            const float y = P.y + belowF(engine, 100) - 50.0f;
            const float z = ground + 300.0f + belowF(engine, 500);
            const Vec3 start{x, y, z};
            const Vec3 angles{0.0f, 20.0f, 0.0f};
            SkillEffect& blast = addEffect(16, model, start, angles, K, 0);
            blast.scale = scale;
            blast.life = 30;
            blast.brightMesh = 0;
            blast.velocity = Vec3{0.0f, 0.0f, -(50.0f + belowF(engine, 50))};
            hitFields(blast);
            joint(world, JointEnergy, EnergyBeam, start, angles, ownedByEffect(blast.id), start, 100.0f);
        }
        serialIfOwn();
        break;
    }
    case 14:
    {
        for (int a = 0; a < 360; a += 45)
        {
            const Vec3 angles{0.0f, 0.0f, static_cast<float>(a)};
            const Vec3 p = C + turned(angles, Vec3{0.0f, -220.0f, 0.0f});
            spawnExplosion(p, world);
            spawnShard(p, angles, kWhite, 1, engine, false);
            spawnShard(p, angles, kWhite, 0, engine, false);
        }
        SkillEffect& inferno =
            addEffect(17, loadSkillModel("Skill/Inferno01.bmd"), C, facing, Vec3{0.8f, 0.8f, 0.8f}, 0);
        inferno.brightMesh = -2;
        inferno.scale = 0.9f;
        inferno.animationSpeed = 0.5f;
        inferno.life = 15;
        hitFields(inferno);
        reportAreaHit(inferno, C, 400.0f, world);
        serialIfOwn();
        break;
    }
    case 17:
    {
        if (!T)
            return;
        if (firstPairValue(world, cast.casterKey) == 12)
        {
            spawnSnowball(C, Vec3{0.0f, 0.0f, H}, K, cast.targetKey);
            return;
        }
        SkillEffect& ball = addEffect(0, nullptr, C + Vec3{0.0f, 0.0f, 100.0f}, Vec3{0.0f, 0.0f, H}, K, 0);
        ball.life = 20;
        ball.velocity = Vec3{0.0f, -60.0f, 0.0f};
        bindTo(ball, cast.targetKey, cast.hasTarget);
        castSound = "Sound/sMagic.wav";
        break;
    }
    case 24:
        if (cast.groundCast)
            spawnArrowShot(cast, 1, world);
        else
        {
            spawnArrowShot(cast, 0, world);
            spawnArrowShot(cast, 1, world);
            spawnArrowShot(cast, 0, world);
        }
        break;
    case 26:
    case 27:
    case 28:
    {
        const std::uint16_t key = cast.hasTarget ? cast.targetKey : cast.casterKey;
        const std::optional<Vec3> at = characterAt(world, key);
        if (!at || (cast.skill == 27 && cast.eventFlag == 0))
            return;
        SkillEffect& ring =
            addEffect(26, nullptr, *at, Vec3{0.0f, 0.0f, facingOf(world, key)}, Vec3{}, cast.skill - 25);
        ring.life = 20;
        bindTo(ring, key, true);
        break;
    }
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    {
        SkillEffect& ring = addEffect(26, nullptr, C, facing, Vec3{}, 3);
        ring.life = 20;
        bindTo(ring, cast.casterKey, true);
        break;
    }
    case 41:
    {
        Model* model = loadItemModel(cast.rightItem, gameData);
        SkillEffect& swing =
            addEffect(20, model, Vec3{C.x, C.y, C.z + bodyHeight(world, cast.casterKey)}, facing, Vec3{}, 0);
        makeItemShot(swing, cast.rightItem, cast.rightItemLevel);
        swing.swingOffset = itemPoint(model, cast.rightItem);
        swing.life = 5;
        bindTo(swing, cast.casterKey, true);
        hitFields(swing);
        ++castSerial;
        castSound = "Sound/sKnightSkill4.wav";
        break;
    }
    case 42:
    {
        const std::int32_t subtype = below(engine, 100);
        SkillEffect& thrown =
            addEffect(22, loadItemModel(cast.rightItem, gameData), C, Vec3{0.0f, 0.0f, F + 330.0f}, K, subtype);
        makeItemShot(thrown, cast.rightItem, cast.rightItemLevel);
        thrown.savedAngles = Vec3{80.0f, 0.0f, F + 180.0f};
        thrown.anchor = C;
        thrown.life = 20;
        thrown.verticalSpeed = 50.0f;
        bindTo(thrown, cast.casterKey, true);
        hitFields(thrown);
        ++castSerial;
        castSound = "Sound/sKnightSkill4.wav";
        break;
    }
    case 43:
    {
        SkillEffect& charge = addEffect(28, nullptr, C, facing, Vec3{}, 0);
        charge.life = 28;
        bindTo(charge, cast.casterKey, true);
        charge.timerKey = cast.targetKey;
        charge.hasTimerKey = cast.hasTarget;
        break;
    }
    case 47:
    {
        SkillEffect& spear = addEffect(39, nullptr, C, facing, Vec3{}, 0);
        spear.life = 14;
        bindTo(spear, cast.casterKey, true);
        spear.itemType = cast.rightItem;
        break;
    }
    case 48:
    {
        const Vec3 from = C + Vec3{0.0f, 0.0f, 100.0f};
        const JointLink link = ownedByCharacter(cast.casterKey);
        for (int a = 0; a < 360; a += 10)
            joint(world, JointSpirit, SpiritSpeedingFlare, from, Vec3{-10.0f, 0.0f, static_cast<float>(a)}, link, from,
                  60.0f);
        for (const float z : {0.0f, 200.0f})
        {
            SkillEffect& glow = addEffect(26, nullptr, C, Vec3{-10.0f, 0.0f, z}, Vec3{}, 4);
            glow.life = 60;
            glow.scale = static_cast<float>(50 + below(engine, 50)) * 0.04f;
            bindTo(glow, cast.casterKey, true);
        }
        castSound = "Sound/eSwellLife.wav";
        break;
    }
    case 49:
        spawnRingBlast(Vec3{C.x, C.y, C.z + bodyHeight(world, cast.casterKey)}, facing, K, world);
        castSound = "Sound/sKnightSkill3.wav";
        break;
    case 51:
    case 52:
        spawnArrowShot(cast, 0, world);
        if (!cast.groundCast)
            spawnArrowShot(cast, 0, world);
        break;
    case 54:
    {
        SkillEffect& storm =
            addEffect(10, nullptr, Vec3{C.x, C.y, groundAt(world, C.x, C.y)}, facing, Vec3{0.45f, 0.65f, 1.0f}, 0);
        storm.life = 24;
        bindTo(storm, cast.casterKey, true);
        hitFields(storm);
        const SkillEffect hits = storm;
        meteorStormStep(hits.position, F, 0, world);
        reportAreaHit(hits, hits.position, 450.0f, world);
        serialIfOwn();
        castSound = "Sound/gigantic_storm.wav";
        break;
    }
    case 55:
    {
        SkillEffect& strike = addEffect(32, nullptr, C, facing, K, 0);
        strike.kindParameter = std::max(cast.hitDelay, 1);
        strike.life = strike.kindParameter + 1;
        bindTo(strike, cast.casterKey, true);
        hitFields(strike);
        ++castSerial;
        break;
    }
    case 56:
    {
        Model* model = loadSkillModel("Skill/Magic02.bmd");
        for (int i = 0; i < 5; ++i)
        {
            SkillEffect& ball =
                addEffect(3, model, C, Vec3{0.0f, 0.0f, F - 40.0f + 20.0f * static_cast<float>(i)}, K, 2);
            ball.brightMesh = 0;
            ball.hiddenMesh = 0;
            ball.life = 20;
            ball.velocity = Vec3{0.0f, -60.0f, 0.0f};
            ++castSerial;
        }
        castSound = "Sound/sKnightSkill3.wav";
        break;
    }
    default:
        break;
    }
    if (castSound != nullptr)
        sound(world, castSound);
}

} // namespace zq
