// The map effects of map 10 on the recording backend with the puff list held at its cap of 3000: one tick
// (lightning, flyers and spirits, comets, puffs and beams) and one draw with every effect shown.
#include "core/DataFolder.hpp"
#include "effects/MapEffects.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "world/World.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace
{

// Shared length of the height, light and attribute arrays, so that one cell index is valid in each
// of them.
constexpr std::size_t kCells = 65536;

// Owns the whole chain the effects are built on. Members are destroyed in reverse order of
// declaration, so the effects go before the renderers, models and textures they were built from,
// and the graphics context goes last; keep that order when adding members.
struct Rig
{
    Rig()
    {
        // create_directories accepts a folder that already exists, so both benchmarks can build a
        // Rig one after the other.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq-map-effects-bench";
        std::filesystem::create_directories(folder);
        data = std::make_unique<zq::DataFolder>(folder);
        textures = std::make_unique<zq::TextureCache>(*data);
        models = std::make_unique<zq::ModelLibrary>(*data, *textures);
        renderer = std::make_unique<zq::ModelRenderer>();
        body = std::make_unique<zq::BodyRenderer>(*renderer, *textures);
        effects = std::make_unique<zq::MapEffects>(*models, *textures);
        world.mapNumber = 10;
        world.heights.assign(kCells, 0.0f);
        world.staticLight.assign(kCells, zq::Vec3{0.5f, 0.5f, 0.5f});
        // The chain assigns from right to left, so staticLight has to be filled first; the other
        // three then start as equal copies of it.
        world.blendedLight = world.previousLight = world.currentLight = world.staticLight;
        attributes.assign(kCells, 0);
        effects->setWorld(world);
        input.heroPosition = {12800.0f, 12800.0f, 0.0f};
        input.attributes = attributes;
        sounds.reserve(64);
        // Warm-up: 100 ticks of 40 ms advance the effects by 4000 ms, so the puff list has grown
        // before any timing starts.
        for (int i = 0; i < 100; ++i)
        {
            tick();
        }
    }

    // One step of the effects and of their clock: 40 ms a tick is 25 ticks a second. The comet
    // list is replaced, not extended, so it enters each tick with 80 entries.
    void tick()
    {
        // Enough rising comets to keep the puff list at its cap.
        effects->sky.comets.assign(80, zq::SkyComet{input.heroPosition, zq::Vec3{0.5f, 0.8f, 6.0f}, 400});
        effects->tick(world, input, engine, sounds);
        ++input.tickCounter;
        input.timeMs += 40.0f;
        // Clearing keeps the reserved capacity, and without it the names would pile up over the
        // iterations.
        sounds.clear();
    }

    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    std::unique_ptr<zq::DataFolder> data;
    std::unique_ptr<zq::TextureCache> textures;
    std::unique_ptr<zq::ModelLibrary> models;
    std::unique_ptr<zq::ModelRenderer> renderer;
    std::unique_ptr<zq::BodyRenderer> body;
    std::unique_ptr<zq::MapEffects> effects;
    zq::World world;
    std::vector<std::uint8_t> attributes;
    zq::MapEffectsTick input;
    std::mt19937 engine{9};
    std::vector<std::string_view> sounds;
};

void BM_MapEffectsTick(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
    {
        rig.tick();
    }
    state.counters["puffs"] = static_cast<double>(rig.effects->sky.puffs.size());
}
BENCHMARK(BM_MapEffectsTick);

void BM_MapEffectsDraw(benchmark::State& state)
{
    Rig rig;
    zq::SpriteBatch batch(8192, true, "effects");
    std::vector<zq::Sprite> sprites;
    std::vector<zq::Matrix3x4> pose;
    for (auto _ : state)
    {
        // The rig is not ticked in this loop, so the iterations draw the same effect state;
        // without the clears, sprites from earlier draws would add to the later ones.
        rig.renderer->beginFrame();
        batch.clear();
        sprites.clear();
        rig.effects->draw(*rig.renderer, *rig.body, rig.world, 0.5f, 0.5f, rig.input.timeMs, true, false, true, true,
                          {}, pose, sprites, batch);
        benchmark::DoNotOptimize(sprites.size());
    }
    // The list is cleared at the start of an iteration, so this is the count of the last draw
    // alone.
    state.counters["sprites"] = static_cast<double>(sprites.size());
}
BENCHMARK(BM_MapEffectsDraw);

} // namespace

BENCHMARK_MAIN();
