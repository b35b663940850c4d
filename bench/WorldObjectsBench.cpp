// World objects per tick and per frame: the tick step of every object of the demo map (fires, lamps, trees),
// and the glow sprites of a frame's worth of glowing objects with their bones.
#include "core/DataFolder.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/TextureCache.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitObjects.hpp"
#include "world/AmbientEffects.hpp"
#include "world/ObjectBehaviours.hpp"
#include "world/ObjectGlowSprites.hpp"
#include "world/Particles.hpp"
#include "world/World.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The demo map and a kit model of 66 bones written once into a temporary folder, removed at exit.
struct BenchFolder
{
    // The process id in the name keeps benchmark runs going on at the same time out of each
    // other's folders.
    BenchFolder() : root(fs::temp_directory_path() / ("zq-world-objects-bench-" + std::to_string(::getpid())))
    {
        // A killed process never reaches the destructor, and process ids come round again, so a
        // folder of this name may still hold old files.
        fs::remove_all(root);
        zq::demodata::writeDemoMap(root);
        zq::testkit::KitObjectShape shape;
        shape.boneCount = 66;
        zq::testkit::writeFile((root / "Object4/Object40.bmd").string(),
                               zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitObject(shape)), 10));
    }
    ~BenchFolder() { fs::remove_all(root); }

    fs::path root;
};

// Built on the first call and shared by both benchmarks. The library may call a benchmark function
// several times while it settles the iteration count; the static keeps those calls from writing
// the files again.
const BenchFolder& benchFolder()
{
    static const BenchFolder folder;
    return folder;
}

void tickDemoObjectsBench(benchmark::State& state)
{
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    const zq::DataFolder data(benchFolder().root);
    zq::TextureCache textures(data);
    zq::ModelLibrary models(data, textures);
    std::optional<zq::World> world = zq::World::load(data, models, textures, 0);
    if (!world)
    {
        // SkipWithError only records the error and does not leave the function, so the return has
        // to follow.
        state.SkipWithError("the demo map did not load");
        return;
    }
    for (zq::WorldObject& object : world->objects)
    {
        object.active = true;
    }
    // Fixed seeds, so that runs start from the same random state and their times can be compared.
    std::mt19937 engine(1);
    zq::Particles particles(2);
    zq::AmbientEffects ambient;
    std::vector<zq::WorldObjectEvent> events;
    std::vector<std::string_view> sounds;
    zq::WorldTickContext tick;
    tick.heroPosition = {12500, 12500, 0};
    tick.particles = &particles;
    tick.ambientEffects = &ambient;
    tick.events = &events;
    tick.sounds = &sounds;
    for (auto _ : state)
    {
        // Time moves on before the objects are ticked, so all of them see the same time within one
        // iteration.
        tick.time += 40.0f;
        for (zq::WorldObject& object : world->objects)
        {
            world->tickObject(object, tick, engine);
        }
        // Keeps the particle count from growing with the number of iterations. The check comes
        // after a whole tick, so the count can pass 2000 before it is cleared.
        if (particles.size() > 2000)
        {
            particles.clear();
        }
        benchmark::DoNotOptimize(world->currentLight.data());
    }
    state.counters["objects"] = static_cast<double>(world->objects.size());
}
BENCHMARK(tickDemoObjectsBench);

// 100 glowing objects of seven sprites each (map 3 type 39), their bones computed per frame.
void objectGlowSpritesBench(benchmark::State& state)
{
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    const zq::DataFolder data(benchFolder().root);
    zq::TextureCache textures(data);
    zq::ModelLibrary models(data, textures);
    const zq::ObjectGlowTextures glowTextures(textures);
    zq::World world;
    world.mapNumber = 3;
    world.folderNumber = 4;
    zq::MapObjects placements;
    for (int i = 0; i < 100; ++i)
    {
        // A row along x, 100 apart: i = 0 stands at 0 and i = 99 at 9900.
        placements.placements.push_back({39, {100.0f * static_cast<float>(i), 500.0f, 0.0f}, {0, 0, 30}, 1.0f});
    }
    world.placeObjects(placements, models);
    // The count is tested first, so objects[0] is read only when it exists.
    if (world.objects.size() != 100 || world.objects[0].model == nullptr)
    {
        state.SkipWithError("the kit model did not load");
        return;
    }
    std::vector<zq::Sprite> sprites;
    // 100 objects of seven sprites make 700, so the list does not reallocate inside the timed
    // loop; clear() keeps the capacity.
    sprites.reserve(1000);
    std::vector<zq::Matrix3x4> bones;
    float clock = 0.0f;
    for (auto _ : state)
    {
        clock += 16.0f;
        sprites.clear();
        for (const zq::WorldObject& object : world.objects)
        {
            // One bone list serves every object in turn, so an object's sprites must be added
            // before the next object's bones are computed.
            zq::objectBones(object, bones, 0.5f);
            zq::addObjectGlowSprites(world.mapNumber, object, bones, 0.5f, clock, true, glowTextures, sprites);
        }
        benchmark::DoNotOptimize(sprites.data());
    }
    // The list is cleared at each frame's start, so this counts the last frame alone, not the
    // whole run.
    state.counters["sprites"] = static_cast<double>(sprites.size());
}
BENCHMARK(objectGlowSpritesBench);

} // namespace

BENCHMARK_MAIN();
