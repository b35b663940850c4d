// Skill uses the server announces around the hero: the caster's action and facing, a pending hit that fires when
// the caster's animation reaches its moment, and then the skill's visual, state flags, sparks and hit sounds.
// The hero's own casts only queue their hit: the casting step already animated the hero.
#include "core/Audio.hpp"
#include "core/SceneServices.hpp"
#include "data/CharacterModels.hpp"
#include "data/SkillNumbers.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/GameplayRules.hpp"
#include "scenes/world/SkillRules.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneSkillHits.hpp"
#include "world/ObjectGlow.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace zq
{

namespace
{

// Stands in for a target key when a hit has no extra target: hits of casters other than the hero,
// and energy balls, always carry it.
constexpr std::uint16_t kNone = 0xFFFF;
constexpr std::int32_t kCoffinModel = 60;

// fireHit picks one of these at random for skills that have a hit effect. The index is taken
// modulo the array size, so a sound can be added once the declared count is raised to match.
constexpr std::array<std::string_view, 7> kHitSounds{
    "Sound/eShortBlow1.wav", "Sound/eShortBlow2.wav", "Sound/eShortBlow3.wav", "Sound/eBlow1.wav",
    "Sound/eBlow2.wav",      "Sound/eBlow3.wav",      "Sound/eBlow4.wav"};

/// The sound a skill used on a target plays at once; empty for none.
std::string_view castSound(std::int32_t skill)
{
    switch (skill)
    {
    case SkillLightning:
        return "Sound/eThunder.wav";
    case SkillTeleportAlly:
        return "Sound/eTelekinesis.wav";
    case SkillSwing1:
        return "Sound/sKnightSkill1.wav";
    case SkillSwing2:
        return "Sound/sKnightSkill2.wav";
    case SkillSwing3:
        return "Sound/sKnightSkill3.wav";
    case SkillSwing4:
    case SkillSwing5:
    case SkillMagicFan:
        return "Sound/sKnightSkill4.wav";
    default:
        break;
    }
    // Both ranges include their end skills. They are tested only after the switch, so a skill with
    // its own case keeps that sound.
    if ((skill >= SkillBlueRing && skill <= SkillOrangeRing) ||
        (skill >= SkillCasterRingFirst && skill <= SkillCasterRingLast))
    {
        return "Sound/sKnightDefense.wav";
    }
    return {};
}

} // namespace

// Splits the two announcements by kind: one names a target, the other a point on the ground.
// Events of other kinds pass through without effect.
void WorldScene::handleSkillUse(const SessionEvent& event)
{
    if (event.kind == SessionEventKind::SkillCast)
    {
        onSkillOnTarget(event.skillCast);
    }
    else if (event.kind == SessionEventKind::AreaSkillCast)
    {
        onSkillAtPoint(event.areaCast);
    }
}

// Copies the caster's weapons and effect colour into the record when the hit is queued, so the hit
// keeps that look even if the caster changes gear or leaves before it fires. It looks the caster
// up by record.casterKey, so that field must be set first. An unknown caster gets zeros instead of
// stale values.
void WorldScene::fillHitLook(SkillCast& record) const
{
    if (record.casterKey == services.session.objectIndex())
    {
        record.rightItem = heroLook.rightHand.type;
        record.leftItem = heroLook.leftHand.type;
        record.rightItemLevel = heroLook.rightHand.level;
        record.colour = kindEffectVector(0, pkLevel);
        return;
    }
    const WorldCharacter* found = characters.find(record.casterKey);
    if (found == nullptr)
    {
        record.rightItem = 0;
        record.leftItem = 0;
        record.rightItemLevel = 0;
        record.colour = {};
        return;
    }
    // A character with a body keeps its weapons in the body's equipment; one without a body has
    // them in heldWeapons.
    const EquipmentLook::Part& right = found->body ? found->body->equipment.rightHand : found->heldWeapons.right;
    const EquipmentLook::Part& left = found->body ? found->body->equipment.leftHand : found->heldWeapons.left;
    record.rightItem = right.type;
    record.leftItem = left.type;
    record.rightItemLevel = right.level;
    record.colour = kindEffectVector(found->modelInfo.effectKind, found->statusLevel);
}

// Removes every queued hit of this caster, including both halves of a double strike. Callers run
// it before queueing a new hit; run afterwards, it would delete the new one too.
void WorldScene::dropPendingHits(std::uint16_t source)
{
    std::erase_if(skillHits->pending, [source](const PendingHit& hit) { return hit.cast.casterKey == source; });
}

void WorldScene::queuePendingHit(PendingHit hit)
{
    // These two strike twice: at once without the hit effects and the hero's joint, then when due without the
    // skill's look.
    if (hit.cast.skill == SkillCharge || hit.cast.skill == SkillRidingSpear)
    {
        // The copy keeps the same caster key, but with heroJoint off a later target announcement
        // in onSkillOnTarget leaves it alone and updates only the second strike.
        PendingHit first = hit;
        first.delay = 0;
        first.hitEffects = false;
        first.heroJoint = false;
        skillHits->pending.push_back(first);
        hit.skillVisual = false;
    }
    skillHits->pending.push_back(hit);
}

void WorldScene::refreshStateFlag(std::uint16_t id, std::uint16_t flag)
{
    refreshStateEffect(id, flag);
}

// Takes one of two routes. Skills in the cast set queue a fresh hit and, for casters other than
// the hero, start the action. Other skills are treated as news about a cast already under way:
// they fill in the target of the caster's queued hits, then handle flags, teleports and facing
// directly. The cast sound plays on both routes, for the hero too.
void WorldScene::onSkillOnTarget(const SkillCastRecord& event)
{
    const std::int32_t s = event.skill;
    const std::uint16_t a = event.casterId;
    const std::uint16_t b = event.targetId;
    const bool flag = event.targetFlag != 0;
    const std::string_view sound = castSound(s);
    if (!sound.empty())
    {
        services.audio.play(sound);
    }
    if (s == SkillLightning)
    {
        standUp(b);
    }
    const bool isHero = a == services.session.objectIndex();
    const SkillEffectWorld positions = effectWorld();
    if (skillInCastSet(s))
    {
        dropPendingHits(a);
        if (isHero && hero)
        {
            hero->skill = s;
        }
        if (s == SkillSwellLife)
        {
            addStateEffect(b, 0x10);
        }
        // This flag is set as soon as the skill is announced, whereas fireHit sets those for
        // poison, ice and the rings only when the hit fires.
        if (s == SkillIceArrow && flag)
        {
            refreshStateFlag(b, 0x20);
        }
        PendingHit hit;
        hit.cast.skill = s;
        hit.cast.casterKey = a;
        hit.cast.targetKey = b;
        hit.cast.hasTarget = true;
        hit.cast.eventFlag = flag ? 1 : 0;
        hit.cast.ownCast = isHero;
        hit.cast.extraTargetKey = isHero ? heroTargetPlayerOrNone() : kNone;
        // Needs casterKey, which was filled in above.
        fillHitLook(hit.cast);
        hit.hitEffects = true;
        hit.skillVisual = true;
        hit.heroJoint = true;
        hit.soulBarrier = s == SkillSoulBarrier;
        // Stored one lower than the step count, so 10 steps become 9. pendingHitsTick uses
        // negative values to mark hits that are finished.
        hit.delay = hitDelaySteps(s, a) - 1;
        // A glow ball aimed at a bodiless monster of a listed effect type skips the skill's
        // visual; its hit effects still run.
        if (s == SkillGlowBall)
        {
            const WorldCharacter* target = characters.find(b);
            if (target != nullptr && target->kind == CharacterMonster && !target->body &&
                isListedEffectType(target->type))
            {
                hit.skillVisual = false;
            }
        }
        queuePendingHit(hit);
        if (isHero)
        {
            return;
        }
        // Stays empty when either position is unknown or the caster targets itself, since two
        // equal points give no direction to turn to.
        std::optional<float> facing;
        const std::optional<Vec3> from = positions.position(a);
        const std::optional<Vec3> to = positions.position(b);
        if (from && to && a != b)
        {
            facing = facingAngle(from->x, from->y, to->x, to->y);
        }
        const HeroStats& stats = services.session.heroStats();
        // The null check makes this false while there is no world.
        const bool flyingMap = world && (world->mapNumber == 8 || world->mapNumber == 10);
        // The low bit of the random number is 0 or 1, which gives skillAction an even choice
        // between two variants.
        SkillActionSpeed played = skillAction(s, isClass2Body(a), stats.attackSpeed, stats.magicSpeed,
                                              static_cast<int>(engine() & 1u), flyingMap);
        // Must come before startSkillAction, which reads played.action after the override has had
        // its say.
        skillActionOverride(s, a, played.action);
        characters.startSkillAction(a, played.action, played.speed * 25.0f, facing, s, b);
        return;
    }
    // Gives the caster's waiting hits their real target without touching their delay. A ground
    // cast is queued with hasTarget false; if a target is announced before it fires, it then lands
    // on that target with full hit effects. Hits with heroJoint off, such as the first half of a
    // double strike, keep what they had.
    for (PendingHit& hit : skillHits->pending)
    {
        if (hit.cast.casterKey == a && hit.heroJoint)
        {
            hit.cast.skill = s;
            hit.cast.targetKey = b;
            hit.cast.hasTarget = true;
            hit.cast.eventFlag = flag ? 1 : 0;
            hit.hitEffects = true;
        }
    }
    if (s == SkillStrike && flag)
    {
        refreshStateFlag(b, 0x40);
    }
    if (s == SkillTeleport || s == SkillTeleportAlly)
    {
        // A caster's own teleport bursts where the caster stands. Teleporting an ally bursts at
        // the ally first and then, below, at the caster as well.
        if (const std::optional<Vec3> at = positions.position(s == SkillTeleport ? a : b))
        {
            skillEffects.spawnMagicBurst(*at, positions);
        }
        if (s == SkillTeleportAlly)
        {
            if (const std::optional<Vec3> at = positions.position(a))
            {
                skillEffects.spawnMagicBurst(*at, positions);
            }
        }
        // Hands over the sounds gathered so far, then empties the list so the next hand-over does
        // not queue them a second time.
        queueSounds(effectSounds);
        effectSounds.clear();
        // For the hero, an ally teleport ends the in-flight state, while the hero's own teleport
        // starts the fade-out.
        if (isHero)
        {
            if (s == SkillTeleportAlly)
            {
                teleportInFlight = false;
            }
            else
            {
                teleportFadeOut = true;
            }
        }
    }
    if (isHero)
    {
        return;
    }
    // Apart from teleport, skills on this route start no action here; the caster only turns
    // towards the target. An ally teleport leaves the heading alone.
    if (s != SkillTeleport)
    {
        const std::optional<Vec3> from = positions.position(a);
        const std::optional<Vec3> to = positions.position(b);
        if (from && to && a != b && s != SkillTeleportAlly)
        {
            characters.setHeading(a, facingAngle(from->x, from->y, to->x, to->y));
        }
        return;
    }
    const HeroStats& stats = services.session.heroStats();
    const SkillActionSpeed played =
        skillAction(SkillTeleport, isClass2Body(a), stats.attackSpeed, stats.magicSpeed, 0, false);
    // Teleport has neither a facing nor a target, so both are passed as empty and the caster keeps
    // its heading.
    characters.startSkillAction(a, played.action, played.speed * 25.0f, std::nullopt, SkillTeleport, std::nullopt);
}

// Queues a hit on a ground cell with no target, replacing whatever the caster had waiting, then
// animates casters other than the hero. A later target announcement for the same caster can still
// turn this hit into a targeted one through onSkillOnTarget.
void WorldScene::onSkillAtPoint(const AreaCastRecord& event)
{
    const std::int32_t s = event.skill;
    const std::uint16_t a = event.casterId;
    const bool isHero = a == services.session.objectIndex();
    dropPendingHits(a);
    if (isHero && hero)
    {
        hero->skill = s;
    }
    PendingHit hit;
    hit.cast.skill = s;
    hit.cast.casterKey = a;
    hit.cast.hasTarget = false;
    hit.cast.cellX = event.x;
    hit.cast.cellY = event.y;
    hit.cast.ownCast = isHero;
    hit.cast.extraTargetKey = isHero ? heroTargetPlayerOrNone() : kNone;
    hit.cast.groundCast = true;
    hit.cast.hitDelay = 1;
    fillHitLook(hit.cast);
    hit.hitEffects = true;
    hit.skillVisual = true;
    hit.heroJoint = true;
    // The cast kind decides who does the waiting. Kind 15 queues with no delay and passes the step
    // count on in the cast record, so the visual gets it. Kind 12 has a fixed count of 13 plus an
    // animation frame to watch for. The rest wait the usual steps less one.
    const int castKind = skillCastKind(s);
    if (castKind == 15)
    {
        hit.cast.hitDelay = hitDelaySteps(s, a);
        hit.delay = 0;
    }
    else if (castKind == 12)
    {
        hit.delay = 13;
        hit.hitFrame = 5.0f;
    }
    else
    {
        hit.delay = hitDelaySteps(s, a) - 1;
    }
    queuePendingHit(hit);
    if (isHero)
    {
        return;
    }
    // Turns a 256-step circle into degrees: 64 becomes 90 and 128 becomes 180.
    float angle = static_cast<float>(event.byte8) * 360.0f / 256.0f;
    const WorldCharacter* caster = characters.find(a);
    if (s == SkillAreaEnergyBalls && caster != nullptr && caster->modelInfo.flag4)
    {
        // The balls are queued besides the ground hit above, and the returned angle may now point
        // at the first target instead of the announced direction.
        angle = throwAreaEnergyBalls(*caster, angle);
    }
    const HeroStats& stats = services.session.heroStats();
    SkillActionSpeed played =
        skillAction(s, isClass2Body(a), stats.attackSpeed, stats.magicSpeed, static_cast<int>(engine() & 1u), false);
    skillActionOverride(s, a, played.action);
    characters.startSkillAction(a, played.action, played.speed * 25.0f, angle, s, std::nullopt);
}

// Queues one glow ball for the hero and for each living player near the caster, and returns the
// angle the caster should face. The hero is added first, so when in range the hero is the one
// faced. With no target, or no position for the first one, the given angle comes back unchanged.
float WorldScene::throwAreaEnergyBalls(const WorldCharacter& caster, float angle)
{
    const std::int32_t cx = caster.movement.cellX();
    const std::int32_t cy = caster.movement.cellY();
    // Comparing squared cell distances avoids a square root: an offset of 3 and 4 cells gives 25.
    const auto squared = [cx, cy](std::int32_t x, std::int32_t y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    std::vector<std::uint16_t> targets;
    // These are whole numbers, so below 36 here and at most 35 in the loop are the same limit: an
    // offset of 5 and 3 gives 34 and counts, 6 and 0 gives 36 and does not.
    if (heroDeathState == 0 && squared(heroMovement.cellX(), heroMovement.cellY()) < 36)
    {
        targets.push_back(services.session.objectIndex());
    }
    for (const auto& other : characters.characters)
    {
        if (other->kind == CharacterPlayer && other->dying == 0 &&
            squared(other->movement.cellX(), other->movement.cellY()) <= 35)
        {
            targets.push_back(other->id);
        }
    }
    // Worked out once with the glow ball's timing, not the area skill's, so all the balls share
    // one delay.
    const std::int32_t delay = hitDelaySteps(SkillGlowBall, caster.id);
    for (const std::uint16_t target : targets)
    {
        PendingHit hit;
        hit.cast.skill = SkillGlowBall;
        hit.cast.casterKey = caster.id;
        hit.cast.targetKey = target;
        hit.cast.hasTarget = true;
        hit.cast.extraTargetKey = kNone;
        fillHitLook(hit.cast);
        hit.skillVisual = true;
        hit.delay = delay - 1;
        skillHits->pending.push_back(hit);
    }
    if (!targets.empty())
    {
        if (const std::optional<Vec3> to = characterPosition(targets.front(), 1.0f))
        {
            return facingAngle(caster.movement.x, caster.movement.y, to->x, to->y);
        }
    }
    return angle;
}

// Spawns the joint for a waiting kill hit at most once. The pending mark is cleared before the
// target is looked up, so a target that has gone drops the joint instead of leaving it to be
// retried.
void WorldScene::flushHitJoint()
{
    if (!skillHits->killHitPending)
    {
        return;
    }
    skillHits->killHitPending = false;
    const WorldCharacter* target = characters.find(skillHits->killHitTarget);
    if (target == nullptr)
    {
        return;
    }
    const SkillEffectWorld effects = effectWorld();
    skillEffects.spawnHitJoint({target->movement.x, target->movement.y, target->movement.z}, heroMovement.heading,
                               services.session.objectIndex(), effects);
}

void WorldScene::runPendingSkillHit()
{
    flushHitJoint();
}

// Works in passes: it copies hits that are due into the fired list, erases them from the queue,
// and only then runs their effects. Nothing is fired while the queue is being walked, so effects
// cannot disturb the loop. The fired list lives in skillHits and is cleared each time, which lets
// it reuse its memory.
void WorldScene::pendingHitsTick()
{
    const std::uint16_t own = services.session.objectIndex();
    std::vector<PendingHit>& fired = skillHits->fired;
    fired.clear();
    for (PendingHit& hit : skillHits->pending)
    {
        // Stays null when the caster is gone or has no body. The animation point then keeps its
        // defaults, but the hit is still tested against its delay.
        Hero* body = nullptr;
        if (hit.cast.casterKey == own)
        {
            body = hero.get();
        }
        else if (WorldCharacter* found = characters.find(hit.cast.casterKey))
        {
            body = found->body.get();
        }
        AnimationPoint point;
        if (hit.hitFrame > 0.0f && body != nullptr)
        {
            point.action = body->animation().current.action;
            point.progress = body->frameAfter(kTickSeconds);
            point.playing = true;
        }
        // A hit frame of 5 is tested as 4.9999, so a frame that lands a rounding error short still
        // counts. Hits without a frame get a huge threshold that no animation reaches, leaving the
        // delay to decide.
        if (hitMomentReached(hit.delay, hit.hitFrame > 0.0f ? hit.hitFrame - 0.0001f : 1e9f, point))
        {
            // Marks the queue's own entry for the erase after the loop; the fired list holds a
            // copy.
            hit.delay = -1;
            fired.push_back(hit);
            if (body != nullptr)
            {
                // Ends the skill mark on the caster's body, which for the hero was set when the
                // cast was announced.
                body->skill = 0;
            }
        }
    }
    std::erase_if(skillHits->pending, [](const PendingHit& hit) { return hit.delay < 0; });
    if (fired.empty())
    {
        return;
    }
    const SkillEffectWorld effects = effectWorld();
    for (const PendingHit& hit : fired)
    {
        fireHit(hit, effects);
    }
    queueSounds(effectSounds);
    effectSounds.clear();
}

// Plays out one due hit in a fixed order: joint, skill visual, state flags, particles, sound. Soul
// barrier hits stop after their flag, and hits without a target or with hitEffects off stop after
// the visual.
void WorldScene::fireHit(const PendingHit& hit, const SkillEffectWorld& effects)
{
    const SkillCast& cast = hit.cast;
    // Releases a joint still waiting before the hero's new hit is shown, so it does not lag behind
    // the next skill.
    if (cast.casterKey == services.session.objectIndex() && hit.heroJoint && skillHits->killHitPending)
    {
        flushHitJoint();
    }
    if (hit.soulBarrier)
    {
        // Without a target the barrier flag goes to the caster.
        refreshStateFlag(cast.hasTarget ? cast.targetKey : cast.casterKey, 0x100);
        return;
    }
    if (hit.skillVisual)
    {
        skillEffects.spawnForSkill(cast, effects);
    }
    if (!hit.hitEffects || !cast.hasTarget)
    {
        return;
    }
    // These state flags are set only if the announcement came with a nonzero target flag.
    if (cast.eventFlag != 0)
    {
        switch (cast.skill)
        {
        case SkillPoison:
            refreshStateFlag(cast.targetKey, 0x01);
            break;
        case SkillIce:
            refreshStateFlag(cast.targetKey, 0x02);
            break;
        case SkillGreenRing:
            refreshStateFlag(cast.targetKey, 0x08);
            break;
        case SkillOrangeRing:
            refreshStateFlag(cast.targetKey, 0x04);
            break;
        default:
            break;
        }
    }
    if (const WorldCharacter* target = characters.find(cast.targetKey))
    {
        const float t = effects.facing(cast.casterKey);
        const Vec3 at{target->movement.x, target->movement.y, target->movement.z};
        // Particles and the coffin burst need a nonzero last hit value; the swing particles
        // further down do not.
        if (target->lastHitValue != 0)
        {
            for (std::int32_t i = 0; i < kHitParticles; ++i)
            {
                // The mask gives 0 to 63, so x and y scatter from -32 to 31 around the target and
                // z from 90 to 153 above its position.
                const auto spread = [this](float lift)
                { return static_cast<float>(static_cast<std::int32_t>(engine() & 63u)) + lift; };
                const float x = spread(-32.0f);
                const float y = spread(-32.0f);
                const float z = spread(90.0f);
                particles.spawn(kHitParticleType, at + Vec3{x, y, z}, Vec3{0.0f, 0.0f, t}, Vec3{1.0f, 1.0f, 1.0f}, 0,
                                1.0f, currentClockMs, engine, Vec3{});
            }
            if (target->modelKind() == kCoffinModel)
            {
                skillEffects.spawnCoffinBurst(at, {0.0f, 0.0f, t}, cast.colour, effects);
                queueSound("Sound/eHitCristal.wav");
            }
        }
        if (cast.skill >= SkillSwingFirst && cast.skill <= SkillSwingLast)
        {
            spawnHitParticles(at, {0.0f, 0.0f, t}, effects);
        }
    }
    // Sits outside the target lookup, so the hit is still heard when the target has already gone.
    if (skillHasHitEffect(cast.skill))
    {
        queueSound(kHitSounds[engine() % kHitSounds.size()]);
    }
}

} // namespace zq
