// The world scene's map load and map change: a new world from the Data folder with everything of the old map
// emptied, the hero's body rebuilt and placed, the character events that came before the map replayed; and the
// hero's tile and body placement.
#include "core/SceneServices.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/TextureCache.hpp"
#include "net/ActionRequests.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneEventMaps.hpp"
#include "scenes/world/WorldSceneEventQueue.hpp"
#include "scenes/world/WorldSceneHeroDeath.hpp"
#include "scenes/world/WorldSceneSkillHits.hpp"

#include <algorithm>
#include <utility>

namespace zq
{

bool WorldScene::loadMap(std::int32_t map)
{
    // Everything fetched during the load carries the new generation, so that the purge below keeps it and drops
    // what only older maps used.
    TextureCache& textures = services.textureCache;
    ++textures.generation;
    textures.tracking = true;
    std::string failingPath;
    bool damaged = false;
    std::optional<World> loaded =
        World::load(services.dataFolder, services.modelLibrary, textures, map, &failingPath, &damaged);
    textures.tracking = false;
    if (!loaded)
    {
        // A file that is there but broken would send the player looking for one that is missing.
        messageBox.show({"Data/" + failingPath + (damaged ? " is damaged." : " file not found.")}, 0xFFFFFFFFu, true);
        connectionLost = true;
        eventQueue->appearances.clear();
        eventQueue->appearanceRecords = 0;
        return false;
    }

    adoptWorld(std::move(*loaded));
    listRestSpots();
    characters.clear();
    groundItems.clear();
    particles.clear();
    ambientEffects.clear();
    joints.active.clear();
    joints.pending.clear();
    skillEffects.clear();
    skillHits->pending.clear();
    fireworks.clear();
    statusMarkers.clear();
    shockEffects.clear();

    // The hero's own state effects are applied again, so that their visuals are rebuilt for the new map.
    clearStateEffects();
    const std::uint16_t own = services.session.objectIndex();
    if (const auto found = stateEffects.find(own); found != stateEffects.end())
    {
        const std::uint16_t flags = std::exchange(found->second, std::uint16_t{0});
        addStateEffect(own, flags);
    }

    castleGate.reset(*world);
    ambientCreatures.reset(eventMaps->mapState != 0);
    mapEffects.setEventState(eventMaps->mapState != 0);
    refreshSkyColour();
    services.modelLibrary.purgeUnused();
    refreshAttributeCopy();
    return true;
}

void WorldScene::changeMap(const SessionEvent& event)
{
    const HeroInfo& info = event.heroInfo;
    if (!loadMap(info.map))
    {
        return;
    }
    pkLevel = info.byte40;
    heroDeathState = 0;
    heroLift.active = false;
    warpCountdown = 0;
    enteredGateZero = false;
    standingInGate = false;
    leftHeldOnWorld = false;
    resetOrdersOnMapChange();

    heroMovement.place(CharacterMovement::groundOf(*world), info.x, info.y, directionToAngle(info.direction));
    const std::int32_t kind = std::min(character.classCode & 7, 3);
    const Vec3 position{heroMovement.x, heroMovement.y, heroMovement.z};
    hero = std::make_unique<Hero>(playerModels, kind, position, Vec3{0.0f, 0.0f, heroMovement.heading},
                                  playerScale(kind), character.classCode >> 3);
    hero->colour = {1.0f, 1.0f, 1.0f};
    hero->equipment = heroLook;
    setStandAction();
    refreshAttributeCopy();

    // The events that came before the map, in their order; the list is taken first so that nothing they do can
    // add to it while it is walked.
    std::vector<SessionEvent> early = std::exchange(eventQueue->appearances, {});
    eventQueue->appearanceRecords = 0;
    for (const SessionEvent& queued : early)
    {
        handleCharacterEvent(queued);
    }
}

std::int32_t WorldScene::heroTile() const
{
    return world ? world->tileAt(heroMovement.x, heroMovement.y) : 0;
}

void WorldScene::placeHeroBody()
{
    if (!hero)
    {
        return;
    }
    const float lift = heroLift.active ? heroLift.target : 0.0f;
    hero->tickPosition = {heroMovement.x, heroMovement.y, heroMovement.z + lift};
    // Thrown off an edge, the body tumbles as it falls.
    hero->tickAngles = {heroDeath->falling ? heroDeath->fall.tilt : 0.0f, 0.0f, heroMovement.heading};
    hero->hasTickPlacement = true;
}

} // namespace zq
