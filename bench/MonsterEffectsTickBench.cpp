// The monster effects tick of 200 of the demo Data's kit monsters standing in for the types with skill visuals,
// all on screen and holding glowing weapons, a quarter of them casting every 20 ticks; the handler only counts.
#include "core/DataFolder.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/TextureCache.hpp"
#include "net/ViewMessages.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/PathFinder.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <vector>

namespace
{

// Times one whole-crowd call of monsterEffectsTick with no window or game loop around it. The
// setup writes the demo monsters to a temporary folder, adds the crowd to a flat world and marks
// each monster visible by hand. Each timed pass then starts the casts that are due, runs the tick
// on a clock 40 ms further on, and takes the sounds and points it left.
constexpr int kMonsters = 200;
// Dealt out by index modulo 10, so each type gets 20 monsters. The casters are the multiples of 4,
// which land on the even slots: 34, 45, 63, 72 and 89.
constexpr std::array<int, 10> kTypes{34, 35, 45, 49, 63, 70, 72, 77, 89, 103};

std::filesystem::path monstersFolder()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq-monster-effects-bench";
    zq::demodata::writeDemoMonsters(folder);
    return folder;
}

void BM_MonsterEffectsTick200(benchmark::State& state)
{
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    zq::DataFolder data{monstersFolder()};
    zq::TextureCache textures{data};
    zq::ModelLibrary library{data, textures};
    // Holds pointers to the library and the textures, so it is declared after them and destroyed
    // before them.
    zq::WorldCharacters characters(&library, nullptr, nullptr, &textures);
    characters.rng.seed(1);
    zq::World world;
    world.heights.assign(zq::kMapCells, 0.0f);
    world.currentLight.assign(zq::kMapCells, zq::Vec3{});
    zq::PathFinder finder;
    const std::vector<std::uint8_t> grid(65536, 0);
    zq::CharacterModelInfo row;
    row.path = "Monster/Monster01.bmd";
    // Ignores its arguments and returns the same row, so the types differ in number but share one
    // model.
    characters.catalog = [row](int, const zq::ClientInfo&, int) { return row; };
    for (int i = 0; i < kMonsters; ++i)
    {
        zq::ViewportEntry entry;
        entry.kind = zq::kViewportMonster;
        entry.id = static_cast<std::uint16_t>(i + 1);
        entry.type = kTypes[static_cast<std::size_t>(i) % kTypes.size()];
        // Twenty to a row, 5 apart: monster 47 stands at x 20 + 7 * 5 = 55, y 20 + 2 * 5 = 30.
        entry.x = static_cast<std::uint8_t>(20 + i % 20 * 5);
        entry.y = static_cast<std::uint8_t>(20 + i / 20 * 5);
        entry.targetX = entry.x;
        entry.targetY = entry.y;
        characters.add(world, entry, finder, grid);
        zq::WorldCharacter& added = *characters.characters.back();
        added.visible = true;
        added.heldWeapons.right = {12, 0, 0};
    }
    if (characters.characters.front()->model == nullptr)
    {
        state.SkipWithError("the demo Data has no kit monster");
        return;
    }
    std::size_t requests = 0;
    const zq::WorldCharacters::TickOutputHandler handler = [&requests](std::uint16_t, const zq::MonsterTickOutput& out)
    { requests += out.particles.size() + out.joints.size() + out.skills.size(); };
    std::int64_t tick = 0;
    for (auto _ : state)
    {
        ++tick;
        for (int i = 0; i < kMonsters; i += 4)
        {
            zq::WorldCharacter& monster = *characters.characters[static_cast<std::size_t>(i)];
            // Spreads the casts: at tick 4 the casters with i % 20 == 16 are due, ten of the
            // fifty.
            if ((tick + i) % 20 == 0)
            {
                // Multiples of 8 cast 50, the other casters 3. Ids start at 1, so i + 2 is the
                // next monster in the list.
                characters.startSkillAction(monster.id, 3, 1.0f, std::nullopt, i % 8 == 0 ? 50 : 3,
                                            static_cast<std::uint16_t>(i % kMonsters + 2));
            }
        }
        characters.monsterEffectsTick(world, 40.0f * static_cast<float>(tick), handler);
        characters.sounds.take();
        characters.gatePointsKind60.take();
    }
    benchmark::DoNotOptimize(requests);
    state.SetItemsProcessed(state.iterations() * kMonsters);
}
BENCHMARK(BM_MonsterEffectsTick200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
