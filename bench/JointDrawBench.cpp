// Frame drawing of effects and bodies: 500 full joints into the effects batch, and 100 demo bodies with swords
// and wings into the model renderer.
#include "core/DataFolder.hpp"
#include "effects/Joints.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/Hero.hpp"
#include "world/JointChain.hpp"
#include "world/PlayerModels.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace
{

// Two benchmarks measure the work of gathering one frame's drawing: joints with their tails into a
// sprite batch, and heroes into the model renderer with their sprites and joint chains. Each
// builds its scene before the timed loop and draws it over and over with fixed time values,
// without a tick in between. The output lists live outside the loop and are emptied at the start
// of each pass, so the vectors reuse memory they already have.
void BM_JointDraw500(benchmark::State& state)
{
    const zq::GraphicsContext context(zq::gpu::Environment{}, zq::gpu::Backend::Dummy);
    zq::SpriteBatch batch(16384, true, "effects");
    const zq::JointTextures textures;
    zq::Joints joints;
    for (int i = 0; i < 500; ++i)
    {
        zq::Joint joint;
        // 500 is 41 * 12 + 8, so kinds 0 to 7 appear 42 times and kinds 8 to 11 appear 41 times.
        joint.kind = static_cast<zq::JointKind>(i % 12); // every kind in turn
        // Matches the number of quads pushed below, which makes the tail full; change the two
        // together.
        joint.maxTail = 50;
        joint.life = 100;
        joint.quadsAdded = 1;
        for (int q = 0; q < 50; ++q)
            joint.tail.push_back(zq::makeTailQuad(zq::Vec3{static_cast<float>(i), static_cast<float>(q), 0.0f},
                                                  zq::Vec3{0.0f, 0.0f, static_cast<float>(q)}, 20.0f));
        // Needs the filled tail, as back() on an empty one is undefined, and has to come before
        // the joint is moved away.
        joint.droppedTail.push_back(joint.tail.back());
        joints.active.push_back(std::move(joint));
    }
    // Finds no position for any owner, so the joints are drawn as if their owners were absent.
    const auto owner = [](std::uint16_t) { return std::optional<zq::Vec3>(); };
    std::vector<zq::Sprite> sprites;
    for (auto _ : state)
    {
        batch.clear();
        sprites.clear();
        joints.draw(batch, textures, 1234.0f, 0.5f, owner, sprites);
        benchmark::DoNotOptimize(batch.vertices().data());
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_JointDraw500)->Unit(benchmark::kMicrosecond);

// Writes the demo files on each call, so they are in place before the DataFolder built from the
// returned path is used.
std::filesystem::path bodiesFolder()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq-hero-draw-bench";
    zq::demodata::writeDemoBodies(folder);
    return folder;
}

void BM_HeroDraw100(benchmark::State& state)
{
    // Each object is built from those above it, and locals are destroyed in reverse, so the order
    // of these declarations matters.
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    zq::DataFolder data{bodiesFolder()};
    zq::TextureCache textures{data};
    zq::ModelLibrary library{data, textures};
    zq::PlayerModels models{&library, textures, nullptr};
    zq::ModelRenderer renderer;
    zq::BodyRenderer body(renderer, textures);
    if (models.body() == nullptr)
    {
        state.SkipWithError("the kit player did not load");
        return;
    }
    std::vector<std::unique_ptr<zq::Hero>> bodies;
    for (int i = 0; i < 100; ++i)
    {
        // The second argument cycles through 0 to 3, giving 25 heroes of each, and they stand 100
        // apart along x, the last at 9900.
        auto hero = std::make_unique<zq::Hero>(models, i % 4, zq::Vec3{static_cast<float>(i) * 100.0f, 0, 0},
                                               zq::Vec3{}, 1.0f, 0);
        hero->equipment.rightHand = {0, 0, 0};
        hero->equipment.wingsType = 390;
        hero->inWorld = true;
        bodies.push_back(std::move(hero));
    }
    // One pose buffer is lent to every hero in turn, so it is not allocated anew for each draw.
    std::vector<zq::Matrix3x4> pose;
    std::vector<zq::Sprite> sprites;
    std::vector<zq::JointChain> chains;
    for (auto _ : state)
    {
        renderer.beginFrame();
        sprites.clear();
        chains.clear();
        // All heroes add to the same sprite and chain lists, which are therefore cleared per pass
        // and not per hero.
        for (const auto& hero : bodies)
            hero->draw(renderer, body, 0.5f, 0.04f, 1234.0f, 1, pose, &sprites, &chains);
        benchmark::DoNotOptimize(renderer.items().data());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_HeroDraw100)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
