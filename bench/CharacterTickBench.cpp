// The characters' fixed tick plus their animation for 200 of the demo Data's kit shooters (type 29, found by
// the real catalog): half walk back and forth, a quarter attack every few ticks.
#include "core/DataFolder.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/TextureCache.hpp"
#include "net/ViewMessages.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

namespace
{

// Writes the demo bodies and monsters, places the characters on a lattice, and then times whole
// ticks. Each pass first gives out walk targets and attacks according to the tick number, then
// runs tick, animate and the emptying of the two result lists, so the handing out of orders is
// part of the measured time. The characters keep their state from one pass to the next.
constexpr int kCharacters = 200;

std::filesystem::path bodiesFolder()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq-character-tick-bench";
    zq::demodata::writeDemoBodies(folder);
    zq::demodata::writeDemoMonsters(folder);
    return folder;
}

void BM_CharacterTickAndAnimate200(benchmark::State& state)
{
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    zq::DataFolder data{bodiesFolder()};
    zq::TextureCache textures{data};
    zq::ModelLibrary library{data, textures};
    zq::PlayerModels models{&library, textures, nullptr};
    zq::WorldCharacters characters(&library, &models, nullptr, &textures);
    characters.rng.seed(1);
    const zq::World world;
    zq::PathFinder finder;
    const std::vector<std::uint8_t> grid(65536, 0);
    for (int i = 0; i < kCharacters; ++i)
    {
        zq::ViewportEntry entry;
        entry.kind = zq::kViewportMonster;
        entry.id = static_cast<std::uint16_t>(i + 1);
        entry.type = 29;
        // Five cells apart on both axes: i = 27 stands at x 55, y 25. The largest values are 115
        // and 65, well inside a byte.
        entry.x = static_cast<std::uint8_t>(20 + i % 20 * 5);
        entry.y = static_cast<std::uint8_t>(20 + i / 20 * 5);
        entry.targetX = entry.x;
        entry.targetY = entry.y;
        characters.add(world, entry, finder, grid);
    }
    // All entries share one type, so the first character's model answers for all of them. Without
    // it the run would time characters that have no body to animate.
    if (characters.characters.front()->model == nullptr)
    {
        state.SkipWithError("the demo Data has no kit monster for type 29");
        return;
    }
    std::mt19937 engine(2);
    std::int64_t tick = 0;
    for (auto _ : state)
    {
        ++tick;
        for (int i = 0; i < kCharacters; ++i)
        {
            zq::WorldCharacter& character = *characters.characters[static_cast<std::size_t>(i)];
            // For i = 2 the target is 30 at tick 20, 33 at tick 40 and 30 again at tick 60, so the
            // first change comes at tick 40.
            if (i % 2 == 0 && tick % 20 == 0)
            {
                // Back and forth between two cells three apart.
                character.targetX = 20 + i % 20 * 5 + ((tick / 20) % 2 == 0 ? 3 : 0);
            }
            else if (i % 4 == 1 && tick % 8 == 0)
            {
                // Only i = 1, 5, 9 and so on get here; these are odd, so an attacker is never one
                // of the walkers above.
                characters.handleAction(world, character.id, 3, 100);
            }
        }
        characters.tick(world, finder, grid);
        characters.animate(0.04f, engine);
        // Nothing else here reads these two lists, so they are taken and dropped on every tick to
        // keep them from growing over a long run.
        characters.sounds.take();
        characters.finishedAttacks.take();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_CharacterTickAndAnimate200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
