// The castle gate that swings down when the server opens it, and the ground that appears under it.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zq
{

class Particles;
class World;

/// A small state machine the scene steps on its fixed tick; main thread only.
class CastleGateEffect
{
public:
    /// The step count before the gate lies flat: 20 when it opens in view, 0 when it is already open.
    void start(std::int32_t ticks);
    /// Idle; on the castle maps the lowered gate pieces (types 9 and 10) are hidden until the gate falls.
    void reset(World& world);
    /// One 0.04 s step; true in the step the gate is replaced, when the caller rebuilds the terrain. The
    /// particles, engine and clock are taken for the dust this gate does not raise.
    bool tick(World& world, Particles& particles, std::mt19937& engine, float clockMs,
              std::vector<std::string_view>& sounds);

    std::int32_t countdown = -1; // -1 idle
    float gateSpeed = -1.0f;     // degrees per tick
};

/// Whether the map has a castle gate (maps 11 to 16).
bool isCastleMap(std::int32_t map);

} // namespace zq
