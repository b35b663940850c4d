// Random grids, cells and goal radii for the path finder and the line of sight: no access outside the
// arrays (the sanitizers watch), and every found path starts at the start and moves one cell a step.
#include "fuzz/FuzzInput.hpp"
#include "world/PathFinder.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using zq::fuzzkit::check;

std::int32_t coordinate(const std::uint8_t* p)
{
    // Mostly cells near the grid, sometimes anywhere in 16 bits.
    const auto raw = static_cast<std::int16_t>(p[0] | (p[1] << 8));
    return (p[1] & 0x80) != 0 ? raw : raw % 300;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHeader = 14;
    if (size < kHeader)
    {
        return 0;
    }
    const std::int32_t startX = coordinate(data);
    const std::int32_t startY = coordinate(data + 2);
    const std::int32_t goalX = coordinate(data + 4);
    const std::int32_t goalY = coordinate(data + 6);
    float radius = 0.0f;
    std::memcpy(&radius, data + 8, sizeof radius);
    if ((data[12] & 1) != 0)
    {
        radius = static_cast<float>(data[8] % 8) * 0.5f;
    }
    const std::uint8_t mask = data[13];

    // The rest of the input, repeated, is the grid; mostly small values so that paths exist.
    std::vector<std::uint8_t> grid(65536, 0);
    const std::size_t body = size - kHeader;
    if (body > 0)
    {
        for (std::size_t i = 0; i < grid.size(); ++i)
        {
            const std::uint8_t b = data[kHeader + i % body];
            grid[i] = (data[12] & 2) != 0 ? b : static_cast<std::uint8_t>(b % 7 == 0 ? b : b & 0x21);
        }
    }

    static zq::PathFinder finder;
    zq::Path path;
    if (finder.findPath(grid, startX, startY, goalX, goalY, path, radius))
    {
        check(path.count >= 2 && path.count <= zq::Path::kMaxCells);
        check(path.x[0] == startX && path.y[0] == startY);
        for (std::int32_t i = 1; i < path.count; ++i)
        {
            const auto k = static_cast<std::size_t>(i);
            check(std::abs(path.x[k] - path.x[k - 1]) <= 1 && std::abs(path.y[k] - path.y[k - 1]) <= 1);
        }
    }
    finder.search(grid, startX, startY, goalX, goalY, (data[12] & 4) != 0, mask, radius);
    check(finder.pathX().size() == finder.pathY().size() && finder.pathX().size() <= 500);
    zq::lineOfSight(grid, startX, startY, goalX, goalY);
    return 0;
}
