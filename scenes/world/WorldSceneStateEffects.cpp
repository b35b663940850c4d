// The state effects of the world scene: the table's changes forwarded to the character list with the visuals
// that each new bit starts or each dropped bit stops, the state step (markers, fireworks, war marks), the marker
// anchors, and the town visuals (the hero's footsteps and the bubbles of the underwater map).
#include "core/Audio.hpp"
#include "core/SceneServices.hpp"
#include "data/CharacterModels.hpp"
#include "data/GameData.hpp"
#include "effects/JointCallbacks.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneEventMaps.hpp"
#include "world/CharacterMovement.hpp"
#include "world/PlayerModels.hpp"
#include "world/StanceRules.hpp"

namespace zq
{

namespace
{

// Turns changes of a character's state bits into barriers, joints, ice, markers and sounds, and
// runs their upkeep. A full state enters through syncStateEffects, which splits it into a removal
// and an addition; addStateEffect then starts visuals for the new bits alone, partly through
// stateVisuals. The hero is never looked up in the character list: its id is compared with the
// session's, and its values come from heroMovement and the scene's own members. Tick methods
// advance markers, fireworks, war marks, footsteps and bubbles, while prepareStateEffects fills
// the sprite list with positions interpolated for the frame.
constexpr JointKind kOrbitJointKind = JointKind::Orbit;
constexpr std::int32_t kOrbitJointSubtype = OrbitStateFlag;
constexpr std::int32_t kOrbitJoints = 5;
constexpr float kOrbitJointScale = 20.0f;
constexpr std::string_view kSkullSound = "Sound/eBloodAttack.wav";
constexpr std::int32_t kUnderwaterMap = 7;
constexpr std::int32_t kBubbleParticle = ParticleBubble;
constexpr std::int32_t kBubbles = 4;

} // namespace

// Gives the current, uninterpolated position, or nothing when the id is neither the hero nor in
// the character list. Callers treat the empty result as "show nothing".
std::optional<Vec3> WorldScene::stateEffectPosition(std::uint16_t id) const
{
    if (id == services.session.objectIndex())
    {
        return Vec3{heroMovement.x, heroMovement.y, heroMovement.z};
    }
    if (const WorldCharacter* found = characters.find(id))
    {
        return Vec3{found->movement.x, found->movement.y, found->movement.z};
    }
    return std::nullopt;
}

// Records the bits first and starts visuals second, so the table and the character list hold the
// full entry even when the method returns early. Bits that were already set start nothing again;
// refreshStateEffect exists for that case.
void WorldScene::addStateEffect(std::uint16_t id, std::uint16_t flags)
{
    const StateEffectChange change = addStateFlags(stateEffects, id, flags);
    characters.setStateEffects(id, change.entry);
    // A character out of view keeps its bits; its visuals start with a later add that brings a new bit.
    const std::optional<Vec3> position = stateEffectPosition(id);
    if (!position || change.changed == 0)
    {
        return;
    }
    const std::uint16_t fresh = change.changed;
    stateVisuals(id, *position, fresh);
    if ((fresh & kStateSoulBarrier) != 0)
    {
        startSoulBarrier(id, *position, effectWorld());
    }
    if ((fresh & kStateOrbits) != 0)
    {
        // Joints left from an earlier start go first, since a removal may have missed them;
        // otherwise the new five would add to the old ones.
        joints.remove(kOrbitJointKind, kOrbitJointSubtype, id);
        const JointLink owner{id, true, 0, false};
        for (std::int32_t i = 0; i < kOrbitJoints; ++i)
        {
            joints.spawn(kOrbitJointKind, kOrbitJointSubtype, *position, Vec3{}, owner, *position, kOrbitJointScale,
                         engine);
        }
    }
    if ((fresh & kStateAttackAura) != 0)
    {
        const WorldCharacter* found = characters.find(id);
        // The hero passes without a lookup because it is not searched for in the list; another
        // character needs a body for the attack effect.
        if (id == services.session.objectIndex() || (found != nullptr && found->body != nullptr))
        {
            skillEffects.spawnAttackEffect(id, *position);
        }
    }
    queueSounds(effectSounds);
    // Emptied after queueing, so that the next flush does not queue the same sounds twice.
    effectSounds.clear();
}

void WorldScene::removeStateEffect(std::uint16_t id, std::uint16_t flags)
{
    if (stateEffects.contains(id))
    {
        characters.setStateEffects(id, removeStateFlags(stateEffects, id, flags).entry);
    }
    // The visuals go even without an entry: a barrier or marker may outlive the table (a map load, a re-add).
    statusMarkers.removeByFlags(id, flags);
    if ((flags & kStateSoulBarrier) != 0)
    {
        removeSoulBarrier(id, effectWorld());
    }
    if ((flags & kStateOrbits) != 0)
    {
        joints.remove(kOrbitJointKind, kOrbitJointSubtype, id);
    }
}

// Makes the given state the character's whole state. For example, with 0x5 held and 0x4 arriving,
// bit 0x1 is removed and the add of 0x4 finds nothing new, so the visual of 0x4 is not restarted.
// A state of 0 only removes.
void WorldScene::syncStateEffects(std::uint16_t id, std::uint16_t state)
{
    const std::uint16_t dropped = stateFlagsDropped(stateEffects, id, state);
    if (dropped != 0)
    {
        removeStateEffect(id, dropped);
    }
    if (state != 0)
    {
        addStateEffect(id, state);
    }
}

// Starts the visual of a bit again although it is already held, which addStateEffect would skip as
// unchanged. The flag is compared as a whole, so pass a single bit: a held combination, or a held
// bit other than the three below, does nothing.
void WorldScene::refreshStateEffect(std::uint16_t id, std::uint16_t flag)
{
    if (!hasStateFlags(stateEffects, id, flag))
    {
        addStateEffect(id, flag);
        return;
    }
    const std::optional<Vec3> position = stateEffectPosition(id);
    if (!position)
    {
        return;
    }
    if (flag == kStateSoulBarrier)
    {
        startSoulBarrier(id, *position, effectWorld());
        queueSounds(effectSounds);
        effectSounds.clear();
    }
    else if (flag == kStateIce || flag == kStateSkull)
    {
        stateVisuals(id, *position, flag);
    }
}

// Works on the table alone: markers, joints and barriers are not stopped here.
void WorldScene::clearStateEffects()
{
    keepStateEntry(stateEffects, services.session.objectIndex());
}

void WorldScene::stateVisuals(std::uint16_t id, Vec3 position, std::uint16_t flags)
{
    const bool isHero = id == services.session.objectIndex();
    const WorldCharacter* found = isHero ? nullptr : characters.find(id);
    float facing = 0.0f;
    if (isHero)
    {
        facing = heroMovement.heading;
    }
    else if (found != nullptr)
    {
        facing = found->movement.heading;
    }
    if ((flags & kStateIce) != 0)
    {
        // Default tint for an id that is neither the hero nor listed; facing likewise stays 0.
        Vec3 tint = kindEffectVector(0, 0);
        if (isHero)
        {
            tint = kindEffectVector(0, pkLevel);
        }
        else if (found != nullptr)
        {
            tint = kindEffectVector(found->modelInfo.effectKind, found->statusLevel);
        }
        skillEffects.spawnIceCrystals(id, position, facing, tint, effectWorld());
        queueSounds(effectSounds);
        effectSounds.clear();
    }
    if ((flags & kStateSkull) != 0)
    {
        statusMarkers.set(id, StatusMarkerKind::Skull, facing);
        services.audio.play(kSkullSound, 1.0f);
    }
    if ((flags & kStateFlame) != 0)
    {
        statusMarkers.set(id, StatusMarkerKind::Flame, facing);
    }
}

// Anchors a marker at the position interpolated by t: the tick asks with 1, drawing with the
// frame's fraction. A dead hero, a dying character or an unknown id has no anchor.
std::optional<MarkerAnchor> WorldScene::markerPoint(std::uint16_t id, float t) const
{
    if (id == services.session.objectIndex())
    {
        if (!hero || heroDeathState != 0)
        {
            return std::nullopt;
        }
        return MarkerAnchor{heroMovement.positionAt(t), playerScale(heroBodyKind())};
    }
    const WorldCharacter* found = characters.find(id);
    if (found == nullptr || found->dying > 0)
    {
        return std::nullopt;
    }
    // A player whose body is not there yet falls back to the model's scale, like the other kinds.
    const float scale =
        found->kind == CharacterPlayer && found->body ? playerScale(found->body->bodyKind()) : found->modelInfo.scale;
    return MarkerAnchor{found->movement.positionAt(t), scale};
}

void WorldScene::stateEffectsTick(float clockMs)
{
    statusMarkers.tick([this](std::uint16_t key) { return markerPoint(key, 1.0f); }, clockMs, engine);
    fireworks.tick(engine, pendingSounds,
                   [this](Vec3 centre, Vec3 colour, std::int32_t radius)
                   {
                       if (world)
                       {
                           world->addLight(centre, colour, radius);
                       }
                   });

    // The players of a guild at war carry its mark.
    const std::string ownGuild = ownGuildName();
    if (hero)
    {
        hero->wearsCape = eventMaps->warBoard.concerns(ownGuild, ownGuild);
    }
    for (const std::unique_ptr<WorldCharacter>& other : characters.characters)
    {
        if (other->kind != CharacterPlayer)
        {
            continue;
        }
        const int slot = guildRegistry.slotOfCharacter(other->id);
        // The slot is negative for a character without a known guild; testing it first keeps it
        // from being used as an index.
        const bool marked = slot >= 0 && eventMaps->warBoard.concerns(guildRegistry.slot(slot).name, ownGuild);
        // Written on every tick with 1 or 0, so the mark also goes when the war ends or the guild
        // changes.
        characters.setBodyEffect(other->id, marked ? 1 : 0);
    }
}

void WorldScene::prepareStateEffects(float t, float clockMs)
{
    statusMarkers.draw([this, t](std::uint16_t key) { return markerPoint(key, t); }, clockMs, t, sprites);
    fireworks.draw(t, sprites);
}

void WorldScene::townVisualsTick()
{
    if (!world)
    {
        return;
    }
    if (hero)
    {
        const std::int32_t action = heroCurrentAction();
        // Several steps may fall due in one tick, or none; the loop below plays one sound for
        // each, unless the tile and action have no sound.
        const std::int32_t steps = footsteps.update(action, hero->animation().current.frame);
        const bool water = !heroInSafeZone() && mapFlag(world->mapNumber, &services.gameData);
        for (std::int32_t i = 0; i < steps; ++i)
        {
            if (const char* sound = footstepSound(world->mapNumber, heroTile(), water, action))
            {
                services.audio.play(sound, 1.0f);
            }
        }
    }
    if (world->mapNumber != kUnderwaterMap)
    {
        return;
    }
    if (heroDeathState != 0)
    {
        spawnBubbles({heroMovement.x, heroMovement.y, heroMovement.z}, currentClockMs);
    }
    for (const std::unique_ptr<WorldCharacter>& other : characters.characters)
    {
        if (other->dying > 0)
        {
            const CharacterMovement& at = other->movement;
            // Other characters' height offset is taken off again, so their bubbles start from the
            // height without it; the hero's position is used as it is.
            spawnBubbles({at.x, at.y, at.z - other->modelInfo.heightOffset}, currentClockMs);
        }
    }
}

// Scatters the bubbles around the point: the low seven bits give 0 to 127, less 64, so x and y
// shift by -64 to 63, while z rises by 0 to 255. With r1 = 200, 200 & 0x7F is 72 and x moves by
// +8. The draws are separate statements, which fixes their order and keeps a seeded run
// repeatable.
void WorldScene::spawnBubbles(Vec3 position, float clockMs)
{
    for (std::int32_t i = 0; i < kBubbles; ++i)
    {
        const std::uint32_t r1 = engine();
        const std::uint32_t r2 = engine();
        const std::uint32_t r3 = engine();
        const Vec3 at{position.x + static_cast<float>(r1 & 0x7Fu) - 64.0f,
                      position.y + static_cast<float>(r2 & 0x7Fu) - 64.0f, position.z + static_cast<float>(r3 & 0xFFu)};
        particles.spawn(kBubbleParticle, at, Vec3{}, Vec3{1.0f, 1.0f, 1.0f}, 0, 1.0f, clockMs, engine, Vec3{});
    }
}

} // namespace zq
