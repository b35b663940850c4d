// Model reading and posing: .bmd parse throughput (plain and scrambled bodies) and pose evaluation time per
// bone, the work every animated character and object repeats each frame.
#include "graphics/BmdModel.hpp"
#include "graphics/Skeleton.hpp"
#include "tools/testkit/AssetWriters.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

namespace tk = zq::testkit;

// A character-sized model: 4 meshes of 600 vertices and 800 triangles, 40 bones, 12 actions of 24 keys.
tk::BmdSpec characterSpec()
{
    tk::BmdSpec spec;
    spec.name = "Bench";
    for (int m = 0; m < 4; ++m)
    {
        tk::BmdSpecMesh mesh;
        mesh.textureName = "skin_R.jpg";
        for (int i = 0; i < 600; ++i)
        {
            const auto f = static_cast<float>(i);
            // The remainder keeps the bone index within the 40 bones made below; vertices 0, 40
            // and 80 all hang on bone 0.
            mesh.vertices.push_back({static_cast<std::int16_t>(i % 40), zq::Vec3{f, f * 0.5f, f * 0.25f}});
            mesh.normals.push_back(
                {static_cast<std::int16_t>(i % 40), zq::Vec3{0, 0, 1}, static_cast<std::int16_t>(i)});
            mesh.texCoords.push_back({f / 600.0f, 1.0f - f / 600.0f});
        }
        for (int t = 0; t < 800; ++t)
        {
            tk::BmdSpecTriangle triangle;
            // Triangles 0, 4, 8 and so on have four corners, 200 of the 800 in a mesh. The loop
            // below fills four slots either way, so the fourth is set even where three count.
            triangle.corners = t % 4 == 0 ? 4 : 3;
            for (int c = 0; c < 4; ++c)
            {
                // Wraps at the 600 vertices: triangle 599 gets the indices 599, 0, 1 and 2.
                const auto index = static_cast<std::int16_t>((t + c) % 600);
                triangle.vertex[static_cast<std::size_t>(c)] = index;
                triangle.normal[static_cast<std::size_t>(c)] = index;
                triangle.texCoord[static_cast<std::size_t>(c)] = index;
            }
            mesh.triangles.push_back(triangle);
        }
        spec.meshes.push_back(mesh);
    }
    for (int a = 0; a < 12; ++a)
    {
        spec.actions.push_back({24, a % 3 == 0, {}});
        if (a % 3 == 0)
        {
            // One locked position for each of the 24 keys; this happens for actions 0, 3, 6 and 9,
            // the ones created with the flag set.
            spec.actions.back().lockedPositions.assign(24, zq::Vec3{0, 0, 1});
        }
    }
    for (int b = 0; b < 40; ++b)
    {
        tk::BmdSpecBone bone;
        bone.name = "Bone";
        // Bone 0 gets parent -1 and is the root; each later bone hangs on the one before it, so
        // the skeleton is a single chain 40 bones deep.
        bone.parent = static_cast<std::int16_t>(b - 1);
        for (int a = 0; a < 12; ++a)
        {
            tk::BmdSpecBoneAction keys;
            for (int k = 0; k < 24; ++k)
            {
                const auto f = static_cast<float>(k);
                keys.positions.push_back({0, 0, 10 + f});
                keys.rotations.push_back({0.1f * f, std::sin(f), 0.05f * static_cast<float>(b)});
            }
            bone.actions.push_back(keys);
        }
        spec.bones.push_back(bone);
    }
    return spec;
}

void parseBmdBench(benchmark::State& state)
{
    // The benchmark argument becomes the file's version byte, 12 giving the scrambled body. The
    // file is built once, outside the loop, so building it is not timed.
    const auto file = tk::bmdFile(tk::bmdBody(characterSpec()), static_cast<std::uint8_t>(state.range(0)));
    for (auto _ : state)
    {
        auto model = zq::readBmd(file);
        benchmark::DoNotOptimize(model);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
    state.SetLabel(state.range(0) == 12 ? "scrambled" : "plain");
}
BENCHMARK(parseBmdBench)->Arg(10)->Arg(12);

void evaluatePoseBench(benchmark::State& state)
{
    const auto model = zq::readBmd(tk::bmdFile(tk::bmdBody(characterSpec()), 10));
    const zq::Skeleton skeleton(*model);
    // Sized once and overwritten by each evaluation, so the loop does not allocate this buffer
    // anew.
    std::vector<zq::Matrix3x4> pose(skeleton.boneCount());
    // The options keep a pointer to this frame, so it has to live as long as they do.
    const zq::ActionFrame from{3, 5.5f, false};
    zq::PoseOptions options;
    options.smooth = state.range(0) != 0;
    options.blendFrom = state.range(1) != 0 ? &from : nullptr;
    options.blendWeight = 0.4f;
    float frame = 0.0f;
    for (auto _ : state)
    {
        // The odd step makes the position between two keys vary. With keys 0 to 23, wrapping at 23
        // leaves a following key to blend towards: 22.94 + 0.37 = 23.31 becomes 0.31.
        frame += 0.37f;
        if (frame >= 23.0f)
        {
            frame -= 23.0f;
        }
        skeleton.evaluate(zq::ActionFrame{1, frame, false}, options, pose);
        benchmark::DoNotOptimize(pose.data());
        // Makes the compiler treat the pose as written to memory, so the evaluation cannot be
        // dropped as unused.
        benchmark::ClobberMemory();
    }
    const auto bones = static_cast<double>(skeleton.boneCount());
    // The rate is bones times iterations over time, and the inversion turns it into seconds per
    // bone: 40 bones and 1000 iterations in 4 ms give 0.004 / 40000, or 100 ns.
    state.counters["time_per_bone"] =
        benchmark::Counter(bones, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(std::string(options.smooth ? "smooth" : "linear") + (options.blendFrom ? ", blended" : ""));
}
BENCHMARK(evaluatePoseBench)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

} // namespace

BENCHMARK_MAIN();
