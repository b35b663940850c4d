// What the owner of a world hands to one tick, and the requests world objects leave for it.
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zq
{

class Particles;
class AmbientEffects;

/// A request of a world object for its owner: 0 dungeon stones, 1 a linked step, 2 shards, 3 a joint of
/// kind 8; what a, b and c hold depends on the object.
struct WorldObjectEvent
{
    std::int32_t kind = 0;
    Vec3 a;
    Vec3 b;
    Vec3 c;
};

/// Built by the owner for every 0.04 s tick and passed by value; the lists are written through the pointers.
struct WorldTickContext
{
    Vec3 heroPosition;
    std::int32_t heroTile = 0;   // left 0 by the caller; the tick fills its own copy
    std::int32_t heroAction = 0; // the hero body's current action; 0 without a hero
    float time = 0.0f;           // the owner's clock in milliseconds
    Particles* particles = nullptr;
    AmbientEffects* ambientEffects = nullptr; // may be null
    std::vector<WorldObjectEvent>* events = nullptr;
    std::vector<std::string_view>* sounds = nullptr; // static data paths of sounds to play after the tick
};

} // namespace zq
