// Cost of one frame of the main loop with a scene that does nothing, and the heap allocations it makes.
#include "app/Application.hpp"
#include "tests/support/AllocationCounter.hpp"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{

// A scene with nothing to do; `draw` chooses whether frames reach the render device.
class EmptyScene : public zq::Scene
{
public:
    explicit EmptyScene(bool draw) : mDraw(draw) {}
    void prepare(const zq::FrameInfo& /*frame*/) override {}
    void render(const zq::FrameInfo& /*frame*/) override {}
    bool shouldRender() const override { return mDraw; }
    std::unique_ptr<zq::Scene> nextScene() override { return nullptr; }

private:
    bool mDraw;
};

void emptyFrame(benchmark::State& state, bool draw)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    zq::ApplicationOptions options;
    options.firstScene = [draw](zq::SceneServices&) { return std::make_unique<EmptyScene>(draw); };
    zq::Application app(zq::platform::Role::Launcher, options);
    app.start();
    // A few frames first, so that one-time set-up inside SDL and the driver is not counted.
    for (int i = 0; i < 3; ++i)
    {
        app.frame();
    }
    const std::size_t before = zq::test::allocationsInProcess();
    long long frames = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(app.frame());
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        frames > 0 ? static_cast<double>(zq::test::allocationsInProcess() - before) / static_cast<double>(frames) : 0.0;
}

void BM_EmptyFrameDrawn(benchmark::State& state)
{
    emptyFrame(state, true);
}

void BM_EmptyFrameNotDrawn(benchmark::State& state)
{
    emptyFrame(state, false);
}

BENCHMARK(BM_EmptyFrameDrawn);
BENCHMARK(BM_EmptyFrameNotDrawn);

} // namespace

BENCHMARK_MAIN();
