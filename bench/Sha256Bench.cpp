// SHA-256 throughput: ours (as chosen at run time, and the portable block function) next to OpenSSL's.
#include "launcher/updater/Sha256.hpp"
#include "launcher/updater/Sha256Blocks.hpp"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <vector>

namespace
{

std::vector<std::uint8_t> input(std::size_t size)
{
    std::mt19937 random(1);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes)
    {
        b = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

void ours(benchmark::State& state)
{
    const auto bytes = input(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(zq::sha256(bytes));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void oursPortable(benchmark::State& state)
{
    const auto bytes = input(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        std::uint32_t words[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
        zq::sha256detail::portableBlocks(words, bytes.data(), bytes.size() / 64);
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void openssl(benchmark::State& state)
{
    const auto bytes = input(static_cast<std::size_t>(state.range(0)));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state)
    {
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(ours)->Name("sha256/ours")->Arg(4096)->Arg(1 << 20);
BENCHMARK(oursPortable)->Name("sha256/ours-portable-blocks")->Arg(1 << 20);
BENCHMARK(openssl)->Name("sha256/openssl")->Arg(4096)->Arg(1 << 20);
BENCHMARK_MAIN();
