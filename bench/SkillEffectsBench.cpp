// One tick of 200 skill effects (shards, earthquake pieces, swinging weapons and plain movers) and 100 stains;
// lives are topped up between iterations so the lists stay full.
#include "effects/SkillEffects.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace
{

void BM_SkillEffectsTick(benchmark::State& state)
{
    std::mt19937 engine(5);
    std::vector<std::string_view> sounds;
    zq::CameraShake shake;
    zq::SkillEffectWorld world;
    world.rng = &engine;
    world.sounds = &sounds;
    world.shake = &shake;
    zq::SkillEffects effects;
    for (int i = 0; i < 200; ++i)
    {
        const zq::Vec3 at{static_cast<float>(i * 50), 1000.0f, 0.0f};
        switch (i % 4)
        {
        case 0:
            effects.spawnShard(at, zq::Vec3{}, zq::Vec3{1, 1, 1}, 0, engine, (i & 1) != 0);
            break;
        case 1:
            effects.spawnEarthQuakePiece(i % 9, at, zq::Vec3{}, 1.0f, zq::Vec3{1, 0, 0});
            break;
        case 2:
            effects.addEffect(zq::SkillEffectKind::ThrownWeapon, nullptr, at, zq::Vec3{}, zq::Vec3{1, 1, 1}, 0).life =
                30;
            break;
        default:
        {
            // A kind past the named ones: only its velocity moves it.
            zq::SkillEffect& e = effects.addEffect(static_cast<zq::SkillEffectKind>(60), nullptr, at,
                                                   zq::Vec3{0, 0, 45}, zq::Vec3{1, 1, 1}, 0);
            e.velocity = zq::Vec3{0, 10, 0};
            e.life = 30;
            break;
        }
        }
    }
    for (int i = 0; i < 100; ++i)
        effects.addStain(zq::SkillEffectPieceRequest{zq::Vec3{static_cast<float>(i), 0, 0}, 0, zq::Vec3{}, 1}, engine);
    effects.tick(world);
    for (auto _ : state)
    {
        for (zq::SkillEffect& e : effects.active)
            e.life = 30; // keeps weapons swinging and clear of their impact steps
        for (zq::GroundStain& s : effects.stains)
            s.life = 80;
        effects.pending.clear();
        effects.tick(world);
        benchmark::DoNotOptimize(effects.active.data());
    }
    state.counters["effects"] = static_cast<double>(effects.active.size());
    state.counters["stains"] = static_cast<double>(effects.stains.size());
}
BENCHMARK(BM_SkillEffectsTick);

} // namespace

BENCHMARK_MAIN();
