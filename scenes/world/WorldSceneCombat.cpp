// Combat events of the world scene: damage numbers with their colours, the hero's flinch and scream, deaths,
// kill rewards with their experience line, the respawn, and the hero's own dying sequence with its fall off the
// edge of the edge maps.
#include "core/Audio.hpp"
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "net/ActionRequests.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneAttack.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneEventMaps.hpp"
#include "scenes/world/WorldSceneHeroDeath.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"
#include "scenes/world/WorldSceneSkillHits.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace zq
{

namespace
{

// A reward with this id names no victim: onKillReward then skips the damage number and the death
// and only reports the experience.
constexpr std::uint16_t kNoKilledId = 0x7FFF;
constexpr std::int32_t kFlinchAction = 130;
constexpr float kFlinchDuration = 10.0f;
// onDeath sets the state to 1 and dyingStep counts before it compares, so the death action can
// start on the 14th step, when the state reaches 15.
constexpr std::int32_t kDeathLockAfter = 14;
// Added once per dyingStep: the timer nears 1.0, where the fade begins, after about 50 steps and
// 2.0, where the hero is gone, after about 100.
constexpr float kDeathTimerStep = 0.02f;
constexpr std::int32_t kFemaleBody = 2;

constexpr std::array<std::string_view, 2> kFemaleScreams{"Sound/pFemaleScream1.wav", "Sound/pFemaleScream2.wav"};
constexpr std::array<std::string_view, 3> kMaleScreams{"Sound/pMaleScream1.wav", "Sound/pMaleScream2.wav",
                                                       "Sound/pMaleScream3.wav"};

bool isEdgeMap(std::int32_t map)
{
    return map >= 11 && map <= 16;
}

/// The first "%d" (else "%s", else "%u") of the text replaced by the value.
std::string withNumber(std::string text, std::uint32_t value)
{
    // The order of the markers decides, not their place in the text: a "%d" is filled even when a
    // "%s" stands before it.
    for (const std::string_view marker : {"%d", "%s", "%u"})
    {
        const std::size_t at = text.find(marker);
        if (at != std::string::npos)
        {
            return text.replace(at, marker.size(), std::to_string(value));
        }
    }
    // A text without a marker comes back unchanged, so the number does not appear in it.
    return text;
}

} // namespace

// Picks the number, colour and size by the first rule that matches, so the order of the tests is
// the priority. The hit flag beats every type bit, and among the bits 0x10 comes first and 0x20
// last: flags of 0x30 without the hit flag give yellow at size 50, not magenta at 15.
DamageLook damageLook(bool overHero, bool hitFlag, std::uint8_t typeFlags, std::uint32_t damage,
                      std::uint16_t secondary)
{
    // Capped before the cast, so a huge unsigned amount cannot turn negative and be mistaken for
    // the -1 below.
    const auto value = static_cast<std::int32_t>(std::min<std::uint32_t>(damage, 0x7FFFFFFFu));
    // Without the flag and the secondary value the damage is ignored, even when it is above zero.
    if (!hitFlag && secondary == 0)
    {
        return {-1, overHero ? Vec3{1.0f, 1.0f, 1.0f} : Vec3{0.5f, 0.5f, 0.5f}, 15.0f};
    }
    if (hitFlag)
    {
        return {value, {1.0f, 0.0f, 0.0f}, 15.0f};
    }
    if ((typeFlags & 0x10) != 0)
    {
        return {value, {1.0f, 1.0f, 0.0f}, 50.0f};
    }
    if ((typeFlags & 0x40) != 0)
    {
        return {value, {0.0f, 1.0f, 0.6f}, 50.0f};
    }
    if ((typeFlags & 0x80) != 0)
    {
        return {value, {0.0f, 0.6f, 1.0f}, 50.0f};
    }
    if ((typeFlags & 0x20) != 0)
    {
        return {value, {1.0f, 0.0f, 1.0f}, 15.0f};
    }
    return {value, overHero ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{1.0f, 0.6f, 0.0f}, 15.0f};
}

void WorldScene::handleCombatEvent(const SessionEvent& event)
{
    switch (event.kind)
    {
    case SessionEventKind::Hit:
        onDamage(event.hit);
        return;
    case SessionEventKind::Death:
        onDeath(event.death.id);
        return;
    case SessionEventKind::ExperienceGained:
        onKillReward(event.experience);
        return;
    case SessionEventKind::Respawn:
        onRespawn(event.respawn);
        return;
    default:
        return;
    }
}

// Shows the number over the hero or a known character and drops a hit on an id that is neither.
// Other characters pass the hit on to their own handling; the hero's flinch and scream are decided
// here.
void WorldScene::onDamage(const HitRecord& hit)
{
    const bool isHero = hit.targetId == services.session.objectIndex();
    const WorldCharacter* other = isHero ? nullptr : characters.find(hit.targetId);
    if (!isHero && other == nullptr)
    {
        return;
    }
    const CharacterMovement& mover = isHero ? heroMovement : other->movement;
    const Vec3 position = mover.positionAt(1.0f);
    const bool hitFlag = hit.flag != 0;
    const DamageLook look = damageLook(isHero, hitFlag, hit.damageFlags, hit.damage, hit.value12);
    damageNumbers.add(position, look.value, look.colour, look.size);
    const auto damage = static_cast<std::int32_t>(std::min<std::uint32_t>(hit.damage, 0x7FFFFFFFu));
    if (!isHero)
    {
        characters.onHit(hit.targetId, damage, hitFlag);
        return;
    }
    // A dying hero must not flinch, as the timed action would play into the death; a hit for zero
    // shows its number only.
    if (hitFlag && hero && heroDeathState == 0 && damage > 0)
    {
        heroMovement.following = false;
        hero->playTimedAction(kFlinchAction, kFlinchDuration, 0.0f);
        if (heroBodyKind() == kFemaleBody)
        {
            services.audio.play(kFemaleScreams[engine() & 1u]);
        }
        else
        {
            services.audio.play(kMaleScreams[engine() % kMaleScreams.size()]);
        }
    }
}

// For another character this starts the death and drops a pending attack on it. For the hero it
// only sets the dying state up; dyingStep then carries it on.
void WorldScene::onDeath(std::uint16_t id)
{
    if (id != services.session.objectIndex())
    {
        characters.startDeath(id, false, world ? &*world : nullptr);
        if (heroOrders->attackPending && heroOrders->attackTarget == id)
        {
            heroOrders->attackPending = false;
        }
        return;
    }
    const bool edgeMap = world && isEdgeMap(world->mapNumber);
    if (edgeMap)
    {
        eventMaps->edgeState = {0, -1, -1, -1};
    }
    // A repeated death message must not restart the count or the timer of a death already under
    // way.
    if (heroDeathState == 0)
    {
        heroDeathState = 1;
        trayNotice = heroDisplayName;
        heroDeath->timer = 0.0f;
        heroMovement.following = false;
        heroOrders->attackPending = false;
    }
    // Tested apart from the block above, so a later death message can still start a fall if the
    // first found no valid one, but never replaces a running one.
    if (edgeMap && !heroDeath->falling)
    {
        const FallMotion fall = edgeFallMotion(attributeCopy, {heroMovement.x, heroMovement.y, heroMovement.z}, engine);
        if (fall.valid)
        {
            heroDeath->fall = fall;
            heroDeath->falling = true;
            // Brings a negative angle into the range from 0 to 360: -90 becomes 270.
            heroMovement.heading = std::fmod(fall.angle + 360.0f, 360.0f);
        }
    }
}

void WorldScene::onKillReward(const ExperienceRecord& reward)
{
    // The gained experience is the record's 32-bit amount; the damage of the killing blow its second 16-bit
    // value.
    const std::uint32_t experience = reward.amount;
    const std::uint32_t damage = reward.value2;
    if (reward.id != kNoKilledId)
    {
        if (damage > 0)
        {
            // The position is read before startDeath below changes the character; an id without a
            // position gets no number.
            if (const std::optional<Vec3> at = characterPosition(reward.id, 1.0f))
            {
                damageNumbers.add(*at, static_cast<std::int32_t>(damage), {1.0f, 0.6f, 0.0f}, 15.0f);
            }
        }
        if (reward.flag == 0)
        {
            skillHits->killHitTarget = reward.id;
            skillHits->killHitPending = true;
        }
        characters.startDeath(reward.id, reward.flag != 0, nullptr);
    }
    if (experience > 0)
    {
        chatWindow.addMessage({}, withNumber(std::string(services.gameData.text(kExperienceText)), experience),
                              ChatKind::Notice);
    }
}

// Ends the dying state first, then readies the map, and only then places the hero, because the
// placing needs a loaded world.
void WorldScene::onRespawn(const RespawnRecord& respawn)
{
    leftHeldOnWorld = false;
    enteredGateZero = false;
    heroDeathState = 0;
    heroDeath->timer = 0.0f;
    heroDeath->falling = false;
    heroOrders->attackPending = false;
    heroAttack->ticks = 0;
    // On the same map the world stays and only what stood in it is cleared; another map is loaded,
    // and if that fails the hero is not placed.
    if (world && world->mapNumber == respawn.map)
    {
        characters.clear();
        clearStateEffects();
        groundItems.clear();
        forgetPickUpRequest();
    }
    else if (!loadMap(respawn.map))
    {
        return;
    }
    heroMovement.place(CharacterMovement::groundOf(*world), respawn.x, respawn.y, directionToAngle(respawn.direction));
    heroFade = 1.0f;
    if (hero)
    {
        hero->resetToBaseAction();
        hero->alpha = 1.0f;
    }
    setStandAction();
    // Comes after the placing, since it marks the cell the hero is heading for in the fresh copy.
    refreshAttributeCopy();
}

// Advances the hero's death by one step. It counts up without testing the state, so it must run
// only while the hero is dying: called at 0, it would begin a death.
void WorldScene::dyingStep()
{
    ++heroDeathState;
    // A fall does not wait for the count: the death action starts as soon as the model is not
    // locked.
    if (hero && !hero->locked() && (heroDeathState > kDeathLockAfter || heroDeath->falling))
    {
        hero->startDeath();
        services.audio.play(heroBodyKind() == kFemaleBody ? "Sound/pFemaleScream2.wav" : "Sound/pMaleDie.wav");
    }
    heroDeath->timer += kDeathTimerStep;
    if (heroDeath->timer >= 1.0f)
    {
        // The fade runs from 1 at timer 1.0 to 0 at 2.0, so 1.5 gives 0.5. The inner minimum keeps
        // a hero who is already fainter from brightening, the outer maximum stops at 0.
        heroFade = std::max(0.0f, std::min(heroFade, 2.0f - heroDeath->timer));
    }
    if (heroDeath->falling)
    {
        // Each step moves the stored arc on and overwrites the hero's position with its point.
        const Vec3 point = advanceArc(heroDeath->fall);
        heroMovement.x = point.x;
        heroMovement.y = point.y;
        heroMovement.z = point.z;
    }
}

} // namespace zq
