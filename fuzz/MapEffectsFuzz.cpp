// Random maps, hero positions (also far off the map), actions, clocks and attribute grids (also short ones)
// through the map effects' tick: no crash and no read outside the grid under the sanitizers.
#include "effects/MapEffects.hpp"
#include "fuzz/FuzzInput.hpp"
#include "world/MapFiles.hpp"
#include "world/World.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <type_traits>
#include <vector>

namespace
{

class Input : public zq::fuzzkit::ByteInput
{
public:
    using ByteInput::ByteInput;
    float coordinate()
    {
        const std::uint8_t kind = byte();
        const float unit = (static_cast<float>(byte()) - 128.0f) / 128.0f;
        switch (kind % 4)
        {
        case 0:
            return unit * 1.0e9f; // far off the map
        case 1:
            return unit * 600.0f; // about the low edge
        case 2:
            return 25600.0f + unit * 600.0f; // about the high edge
        default:
            return (unit + 1.0f) * 12800.0f;
        }
    }
};

// Kept from one input to the next: a fresh World light grid (768 KiB) and grid per input would be mapped, zeroed
// and unmapped every time, which costs several times the ticks. Each input restarts them as a map load does.
struct Rig
{
    zq::World world;
    std::vector<std::uint8_t> attributes = std::vector<std::uint8_t>(zq::kMapCells);
    zq::MapEffects effects{zq::MapCreatures(nullptr), zq::SkyEffects(nullptr, nullptr),
                           zq::MapBeamTextures(nullptr, nullptr, nullptr)};
    std::vector<std::string_view> sounds;

    Rig() { world.currentLight.assign(zq::kMapCells, zq::Vec3{}); }
};

static_assert(std::is_trivially_copyable_v<zq::Vec3>);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Rig rig;
    Input in(data, size);
    std::mt19937 engine(in.byte());
    constexpr std::array<std::int32_t, 5> kMaps{8, 10, 12, 16, 3};
    zq::World& world = rig.world;
    world.mapNumber = kMaps[in.byte() % kMaps.size()];
    if (world.mapNumber == 10)
    {
        // Only the storm sky adds lights; the rest of the tick never reads them.
        std::memset(static_cast<void*>(world.currentLight.data()), 0, world.currentLight.size() * sizeof(zq::Vec3));
    }

    // A grid of the full size (kept), or a short one of its own when the top bit says so, so that a read past
    // either end leaves the allocation. Filled with a repeated pattern (each of its 16 bytes over 7 cells), copied
    // in blocks: the sanitizer's per-byte loop would cost more than the ticks.
    const std::uint8_t shape = in.byte();
    std::vector<std::uint8_t> shortGrid;
    if ((shape & 0x80u) != 0)
    {
        shortGrid.resize(static_cast<std::size_t>(shape & 0x7Fu) * 300);
    }
    std::vector<std::uint8_t>& attributes = (shape & 0x80u) != 0 ? shortGrid : rig.attributes;
    std::array<std::uint8_t, 16 * 7> block{};
    for (std::size_t i = 0; i < 16; ++i)
    {
        std::memset(block.data() + i * 7, in.byte(), 7);
    }
    for (std::size_t at = 0; at < attributes.size(); at += block.size())
    {
        std::memcpy(attributes.data() + at, block.data(), std::min(block.size(), attributes.size() - at));
    }

    zq::MapEffects& effects = rig.effects;
    effects.setWorld(world);
    effects.setEventState(false);
    std::vector<std::string_view>& sounds = rig.sounds;
    sounds.clear();
    zq::MapEffectsTick tick;
    tick.attributes = attributes;
    while (!in.empty())
    {
        const std::uint8_t op = in.byte();
        if (op % 16 == 0)
        {
            effects.setEventState((op & 0x10u) != 0);
        }
        tick.heroPosition = {in.coordinate(), in.coordinate(), (static_cast<float>(in.byte()) - 128.0f) * 10.0f};
        tick.heroAction = in.byte() % 32;
        tick.timeMs = static_cast<float>(in.byte()) * 1000.0f;
        const int repeat = 1 + in.byte() % 8;
        for (int i = 0; i < repeat; ++i)
        {
            effects.tick(world, tick, engine, sounds);
            effects.animate(0.04f);
            ++tick.tickCounter;
        }
        sounds.clear();
    }
    return 0;
}
