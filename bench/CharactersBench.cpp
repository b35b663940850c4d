// The world characters: adding 200 monsters from view entries (half of them walking off at once), and the
// movement step of 200 walking monsters with their path searches on an open grid.
#include "net/ViewMessages.hpp"
#include "world/PathFinder.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr int kCharacters = 200;

/// A monster on a 5-cell lattice; a walker's target lies `reach` cells away on both axes (0 stands).
zq::ViewportEntry entryFor(int index, int reach)
{
    zq::ViewportEntry entry;
    entry.kind = zq::kViewportMonster;
    entry.id = static_cast<std::uint16_t>(index + 1);
    entry.type = index % 30;
    entry.x = static_cast<std::uint8_t>(20 + index % 20 * 5);
    entry.y = static_cast<std::uint8_t>(20 + index / 20 * 5);
    entry.targetX = static_cast<std::uint8_t>(entry.x + reach);
    entry.targetY = static_cast<std::uint8_t>(entry.y + reach);
    entry.direction = 3;
    return entry;
}

void addCharactersBench(benchmark::State& state)
{
    const zq::World world;
    zq::PathFinder finder;
    const std::vector<std::uint8_t> grid(65536, 0);
    zq::WorldCharacters characters(nullptr, nullptr, nullptr, nullptr);
    for (auto _ : state)
    {
        characters.clear();
        for (int i = 0; i < kCharacters; ++i)
        {
            characters.add(world, entryFor(i, i % 2 == 0 ? static_cast<int>(state.range(0)) : 0), finder, grid);
        }
        benchmark::DoNotOptimize(characters.characters.data());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
// Argument: how far the walking half is sent (server orders are usually a few cells; 100 needs long searches).
BENCHMARK(addCharactersBench)->Arg(0)->Arg(3)->Arg(100)->Unit(benchmark::kMicrosecond);

void movementStepBench(benchmark::State& state)
{
    const zq::World world;
    zq::PathFinder finder;
    const std::vector<std::uint8_t> grid(65536, 0);
    zq::WorldCharacters characters(nullptr, nullptr, nullptr, nullptr);
    characters.rng.seed(1);
    const auto addAll = [&]
    {
        characters.clear();
        for (int i = 0; i < kCharacters; ++i)
        {
            // Far targets: a path covers at most 15 cells, so the walkers search again on their way.
            characters.add(world, entryFor(i, 120), finder, grid);
        }
    };
    addAll();
    std::int64_t ticks = 0;
    for (auto _ : state)
    {
        // Long before anyone arrives the walkers start again, so every measured tick walks all of them.
        if (++ticks % 1000 == 0)
        {
            state.PauseTiming();
            addAll();
            state.ResumeTiming();
        }
        characters.stepAllMovement(world, finder, grid);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(movementStepBench)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
