// Frame scanning and block cipher throughput, in bytes per second.
#include "net/FrameReader.hpp"
#include "net/SimpleModulus.hpp"
#include "tools/testkit/CipherKeyGenerator.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

zq::SimpleModulus benchKeys()
{
    return zq::SimpleModulus(zq::testkit::generateKeySet(2024));
}

// A stream of mixed frames as a game server sends them: many small C1 frames and some large C2 ones.
std::vector<std::uint8_t> frameStream(std::size_t bytes)
{
    std::mt19937 engine(7);
    std::vector<std::uint8_t> stream;
    while (stream.size() < bytes)
    {
        const bool wide = engine() % 8 == 0;
        const std::size_t size = wide ? 200 + engine() % 4000 : 4 + engine() % 60;
        const std::size_t start = stream.size();
        stream.resize(start + size, 0x5A);
        stream[start] = wide ? 0xC2 : 0xC1;
        if (wide)
        {
            stream[start + 1] = static_cast<std::uint8_t>(size >> 8);
            stream[start + 2] = static_cast<std::uint8_t>(size);
        }
        else
        {
            stream[start + 1] = static_cast<std::uint8_t>(size);
        }
    }
    return stream;
}

void frameScanning(benchmark::State& state)
{
    const std::vector<std::uint8_t> stream = frameStream(4 << 20);
    std::vector<std::uint8_t> frame;
    for (auto _ : state)
    {
        zq::FrameReader reader;
        std::size_t frames = 0;
        // Fed in reads of 16 KiB, as the I/O thread receives them.
        for (std::size_t at = 0; at < stream.size(); at += 16384)
        {
            const std::size_t n = std::min<std::size_t>(16384, stream.size() - at);
            reader.append({stream.data() + at, n});
            while (reader.next(frame) == zq::FrameStatus::Frame)
            {
                ++frames;
            }
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(frameScanning);

void simpleModulusEncrypt(benchmark::State& state)
{
    const zq::SimpleModulus keys = benchKeys();
    std::vector<std::uint8_t> plain(64 * 1024);
    std::mt19937 engine(3);
    for (std::uint8_t& b : plain)
    {
        b = static_cast<std::uint8_t>(engine());
    }
    for (auto _ : state)
    {
        std::vector<std::uint8_t> out = keys.encrypt(plain);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(simpleModulusEncrypt);

void simpleModulusDecrypt(benchmark::State& state)
{
    const zq::SimpleModulus keys = benchKeys();
    std::vector<std::uint8_t> plain(64 * 1024);
    std::mt19937 engine(4);
    for (std::uint8_t& b : plain)
    {
        b = static_cast<std::uint8_t>(engine());
    }
    const std::vector<std::uint8_t> enciphered = keys.encrypt(plain);
    for (auto _ : state)
    {
        auto out = keys.decrypt(enciphered);
        benchmark::DoNotOptimize(out);
    }
    // Counted in plain bytes, the same unit as encryption.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(simpleModulusDecrypt);

} // namespace

BENCHMARK_MAIN();
