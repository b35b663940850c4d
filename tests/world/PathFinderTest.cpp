// The path finder and the line of sight: the strict and loose searches, goal radii with their row wrap,
// goals outside the grid, the order of equal entries, the 15-cell result, and no allocation once grown.
#include "world/PathFinder.hpp"

#include "tests/support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Grid = std::vector<std::uint8_t>;
using Cell = std::pair<int, int>;

Grid emptyGrid()
{
    return Grid(65536, 0);
}

void put(Grid& grid, int x, int y, std::uint8_t value)
{
    grid[static_cast<std::size_t>(y * 256 + x)] = value;
}

std::vector<Cell> traced(const zq::PathFinder& finder)
{
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < finder.pathX().size(); ++i)
    {
        cells.emplace_back(finder.pathX()[i], finder.pathY()[i]);
    }
    return cells;
}

// Every step moves to a neighbour, and no cell of the path is blocked under the mask.
void expectWalkablePath(const Grid& grid, const std::vector<Cell>& cells, int mask)
{
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        const auto [x, y] = cells[i];
        if (i > 0)
        {
            EXPECT_LE(std::abs(x - cells[i - 1].first), 1);
            EXPECT_LE(std::abs(y - cells[i - 1].second), 1);
            EXPECT_LT(grid[static_cast<std::size_t>(y * 256 + x)] & ~0x20, mask) << x << "," << y;
        }
    }
}

struct SearchCase
{
    const char* name;
    std::vector<std::pair<Cell, std::uint8_t>> cells; // cells set on an empty grid
    Cell start;
    Cell goal;
    float radius;
    bool found;
    Cell last; // the traced path's last cell when found
};

// The behaviours of the search, one row each.
TEST(PathFinderTest, searchesEndWhereTheRulesSay)
{
    const std::vector<SearchCase> cases = {
        {"start equal to goal gives one cell and no path", {}, {10, 10}, {10, 10}, 0, false, {}},
        {"an open line", {}, {10, 10}, {14, 12}, 0, true, {14, 12}},
        // The loose search keeps the first expanded cell of the smallest heuristic: (19, 9) is pushed, and so
        // expanded, before (19, 10), and both are 4 from the goal.
        {"a blocked goal: the loose retry stops next to it", {{{20, 10}, 0x04}}, {10, 10}, {20, 10}, 0, true, {19, 9}},
        {"radius 2 stops at a free cell near a blocked target",
         {{{20, 10}, 0x04}},
         {10, 10},
         {20, 10},
         2,
         true,
         {18, 10}},
        {"an occupied goal is not walkable and the retry keeps mask 2",
         {{{12, 10}, 0x02}},
         {10, 10},
         {12, 10},
         0,
         true,
         {11, 9}},
        {"0x24 counts as 4: no walking through, the path goes round",
         {{{12, 9}, 0x24}, {{12, 10}, 0x24}, {{12, 11}, 0x24}},
         {10, 10},
         {14, 10},
         0,
         true,
         {14, 10}},
        {"a goal of 0x20 passes the strict check but is never entered",
         {{{12, 10}, 0x24}},
         {10, 10},
         {12, 10},
         0,
         true,
         {11, 9}},
        {"start in column 0 fails", {}, {0, 10}, {5, 10}, 0, false, {}},
        {"start in row 0 fails", {}, {10, 0}, {10, 5}, 0, false, {}},
        {"start at 256 fails", {}, {256, 10}, {250, 10}, 0, false, {}},
        {"goal x -1 at radius 0 fails", {}, {10, 10}, {-1, 0}, 0, false, {}},
        {"goal y -1 at radius 0 fails", {}, {10, 10}, {5, -1}, 0, false, {}},
        {"goal below the grid at radius 0 fails", {}, {10, 10}, {5, 256}, 0, false, {}},
        {"goal (256, 5) at radius 0 is index 1536, cell (0, 6)", {}, {3, 6}, {256, 5}, 0, true, {0, 6}},
        {"radius 2 at x 255 marks cells at the start of the next row", {}, {3, 11}, {255, 10}, 2, true, {1, 11}},
    };
    for (const SearchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Grid grid = emptyGrid();
        for (const auto& [where, value] : c.cells)
        {
            put(grid, where.first, where.second, value);
        }
        zq::PathFinder finder;
        zq::Path path;
        const bool found =
            finder.findPath(grid, c.start.first, c.start.second, c.goal.first, c.goal.second, path, c.radius);
        EXPECT_EQ(found, c.found);
        if (found)
        {
            const std::vector<Cell> cells = traced(finder);
            ASSERT_FALSE(cells.empty());
            EXPECT_EQ(cells.front(), c.start);
            EXPECT_EQ(cells.back(), c.last);
            expectWalkablePath(grid, cells, 4);
            EXPECT_EQ(path.count, static_cast<std::int32_t>(std::min<std::size_t>(cells.size(), 15)));
            EXPECT_EQ(path.x[0], c.start.first);
            EXPECT_EQ(path.y[0], c.start.second);
        }
    }
}

TEST(PathFinderTest, theStrictSearchRefusesABlockedGoalAndTheLooseOneTracesNearIt)
{
    Grid grid = emptyGrid();
    put(grid, 20, 10, 0x04);
    zq::PathFinder finder;
    EXPECT_FALSE(finder.search(grid, 10, 10, 20, 10, true, 2, 0));
    EXPECT_TRUE(finder.pathX().empty());
    EXPECT_TRUE(finder.search(grid, 10, 10, 20, 10, false, 2, 0));
    EXPECT_EQ(traced(finder).back(), (Cell{19, 9}));
    // A loose search has 50 expansions: a far goal is not reached, the nearest expanded cell is.
    EXPECT_TRUE(finder.search(grid, 10, 100, 200, 100, false, 2, 0));
    const std::vector<Cell> cells = traced(finder);
    EXPECT_GT(cells.back().first, 10);
    EXPECT_LT(cells.back().first, 200);
    // The strict search expands at most 500 cells and then fails.
    EXPECT_FALSE(finder.search(grid, 10, 100, 250, 100, true, 2, 0));
}

TEST(PathFinderTest, inTownsTheRetryWalksThroughOccupiedCells)
{
    // A town square whose goal is fenced in by characters (0x03): the strict search cannot pass them; the
    // loose retry with mask 4 walks through. Out of town the same fence holds.
    for (const bool town : {true, false})
    {
        SCOPED_TRACE(town ? "town" : "outside");
        Grid grid = emptyGrid();
        const std::uint8_t safe = town ? 0x01 : 0x00;
        for (int y = 5; y <= 25; ++y)
        {
            for (int x = 5; x <= 25; ++x)
            {
                put(grid, x, y, safe);
            }
        }
        for (int i = 13; i <= 17; ++i)
        {
            for (const auto& [x, y] : {Cell{i, 13}, Cell{i, 17}, Cell{13, i}, Cell{17, i}})
            {
                put(grid, x, y, static_cast<std::uint8_t>(safe | 0x02));
            }
        }
        zq::PathFinder finder;
        zq::Path path;
        EXPECT_FALSE(finder.search(grid, 10, 15, 15, 15, true, 2, 0));
        EXPECT_TRUE(finder.findPath(grid, 10, 15, 15, 15, path, 0));
        const std::vector<Cell> cells = traced(finder);
        if (town)
        {
            EXPECT_EQ(cells.back(), (Cell{15, 15}));
        }
        else
        {
            EXPECT_EQ(cells.back(), (Cell{12, 15}));
        }
    }
}

TEST(PathFinderTest, equalPrioritiesExpandInTheOrderTheyWerePushed)
{
    // Two equal ways round a blocked cell; the upper neighbour is pushed first, so the path takes it.
    Grid grid = emptyGrid();
    put(grid, 11, 10, 0x04);
    zq::PathFinder finder;
    zq::Path path;
    ASSERT_TRUE(finder.findPath(grid, 10, 10, 12, 10, path, 0));
    EXPECT_EQ(traced(finder), (std::vector<Cell>{{10, 10}, {11, 9}, {12, 10}}));
}

TEST(PathFinderTest, aLongPathReturnsItsFirstFifteenCells)
{
    // A corridor of 40 cells between two walls.
    Grid grid = emptyGrid();
    for (int x = 5; x <= 60; ++x)
    {
        put(grid, x, 9, 0x04);
        put(grid, x, 11, 0x04);
    }
    zq::PathFinder finder;
    zq::Path path;
    ASSERT_TRUE(finder.findPath(grid, 10, 10, 49, 10, path, 0));
    EXPECT_EQ(finder.pathX().size(), 40u);
    EXPECT_EQ(path.count, 15);
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ(path.x[static_cast<std::size_t>(i)], 10 + i);
        EXPECT_EQ(path.y[static_cast<std::size_t>(i)], 10);
    }
}

TEST(PathFinderTest, aShortGridIsNoPath)
{
    const Grid grid(65535, 0);
    zq::PathFinder finder;
    zq::Path path;
    EXPECT_FALSE(finder.findPath(grid, 10, 10, 12, 10, path, 0));
}

TEST(PathFinderTest, searchesAllocateNothingOnceGrown)
{
    Grid grid = emptyGrid();
    for (int y = 20; y < 200; ++y)
    {
        put(grid, 100, y, 0x04);
    }
    zq::PathFinder finder;
    zq::Path path;
    const auto run = [&]
    {
        finder.findPath(grid, 90, 100, 110, 100, path, 0);   // long way round: strict, then loose
        finder.findPath(grid, 90, 100, 95, 104, path, 1.5f); // radius
        finder.findPath(grid, 10, 10, 250, 250, path, 0);    // the strict limit, then the loose one
        finder.findPath(grid, 10, 10, -1, 0, path, 0);       // goal outside
    };
    run();
    const std::size_t before = zq::test::allocationsOnThisThread();
    run();
    EXPECT_EQ(zq::test::allocationsOnThisThread(), before);
}

TEST(PathFinderTest, lineOfSightStopsAtBlockingCells)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<Cell, std::uint8_t>> cells;
        Cell from;
        Cell to;
        bool clear;
    };
    const std::vector<Case> cases = {
        {"open ground", {}, {10, 10}, {30, 17}, true},
        {"a wall across", {{{20, 13}, 0x04}, {{20, 14}, 0x04}}, {10, 10}, {30, 17}, false},
        {"0x24 does not block sight", {{{20, 10}, 0x24}}, {10, 10}, {30, 10}, true},
        {"values up to 3 do not block", {{{20, 10}, 0x03}}, {10, 10}, {30, 10}, true},
        {"the end cell counts", {{{30, 10}, 0x08}}, {10, 10}, {30, 10}, false},
        {"the start cell counts", {{{10, 10}, 0x04}}, {10, 10}, {30, 10}, false},
        {"steep lines step along y", {{{11, 15}, 0x04}}, {10, 10}, {12, 20}, false},
        {"a single cell", {}, {5, 5}, {5, 5}, true},
        {"the index wraps at 16 bits", {{{255, 255}, 0x04}}, {-1, 0}, {-1, 0}, false},
    };
    for (const Case& c : cases)
    {
        Grid grid = emptyGrid();
        for (const auto& [where, value] : c.cells)
        {
            put(grid, where.first, where.second, value);
        }
        EXPECT_EQ(zq::lineOfSight(grid, c.from.first, c.from.second, c.to.first, c.to.second), c.clear) << c.name;
        EXPECT_EQ(zq::lineOfSight(grid, c.to.first, c.to.second, c.from.first, c.from.second), c.clear)
            << c.name << " (reversed)";
    }
}

TEST(PathFinderDeathTest, aShortGridForTheLineOfSightIsTheCallersMistake)
{
    // Release builds skip the check; these cells lie inside the short grid either way.
    const Grid shortGrid(1000, 0);
    EXPECT_DEBUG_DEATH(zq::lineOfSight(shortGrid, 1, 1, 2, 2), "");
}

} // namespace
