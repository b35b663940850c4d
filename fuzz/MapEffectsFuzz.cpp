// Random maps, hero positions (also far off the map), actions, clocks and attribute grids (also short ones)
// through the map effects' tick: no crash and no read outside the grid under the sanitizers.
#include "effects/MapEffects.hpp"
#include "world/MapFiles.hpp"
#include "world/World.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace
{

class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    bool empty() const { return mPos >= mSize; }
    std::uint8_t byte() { return mPos < mSize ? mData[mPos++] : 0; }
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

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    std::mt19937 engine(in.byte());
    constexpr std::array<std::int32_t, 5> kMaps{8, 10, 12, 16, 3};
    zq::World world;
    world.mapNumber = kMaps[in.byte() % kMaps.size()];
    world.currentLight.assign(zq::kMapCells, zq::Vec3{});

    // A grid of the full size, or a short one when the top bit says so; filled with a repeated pattern.
    const std::uint8_t shape = in.byte();
    std::vector<std::uint8_t> attributes((shape & 0x80u) != 0 ? static_cast<std::size_t>(shape & 0x7Fu) * 300
                                                              : zq::kMapCells);
    std::array<std::uint8_t, 16> pattern{};
    for (std::uint8_t& b : pattern)
    {
        b = in.byte();
    }
    for (std::size_t i = 0; i < attributes.size(); ++i)
    {
        attributes[i] = pattern[(i / 7) % pattern.size()];
    }

    zq::MapEffects effects(zq::MapCreatures(nullptr), zq::SkyEffects(nullptr, nullptr),
                           zq::MapBeamTextures(nullptr, nullptr, nullptr));
    effects.setWorld(world);
    std::vector<std::string_view> sounds;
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
