// Collecting and drawing animated model instances on the software GL driver: 100 and 1000 posed instances a
// frame through the body and model renderers, with the share of pose evaluation, collection and drawing, the
// heap allocations a frame makes once warm (a frame at the same count is drawn before timing) and the bone
// palette rows written.
#include "bench/GlStage.hpp"
#include "graphics/AnimationState.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "tests/support/AllocationCounter.hpp"
#include "tools/testkit/AssetWriters.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace
{

namespace tk = zq::testkit;

// The window size also sets the aspect ratio and viewport of the view in Stage, so the three stay
// in step when it is changed here.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Used both for the number of bones made and for binding vertices to them, so no vertex can name a
// bone the model lacks.
constexpr int kBones = 40;

// A character-sized model: 4 meshes of 200 triangles on a chain of 40 bones, 2 actions of 24 keys.
std::vector<std::uint8_t> characterFile()
{
    tk::BmdSpec spec;
    spec.name = "Bench";
    for (int m = 0; m < 4; ++m)
    {
        tk::BmdSpecMesh mesh;
        mesh.textureName = "body.jpg";
        for (int i = 0; i < 150; ++i)
        {
            const auto f = static_cast<float>(i);
            // With 150 vertices, bones 0 to 29 get four vertices and bones 30 to 39 get three.
            const auto bone = static_cast<std::int16_t>(i % kBones);
            mesh.vertices.push_back({bone, zq::Vec3{(f - 75.0f) * 0.2f, f * 0.05f, f * 0.3f}});
            mesh.normals.push_back({bone, zq::Vec3{0, -1, 0}, static_cast<std::int16_t>(i)});
            mesh.texCoords.push_back({f / 150.0f, 1.0f - f / 150.0f});
        }
        for (int t = 0; t < 200; ++t)
        {
            tk::BmdSpecTriangle triangle;
            for (int c = 0; c < 3; ++c)
            {
                // Corners lie 7 vertices apart and wrap at 150: triangle 140 gets 140, 147 and 4.
                // Triangles 150 to 199 repeat the indices of the first 50.
                const auto index = static_cast<std::int16_t>((t + c * 7) % 150);
                triangle.vertex[static_cast<std::size_t>(c)] = index;
                triangle.normal[static_cast<std::size_t>(c)] = index;
                triangle.texCoord[static_cast<std::size_t>(c)] = index;
            }
            mesh.triangles.push_back(triangle);
        }
        spec.meshes.push_back(mesh);
    }
    // The bone loop below has to supply matching keys: two actions per bone with 24 keys each.
    spec.actions = {{24, false, {}}, {24, false, {}}};
    for (int b = 0; b < kBones; ++b)
    {
        tk::BmdSpecBone bone;
        bone.name = "b" + std::to_string(b);
        bone.parent = static_cast<std::int16_t>(b - 1);
        for (int a = 0; a < 2; ++a)
        {
            tk::BmdSpecBoneAction keys;
            for (int k = 0; k < 24; ++k)
            {
                // The root stays at the origin and each further bone sits 2 units along z from its
                // parent, so the unrotated chain reaches 39 * 2 = 78 units.
                keys.positions.push_back(zq::Vec3{0, 0, b == 0 ? 0.0f : 2.0f});
                // The bend grows with the key, from 0 to 0.46, and applies at each bone, so it
                // adds up along the chain.
                keys.rotations.push_back(zq::Vec3{0.02f * static_cast<float>(k), 0.01f * static_cast<float>(a), 0});
            }
            bone.actions.push_back(keys);
        }
        spec.bones.push_back(bone);
    }
    return tk::bmdFile(tk::bmdBody(spec), 10);
}

/// One window, device and set of renderers for every benchmark of the program.
struct Stage : zq::bench::GlStage
{
    Stage() : GlStage("zq-model-draw-bench", kWidth, kHeight, writeData)
    {
        // Leaves model null when the window or device could not be made; the benchmark tests that
        // pointer and skips instead of using renderers that do not exist.
        if (!ready())
        {
            return;
        }
        library = std::make_unique<zq::ModelLibrary>(*data, *textures);
        renderer = std::make_unique<zq::ModelRenderer>();
        body = std::make_unique<zq::BodyRenderer>(*renderer, *textures);
        model = library->load("Npc/Bench.bmd", "Npc/");

        view.view = zq::lookAt({0, -900, 700}, {0, 0, 0}, {0, 0, 1});
        // The cast comes before the division; as integers 320 / 240 would give 1 instead of 1.33
        // and stretch the picture.
        view.projection = zq::perspective(1.0f, static_cast<float>(kWidth) / kHeight, 10.0f, 5000.0f);
        view.viewportWidth = kWidth;
        view.viewportHeight = kHeight;
        view.fogColour = {0.5f, 0.5f, 0.6f, 0.0f};
        view.fogStart = 800.0f;
        view.fogEnd = 2000.0f;
    }

    // Static because it is handed to the GlStage constructor, which runs before the members of
    // Stage exist. The paths written here have to match the ones the constructor loads and the
    // texture name in the meshes.
    static void writeData(const std::filesystem::path& dataFolder)
    {
        std::filesystem::create_directories(dataFolder / "Npc");
        const std::vector<std::uint8_t> modelBytes = characterFile();
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before anything reads it.
        std::ofstream(dataFolder / "Npc/Bench.bmd", std::ios::binary)
            .write(reinterpret_cast<const char*>(modelBytes.data()), static_cast<std::streamsize>(modelBytes.size()));
        const std::vector<std::uint8_t> rgb(32 * 32 * 3, 150);
        const std::vector<std::uint8_t> picture = tk::ozjFromRgb(32, 32, rgb);
        std::ofstream(dataFolder / "Npc/body.OZJ", std::ios::binary)
            .write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
    }

    // Destroyed in reverse order and before the GlStage base, so the body renderer goes before the
    // model renderer it was built on, and both before what the base owns.
    std::unique_ptr<zq::ModelLibrary> library;
    std::unique_ptr<zq::ModelRenderer> renderer;
    std::unique_ptr<zq::BodyRenderer> body;
    const zq::Model* model = nullptr;
    zq::RenderView view;
};

// Built on the first call and kept until the program ends, so the runs with 100 and with 1000
// instances share one window and one loaded model.
Stage& stage()
{
    static Stage s;
    return s;
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// One frame: advance and pose every instance, collect its body and shadow draws, upload, draw and present.
void BM_AnimatedInstances(benchmark::State& state)
{
    Stage& s = stage();
    if (s.model == nullptr)
    {
        state.SkipWithError("no GL context or model");
        return;
    }
    const auto count = static_cast<int>(state.range(0));
    std::vector<zq::AnimationState> animations(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < animations.size(); ++i)
    {
        // Neighbours alternate between the two actions and start at different keys: instance 25
        // plays action 1 from frame 1. The instances therefore do not all share one pose.
        animations[i].reset(static_cast<int>(i % 2));
        animations[i].current.frame = static_cast<float>(i % 24);
    }
    // One buffer serves all instances in turn, so a pose has to be added to the palette before the
    // next evaluation overwrites it.
    std::vector<zq::Matrix3x4> pose(s.model->skeleton.boneCount());
    double poseTime = 0.0;
    double collectTime = 0.0;
    double drawTime = 0.0;
    // The same code runs for the warm-up and the timed frames, adding its times to the three sums
    // outside.
    const auto frame = [&]
    {
        s.renderer->beginFrame();
        for (int i = 0; i < count; ++i)
        {
            const auto start = Clock::now();
            zq::AnimationState& animation = animations[static_cast<std::size_t>(i)];
            animation.advance(s.model->skeleton, 1.0f / 75.0f, 10.0f);
            s.model->skeleton.evaluate(animation.frameAt(s.model->skeleton, 0.5f), zq::PoseOptions{}, pose);
            // Splits posing from collecting. The clock is read three times per instance, about
            // 3000 reads in a frame of 1000, and that cost is part of the frame time.
            const auto posed = Clock::now();
            zq::ModelDraw instance;
            instance.model = s.model;
            instance.paletteBase = s.renderer->addBonePalette(pose);
            // A grid of 40 to a row, 40 units apart; the integer division picks the row. Instance
            // 45 lands at x = 5 * 40 - 800 = -600 and y = 1 * 40 - 500 = -460.
            instance.position = {static_cast<float>(i % 40) * 40.0f - 800.0f,
                                 static_cast<float>(i / 40) * 40.0f - 500.0f, 0.0f};
            instance.lit = true;
            instance.lightVector = {0, -0.7f, 0.7f};
            s.body->draw(instance, zq::ModelDrawOptions{}, 0.0f);
            s.body->drawShadow(instance, -1, -1, 0.5f);
            poseTime += seconds(posed - start);
            collectTime += seconds(Clock::now() - posed);
        }
        // The upload runs once per frame, after the instances, and counts as collecting.
        const auto uploadStart = Clock::now();
        s.renderer->upload();
        collectTime += seconds(Clock::now() - uploadStart);
        const auto drawStart = Clock::now();
        s.context->beginPass(s.device->swapchain(), {0.2f, 0.3f, 0.2f, 1.0f});
        s.renderer->render(s.view, *s.samplers, s.textures->white(), 0);
        s.context->endPass();
        s.device->present();
        // Presenting is inside this span, so any wait there counts as drawing.
        drawTime += seconds(Clock::now() - drawStart);
    };
    frame();
    // Drops the warm-up frame's times, so the shares below describe the timed frames. The
    // allocation count is taken after that frame for the same reason.
    poseTime = collectTime = drawTime = 0.0;
    // Counts this thread alone; allocations on other threads, such as workers of the driver, do
    // not show up.
    const std::size_t allocationsBefore = zq::test::allocationsOnThisThread();
    for (auto _ : state)
    {
        frame();
    }
    // The lower bound of 1 keeps the division valid if no iteration ran.
    state.counters["allocs_per_frame"] =
        static_cast<double>(zq::test::allocationsOnThisThread() - allocationsBefore) /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["palette_rows"] = static_cast<double>(s.renderer->uploadedPaletteRows());
    const double total = poseTime + collectTime + drawTime;
    // The three shares are parts of their own sum and add up to 1; with nothing measured they are
    // left out, avoiding a division by zero.
    if (total > 0.0)
    {
        state.counters["pose_share"] = poseTime / total;
        state.counters["collect_share"] = collectTime / total;
        state.counters["draw_share"] = drawTime / total;
    }
    state.counters["draws"] = static_cast<double>(s.renderer->items().size());
}

BENCHMARK(BM_AnimatedInstances)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
