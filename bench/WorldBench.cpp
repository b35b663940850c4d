// The world's map work: loading the demo map (files, static light, textures on the recording graphics
// backend), and path searches and lines of sight per second on a maze.
#include "core/DataFolder.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/TextureCache.hpp"
#include "tools/demodata/DemoData.hpp"
#include "world/PathFinder.hpp"
#include "world/World.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The demo map written once into a temporary folder, removed at exit.
struct DemoMapFolder
{
    DemoMapFolder() : root(fs::temp_directory_path() / ("zq-world-bench-" + std::to_string(::getpid())))
    {
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(root);
        zq::demodata::writeDemoMap(root);
    }
    ~DemoMapFolder() { fs::remove_all(root); }

    fs::path root;
};

void loadDemoMapBench(benchmark::State& state)
{
    // Static, so the map is written once even when the library calls this function again with a
    // larger iteration count.
    static const DemoMapFolder folder;
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    const zq::DataFolder data(folder.root);
    // The cache and the model library are shared by all iterations, so only the first load can
    // meet them empty.
    zq::TextureCache textures(data);
    zq::ModelLibrary models(data, textures);
    for (auto _ : state)
    {
        std::optional<zq::World> world = zq::World::load(data, models, textures, 0);
        if (!world)
        {
            state.SkipWithError("the demo map did not load");
            break;
        }
        benchmark::DoNotOptimize(world->staticLight.data());
    }
}
BENCHMARK(loadDemoMapBench)->Unit(benchmark::kMillisecond);

// A perfect maze: open cells on odd coordinates joined by a depth-first walk, blocked cells (0x04) between.
std::vector<std::uint8_t> maze()
{
    // The grid is 256 x 256 cells stored row by row, with cell (x, y) at y * 256 + x; all cells
    // start blocked.
    std::vector<std::uint8_t> grid(65536, 0x04);
    const auto open = [&](int x, int y) { grid[static_cast<std::size_t>(y * 256 + x)] = 0; };
    std::mt19937 engine(42);
    std::vector<std::pair<int, int>> stack{{1, 1}};
    std::vector<bool> seen(65536, false);
    // Index 257 is cell (1, 1), the start of the walk.
    seen[257] = true;
    open(1, 1);
    // Steps of two cells keep the walk on odd coordinates and leave one wall cell between
    // neighbours.
    const int steps[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
    while (!stack.empty())
    {
        const auto [x, y] = stack.back();
        std::vector<std::pair<int, int>> next;
        for (const auto& step : steps)
        {
            const int nx = x + step[0];
            const int ny = y + step[1];
            // The limits keep the index inside the grid and the outer border blocked; 253 is the
            // last odd coordinate used, so rows and columns 254 and 255 stay closed.
            if (nx >= 1 && nx <= 253 && ny >= 1 && ny <= 253 && !seen[static_cast<std::size_t>(ny * 256 + nx)])
            {
                next.emplace_back(nx, ny);
            }
        }
        // At a dead end the walk goes back one cell. It finishes once it has backed out of the
        // start, when no unseen neighbour is left anywhere.
        if (next.empty())
        {
            stack.pop_back();
            continue;
        }
        const auto [nx, ny] = next[engine() % next.size()];
        seen[static_cast<std::size_t>(ny * 256 + nx)] = true;
        // Opens the wall between the two cells: going from (1, 1) to (3, 1) opens (2, 1). Each
        // cell is entered once, so exactly one route joins any two open cells.
        open((x + nx) / 2, (y + ny) / 2);
        open(nx, ny);
        stack.emplace_back(nx, ny);
    }
    return grid;
}

// Start and goal cells of the maze no more than 16 cells apart on each axis, as clicks near the hero are.
std::vector<std::array<int, 4>> mazeTrips()
{
    std::mt19937 engine(7);
    std::vector<std::array<int, 4>> trips;
    for (int i = 0; i < 256; ++i)
    {
        // Starts are odd numbers from 1 to 239, which the maze always leaves open.
        const int sx = 1 + 2 * static_cast<int>(engine() % 120);
        const int sy = 1 + 2 * static_cast<int>(engine() % 120);
        // The offset is an even number from -16 to 16, so the goal stays on an odd, open cell. The
        // clamp limits are odd as well: 239 + 16 = 255 becomes 253. Start and goal can coincide.
        const int gx = sx + 2 * (static_cast<int>(engine() % 17) - 8);
        const int gy = sy + 2 * (static_cast<int>(engine() % 17) - 8);
        trips.push_back({sx, sy, std::clamp(gx, 1, 253), std::clamp(gy, 1, 253)});
    }
    return trips;
}

void mazePathBench(benchmark::State& state)
{
    const std::vector<std::uint8_t> grid = maze();
    const std::vector<std::array<int, 4>> trips = mazeTrips();
    zq::PathFinder finder;
    zq::Path path;
    std::size_t i = 0;
    std::int64_t found = 0;
    for (auto _ : state)
    {
        const auto& trip = trips[i++ % trips.size()];
        // The finder and the path are reused from one search to the next, so their setup is not
        // timed.
        found += finder.findPath(grid, trip[0], trip[1], trip[2], trip[3], path, 0.0f) ? 1 : 0;
        benchmark::DoNotOptimize(path.count);
    }
    state.SetItemsProcessed(state.iterations());
    // A share from 0 to 1 of the searches that found a path.
    state.counters["found"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}
BENCHMARK(mazePathBench);

void mazeLineOfSightBench(benchmark::State& state)
{
    // The fixed seeds give the same maze and trips as in mazePathBench, so the two results can be
    // compared.
    const std::vector<std::uint8_t> grid = maze();
    const std::vector<std::array<int, 4>> trips = mazeTrips();
    std::size_t i = 0;
    for (auto _ : state)
    {
        const auto& trip = trips[i++ % trips.size()];
        benchmark::DoNotOptimize(zq::lineOfSight(grid, trip[0], trip[1], trip[2], trip[3]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(mazeLineOfSightBench);

} // namespace

BENCHMARK_MAIN();
