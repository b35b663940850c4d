// Drawing a full skill effect container on the recording backend: 200 effects (posed models, chrome passes,
// item sweeps, sprites, arrow trails, ground rings, flames and ring bands) and 100 blood stains on flat ground.
#include "core/DataFolder.hpp"
#include "effects/SkillEffects.hpp"
#include "graphics/BmdModel.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "tools/testkit/KitModels.hpp"
#include "world/World.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace
{

// Builds one fixed scene of effects and stains and times drawing it again and again. The sword
// model is parsed from bytes made in memory and comes back null if they do not parse, which skips
// the benchmark. The scene is filled once before the loop and not ticked, so from pass to pass
// only the clock given to draw moves on. Mesh draws go to the renderer, while quads and sprites
// are gathered in a batch and a list whose sizes are reported after the loop.
std::unique_ptr<zq::Model> kitSword()
{
    const std::vector<std::uint8_t> bytes = zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitSword(4)), 10);
    std::optional<zq::BmdModel> parsed = zq::readBmd(bytes);
    return parsed ? std::make_unique<zq::Model>("Skill/KitSword.bmd", std::move(*parsed)) : nullptr;
}

// Adds the effects through addEffect, then moves them from pending to active by hand, as no tick
// runs here to do it. The model pointer is not owned here.
void fill(zq::SkillEffects& effects, zq::Model* model)
{
    using Kind = zq::SkillEffectKind;
    constexpr Kind kKinds[] = {Kind::Shard,       Kind::CoffinPiece, Kind::SweepTrail, Kind::CastGlow,
                               Kind::OrbitSparks, Kind::MagicBall,   Kind::Shot,       Kind::GroundRing,
                               Kind::MeteorGlow,  Kind::Flames,      Kind::EventRing,  Kind::RisingSpark};
    for (int i = 0; i < 200; ++i)
    {
        // 200 is 16 * 12 + 8, so the first eight kinds occur 17 times and the last four 16 times.
        const Kind kind = kKinds[i % 12];
        // A grid of 20 columns and 10 rows, 150 apart: effect 45 stands at x 10750, y 10300.
        const zq::Vec3 at{10000.0f + static_cast<float>(i % 20) * 150.0f,
                          10000.0f + static_cast<float>(i / 20) * 150.0f, 0.0f};
        // These four kinds are added without a model, 65 of the 200 effects; the other 135 share
        // the one sword.
        const bool withModel =
            kind != Kind::GroundRing && kind != Kind::MeteorGlow && kind != Kind::Flames && kind != Kind::EventRing;
        zq::SkillEffect& e = effects.addEffect(kind, withModel ? model : nullptr, at, zq::Vec3{0, 0, 30.0f * i},
                                               zq::Vec3{0.8f, 0.6f, 0.4f},
                                               kind == Kind::SweepTrail  ? 1
                                               : kind == Kind::MagicBall ? 2
                                                                         : 1);
        e.life = 12;
        // Sets the last position and angle apart from the current ones, as if the effect had just
        // moved and turned. Effect 2 is at 60 degrees now and was at 40.
        e.previousPosition = at - zq::Vec3{20, 0, 0};
        e.previousAngles = zq::Vec3{0, 0, 30.0f * i - 20.0f};
        e.spinSpeeds = zq::Vec3{1, 1.5f, 2};
        e.arrowKind = zq::ArrowKind::Bomb;
        if (kind == Kind::SweepTrail)
            zq::SkillEffects::makeItemShot(e, 20, 9);
    }
    effects.active = std::move(effects.pending);
    // A moved-from container is valid but its contents are unspecified, so it is cleared
    // explicitly.
    effects.pending.clear();
    std::mt19937 engine(9);
    for (int i = 0; i < 100; ++i)
        effects.addStain(zq::SkillEffectPieceRequest{zq::Vec3{9000.0f + static_cast<float>(i) * 40.0f, 9000.0f, 0},
                                                     static_cast<float>(i * 7), zq::Vec3{1, 0.2f, 0.2f}, 1.0f},
                         engine);
}

void BM_DrawSkillEffects(benchmark::State& state)
{
    const zq::GraphicsContext context(zq::gpu::Environment{}, zq::gpu::Backend::Dummy);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq-skill-effect-draw-bench";
    // The folder only has to exist. Nothing is written into it here, since the sword does not come
    // from a file.
    std::filesystem::create_directories(folder);
    const zq::DataFolder data(folder);
    zq::TextureCache textures(data);
    zq::ModelLibrary library(data, textures);
    zq::ModelRenderer renderer;
    zq::BodyRenderer body(renderer, textures);
    // Declared before the effects, which are given its raw pointer, so it is destroyed after them.
    const std::unique_ptr<zq::Model> sword = kitSword();
    if (!sword)
    {
        state.SkipWithError("the kit sword did not load");
        return;
    }
    zq::World world;
    world.heights.assign(zq::kMapCells, 0.0f);
    world.blendedLight.assign(zq::kMapCells, zq::Vec3{0.3f, 0.3f, 0.3f});
    zq::SkillEffects effects(library, textures);
    fill(effects, sword.get());

    zq::SpriteBatch batch(16384, false, "effects");
    std::vector<zq::Sprite> sprites;
    std::vector<zq::Matrix3x4> scratch;
    float clockMs = 0.0f;
    for (auto _ : state)
    {
        // The frame is begun afresh and batch and list are emptied on each pass; without this the
        // quads and sprites of earlier passes would pile up and later passes would cost more.
        renderer.beginFrame();
        batch.clear();
        sprites.clear();
        effects.draw(renderer, body, world, 0.5f, clockMs, true, scratch, batch, sprites);
        benchmark::DoNotOptimize(renderer.items().data());
        benchmark::DoNotOptimize(batch.vertices().data());
        // About one frame at 60 per second.
        clockMs += 16.0f;
    }
    // 200 effects and 100 stains per pass; this must follow the loop counts in fill.
    state.SetItemsProcessed(state.iterations() * 300);
    state.counters["effects"] = static_cast<double>(effects.active.size());
    state.counters["stains"] = static_cast<double>(effects.stains.size());
    // Read after the loop, so these three figures describe the last frame drawn.
    state.counters["meshDraws"] = static_cast<double>(renderer.items().size());
    state.counters["quads"] = static_cast<double>(batch.quadCount());
    state.counters["sprites"] = static_cast<double>(sprites.size());
}
BENCHMARK(BM_DrawSkillEffects)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
