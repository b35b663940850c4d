// The terrain on the software GL driver: the CPU build of the demo map's full 256 x 256 mesh, the whole build
// with its buffers, and one frame's light upload and terrain draw.
#include "bench/GlStage.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/RenderView.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/TerrainRenderer.hpp"
#include "world/World.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 480;

/// One window, device, demo map and terrain for every benchmark of the program.
struct Stage : zq::bench::GlStage
{
    Stage() : GlStage("zq-terrain-bench", kWidth, kHeight, zq::demodata::writeDemoMap)
    {
        if (!ready())
        {
            return;
        }
        models = std::make_unique<zq::ModelLibrary>(*data, *textures);
        world = zq::World::load(*data, *models, *textures, 0);
        terrain = std::make_unique<zq::TerrainRenderer>();
        if (world)
        {
            terrain->build(world->terrainSource());
        }

        // The world scene's usual view: from behind and above the town square, fog at 2000 to 2700.
        const zq::Vec3 target{12500, 12500, 20};
        view.view = zq::lookAt(target + zq::Vec3{0, -1000, 850}, target, {0, 0, 1});
        view.projection = zq::perspective(0.6981317f, static_cast<float>(kWidth) / kHeight, 20.0f, 4900.0f);
        view.viewportWidth = kWidth;
        view.viewportHeight = kHeight;
        view.fogColour = {0.5f, 0.7f, 1.0f, 0.0f};
        view.fogStart = 2000.0f;
        view.fogEnd = 2700.0f;
    }

    std::unique_ptr<zq::ModelLibrary> models;
    std::optional<zq::World> world;
    std::unique_ptr<zq::TerrainRenderer> terrain;
    zq::RenderView view;
};

Stage& stage()
{
    static Stage s;
    return s;
}

void buildTerrainMeshBench(benchmark::State& state)
{
    Stage& s = stage();
    if (!s.world)
    {
        state.SkipWithError("the demo map did not load");
        return;
    }
    const zq::TerrainSource source = s.world->terrainSource();
    std::size_t vertices = 0;
    for (auto _ : state)
    {
        const zq::TerrainMesh mesh = zq::buildTerrainMesh(source);
        vertices = mesh.vertices.size();
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(buildTerrainMeshBench)->Unit(benchmark::kMillisecond);

void buildTerrainBench(benchmark::State& state)
{
    Stage& s = stage();
    if (!s.world || s.window == nullptr)
    {
        state.SkipWithError("no GL context or map");
        return;
    }
    const zq::TerrainSource source = s.world->terrainSource();
    for (auto _ : state)
    {
        s.terrain->build(source);
        benchmark::DoNotOptimize(s.terrain->batches().data());
    }
}
BENCHMARK(buildTerrainBench)->Unit(benchmark::kMillisecond);

// One frame: blend and upload the light, draw the terrain, present (which waits for the driver).
void drawTerrainBench(benchmark::State& state)
{
    Stage& s = stage();
    if (!s.world || s.window == nullptr || s.terrain->batches().empty())
    {
        state.SkipWithError("no GL context or terrain");
        return;
    }
    const zq::TerrainDrawParams params = zq::terrainAnimation(0, 1000, false);
    for (auto _ : state)
    {
        s.world->blendLights(0.5f);
        s.terrain->setLight(s.world->blendedLight);
        s.terrain->uploadLight();
        s.context->beginPass(s.device->swapchain(), {0.5f, 0.7f, 1.0f, 1.0f});
        s.terrain->draw(s.view, params, *s.samplers);
        s.context->endPass();
        s.device->present();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(drawTerrainBench)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
