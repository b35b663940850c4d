// One tick plus one frame's sprites of a full particle container (3000 of every type) and of a full ambient-effect
// container (3000 of every type, the owned clouds kept alive); the refill to 3000 is left out of the timing.
#include "graphics/GraphicsContext.hpp"
#include "graphics/Sprite.hpp"
#include "graphics/Texture.hpp"
#include "world/AmbientEffectTextures.hpp"
#include "world/AmbientEffects.hpp"
#include "world/ParticleTextures.hpp"
#include "world/Particles.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <vector>

namespace
{

/// Textures on the recording backend that report a 64 x 64 picture.
class BenchTextures
{
public:
    // The returned pointer stays valid while more textures are made, because a deque does not move
    // its elements when it grows at the end; a vector could.
    const zq::Texture* make()
    {
        zq::Texture& texture = mTextures.emplace_back(zq::solidTexture(255, 255, 255, 255));
        texture.width = 64;
        texture.height = 64;
        return &texture;
    }

private:
    // Declared before the textures, so the context exists before the first of them and is
    // destroyed after the last.
    zq::GraphicsContext mContext{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    std::deque<zq::Texture> mTextures;
};

// The caller keeps the running number, so a refill continues the mix where the last one stopped
// instead of starting again at type 0.
void refillParticles(zq::Particles& particles, std::mt19937& engine, int& next)
{
    while (particles.size() < zq::Particles::kCapacity)
    {
        // The type changes with each particle and the subtype after every 18: number 40 gives type
        // 4, subtype 2. The pattern repeats after 72.
        const int type = next % 18;
        const int subtype = (next / 18) % 4;
        particles.spawn(type, {static_cast<float>(next % 100), 0, 50}, {}, {1, 1, 1}, subtype, 1.0f, 1000.0f, engine,
                        {0, 0, 0});
        ++next;
    }
}

void refillAmbientEffects(zq::AmbientEffects& effects, std::mt19937& engine, int& next)
{
    // Indexed by type, so each type is spawned with one fixed subtype.
    static constexpr int kSubtypes[8] = {0, 0, 1, 0, 2, 6, 0, 0};
    while (effects.size() < zq::AmbientEffects::kCapacity)
    {
        const int type = next % 8; // every type in turn
        // Only type 4 gets an owner, numbered 0 to 49; the others pass -1. Number 12 is of type 4
        // with owner 12.
        effects.spawn(static_cast<zq::AmbientEffectType>(type), {static_cast<float>(next % 100), 0, 50}, {}, {1, 1, 1},
                      kSubtypes[type], 1.0f, engine, type == 4 ? next % 50 : -1);
        ++next;
    }
}

void particlesTickAndDraw(benchmark::State& state)
{
    BenchTextures bench;
    std::array<const zq::Texture*, zq::ParticleTextures::kSlotCount> slots{};
    for (auto& slot : slots)
    {
        slot = bench.make();
    }
    const zq::ParticleTextures textures(slots);
    zq::Particles particles(1);
    std::mt19937 engine(2);
    int next = 0;
    std::vector<zq::Sprite> sprites;
    // Room for two sprites per particle, so the list need not grow in the timed part while drawing
    // stays within that.
    sprites.reserve(2 * zq::Particles::kCapacity);
    const zq::Particles::HeightAt heightAt = [](float x, float y) { return 0.01f * (x + y); };
    const zq::Particles::AddLight addLight = [](zq::Vec3, zq::Vec3, std::int32_t) {};
    const zq::Particles::OwnerAction ownerAction = [](std::uint16_t) { return std::optional<std::int32_t>(1); };
    std::size_t drawn = 0;
    for (auto _ : state)
    {
        // The timer stops for the refill, so each measured tick begins with a full container.
        state.PauseTiming();
        refillParticles(particles, engine, next);
        sprites.clear();
        state.ResumeTiming();
        // The tick comes before the draw, so particles that end in this step are no longer there
        // to be drawn.
        particles.tick(heightAt, addLight, ownerAction);
        particles.draw(textures, 0.5f, sprites);
        drawn += sprites.size();
        benchmark::DoNotOptimize(sprites.data());
    }
    // Counts the full container for each iteration, whatever number of sprites was drawn.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(zq::Particles::kCapacity));
    state.counters["sprites"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
}
BENCHMARK(particlesTickAndDraw)->Unit(benchmark::kMicrosecond);

void ambientEffectsTickAndDraw(benchmark::State& state)
{
    BenchTextures bench;
    std::array<const zq::Texture*, zq::AmbientEffectTextures::kTypeCount> byType{};
    for (auto& texture : byType)
    {
        texture = bench.make();
    }
    const zq::AmbientEffectTextures textures(byType);
    zq::AmbientEffects effects;
    std::mt19937 engine(3);
    int next = 0;
    std::vector<zq::Sprite> sprites;
    sprites.reserve(zq::AmbientEffects::kCapacity);
    zq::AmbientEffectsTick input;
    input.timeMs = 1000.0f;
    // Type 4 comes up at numbers 4, 12, 20 and so on, all even, and the remainder by 50 keeps them
    // even. This test therefore holds for every owner that the refill hands out.
    input.ownerActive = [](std::int32_t index) { return index % 2 == 0; };
    input.ownerExpired = [](std::int32_t) {};
    std::size_t drawn = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        refillAmbientEffects(effects, engine, next);
        sprites.clear();
        state.ResumeTiming();
        effects.tick(input, engine);
        effects.draw(textures, 0.5f, sprites);
        drawn += sprites.size();
        // Moves the clock on by 40 ms a tick, so effects that depend on the time do not see the
        // same moment twice.
        input.timeMs += 40.0f;
        benchmark::DoNotOptimize(sprites.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(zq::AmbientEffects::kCapacity));
    // The average number of sprites per iteration, since the total was summed over the whole loop.
    state.counters["sprites"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
}
BENCHMARK(ambientEffectsTickAndDraw)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
