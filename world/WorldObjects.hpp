// Per-type steps of world objects: placement, the tick behaviours and the per-frame values.
#pragma once

#include "world/WorldObject.hpp"

#include <cstdint>

namespace zq
{

/// Sets the clock-driven values (texture scroll, pulsing brightness) of one object of map N.
void prepareObject(std::int32_t mapNumber, WorldObject& object, float clockMs);

} // namespace zq
