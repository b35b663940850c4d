// Item drawing and model particles on the recording backend: collecting the passes of 1000 items of mixed
// types, levels and excellent bits, and the sprites of a model whose emitters fill the 192-particle cap.
#include "core/DataFolder.hpp"
#include "graphics/BmdModel.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/TextureCache.hpp"
#include "tools/testkit/KitModels.hpp"
#include "world/ItemModelDrawing.hpp"
#include "world/ModelParticles.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{

// Two benchmarks share a small sword model: one collects the mesh draws of many items in the model
// renderer, the other fills a sprite list from particle emitters. The sword goes through the real
// file format, written to bytes and parsed back, and is null when parsing fails, so both
// benchmarks check it before use. Each pass moves the clock on by 16 ms, so effects that depend on
// time don't repeat one frame.
std::unique_ptr<zq::Model> kitSword(int bones)
{
    const std::vector<std::uint8_t> bytes =
        zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitSword(bones)), 10);
    std::optional<zq::BmdModel> parsed = zq::readBmd(bytes);
    return parsed ? std::make_unique<zq::Model>("Item/Sword01.bmd", std::move(*parsed)) : nullptr;
}

void BM_DrawItemModel(benchmark::State& state)
{
    const zq::GraphicsContext context(zq::gpu::Environment{}, zq::gpu::Backend::Dummy);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq-item-draw-bench";
    std::filesystem::create_directories(folder);
    const zq::DataFolder data(folder);
    zq::TextureCache textures(data);
    zq::ModelRenderer renderer;
    zq::BodyRenderer body(renderer, textures);
    const std::unique_ptr<zq::Model> sword = kitSword(2);
    if (!sword)
    {
        state.SkipWithError("the kit sword did not load");
        return;
    }
    const zq::Texture* layer = textures.get("Effect/bab2.jpg", true);
    // The pose is evaluated once, outside the timed loop, and shared by all items, so skeleton
    // work is not part of the figure.
    std::vector<zq::Matrix3x4> pose(sword->skeleton.boneCount());
    sword->skeleton.evaluate(zq::ActionFrame{}, zq::PoseOptions{}, pose);
    constexpr int kItems = 1000;
    float timeMs = 0.0f;
    for (auto _ : state)
    {
        renderer.beginFrame();
        for (int i = 0; i < kItems; ++i)
        {
            // Item 435 gets type 35, level 3 and the last field 1, as 435 divides by 5. Since 400
            // is a multiple of both 16 and 5, a type that comes round again has the same level and
            // last field: the 1000 items hold 400 different combinations.
            const zq::ItemRef item{i % 400, i % 16, i % 5 == 0 ? 1 : 0};
            zq::ModelDraw instance;
            instance.model = sword.get();
            // Called for each item although the pose is the same, so the palette work grows with
            // the item count.
            instance.paletteBase = renderer.addBonePalette(pose);
            instance.position = {static_cast<float>(i), 0, 0};
            zq::ModelDrawOptions pass;
            // The glow depends on the item's type and the clock, and has to be in the options
            // before drawItemModel receives them.
            zq::applyItemGlow(pass, zq::itemGlowColour(item.type, timeMs));
            zq::drawItemModel(body, instance, pass, item, {1, 1, 1}, timeMs, nullptr, layer);
        }
        benchmark::DoNotOptimize(renderer.items().data());
        timeMs += 16.0f;
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    // Read after the loop, so it shows what the renderer holds from the last pass, not a sum over
    // the run.
    state.counters["meshDraws"] = static_cast<double>(renderer.items().size());
}
BENCHMARK(BM_DrawItemModel)->Unit(benchmark::kMicrosecond);

void BM_AddModelParticles(benchmark::State& state)
{
    const zq::GraphicsContext context(zq::gpu::Environment{}, zq::gpu::Backend::Dummy);
    zq::Texture texture = zq::solidTexture(255, 255, 255, 255);
    std::unique_ptr<zq::Model> model = kitSword(1);
    if (!model)
    {
        state.SkipWithError("the kit sword did not load");
        return;
    }
    for (int e = 0; e < 3; ++e)
    {
        zq::ParticleEmitterDef def;
        def.texture = "spark.jpg";
        // Rate times lifespan is 100 for each emitter, 300 for the three, which is above the cap
        // of 192. Lowering either value can leave the cap unreached and change what is measured.
        def.rate = 100.0f;
        def.lifespan = 1.0f;
        def.speed = 40.0f;
        def.speedVariation = 0.3f;
        def.horizontalRange = 0.8f;
        def.gravity = 20.0f;
        def.areaLength = 10.0f;
        def.color = {{0, {1, 0.8f, 0.2f}}, {1, {1, 0.2f, 0}}};
        def.alpha = {{0, 1}, {0.8f, 1}, {1, 0.05f}};
        def.scale = {{0, {4, 4}}, {1, {1, 1}}};
        def.cell = {{0, 0}};
        // The emitter keeps a pointer to the local texture, so the texture is declared before the
        // model and is destroyed after it.
        model->emitters.push_back({def, &texture});
    }
    // One matrix, to match the sword built with one bone.
    const std::vector<zq::Matrix3x4> pose(1);
    std::vector<zq::Sprite> sprites;
    // Room for more than the 192 capped sprites, and clear() keeps it, so the vector needn't grow
    // inside the timed loop.
    sprites.reserve(256);
    float timeMs = 0.0f;
    for (auto _ : state)
    {
        sprites.clear();
        zq::addModelParticles(model.get(), pose, zq::Placement{1.2f, {100, 200, 0}}, timeMs, sprites);
        benchmark::DoNotOptimize(sprites.data());
        timeMs += 16.0f;
    }
    // Takes the last pass's sprite count for every pass, which makes the rate one of sprites and
    // not of calls.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sprites.size()));
    state.counters["sprites"] = static_cast<double>(sprites.size());
}
BENCHMARK(BM_AddModelParticles)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
