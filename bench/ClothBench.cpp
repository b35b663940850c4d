// One cloth tick (five sub-steps) plus its draw positions for every preset on the posed kit body, with a
// steady wind; and one dense trail step (ten samples) plus its ribbon segments.
#include "graphics/BmdModel.hpp"
#include "graphics/Skeleton.hpp"
#include "tools/testkit/KitBodies.hpp"
#include "world/Cloth.hpp"
#include "world/MotionTrail.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace
{

/// 0..4 the grid presets (hero cape, hero second cloth, monster cape, streamer, narrow streamer), 5 the
/// mesh cloth of the kit body.
void BM_ClothTick(benchmark::State& state)
{
    std::optional<zq::BmdModel> body =
        zq::readBmd(zq::testkit::bmdFile(zq::testkit::bmdBody(zq::testkit::kitClothBody()), 10));
    if (!body)
    {
        state.SkipWithError("the kit body did not load");
        return;
    }
    const zq::Skeleton skeleton(*body);
    std::vector<zq::Matrix3x4> pose(skeleton.boneCount());
    // The body is posed once, before the loop, so the cloth hangs from bones that stand still and
    // only the wind moves it.
    skeleton.evaluate(zq::ActionFrame{}, zq::PoseOptions{}, pose);
    zq::ClothFrame frame;
    // The frame keeps a bare pointer into pose, so pose must outlive it and must not be resized
    // from here on.
    frame.bones = pose.data();
    frame.boneCount = static_cast<std::int32_t>(pose.size());

    // Used for the first cloth and for every rebuild, so a replacement has the same preset as the
    // one it follows.
    const auto build = [&]() -> std::unique_ptr<zq::Cloth>
    {
        switch (state.range(0))
        {
        case 0:
            return zq::makeHeroCape(frame);
        case 1:
            return zq::makeHeroSecondCloth(frame);
        case 2:
            return zq::makeMonsterCape(frame);
        case 3:
            return zq::makeMonsterStreamer(frame, 0);
        case 4:
            return zq::makeMonsterNarrowStreamer(frame);
        default:
            return zq::makeMonsterMeshCloth(body->meshes.at(0), frame);
        }
    };
    std::unique_ptr<zq::Cloth> cloth = build();
    zq::ClothWind wind;
    wind.factor = 0.4f;
    std::vector<zq::Vec3> out;
    std::int64_t rebuilds = 0;
    for (auto _ : state)
    {
        // When simulate returns false the cloth is replaced, and this pass draws the new one
        // without simulating it. The rebuild falls inside the timed loop; the rebuilds counter
        // tells how often that happened.
        if (!cloth->simulate(frame, wind))
        {
            cloth = build();
            ++rebuilds;
        }
        cloth->drawPositions(frame, 0.5f, out);
        benchmark::DoNotOptimize(out.data());
        // Advances the wind's tick count with each pass, while its factor stays at 0.4.
        ++wind.ticks;
    }
    state.counters["points"] = static_cast<double>(cloth->pointCount());
    state.counters["rebuilds"] = static_cast<double>(rebuilds);
}
BENCHMARK(BM_ClothTick)->DenseRange(0, 5);

void BM_DenseTrailStep(benchmark::State& state)
{
    zq::TrailStyle style = zq::swingTrailStyle(35, {17, -1}, {0, 0});
    zq::MotionTrail trail;
    std::vector<zq::TrailSample> samples(10);
    float angle = 0.0f;
    std::size_t segments = 0;
    for (auto _ : state)
    {
        for (zq::TrailSample& s : samples)
        {
            // Ten samples of 0.05 make half a radian per step, so a full turn takes between 12 and
            // 13 steps. The angle carries over, which lets each step continue where the last one
            // ended.
            angle += 0.05f;
            const zq::Vec3 along{std::cos(angle), std::sin(angle), 0.3f};
            // Both ends lie on one ray from the origin, at 20 and 120 times the same vector.
            s = {along * 20.0f, along * 120.0f};
        }
        trail.update(0.04f, samples, style);
        const std::vector<zq::TrailSegment> ribbon = trail.points(0.5f);
        segments = ribbon.size();
        // The ribbon is a new vector on each pass, so its making and freeing are timed along with
        // the trail update.
        benchmark::DoNotOptimize(ribbon.data());
    }
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_DenseTrailStep);

} // namespace

BENCHMARK_MAIN();
