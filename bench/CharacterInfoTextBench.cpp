// The character window's texts, asked for every frame while the window is open: the cache's comparison when
// nothing changed against making the whole sheet again.
#include "scenes/world/CharacterInfoText.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

// A 600-entry text table and one filled-in record feed both benchmarks and are made before timing
// starts. One benchmark hands the same pair to a cache over and over, the other calls
// buildCharacterInfoText anew each time, so the two times can be compared directly.
std::vector<std::string> texts()
{
    std::vector<std::string> table(600);
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        table[i] = "Text " + std::to_string(i) + ": %d / %d (%d)";
    }
    return table;
}

zq::CharacterInfo fullRecord()
{
    zq::CharacterInfo info;
    info.name = "Benchmark";
    info.heroClass = 3;
    info.serverName = "Server 1";
    info.level = 250;
    info.resetsShown = true;
    info.statsA = zq::CharacterStatsA{{1000000, 2000000, 5, 300, 200, 150, 400}, {}, 10, 20, 3, 0};
    info.statsB = zq::CharacterStatsB{{30, 40, 50, 60}, {}};
    zq::CharacterStatsC c;
    for (std::size_t i = 0; i < c.c.size(); ++i)
    {
        c.c[i] = static_cast<std::uint32_t>(100 + i);
    }
    info.statsC = c;
    for (std::size_t i = 0; i < info.equipment.size(); ++i)
    {
        // The first byte steps by 32 and is cut to 8 bits: 5, 37, 69 and so on, with 229 at i = 7.
        info.equipment[i] = zq::ItemBytes{static_cast<std::uint8_t>(32 * i + 5), 0x50, 255, 0};
    }
    return info;
}

void BM_CharacterInfoUnchanged(benchmark::State& state)
{
    const std::vector<std::string> table = texts();
    const zq::CharacterInfo info = fullRecord();
    zq::CharacterInfoTextCache cache;
    // The first update fills the cache outside the timed loop, so the loop meets only unchanged
    // input.
    cache.update(table, info);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&cache.update(table, info));
    }
}
BENCHMARK(BM_CharacterInfoUnchanged);

void BM_CharacterInfoBuild(benchmark::State& state)
{
    const std::vector<std::string> table = texts();
    const zq::CharacterInfo info = fullRecord();
    for (auto _ : state)
    {
        // The sheet is local to the pass, so its destruction is timed too.
        zq::CharacterSheet sheet = zq::buildCharacterInfoText(table, info);
        benchmark::DoNotOptimize(sheet);
    }
}
BENCHMARK(BM_CharacterInfoBuild);

} // namespace

BENCHMARK_MAIN();
