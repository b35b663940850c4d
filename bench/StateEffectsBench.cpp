// The state effects on the recording backend: 100 damage numbers (ticked through their life, drawn as 1,000
// glyph quads), 20 status markers with their sparks, and a full firework show from launch to the last spark.
#include "core/DataFolder.hpp"
#include "effects/DamageNumbers.hpp"
#include "effects/Fireworks.hpp"
#include "effects/StatusMarkers.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"

#include <benchmark/benchmark.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace
{

// Times damage numbers, status markers and fireworks apart from the game, each through a fixture
// that owns the graphics context, flat textures, random engine and character lookup they need.
// Each benchmark builds its own fixture, so nothing carries over from one to another. The tick
// benchmarks advance a system inside the timed loop. The draw benchmarks first tick it into a
// chosen state and then draw that state over and over, so their output list is cleared at the
// start of each iteration.
constexpr int kNumbers = 100;
constexpr std::uint16_t kMarkedCharacters = 10; // two kinds each: 20 markers

struct Rig
{
    Rig()
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq-state-effects-bench";
        std::filesystem::create_directories(folder);
        // The folder is only created, not filled; the pictures come from the flat textures added
        // to the cache below.
        data = std::make_unique<zq::DataFolder>(folder);
        textures = std::make_unique<zq::TextureCache>(*data);
        textures->addFlat("Skill/Skull.jpg", 64, 64, 1, 0xffffffff);
        textures->addFlat("Effect/Flame01.jpg", 32, 32, 1, 0xffffffff);
        textures->addFlat("Effect/Fire04.jpg", 64, 64, 1, 0xffffffff);
        digits = textures->addFlat("Interface/FontTest.tga", 256, 256, 1, 0xffffffff);
        // Both systems take the cache, so the flat textures go in first; a lookup made during
        // construction would otherwise miss them.
        markers = std::make_unique<zq::StatusMarkers>(*textures);
        fireworks = std::make_unique<zq::Fireworks>(*textures);
        anchor = [](std::uint16_t key) -> std::optional<zq::MarkerAnchor>
        {
            // Only keys 0 to 9 have a place, 200 units apart: key 3 stands at x = 600, while key
            // 10 gets no anchor.
            if (key >= kMarkedCharacters)
                return std::nullopt;
            return zq::MarkerAnchor{zq::Vec3{static_cast<float>(key) * 200.0f, 0.0f, 0.0f}, 1.1f};
        };
        view = zq::lookAt({0, -800, 400}, {0, 0, 100}, {0, 0, 1});
        // Room taken up front keeps the first sounds from allocating inside a timed loop; clear()
        // keeps the capacity.
        sounds.reserve(64);
    }

    void fillNumbers(std::int32_t value)
    {
        // Clearing first means repeated calls do not pile up numbers.
        numbers.numbers.clear();
        for (int i = 0; i < kNumbers; ++i)
            numbers.add(zq::Vec3{static_cast<float>(i) * 30.0f, 0.0f, 0.0f}, value, zq::Vec3{1.0f, 0.6f, 0.0f}, 25.0f);
    }

    void setMarkers()
    {
        for (std::uint16_t key = 0; key < kMarkedCharacters; ++key)
        {
            markers->set(key, zq::StatusMarkerKind::Skull, 30.0f * key);
            markers->set(key, zq::StatusMarkerKind::Flame, 45.0f * key);
        }
    }

    void launchShow()
    {
        // The four launches share row 130 and use columns 120, 123, 126 and 129.
        for (int cell = 0; cell < 4; ++cell)
            fireworks->launch(120 + cell * 3, 130);
    }

    bool showRunning() const
    {
        // All three lists have to be empty, because one can run dry while another still has
        // something in flight.
        return !fireworks->launchers.empty() || !fireworks->rockets.empty() || !fireworks->sparks.empty();
    }

    void tickShow()
    {
        // Emptied each step, so the list holds one step's sounds and does not grow over a show.
        sounds.clear();
        fireworks->tick(engine, sounds, {});
    }

    // Declared first so that it is built before the textures and destroyed after them. The members
    // below follow the same rule: each comes after the ones it is built from.
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    std::unique_ptr<zq::DataFolder> data;
    std::unique_ptr<zq::TextureCache> textures;
    const zq::Texture* digits = nullptr;
    zq::DamageNumbers numbers;
    std::unique_ptr<zq::StatusMarkers> markers;
    std::unique_ptr<zq::Fireworks> fireworks;
    zq::MarkerAnchorLookup anchor;
    zq::Matrix4x4 view;
    std::mt19937 engine{21};
    std::vector<std::string_view> sounds;
};

// One iteration: 100 numbers added and ticked through all 34 steps of their life.
void BM_DamageNumbersLife(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
    {
        rig.fillNumbers(12345);
        // The loop ends only when tick() has removed the last number, so it follows the real
        // length of their life.
        while (!rig.numbers.numbers.empty())
            rig.numbers.tick();
        benchmark::DoNotOptimize(rig.numbers.numbers.data());
    }
}
BENCHMARK(BM_DamageNumbersLife);

// 100 ten-digit numbers: 1,000 glyph quads into the overlay batch.
void BM_DamageNumbersDraw(benchmark::State& state)
{
    Rig rig;
    // INT_MAX is 2147483647, ten digits, so 100 numbers give 1,000 quads, just under the 1024 the
    // batch is created with.
    rig.fillNumbers(INT_MAX);
    rig.numbers.tick();
    zq::SpriteBatch overlay(1024, false, "overlay");
    for (auto _ : state)
    {
        overlay.clear();
        rig.numbers.draw(overlay, rig.digits, rig.view, 0.5f);
        benchmark::DoNotOptimize(overlay.quadCount());
    }
    state.counters["quads"] = static_cast<double>(overlay.quadCount());
}
BENCHMARK(BM_DamageNumbersDraw);

// 20 markers shedding three sparks a step each, at their steady spark count.
void BM_StatusMarkersTick(benchmark::State& state)
{
    Rig rig;
    rig.setMarkers();
    float clock = 0.0f;
    for (auto _ : state)
    {
        // Tops the set up to 20 whenever a tick has dropped a marker, so the load does not fade
        // during a long run.
        if (rig.markers->markers.size() < 2u * kMarkedCharacters)
            rig.setMarkers();
        rig.markers->tick(rig.anchor, clock, rig.engine);
        clock += 40.0f;
    }
    state.counters["sparks"] = static_cast<double>(rig.markers->sparks.size());
}
BENCHMARK(BM_StatusMarkersTick);

void BM_StatusMarkersDraw(benchmark::State& state)
{
    Rig rig;
    rig.setMarkers();
    // The ticks run at clock 0, 40, 80, 120 and 160; drawing at 200 continues that sequence by one
    // step.
    for (int i = 0; i < 5; ++i)
        rig.markers->tick(rig.anchor, static_cast<float>(i) * 40.0f, rig.engine);
    std::vector<zq::Sprite> sprites;
    for (auto _ : state)
    {
        sprites.clear();
        rig.markers->draw(rig.anchor, 200.0f, 0.5f, sprites);
        benchmark::DoNotOptimize(sprites.data());
    }
    state.counters["sprites"] = static_cast<double>(sprites.size());
}
BENCHMARK(BM_StatusMarkersDraw);

// One iteration: four launch points from launch to the last spark, every step ticked.
void BM_FireworksShow(benchmark::State& state)
{
    Rig rig;
    int steps = 0;
    for (auto _ : state)
    {
        rig.launchShow();
        // Reset for each show, so the counter reports the length of the last one. The random
        // engine runs on between shows, so lengths may differ.
        steps = 0;
        while (rig.showRunning())
        {
            rig.tickShow();
            ++steps;
        }
    }
    state.counters["steps"] = steps;
}
BENCHMARK(BM_FireworksShow);

// The show's drawing at its step with the most sparks in flight.
void BM_FireworksDraw(benchmark::State& state)
{
    Rig rig;
    rig.launchShow();
    std::vector<zq::FireworkSpark> busiest;
    while (rig.showRunning())
    {
        rig.tickShow();
        // Copies the sparks at each new maximum; of several equally busy steps the first is kept.
        if (rig.fireworks->sparks.size() > busiest.size())
            busiest = rig.fireworks->sparks;
    }
    // The show is over here, so launchers and rockets are empty and the draw below handles the
    // sparks alone.
    rig.fireworks->sparks = busiest;
    std::vector<zq::Sprite> sprites;
    for (auto _ : state)
    {
        sprites.clear();
        rig.fireworks->draw(0.5f, sprites);
        benchmark::DoNotOptimize(sprites.data());
    }
    state.counters["sparks"] = static_cast<double>(busiest.size());
    state.counters["sprites"] = static_cast<double>(sprites.size());
}
BENCHMARK(BM_FireworksDraw);

} // namespace

BENCHMARK_MAIN();
