// The map effects container: which parts a map shows, the event state, and its parts' steps and draws.
#include "effects/MapEffects.hpp"

#include "world/World.hpp"

#include <utility>

namespace zq
{

namespace
{

// Passes the scene's calls on to the creatures on every map and to the sky on map 10 alone; both
// add to one beam list. setWorld stores the map number that tick, animate and draw test, so it
// must run after each map load; until then the number is -1 and the sky stays idle.
constexpr std::int32_t kStormMap = 10;

} // namespace

MapEffects::MapEffects(ModelLibrary& models, TextureCache& textures)
    : creatures(models, textures), sky(models, textures), beamTextures(textures)
{
}

MapEffects::MapEffects(MapCreatures creaturesPart, SkyEffects skyPart, MapBeamTextures textures)
    : creatures(std::move(creaturesPart)), sky(std::move(skyPart)), beamTextures(textures)
{
}

void MapEffects::setWorld(const World& world)
{
    mapNumber = world.mapNumber;
    creatures.setWorld(world);
    // Beams are stepped and drawn on every map, so leftovers would carry over into the new one.
    beams.clear();
    // Leaving map 10 keeps the old sky state, but nothing steps or draws it until the next entry
    // resets it here.
    if (mapNumber == kStormMap)
    {
        sky.reset();
    }
}

void MapEffects::setEventState(bool active)
{
    creatures.setEventActive(active);
}

void MapEffects::setDrawParam(float extraDistance)
{
    sky.extraDistance = extraDistance;
}

void MapEffects::tick(World& world, const MapEffectsTick& input, std::mt19937& engine,
                      std::vector<std::string_view>& sounds)
{
    if (mapNumber == kStormMap)
    {
        sky.strikeLightning(world, input.heroPosition, beams, engine);
        sky.spawnComet(input.heroPosition, engine);
    }
    creatures.tick(world, input, beams, engine, sounds);
    if (mapNumber == kStormMap)
    {
        sky.update(engine);
    }
    // Runs last, so beams added earlier in this tick get their first step now, and slot lookups
    // give the creatures' positions after their move.
    tickMapBeams(
        beams, [this](int index) { return creatures.slotPosition(index); }, input.tickCounter, engine);
}

void MapEffects::animate(float dt)
{
    creatures.animate(dt);
    if (mapNumber == kStormMap)
    {
        sky.animate(dt);
    }
}

void MapEffects::draw(ModelRenderer& renderer, BodyRenderer& body, const World& world, float alpha, float blend,
                      float clockMs, bool smoothKeys, bool shadows, bool skillEffects, bool dynamicEffects,
                      const MapCreatures::VisibilityTest& visible, std::vector<Matrix3x4>& bones,
                      std::vector<Sprite>& sprites, SpriteBatch& batch)
{
    // The storm map's creatures fly far above the ground and cast no shadow.
    creatures.draw(renderer, body, world, alpha, blend, clockMs, smoothKeys, shadows && mapNumber != kStormMap, visible,
                   bones, sprites);
    if (mapNumber == kStormMap)
    {
        sky.draw(renderer, body, world, alpha, blend, clockMs, smoothKeys, skillEffects, dynamicEffects, bones,
                 sprites);
    }
    // Only the drawing is switched off; tick keeps stepping the beams.
    if (skillEffects)
    {
        drawMapBeams(beams, batch, beamTextures, clockMs, alpha);
    }
}

} // namespace zq
