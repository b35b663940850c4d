// The castle gate's countdown on the castle maps: its swing down tick by tick and the lowered pieces it hides.
#include "effects/CastleGateEffect.hpp"

#include "world/World.hpp"

namespace zq
{

namespace
{

constexpr std::int32_t kGateType = 36;
// A start with this count plays the whole swing. A start with 0 never matches it, so the gate goes
// straight to its final state without the sound.
constexpr std::int32_t kOpenTicks = 20;

bool isLoweredPiece(const WorldObject& object)
{
    return object.type == 9 || object.type == 10;
}

} // namespace

bool isCastleMap(std::int32_t map)
{
    return map >= 11 && map <= 16;
}

void CastleGateEffect::start(std::int32_t ticks)
{
    countdown = ticks;
    gateSpeed = 1.0f;
}

// Undoes the mesh state that the last step of tick sets, and leaves the objects of other maps
// alone.
void CastleGateEffect::reset(World& world)
{
    countdown = -1;
    gateSpeed = -1.0f;
    if (!isCastleMap(world.mapNumber))
    {
        return;
    }
    for (WorldObject& object : world.objects)
    {
        if (isLoweredPiece(object))
        {
            object.hiddenMesh = -2;
        }
    }
}

bool CastleGateEffect::tick(World& world, Particles& /*particles*/, std::mt19937& /*engine*/, float /*clockMs*/,
                            std::vector<std::string_view>& sounds)
{
    if (countdown < 0 || !isCastleMap(world.mapNumber))
    {
        return false;
    }
    for (WorldObject& gate : world.objects)
    {
        if (gate.type != kGateType)
        {
            continue;
        }
        if (countdown == kOpenTicks)
        {
            gate.angles.x = 35.0f;
            gate.hiddenMesh = -1;
            sounds.emplace_back("Sound/eDownGate.wav");
        }
        // With one gate the angle runs 36, 38.5, 42.5 and so on to 98 in the ninth step, where the
        // countdown is 12, so it springs back to 86.
        gate.angles.x += gateSpeed;
        gateSpeed += 1.5f;
        if (gate.angles.x >= 90.0f)
        {
            // The bounce shrinks as the countdown runs out.
            gate.angles.x -= static_cast<float>(countdown);
            gateSpeed = 2.0f;
        }
        if (countdown == 0)
        {
            gate.hiddenMesh = -2;
            gate.angles.x = 90.0f;
        }
    }
    if (countdown >= 1)
    {
        --countdown;
        return false;
    }
    // Back to idle first, so the replacement below happens once per start: a count of 20 returns
    // false 20 times, then true.
    countdown = -1;
    for (WorldObject& object : world.objects)
    {
        if (isLoweredPiece(object))
        {
            object.hiddenMesh = -1;
        }
    }
    // Clears the no-ground bit on 18 cells, which makes the ground under the gate appear.
    for (std::int32_t y = 70; y <= 75; ++y)
    {
        for (std::int32_t x = 13; x <= 15; ++x)
        {
            world.setAttributeBits(x, y, kCellNoGround, false);
        }
    }
    return true;
}

} // namespace zq
