// One tick of 200 skill effects of mixed kinds (meteors, shards, ground fires, pillars, light rows, arrows of
// every kind, sweeps, orbits, charges and the flying kinds) on a flat map with particles, joints and known
// characters. The same 200 effects are put back before every tick; the particles, joints and sounds they leave
// are emptied as the scene would.
#include "effects/Joints.hpp"
#include "effects/SkillEffects.hpp"
#include "world/Particles.hpp"
#include "world/World.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

// Fills a list of effects from a fixed table of kinds, then times tick() on that list against a
// world whose callbacks give fixed answers. One untimed tick runs first, and the list it leaves
// becomes the snapshot that each iteration copies back, so that copy is part of the measured time.
// The random engine is seeded once and runs on across iterations, so random draws still differ
// from tick to tick. The world holds plain pointers to locals of this function, which have to
// outlive the last tick.
void BM_SkillEffectsMixedTick(benchmark::State& state)
{
    zq::World map;
    map.heights.assign(zq::kMapCells, 0.0f);
    map.staticLight.assign(zq::kMapCells, zq::Vec3{0.5f, 0.5f, 0.5f});
    map.currentLight = map.staticLight;
    zq::Particles particles(9);
    zq::Joints joints;
    std::mt19937 engine(5);
    std::vector<std::string_view> sounds;
    zq::CameraShake shake;
    const zq::Vec3 hero{12800.0f, 12800.0f, 0.0f};

    zq::SkillEffectWorld world;
    world.world = &map;
    world.particles = &particles;
    world.joints = &joints;
    world.rng = &engine;
    world.sounds = &sounds;
    world.shake = &shake;
    world.position = [hero](std::uint16_t) -> std::optional<zq::Vec3> { return hero; };
    world.facing = [](std::uint16_t) { return 45.0f; };
    world.bonePoint = [hero](std::uint16_t, std::int32_t, zq::Vec3 offset) -> std::optional<zq::Vec3> {
        return hero + zq::Vec3{0.0f, 0.0f, 120.0f} + offset;
    };
    // Each radius search reports character 1, so code that looks for targets finds one; the
    // returned vector is built anew on each call.
    world.inRadius = [](zq::Vec3, float, std::uint16_t) { return std::vector<std::uint16_t>{1}; };
    world.areaHit = [](std::int32_t, zq::Vec3, std::uint8_t, const std::vector<std::uint16_t>&) {};
    world.firstInRadius = [](zq::Vec3, float, std::uint16_t) -> std::optional<std::uint16_t> { return std::nullopt; };
    world.hasStateFlags = [](std::uint16_t, std::uint16_t) { return true; };

    using Kind = zq::SkillEffectKind;
    // With 200 effects and 20 kinds, each kind is placed ten times.
    static constexpr std::array<Kind, 20> kKinds{
        Kind::GlowBall,   Kind::FireBall,    Kind::Meteor,      Kind::MagicBall,   Kind::Shard,
        Kind::Flames,     Kind::Tornado,     Kind::OuterCircle, Kind::FlashBeam,   Kind::LightPillar,
        Kind::Shot,       Kind::SweepTrail,  Kind::GroundRing,  Kind::OrbitSparks, Kind::BouncingStone,
        Kind::FlareLoops, Kind::FallingStar, Kind::PiercingOrb, Kind::GrowingBall, Kind::SparkTrail};
    zq::SkillEffects effects;
    for (int i = 0; i < 200; ++i)
    {
        const Kind kind = kKinds[static_cast<std::size_t>(i) % kKinds.size()];
        // The column follows the same i % 20 as the kind, so each kind has its own x. For i = 42
        // the kind is Meteor and the point is hero.x - 480, hero.y - 290, at height 300.
        const zq::Vec3 at{hero.x + static_cast<float>((i % 20) * 60 - 600), hero.y + static_cast<float>(i * 5 - 500),
                          kind == Kind::Meteor ? 300.0f : 100.0f};
        zq::SkillEffect& e = effects.addEffect(kind, nullptr, at, zq::Vec3{0, 0, static_cast<float>(i * 7)},
                                               zq::Vec3{0.6f, 0.7f, 1.0f}, kind == Kind::GroundRing ? 1 : 0);
        e.life = 30;
        e.velocity = zq::Vec3{0.0f, -30.0f, kind == Kind::Meteor ? -50.0f : 0.0f};
        e.arrowKind = static_cast<zq::ArrowKind>(i % 16); // every kind in turn
        e.piercing = i % 3 == 0 ? 1 : 0;
        e.sendsHits = true;
        e.hasCharacter = true;
        e.characterKey = 1;
        e.anchor = at;
    }
    effects.tick(world);
    const std::vector<zq::SkillEffect> snapshot = effects.active;
    for (auto _ : state)
    {
        // Restores life, position and velocity together, so effects do not run out however many
        // iterations are made.
        effects.active = snapshot;
        // Emptied before the tick rather than after it, so what the last tick produced is still
        // there for the counters below.
        effects.pending.clear();
        joints.pending.clear();
        particles.clear();
        sounds.clear();
        effects.tick(world);
        benchmark::DoNotOptimize(effects.active.data());
    }
    // This is the count after the warm-up tick, which is what each timed tick starts with.
    state.counters["effects"] = static_cast<double>(snapshot.size());
    state.counters["particles"] = static_cast<double>(particles.size());
    state.counters["joints"] = static_cast<double>(joints.pending.size());
}
BENCHMARK(BM_SkillEffectsMixedTick);

} // namespace

BENCHMARK_MAIN();
