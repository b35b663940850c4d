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

using CellValues = std::vector<std::pair<Cell, std::uint8_t>>;

// An empty grid with the given cells set.
Grid gridWith(const CellValues& cells)
{
    Grid grid = emptyGrid();
    for (const auto& [where, value] : cells)
    {
        put(grid, where.first, where.second, value);
    }
    return grid;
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
    CellValues cells; // cells set on an empty grid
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
        const Grid grid = gridWith(c.cells);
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
    // A square whose goal is fenced in by characters (0x02): the strict search cannot pass them. The loose
    // retry walks through with mask 4 when the start or the goal cell lies in a safe zone (0x01) and the goal
    // itself is free; otherwise the fence holds and it stops in front of it.
    struct Case
    {
        const char* name;
        std::uint8_t area; // the square around start and goal, fence included
        std::uint8_t start;
        std::uint8_t goal;
        Cell last;
    };
    const Case cases[] = {
        {"town", 0x01, 0x01, 0x01, {15, 15}},
        {"outside", 0x00, 0x00, 0x00, {12, 15}},
        {"only the start in a safe zone", 0x00, 0x01, 0x00, {15, 15}},
        {"only the goal in a safe zone", 0x00, 0x00, 0x01, {15, 15}},
        {"an occupied goal in town", 0x01, 0x01, 0x03, {12, 15}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Grid grid = emptyGrid();
        for (int y = 5; y <= 25; ++y)
        {
            for (int x = 5; x <= 25; ++x)
            {
                put(grid, x, y, c.area);
            }
        }
        for (int i = 13; i <= 17; ++i)
        {
            for (const auto& [x, y] : {Cell{i, 13}, Cell{i, 17}, Cell{13, i}, Cell{17, i}})
            {
                put(grid, x, y, static_cast<std::uint8_t>(c.area | 0x02));
            }
        }
        put(grid, 10, 15, c.start);
        put(grid, 15, 15, c.goal);
        zq::PathFinder finder;
        zq::Path path;
        EXPECT_FALSE(finder.search(grid, 10, 15, 15, 15, true, 2, 0));
        EXPECT_TRUE(finder.findPath(grid, 10, 15, 15, 15, path, 0));
        EXPECT_EQ(traced(finder).back(), c.last);
    }
}

// Whole routes on small maps, derived from the rules: straight steps cost 5 and diagonal ones 7, the
// heuristic is 4 for a diagonal neighbour of the goal and (21 min + 15 |dx - dy| + 3) / 4 otherwise, and the
// neighbours are visited row by row from (-1, -1) to (1, 1). Each route is one of several of the same length;
// which one the search takes depends on all three.
TEST(PathFinderTest, routesFollowTheCostsTheHeuristicAndTheNeighbourOrder)
{
    struct Case
    {
        const char* name;
        CellValues cells;
        Cell goal;
        std::vector<Cell> route;
    };
    CellValues wallAbove;
    for (int x = 8; x <= 12; ++x)
    {
        wallAbove.push_back({{x, 8}, 0x04});
    }
    CellValues wallWithGap;
    for (int y = 5; y <= 15; ++y)
    {
        wallWithGap.push_back({{12, y}, y == 10 ? std::uint8_t{0x21} : std::uint8_t{0x04}});
    }
    const std::vector<Case> cases = {
        {"open ground, two diagonals first", {}, {4, 8}, {{10, 10}, {9, 9}, {8, 8}, {7, 8}, {6, 8}, {5, 8}, {4, 8}}},
        {"open ground, the straight step first", {}, {12, 13}, {{10, 10}, {10, 11}, {11, 12}, {12, 13}}},
        {"open ground, a short bend", {}, {8, 7}, {{10, 10}, {9, 9}, {8, 8}, {8, 7}}},
        {"round a wall by its left end",
         wallAbove,
         {10, 6},
         {{10, 10}, {9, 9}, {8, 9}, {7, 8}, {8, 7}, {9, 6}, {10, 6}}},
        {"a block behind, going up", {{{9, 11}, 0x04}}, {12, 7}, {{10, 10}, {10, 9}, {11, 8}, {12, 7}}},
        {"a block beside, going down", {{{9, 11}, 0x04}}, {7, 13}, {{10, 10}, {9, 10}, {8, 11}, {7, 12}, {7, 13}}},
        {"a block on the diagonal", {{{9, 9}, 0x04}}, {8, 8}, {{10, 10}, {10, 9}, {9, 8}, {8, 8}}},
        // Where the route bends depends on what a straight and a diagonal step cost (5 and 7): other costs bend
        // these two elsewhere.
        {"a block two cells east of the goal",
         {{{7, 8}, 0x04}},
         {5, 8},
         {{10, 10}, {9, 9}, {8, 9}, {7, 9}, {6, 9}, {5, 8}}},
        {"a block on the way south-east",
         {{{12, 11}, 0x04}},
         {15, 13},
         {{10, 10}, {11, 10}, {12, 10}, {13, 11}, {14, 12}, {15, 13}}},
        // One row for each of the eight steps, named by where the cell it comes from lies: one unit more or less
        // on that step alone, 5 or 7, bends the route elsewhere.
        {"the step from the (-1, -1) neighbour",
         {{{14, 10}, 0x04}},
         {18, 13},
         {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 11}, {15, 11}, {16, 11}, {17, 12}, {18, 13}}},
        {"the step from the (0, -1) neighbour",
         {{{9, 12}, 0x04}},
         {9, 14},
         {{10, 10}, {10, 11}, {10, 12}, {10, 13}, {9, 14}}},
        {"the step from the (1, -1) neighbour",
         {{{9, 12}, 0x04}},
         {7, 17},
         {{10, 10}, {10, 11}, {10, 12}, {10, 13}, {10, 14}, {9, 15}, {8, 16}, {7, 17}}},
        {"the step from the (-1, 0) neighbour",
         {{{12, 9}, 0x04}},
         {14, 9},
         {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 9}}},
        {"the step from the (1, 0) neighbour", {{{8, 9}, 0x04}}, {6, 9}, {{10, 10}, {9, 10}, {8, 10}, {7, 10}, {6, 9}}},
        {"the step from the (-1, 1) neighbour",
         {{{12, 9}, 0x04}},
         {17, 7},
         {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 9}, {16, 8}, {17, 7}}},
        {"the step from the (0, 1) neighbour", {{{9, 8}, 0x04}}, {9, 6}, {{10, 10}, {10, 9}, {10, 8}, {10, 7}, {9, 6}}},
        {"the step from the (1, 1) neighbour",
         {{{9, 8}, 0x04}},
         {7, 3},
         {{10, 10}, {10, 9}, {10, 8}, {10, 7}, {10, 6}, {9, 5}, {8, 4}, {7, 3}}},
        // Without its bit 0x20 the gap counts as 1: walkable under mask 2.
        {"through a see-through gap of a wall",
         wallWithGap,
         {14, 10},
         {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Grid grid = gridWith(c.cells);
        zq::PathFinder finder;
        ASSERT_TRUE(finder.search(grid, 10, 10, c.goal.first, c.goal.second, true, 2, 0));
        EXPECT_EQ(traced(finder), c.route);
    }
}

// A one-cell-wide corridor in solid wall: rows of 50 cells at y = 10, 12, 14, ... from x = 10, joined by one
// cell standing diagonally outside each row's end, so that only consecutive cells touch and every expansion of
// a search from its first cell opens exactly the next one. Returns its cells in order.
std::vector<Cell> carveWindingCorridor(Grid& grid, std::size_t length)
{
    std::vector<Cell> cells;
    for (int row = 0; cells.size() < length; ++row)
    {
        const int y = 10 + 2 * row;
        const bool rightwards = row % 2 == 0;
        for (int k = 0; k < 50 && cells.size() < length; ++k)
        {
            cells.emplace_back(rightwards ? 10 + k : 59 - k, y);
        }
        if (cells.size() < length)
        {
            cells.emplace_back(rightwards ? 60 : 9, y + 1);
        }
    }
    for (const auto& [x, y] : cells)
    {
        put(grid, x, y, 0);
    }
    return cells;
}

TEST(PathFinderTest, theStrictSearchExpandsFiveHundredCellsAndTracesAllOfThem)
{
    Grid grid(65536, 0x04);
    const std::vector<Cell> corridor = carveWindingCorridor(grid, 501);
    zq::PathFinder finder;
    // Cell 499 is closed by the 500th expansion, and its path of 500 cells traces back to the start.
    ASSERT_TRUE(finder.search(grid, 10, 10, corridor[499].first, corridor[499].second, true, 2, 0));
    EXPECT_EQ(traced(finder), std::vector<Cell>(corridor.begin(), corridor.begin() + 500));
    // Cell 500 would need a 501st.
    EXPECT_FALSE(finder.search(grid, 10, 10, corridor[500].first, corridor[500].second, true, 2, 0));

    // From cell 102 the search also expands the 102 cells behind the start on its way: cell 499 is still the
    // 500th expansion, now at the end of a path of 398 cells, and cell 500 is out of reach.
    const auto [startX, startY] = corridor[102];
    ASSERT_TRUE(finder.search(grid, startX, startY, corridor[499].first, corridor[499].second, true, 2, 0));
    EXPECT_EQ(traced(finder), std::vector<Cell>(corridor.begin() + 102, corridor.begin() + 500));
    EXPECT_FALSE(finder.search(grid, startX, startY, corridor[500].first, corridor[500].second, true, 2, 0));
}

TEST(PathFinderTest, theLooseRetryExpandsFiftyCells)
{
    // A corridor from the start towards a goal inside the wall: the strict search refuses the goal, and the
    // retry expands 50 cells along the corridor and returns the way to the last of them.
    Grid grid(65536, 0x04);
    for (int x = 10; x <= 200; ++x)
    {
        put(grid, x, 10, 0);
    }
    zq::PathFinder finder;
    zq::Path path;
    ASSERT_TRUE(finder.findPath(grid, 10, 10, 230, 10, path, 0));
    EXPECT_EQ(finder.pathX().size(), 50u);
    EXPECT_EQ(traced(finder).back(), (Cell{59, 10}));
    EXPECT_EQ(path.count, 15);
}

TEST(PathFinderTest, aStrictRadiusGoalNeedsAByteBelowTheMask)
{
    // A blocked target whose four neighbours see through (0x20): walkable, but their byte is not below the
    // mask, so a strict search marks no goal and fails; the loose one takes them.
    Grid grid = emptyGrid();
    put(grid, 20, 10, 0x04);
    for (const auto& [x, y] : {Cell{19, 10}, Cell{21, 10}, Cell{20, 9}, Cell{20, 11}})
    {
        put(grid, x, y, 0x20);
    }
    zq::PathFinder finder;
    EXPECT_FALSE(finder.search(grid, 10, 10, 20, 10, true, 2, 1.0f));
    ASSERT_TRUE(finder.search(grid, 10, 10, 20, 10, false, 2, 1.0f));
    EXPECT_EQ(traced(finder).back(), (Cell{19, 10}));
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
        CellValues cells;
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
        const Grid grid = gridWith(c.cells);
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
