// Per-type steps of world objects. No object type is known yet: maps load without objects, and the steps
// that load, tick and prepare call leave everything as it is.
#include "world/WorldObjects.hpp"

#include "world/World.hpp"

namespace zq
{

void World::placeObjects(const MapObjects& /*placements*/, ModelLibrary& /*models*/) {}

void World::tickMapAmbience(WorldTickContext& /*context*/, std::mt19937& /*engine*/) {}

void World::tickObject(WorldObject& /*object*/, WorldTickContext& /*context*/, std::mt19937& /*engine*/) {}

void prepareObject(std::int32_t /*mapNumber*/, WorldObject& /*object*/, float /*clockMs*/) {}

} // namespace zq
