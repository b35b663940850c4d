// Hero bodies on the demo Data's kit player skeleton: one main-loop step of 100 bodies swinging swords with
// dense trails and wearing capes, and the draw pose of one body.
#include "core/DataFolder.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/TextureCache.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/Hero.hpp"
#include "world/PlayerModels.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{

constexpr float kFrameStep = 1.0f / 75.0f;

std::filesystem::path bodiesFolder()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq-hero-bench";
    zq::demodata::writeDemoBodies(folder);
    return folder;
}

/// The demo bodies' Data folder with its caches and the scene's player models.
struct Bodies
{

    std::vector<std::unique_ptr<zq::Hero>> make(int count)
    {
        std::vector<std::unique_ptr<zq::Hero>> bodies;
        for (int i = 0; i < count; ++i)
        {
            auto hero = std::make_unique<zq::Hero>(models, i % 4, zq::Vec3{static_cast<float>(i) * 100.0f, 0, 0},
                                                   zq::Vec3{0, 0, static_cast<float>(i) * 7.0f}, 1.0f, 0);
            hero->equipment.rightHand = {0, 0, 0};
            hero->wearsCape = true;
            bodies.push_back(std::move(hero));
        }
        return bodies;
    }

    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    zq::DataFolder data{bodiesFolder()};
    zq::TextureCache textures{data};
    zq::ModelLibrary library{data, textures};
    zq::PlayerModels models{&library, textures, nullptr};
};

void BM_HeroTick100(benchmark::State& state)
{
    Bodies setup;
    if (setup.models.body() == nullptr)
    {
        state.SkipWithError("the kit player did not load");
        return;
    }
    std::vector<std::unique_ptr<zq::Hero>> bodies = setup.make(100);
    std::mt19937 engine(5);
    for (auto _ : state)
    {
        for (const auto& hero : bodies)
        {
            // Swing again whenever the last swing is over, so the dense trail keeps sampling.
            if (hero->animation().current.action != 36)
            {
                hero->playTimedAction(36, 10.0f, 0.0f);
            }
            hero->tick(kFrameStep, engine);
        }
        benchmark::DoNotOptimize(bodies.front()->trailSegments().data());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_HeroTick100)->Unit(benchmark::kMicrosecond);

void BM_HeroDrawPose(benchmark::State& state)
{
    Bodies setup;
    if (setup.models.body() == nullptr)
    {
        state.SkipWithError("the kit player did not load");
        return;
    }
    std::vector<std::unique_ptr<zq::Hero>> bodies = setup.make(1);
    zq::Hero& hero = *bodies.front();
    std::mt19937 engine(5);
    hero.playTimedAction(36, 10.0f, 0.0f);
    hero.tick(kFrameStep, engine); // a fade runs: both points are evaluated
    float alpha = 0.0f;
    for (auto _ : state)
    {
        hero.computeDrawPose(alpha, kFrameStep, true);
        alpha = alpha > 0.9f ? 0.0f : alpha + 0.1f;
        benchmark::DoNotOptimize(hero.drawPose().data());
    }
}
BENCHMARK(BM_HeroDrawPose);

} // namespace

BENCHMARK_MAIN();
