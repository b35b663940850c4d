// The world scene's ground items on the demo map: 300 items around the hero, 100 of them money piles of up to
// 80 coins, through one tick (fall, rest and sparkles) and through the models of one frame (view test, poses,
// coin piles, glow and sparkles) on the recording graphics backend.
#include "core/FrameInfo.hpp"
#include "scenes/world/WorldScene.hpp"
#include "tests/support/SceneServicesStage.hpp"
#include "tools/demodata/DemoData.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace
{

constexpr int kHeroX = 125;
constexpr int kHeroY = 127;
constexpr int kItems = 300;
constexpr int kMoneyPiles = 100;

std::filesystem::path benchData()
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "zq-ground-items-bench";
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    zq::demodata::writeDemoData(root / "Data");
    return root / "Data";
}

// Every service of a scene on the recording backend, and a scene on the demo map with the items lying around
// the hero: every third item a money pile, the others weapons, shields and potions.
struct Stage : zq::test::SceneServicesStage
{
    Stage() : SceneServicesStage(benchData(), {.title = "ground items bench", .machine = "bench"})
    {
        zq::CharacterListEntry hero;
        hero.name = "Bench";
        zq::WorldSceneSeams seams;
        seams.seed = 13;
        scene = std::make_unique<zq::WorldScene>(services, hero, std::move(seams));
        std::optional<zq::World> world = zq::World::load(data, models, textures, 0);
        if (!world)
        {
            std::abort();
        }
        scene->adoptWorld(std::move(*world));
        scene->testState().heroMovement.place(zq::CharacterMovement::groundOf(*scene->testState().world), kHeroX,
                                              kHeroY, 0.0f);

        static constexpr int kOthers[] = {0, 96, 128, 192, 448, 461};
        zq::SessionEvent appear(zq::SessionEventKind::GroundItemsAppear, 0, {});
        for (int i = 0; i < kItems; ++i)
        {
            zq::GroundItemEntry entry;
            entry.id = static_cast<std::uint16_t>(i);
            entry.dropped = 1;
            entry.x = static_cast<std::uint8_t>(kHeroX - 10 + i % 20);
            entry.y = static_cast<std::uint8_t>(kHeroY - 7 + i / 20);
            if (i % 3 == 0 && i / 3 < kMoneyPiles)
            {
                const std::uint32_t amount = 100u + static_cast<std::uint32_t>(i) * 300u; // 5 to 80 coins
                entry.item = {463 & 0xFF, static_cast<std::uint8_t>(amount >> 16),
                              static_cast<std::uint8_t>(amount >> 8), 0x80, static_cast<std::uint8_t>(amount)};
            }
            else
            {
                const int type = kOthers[i % std::size(kOthers)];
                entry.item = {static_cast<std::uint8_t>(type & 0xFF), static_cast<std::uint8_t>((i % 12) << 3), 20,
                              static_cast<std::uint8_t>(type >= 256 ? 0x80 : 0), 0};
            }
            appear.groundItems.push_back(entry);
        }
        scene->handleItemEvent(appear);
        audio.takeRecorded();

        frame.width = 640;
        frame.height = 480;
        frame.step = 1.0f / 75.0f;
        frame.alpha = 0.5f;
        canvas.beginFrame(640, 480);
    }

    std::unique_ptr<zq::WorldScene> scene;
    zq::FrameInfo frame;
};

Stage& stage()
{
    static Stage* instance = new Stage();
    return *instance;
}

void BM_GroundItemsTick(benchmark::State& state)
{
    Stage& s = stage();
    for (auto _ : state)
    {
        s.scene->groundItemsTick();
        s.scene->testState().particles.clear();
    }
    state.counters["items"] = static_cast<double>(s.scene->testState().groundItems.size());
}
BENCHMARK(BM_GroundItemsTick)->Unit(benchmark::kMicrosecond);

void BM_PrepareItemModels(benchmark::State& state)
{
    Stage& s = stage();
    const zq::RenderView view = s.scene->camera(s.frame);
    float clockMs = 0.0f;
    int visible = 0;
    for (auto _ : state)
    {
        s.renderer.beginFrame();
        s.scene->testState().sprites.clear();
        s.scene->testState().jointChains.clear();
        s.scene->prepareItemModels(view, 0.5f, clockMs);
        clockMs += 16.0f;
    }
    for (const auto& [id, item] : s.scene->testState().groundItems)
    {
        visible += item.visible ? 1 : 0;
    }
    state.counters["items"] = static_cast<double>(s.scene->testState().groundItems.size());
    state.counters["visible"] = visible;
}
BENCHMARK(BM_PrepareItemModels)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
