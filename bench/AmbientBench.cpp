// Ambient creatures on the recording backend: one tick and one draw of the rain maps with every raindrop slot
// in use (200 on map 9, the 80 of map 10 at full rain), and of map 0 with its creatures and leaves.
#include "core/DataFolder.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "tools/testkit/KitAmbient.hpp"
#include "world/AmbientCreatures.hpp"
#include "world/World.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace
{

// Measures the tick and the draw of ambient creatures on a chosen map. Rig builds a small data
// folder, the graphics objects over it and a uniform world, then ticks until the scene is
// populated, all before the timed loop starts. BM_AmbientTick advances that scene on every
// iteration, while BM_AmbientDraw leaves it unchanged and draws it again and again.
constexpr std::size_t kCells = 65536;

struct Rig
{
    explicit Rig(std::int32_t map)
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq-ambient-bench";
        // The kit has to be on disk before the objects below load from the folder.
        zq::testkit::writeAmbientKit(folder);
        data = std::make_unique<zq::DataFolder>(folder);
        textures = std::make_unique<zq::TextureCache>(*data);
        models = std::make_unique<zq::ModelLibrary>(*data, *textures);
        renderer = std::make_unique<zq::ModelRenderer>();
        body = std::make_unique<zq::BodyRenderer>(*renderer, *textures);
        ambient = std::make_unique<zq::AmbientCreatures>(*data, *models, *textures);
        world.mapNumber = map;
        // Every per-cell array gets kCells entries with one value throughout, so the ground is
        // flat and evenly lit wherever a creature goes.
        world.layers.layer1.assign(kCells, 5);
        world.attributes.cells.assign(kCells, 0);
        world.heights.assign(kCells, 0.0f);
        world.staticLight.assign(kCells, zq::Vec3{0.5f, 0.5f, 0.5f});
        world.blendedLight = world.previousLight = world.currentLight = world.staticLight;
        ambient->load(map, map + 1);
        input.focus = {12800.0f, 12000.0f, 0.0f};
        // The eye is placed relative to the focus, here at (12800, 11100, 1100).
        input.eye = input.focus + zq::Vec3{0.0f, -900.0f, 1100.0f};
        input.rainLevel = 100;
        sounds.reserve(64);
        // Warm-up of 100 ticks at 40 ms, 4000 ms on the clock, so that measuring does not start
        // with an empty scene.
        for (int i = 0; i < 100; ++i)
        {
            tick();
        }
    }

    void tick()
    {
        input.clockMs += 40.0f;
        ambient->tick(world, input, engine, sounds);
        // clear keeps the reserved capacity, so the list neither grows from tick to tick nor has
        // to be allocated anew.
        sounds.clear();
    }

    std::int64_t activeMotes() const
    {
        return std::count_if(ambient->motes.begin(), ambient->motes.end(),
                             [](const zq::AmbientMote& m) { return m.active; });
    }

    // Declared first so that it is destroyed last: members go in reverse order, and the textures,
    // models and renderers below are released while the context still exists.
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    std::unique_ptr<zq::DataFolder> data;
    std::unique_ptr<zq::TextureCache> textures;
    std::unique_ptr<zq::ModelLibrary> models;
    std::unique_ptr<zq::ModelRenderer> renderer;
    std::unique_ptr<zq::BodyRenderer> body;
    std::unique_ptr<zq::AmbientCreatures> ambient;
    zq::World world;
    zq::AmbientTickInput input;
    // A fixed seed gives each run the same random sequence, which keeps results comparable.
    std::mt19937 engine{9};
    std::vector<std::string_view> sounds;
};

void BM_AmbientTick(benchmark::State& state)
{
    Rig rig(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state)
    {
        rig.tick();
    }
    // Counted once after timing, so it shows the load at the last tick and not an average.
    state.counters["motes"] = static_cast<double>(rig.activeMotes());
}
// Each Arg is a map number that reaches Rig through state.range(0), and each is reported as its
// own result.
BENCHMARK(BM_AmbientTick)->Arg(9)->Arg(10)->Arg(0);

void BM_AmbientDraw(benchmark::State& state)
{
    Rig rig(static_cast<std::int32_t>(state.range(0)));
    zq::SpriteBatch batch(1024, true, "ambient");
    std::vector<zq::Sprite> sprites;
    std::vector<zq::Matrix3x4> pose;
    for (auto _ : state)
    {
        // Everything the draw adds to is emptied first; otherwise each iteration would pile onto
        // the one before and the time would grow with the iteration count.
        rig.renderer->beginFrame();
        batch.clear();
        sprites.clear();
        rig.ambient->draw(*rig.renderer, *rig.body, rig.world, 0.5f, 0.5f, rig.input.clockMs, false, true, {}, pose,
                          sprites, batch);
        // Using the count keeps the optimiser from dropping the work as unused.
        benchmark::DoNotOptimize(batch.quadCount());
    }
    state.counters["quads"] = static_cast<double>(batch.quadCount());
}
BENCHMARK(BM_AmbientDraw)->Arg(9)->Arg(10)->Arg(0);

} // namespace

BENCHMARK_MAIN();
