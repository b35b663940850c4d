// Per-type steps of world objects: model paths, placement, start values and the per-frame values.
#pragma once

#include "world/WorldObject.hpp"

#include <cstdint>
#include <string>

namespace zq
{

/// "Object" + M + "/": the model and texture folder of every map but map 0 (which uses "Object1/").
std::string objectFolder(std::int32_t folderNumber);

/// The model path of an object type on map N with folder M: on map 0 a named model from the type's row
/// ("Object1/Tree01.bmd" for type 0), elsewhere "Object" + M + "/Object" + (type + 1) + ".bmd". Empty when
/// the type has none (outside every map-0 row, or negative).
std::string objectModelPath(std::int32_t mapNumber, std::int32_t folderNumber, std::int32_t type);

/// The start values of a new object of map N by its type: glowing, hidden and scrolling meshes, animation
/// speed (4 frames per second unless listed), and for doors a home yaw reduced modulo 360.
void initObject(std::int32_t mapNumber, WorldObject& object);

/// Sets the clock-driven values (texture scroll, pulsing brightness) of one object of map N.
void prepareObject(std::int32_t mapNumber, WorldObject& object, float clockMs);

} // namespace zq
