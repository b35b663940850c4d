// One tick of 500 full lightning joints (50 sub-steps and a rebuilt 50-quad tail each) and of 500 sky bolts
// regrowing all 50 sections; lives are topped up between iterations so the lists stay full.
#include "effects/Joints.hpp"
#include "effects/MapBeams.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <random>

namespace
{

// Surroundings that cost next to nothing: the position lookups find no one, the ground is flat at
// height 0, and lights, sparks, lasers and bursts are dropped. The timing then covers the joint
// work itself and not its receivers.
zq::JointWorld quietWorld()
{
    zq::JointWorld world;
    world.position = [](std::uint16_t) { return std::optional<zq::Vec3>(); };
    world.effectPosition = [](std::int32_t) { return std::optional<zq::Vec3>(); };
    world.groundHeight = [](float, float) { return 0.0f; };
    world.addLight = [](zq::Vec3, zq::Vec3, std::int32_t) {};
    world.sparks = [](zq::Vec3, zq::Vec3) {};
    world.laser = [](const zq::Joint&) {};
    world.energyBurst = [](zq::Vec3, zq::Vec3, zq::Vec3, std::int32_t) {};
    return world;
}

void BM_JointTickLightning(benchmark::State& state)
{
    // A fixed seed gives the same random sequence on every run, so two runs time the same work.
    std::mt19937 engine(5);
    zq::Joints joints;
    for (int i = 0; i < 500; ++i)
    {
        // Starts lie one unit apart along x, from 0 to 499, with the target a million units away
        // in x and y.
        joints.spawn(zq::JointKind::Bolt, zq::BoltHoming, zq::Vec3{static_cast<float>(i), 0.0f, 0.0f}, zq::Vec3{},
                     zq::JointLink{}, zq::Vec3{1.0e6f, 1.0e6f, 0.0f}, 50.0f, engine);
    }
    const zq::JointWorld world = quietWorld();
    for (auto _ : state)
    {
        joints.tick(world, engine);
        for (zq::Joint& joint : joints.active)
        {
            // This write happens inside the timed loop, so its small cost is part of the reported
            // figure.
            joint.life = 2;
        }
        benchmark::DoNotOptimize(joints.active.data());
    }
    // Read after the loop: a value below 500 means that joints were lost and the timing covers
    // less work.
    state.counters["joints"] = static_cast<double>(joints.active.size());
}
BENCHMARK(BM_JointTickLightning);

void BM_MapBeamTickSkyBolts(benchmark::State& state)
{
    std::mt19937 engine(9);
    zq::MapBeamList beams;
    for (int i = 0; i < 500; ++i)
    {
        zq::addSkyBolt(beams, zq::Vec3{static_cast<float>(i), 0.0f, 3000.0f}, zq::Vec3{500.0f, 500.0f, 0.0f}, 40.0f,
                       engine);
    }
    const zq::BeamOwnerPosition owner = [](int) { return std::optional<zq::Vec3>(); };
    int counter = 0;
    for (auto _ : state)
    {
        // The counter is passed before it advances, so the first tick sees 0 and the second 1.
        zq::tickMapBeams(beams, owner, counter++, engine);
        for (zq::MapBeam& beam : beams)
        {
            beam.lifetime = 20;
        }
        benchmark::DoNotOptimize(beams.data());
    }
    state.counters["beams"] = static_cast<double>(beams.size());
}
BENCHMARK(BM_MapBeamTickSkyBolts);

} // namespace

BENCHMARK_MAIN();
