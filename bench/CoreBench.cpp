// Throughput of the hot core helpers: unscramblers and checksum over map-sized buffers, the Euler rotation and
// point transforms the world and effects call per object, and code-page conversion.
#include "core/DataScrambling.hpp"
#include "core/Math.hpp"
#include "core/Text.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace
{

// Each benchmark prepares its input before the timed loop and passes every result to
// DoNotOptimize, so the work can't be dropped as unused. The random buffers come from a fixed
// seed, which gives every run the same bytes for a given size. Three of the four report bytes per
// second; the rotation reports time alone.
std::vector<std::uint8_t> randomBytes(std::size_t count)
{
    std::mt19937 rng(42);
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes)
    {
        b = static_cast<std::uint8_t>(rng());
    }
    return bytes;
}

void descrambleRunningBench(benchmark::State& state)
{
    const auto bytes = randomBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(zq::descrambleRunning(bytes));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// 196608 bytes: three for each cell of a 256 by 256 map.
BENCHMARK(descrambleRunningBench)->Arg(65536 * 3);

void dataChecksumBench(benchmark::State& state)
{
    const auto bytes = randomBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(zq::dataChecksum(bytes, 1, 2, false));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(dataChecksumBench)->Arg(32768);

void rotateAndTransformBench(benchmark::State& state)
{
    float angle = 0.0f;
    // Carried from pass to pass, so each transform has to wait for the previous result and the
    // passes can't overlap freely.
    zq::Vec3 point{1, 2, 3};
    for (auto _ : state)
    {
        angle += 0.5f;
        auto m = zq::rotationFromAngles({angle, angle * 0.5f, angle * 0.25f});
        m = zq::multiply(m, m);
        point = zq::transformPoint(m, point);
        benchmark::DoNotOptimize(point);
    }
}
BENCHMARK(rotateAndTransformBench);

void codePageBench(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < 4096; ++i)
    {
        // Cycles through 32 to 255, which leaves out the control codes below 32 and takes in the
        // whole upper half of the code page.
        text.push_back(static_cast<char>(32 + i % 224));
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(zq::utf8ToCodePage(zq::codePageToUtf8(text)));
    }
    // Counts the code-page bytes once, though each pass converts them in both directions.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(codePageBench);

} // namespace

BENCHMARK_MAIN();
