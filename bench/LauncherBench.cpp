// The launcher with its background world on the software GL driver: a whole application frame of the
// 1280x720 launcher window (one 1/75 s step, the session's update, prepare with the world and the interface,
// the pass, present) at the first place, reported beside the 13.3 ms of one 1/75 s step, and one world tick of
// that place alone. The driver's thread count comes from LP_NUM_THREADS (scripts/env.sh sets 2). The feeds ask
// a closed loopback port and no updater runs (the launcher has no key here), so only the world and the
// interface cost time.
#include "app/Application.hpp"
#include "launcher/LauncherScene.hpp"
#include "tools/demodata/DemoData.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

namespace
{

constexpr double kStepMs = 1000.0 / 75.0;

struct LauncherStage
{
    LauncherStage()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        const std::filesystem::path root = std::filesystem::temp_directory_path() / "zq-launcher-bench";
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        zq::demodata::writeDemoLauncherData(root / "Data");

        zq::ApplicationOptions options;
        options.basePath = root.string() + "/";
        options.clock = [this] { return clockNs; };
        options.firstScene = [this, base = *options.basePath](zq::SceneServices& services)
        {
            zq::LauncherSetup setup;
            setup.basePath = base;
            setup.siteAddress = "http://127.0.0.1:9/";
            setup.seed = 5;
            setup.localTime = []
            {
                std::tm noon{};
                noon.tm_hour = 12;
                return noon;
            };
            auto made = std::make_unique<zq::LauncherScene>(services, std::move(setup));
            scene = made.get();
            return made;
        };
        app = std::make_unique<zq::Application>(zq::platform::Role::Launcher, std::move(options));
        started = app->start();
    }

    bool frame()
    {
        clockNs += 1'000'000'000ull / 75;
        return app->frame();
    }

    std::uint64_t clockNs = 1'000'000'000'000ull;
    zq::LauncherScene* scene = nullptr;
    std::unique_ptr<zq::Application> app;
    bool started = false;
};

void BM_LauncherWorldFrame(benchmark::State& state)
{
    LauncherStage stage;
    if (!stage.started || stage.scene->world() == nullptr)
    {
        state.SkipWithError("the launcher or its first place did not start");
        return;
    }
    // Past the opening curtain and the panels' entrance, into the first place's path.
    while (stage.scene->clock() < 8.0)
    {
        stage.scene->simulate(0.25f);
    }
    for (int i = 0; i < 5; ++i)
    {
        stage.frame(); // warm: textures, pipelines, list capacities
    }
    for (auto _ : state)
    {
        if (!stage.frame())
        {
            state.SkipWithError("the launcher quit");
            break;
        }
    }
    state.counters["budget_ms"] = kStepMs;
    state.counters["characters"] = static_cast<double>(stage.scene->characters().characters.size());
}
BENCHMARK(BM_LauncherWorldFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame a second of the scene's clock along the whole camera path (every place and transition): the slowest
// frame and where on the path it falls, since one bad view costs more than the average shows.
void BM_LauncherPathFrames(benchmark::State& state)
{
    LauncherStage stage;
    if (!stage.started || stage.scene->world() == nullptr)
    {
        state.SkipWithError("the launcher or its first place did not start");
        return;
    }
    for (auto _ : state)
    {
        double slowestMs = 0.0;
        double slowestAt = 0.0;
        double totalMs = 0.0;
        int frames = 0;
        const double end = stage.scene->clock() + zq::placeCycleSeconds();
        while (stage.scene->clock() < end)
        {
            for (int i = 0; i < 4; ++i)
            {
                stage.scene->simulate(0.25f);
            }
            const auto start = std::chrono::steady_clock::now();
            if (!stage.frame())
            {
                state.SkipWithError("the launcher quit");
                return;
            }
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            totalMs += ms;
            ++frames;
            if (ms > slowestMs)
            {
                slowestMs = ms;
                slowestAt = stage.scene->clock();
            }
        }
        state.counters["frames"] = frames;
        state.counters["mean_ms"] = frames > 0 ? totalMs / frames : 0.0;
        state.counters["slowest_ms"] = slowestMs;
        state.counters["slowest_at_s"] = slowestAt;
    }
}
BENCHMARK(BM_LauncherPathFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_LauncherWorldTick(benchmark::State& state)
{
    LauncherStage stage;
    if (!stage.started || stage.scene->world() == nullptr)
    {
        state.SkipWithError("the launcher or its first place did not start");
        return;
    }
    for (int i = 0; i < 25; ++i)
    {
        stage.scene->worldTick(); // warm
    }
    for (auto _ : state)
    {
        stage.scene->worldTick();
    }
    state.counters["place"] = static_cast<double>(stage.scene->currentPlace());
}
BENCHMARK(BM_LauncherWorldTick)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
