// The world scene on the software GL driver: a whole frame of the demo map with 100 characters around the hero
// (one application step of simulation, prepare, the pass with render, present), reported beside the 13.3 ms of
// one 1/75 s step, and one world tick alone; each with the heap allocations it makes once warm (a figure, not a
// gate). The frame's time (real time, in ms) stands beside budget_ms. The driver's thread count comes from
// LP_NUM_THREADS (scripts/env.sh sets 2).
#include "bench/WorldStage.hpp"
#include "tests/support/AllocationCounter.hpp"

#include <benchmark/benchmark.h>

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kHeroX = 125;
constexpr int kHeroY = 127;
constexpr double kStepMs = 1000.0 / 75.0;

// A scene on the demo map with 100 kit monsters around the hero (the figures kept comparable with earlier ones;
// world_frame_bench draws the demo world's own).
struct Stage : zq::bench::WorldStage
{
    Stage() : WorldStage("zq-world-scene-bench", kWidth, kHeight, 0, zq::bench::StageMonsters::kit)
    {
        if (loaded())
        {
            placeHero(kHeroX, kHeroY, 100);
        }
    }
};

void BM_WorldSceneFrame(benchmark::State& state)
{
    Stage stage;
    if (!stage.loaded())
    {
        state.SkipWithError("the demo map did not load");
        return;
    }
    for (int i = 0; i < 5; ++i)
    {
        stage.drawFrame(); // warm: textures, pipelines, list capacities
    }
    const std::size_t before = zq::test::allocationsOnThisThread();
    stage.drawFrame();
    const auto warmAllocations = static_cast<double>(zq::test::allocationsOnThisThread() - before);
    for (auto _ : state)
    {
        stage.drawFrame();
    }
    state.counters["budget_ms"] = kStepMs;
    state.counters["characters"] = static_cast<double>(stage.scene->testState().characters.characters.size());
    state.counters["warm_frame_allocations"] = warmAllocations;
}
BENCHMARK(BM_WorldSceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldSceneTick(benchmark::State& state)
{
    Stage stage;
    if (!stage.loaded())
    {
        state.SkipWithError("the demo map did not load");
        return;
    }
    for (int i = 0; i < 25; ++i)
    {
        stage.scene->simulate(0.04f); // warm
    }
    const std::size_t before = zq::test::allocationsOnThisThread();
    stage.scene->simulate(0.04f);
    const auto warmAllocations = static_cast<double>(zq::test::allocationsOnThisThread() - before);
    for (auto _ : state)
    {
        stage.scene->simulate(0.04f);
    }
    state.counters["warm_tick_allocations"] = warmAllocations;
}
BENCHMARK(BM_WorldSceneTick)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
