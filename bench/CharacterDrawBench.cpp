// One frame of the characters' drawing: 200 characters (kit monsters, skeleton-bodied characters and player
// bodies from the demo Data) on the recording backend, with the poses in order and on a worker pool.
#include "core/DataFolder.hpp"
#include "core/WorkerPool.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/TextureCache.hpp"
#include "net/ViewMessages.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitBodies.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace
{

// Scene builds the world, models and renderer, adds the characters and runs a few ticks; the timed
// loop then repeats Scene::draw alone. No tick runs between draws, so every frame starts from the
// same movement and animation state unless drawing itself changes it. The argument picks the pool:
// a null pointer for 0, otherwise a WorkerPool of that size, made before timing starts. One pose
// buffer and one sprite list serve all frames of a run.
constexpr int kCharacters = 200;
// Relative to the Data folder. The file written below and the path in the catalog rows both use
// this constant, so they have to stay the same.
constexpr const char* kMonsterPath = "Monster/KitMonster.bmd";

std::filesystem::path charactersFolder()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq-character-draw-bench";
    zq::demodata::writeDemoBodies(folder);
    zq::testkit::writeFile((folder / kMonsterPath).string(),
                           zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitMonster()), 10));
    return folder;
}

struct Scene
{
    Scene()
    {
        world.blendedLight.assign(65536, zq::Vec3{0.5f, 0.5f, 0.5f});
        world.heights.assign(65536, 0.0f);
        characters.rng.seed(4);
        const std::vector<std::uint8_t> grid(65536, 0);
        // Every tenth a player body, every third a skeleton body, the rest numbered monsters of several kinds.
        for (int i = 0; i < kCharacters; ++i)
        {
            zq::CharacterModelInfo row;
            row.kind = i % 3 == 0 ? 3 : 0;
            row.monsterIndex = i % 9;
            row.path = kMonsterPath;
            row.textureFolder = "Monster/";
            // Replaced on each pass before add, so a lookup made while character i is added gets
            // row i, whatever its arguments. The row is captured by value because the local one
            // ends with the pass.
            characters.catalog = [row](int, const zq::ClientInfo&, int) { return row; };
            zq::ViewportEntry entry;
            entry.kind = i % 10 == 0 ? zq::kViewportPlayer : zq::kViewportMonster;
            entry.id = static_cast<std::uint16_t>(i + 1);
            entry.type = static_cast<std::uint16_t>(i % 2 == 0 ? 5 : 73);
            // Twenty columns by ten rows of neighbouring cells: i = 45 gives x 25, y 22.
            entry.x = static_cast<std::uint8_t>(20 + i % 20);
            entry.y = static_cast<std::uint8_t>(20 + i / 20);
            // The target is the start cell, so the entry orders no walk.
            entry.targetX = entry.x;
            entry.targetY = entry.y;
            entry.direction = static_cast<std::uint8_t>(1 + i % 8);
            if (entry.kind == zq::kViewportPlayer)
            {
                entry.name = "Someone";
                entry.look = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8, 0x00};
            }
            characters.add(world, entry, finder, grid);
            if (zq::WorldCharacter* character = characters.find(entry.id); character != nullptr && character->body)
            {
                character->body->equipment.rightHand = {0, 0, 0};
            }
        }
        // Both generators have fixed seeds, so each Scene starts from the same random state.
        std::mt19937 engine(6);
        for (int step = 0; step < 3; ++step)
        {
            characters.tick(world, finder, grid);
            characters.animate(0.04f, engine);
        }
    }

    void draw(zq::WorkerPool* pool)
    {
        renderer.beginFrame();
        // The vector outlives the frame; without this the sprites of earlier frames would stay in
        // it.
        sprites.clear();
        characters.draw(renderer, body, world, 0.5f, 0.5f, 0.04f, 1000.0f, true, true, {}, poseBuffer, 7, &sprites,
                        nullptr, pool);
    }

    // Members are built in this order, and later ones take references or pointers to earlier ones.
    // The initializer of data runs charactersFolder(), so the files exist before DataFolder gets
    // the path, and characters points at library, models and textures. They are destroyed in
    // reverse, users before what they use.
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    zq::DataFolder data{charactersFolder()};
    zq::TextureCache textures{data};
    zq::ModelLibrary library{data, textures};
    zq::PlayerModels models{&library, textures, nullptr};
    zq::ModelRenderer renderer;
    zq::BodyRenderer body{renderer, textures};
    zq::WorldCharacters characters{&library, &models, nullptr, &textures};
    zq::World world;
    zq::PathFinder finder;
    std::vector<zq::Matrix3x4> poseBuffer;
    std::vector<zq::Sprite> sprites;
};

void BM_CharacterDraw200(benchmark::State& state)
{
    Scene scene;
    const int workers = static_cast<int>(state.range(0));
    std::unique_ptr<zq::WorkerPool> pool = workers > 0 ? std::make_unique<zq::WorkerPool>(workers) : nullptr;
    for (auto _ : state)
    {
        scene.draw(pool.get());
        benchmark::DoNotOptimize(scene.renderer.items().data());
    }
    // Counts characters, so the reported rate is per character, not per frame.
    state.SetItemsProcessed(state.iterations() * kCharacters);
    state.counters["mesh draws"] = static_cast<double>(scene.renderer.items().size());
}
// 0 workers: the poses in order on the calling thread.
BENCHMARK(BM_CharacterDraw200)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
