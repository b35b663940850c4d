// SHA-256 throughput: ours (as chosen at run time, the block functions without SHA instructions, and the
// portable one) next to OpenSSL's. OpenSSL reads its processor mask when it loads, so its figure without SHA
// instructions comes from a second run of this program with OPENSSL_ia32cap masking them, started at the
// end of the first; both print into the same output, with a run of the two in turns that gives their ratio.
#include "launcher/updater/Sha256.hpp"
#include "launcher/updater/Sha256Blocks.hpp"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern char** environ;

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

void blocksOf(benchmark::State& state, zq::sha256detail::BlockFunction function)
{
    if (function == nullptr)
    {
        state.SkipWithError("not available on this processor");
        return;
    }
    const auto bytes = input(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        std::uint32_t words[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
        function(words, bytes.data(), bytes.size() / 64);
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void oursPortable(benchmark::State& state)
{
    blocksOf(state, &zq::sha256detail::portableBlocks);
}

void oursWithoutSha(benchmark::State& state)
{
    blocksOf(state, zq::sha256detail::vectorScheduleBlocks());
}

void oursWithoutShaSsse3(benchmark::State& state)
{
    blocksOf(state, zq::sha256detail::ssse3ScheduleBlocksOnly());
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

// Ours without SHA instructions and OpenSSL's (masked in this run) on the same megabyte in turns, each pass
// timed on its own, so that both figures and their ratio come from the same moments of a busy machine. The
// ratio of the two fastest passes leaves out the passes another process cut into.
void sideBySide(benchmark::State& state)
{
    const zq::sha256detail::BlockFunction function = zq::sha256detail::vectorScheduleBlocks();
    if (function == nullptr)
    {
        state.SkipWithError("not available on this processor");
        return;
    }
    const auto bytes = input(static_cast<std::size_t>(state.range(0)));
    double oursSeconds = 0;
    double opensslSeconds = 0;
    double oursBest = 1e9;
    double opensslBest = 1e9;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state)
    {
        std::uint32_t words[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
        const auto start = std::chrono::steady_clock::now();
        function(words, bytes.data(), bytes.size() / 64);
        benchmark::DoNotOptimize(words);
        const auto middle = std::chrono::steady_clock::now();
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
        const auto end = std::chrono::steady_clock::now();
        const double oursPass = std::chrono::duration<double>(middle - start).count();
        const double opensslPass = std::chrono::duration<double>(end - middle).count();
        oursSeconds += oursPass;
        opensslSeconds += opensslPass;
        oursBest = std::min(oursBest, oursPass);
        opensslBest = std::min(opensslBest, opensslPass);
    }
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(bytes.size());
    state.counters["ours_MBps"] = total / oursSeconds / 1e6;
    state.counters["openssl_MBps"] = total / opensslSeconds / 1e6;
    state.counters["ours_per_openssl"] = opensslSeconds / oursSeconds;
    state.counters["ours_per_openssl_best"] = opensslBest / oursBest;
}

constexpr const char* kMaskedChild = "ZQ_SHA_BENCH_MASKED_CHILD";

// Runs this program again with OpenSSL's SHA instructions masked, for its figure without them.
int runMaskedChild(char** argv)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        environment.emplace_back(*entry);
    }
    environment.emplace_back(std::string(kMaskedChild) + "=1");
    // The second word is CPUID leaf 7's EBX, whose bit 29 reports the SHA extensions.
    environment.emplace_back("OPENSSL_ia32cap=:~0x20000000");
    std::vector<char*> envp;
    for (std::string& entry : environment)
    {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0)
    {
        return 1;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> saved(argv, argv + argc + 1);
    benchmark::Initialize(&argc, argv);
    if (std::getenv(kMaskedChild) != nullptr)
    {
        // Ours again beside it, so that the two figures without SHA instructions come from the same minutes.
        benchmark::RegisterBenchmark("sha256/ours-without-sha", &oursWithoutSha)->Arg(1 << 20);
        benchmark::RegisterBenchmark("sha256/openssl-without-sha", &openssl)->Arg(1 << 20);
        benchmark::RegisterBenchmark("sha256/without-sha-side-by-side", &sideBySide)->Arg(1 << 20);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    benchmark::RegisterBenchmark("sha256/ours", &ours)->Arg(4096)->Arg(1 << 20);
    benchmark::RegisterBenchmark("sha256/openssl", &openssl)->Arg(4096)->Arg(1 << 20);
    benchmark::RegisterBenchmark("sha256/ours-without-sha", &oursWithoutSha)->Arg(4096)->Arg(1 << 20);
    benchmark::RegisterBenchmark("sha256/ours-without-sha-ssse3-only", &oursWithoutShaSsse3)->Arg(1 << 20);
    benchmark::RegisterBenchmark("sha256/ours-portable-blocks", &oursPortable)->Arg(1 << 20);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return runMaskedChild(saved.data());
}
