// Walking paths and lines of sight over a grid of attribute bytes.
#include "world/PathFinder.hpp"

#include "world/CellAttributes.hpp"
#include "world/WorldConstants.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zq
{

namespace
{

using worldconstants::kSide;
// Finds walking paths on a grid of attribute bytes and tests straight lines for sight. findPath
// first runs a strict search of up to 500 expansions, then a loose one of up to 50 that may settle
// for the expanded cell nearest the goal. Both take cells from a heap by cost plus estimate, fix
// cost and parent when a cell is closed, and follow the parents back to the start. The working
// arrays are kept between searches and only the flags are cleared, so a cost or parent counts only
// where the current flags mark the cell.
constexpr std::int64_t kCellCount = 65536;
// Bits of a cell's search flags. Opened means it has been pushed, closed means its cost and parent
// are final, and goal means that expanding it ends the search.
constexpr std::uint8_t kOpened = 1;
constexpr std::uint8_t kClosed = 2;
constexpr std::uint8_t kGoal = 4;
// These two are bits of the grid's own bytes and are not to be mixed with the search flags above.
constexpr std::uint8_t kSafeZone = 0x01;
constexpr std::uint8_t kOccupied = 0x02;
// Every expansion pushes at most 8 cells: 500 expansions and the start fit without growing.
constexpr std::size_t kOpenReserve = 4016;
// Every traced cell was expanded in the same search, so no trace holds more cells than the search expanded (500
// at most): the trace limit only guards the walk up the parents.
constexpr std::size_t kMaxTracedCells = 500;
constexpr int kStrictExpansions = 500;
constexpr int kLooseExpansions = 50;

// A neighbour offset and its price. The costs 5 and 7 stand in for 1 and the square root of 2 in
// whole numbers.
struct Step
{
    std::int32_t dx;
    std::int32_t dy;
    std::int32_t cost;
};

// The fixed neighbour order; equal costs keep the first.
constexpr std::array<Step, 8> kSteps{
    {{-1, -1, 7}, {0, -1, 5}, {1, -1, 7}, {-1, 0, 5}, {1, 0, 5}, {-1, 1, 7}, {0, 1, 5}, {1, 1, 7}}};

std::int64_t heuristic(std::int64_t x, std::int64_t y, std::int64_t goalX, std::int64_t goalY)
{
    const std::int64_t dx = std::llabs(goalX - x);
    const std::int64_t dy = std::llabs(goalY - y);
    if (dx == 1 && dy == 1)
    {
        return 4;
    }
    // About three quarters of the real step cost, rounded up. For distances 3 and 1 it is (21 + 30
    // + 3) / 4 = 13, while the walk costs 7 + 5 + 5 = 17. A diagonal neighbour would get 6 and is
    // given 4 above, the same as a straight one.
    return (21 * std::min(dx, dy) + 15 * std::llabs(dx - dy) + 3) / 4;
}

bool walkable(std::uint8_t cell, std::uint8_t mask)
{
    // With the see-through bit dropped, mask 2 admits the values 0 and 1, and mask 4 also admits 2
    // and 3, the occupied cells. Any higher bit blocks.
    return (cell & ~kCellSeeThrough) < mask;
}

bool inside(std::int32_t x, std::int32_t y)
{
    return x >= 0 && x < kSide && y >= 0 && y < kSide;
}

// The byte at a cell index, 0 for an index outside the grid.
std::uint8_t byteAt(std::span<const std::uint8_t> grid, std::int64_t index)
{
    return index >= 0 && index < kCellCount ? grid[static_cast<std::size_t>(index)] : 0;
}

// Heap order: the lowest priority first, and among equal priorities the earliest pushed.
constexpr auto kLaterFirst = [](const auto& a, const auto& b)
{ return a.priority != b.priority ? a.priority > b.priority : a.serial > b.serial; };

} // namespace

PathFinder::PathFinder() : mFlags(kCellCount, 0), mCost(kCellCount, 0), mParentX(kCellCount, 0), mParentY(kCellCount, 0)
{
    mOpen.reserve(kOpenReserve);
    mPathX.reserve(kMaxTracedCells);
    mPathY.reserve(kMaxTracedCells);
}

bool PathFinder::findPath(std::span<const std::uint8_t> grid, std::int32_t startX, std::int32_t startY,
                          std::int32_t goalX, std::int32_t goalY, Path& path, float radius)
{
    // Checked once here, since search only asserts it and then indexes the grid directly.
    if (grid.size() < static_cast<std::size_t>(kCellCount))
    {
        return false;
    }
    bool found = search(grid, startX, startY, goalX, goalY, true, 2, radius);
    if (!found)
    {
        const std::uint8_t start = byteAt(grid, std::int64_t{startY} * kSide + startX);
        const std::uint8_t goal = byteAt(grid, std::int64_t{goalY} * kSide + goalX);
        // In towns the retry walks through cells that characters occupy.
        const bool town = ((start | goal) & kSafeZone) != 0 && (goal & kOccupied) == 0;
        // The loose retry no longer refuses a blocked goal cell and can end short of the goal.
        found = search(grid, startX, startY, goalX, goalY, false, town ? 4 : 2, radius);
    }
    // A single cell means the start is already the best place to be, so there is nothing to walk.
    // The caller's path is left untouched on failure.
    if (!found || mPathX.size() <= 1)
    {
        return false;
    }
    // A longer path is cut at its far end; the cells nearest the start are kept.
    const std::size_t count = std::min(mPathX.size(), static_cast<std::size_t>(Path::kMaxCells));
    std::copy_n(mPathX.begin(), count, path.x.begin());
    std::copy_n(mPathY.begin(), count, path.y.begin());
    path.count = static_cast<std::int32_t>(count);
    return true;
}

bool PathFinder::search(std::span<const std::uint8_t> grid, std::int32_t startX, std::int32_t startY,
                        std::int32_t goalX, std::int32_t goalY, bool strict, std::uint8_t mask, float radius)
{
    assert(grid.size() >= static_cast<std::size_t>(kCellCount));
    // Must come before any flag is set, because it clears the range touched by the previous
    // search.
    resetFlags();
    mOpen.clear();
    mSerial = 0;
    mPathX.clear();
    mPathY.clear();
    if (startX <= 0 || startX >= kSide || startY <= 0 || startY >= kSide)
    {
        return false;
    }

    const std::int64_t goalIndex = std::int64_t{goalY} * kSide + goalX;
    // The negated test sends a zero, a negative and a not-a-number radius to the single goal cell.
    if (!(radius > 0.0f))
    {
        // Bounded on both sides: a negative index would name memory before the arrays.
        if (goalIndex < 0 || goalIndex >= kCellCount)
        {
            return false;
        }
        const std::uint8_t goal = grid[static_cast<std::size_t>(goalIndex)];
        // Gives up at once on a blocked goal instead of spending all expansions on it.
        if (strict && goal >= mask && (goal & kCellSeeThrough) == 0)
        {
            return false;
        }
        const auto cell = static_cast<std::int32_t>(goalIndex);
        mFlags[static_cast<std::size_t>(cell)] |= kGoal;
        touch(cell);
    }
    else
    {
        const float r = std::min(radius, kMaxGoalRadius);
        const auto h = static_cast<std::int32_t>(r);
        for (std::int32_t i = -h; i <= h; ++i)
        {
            for (std::int32_t j = -h; j <= h; ++j)
            {
                // A cell counts if it lies in the diamond of size h or strictly inside the circle.
                // With radius 2.5, h is 2: offset (2, 1) is 2.24 away and counts, (2, 2) is 2.83
                // away and does not.
                const bool near = std::abs(i) + std::abs(j) <= h || std::sqrt(static_cast<float>(i * i + j * j)) < r;
                const std::int64_t index = goalIndex + std::int64_t{kSide} * i + j;
                if (!near || index < 0 || index >= kCellCount)
                {
                    continue;
                }
                if (!strict || grid[static_cast<std::size_t>(index)] < mask)
                {
                    const auto cell = static_cast<std::int32_t>(index);
                    mFlags[static_cast<std::size_t>(cell)] |= kGoal;
                    touch(cell);
                }
            }
        }
    }

    const std::int32_t startCell = startY * kSide + startX;
    push(startCell, 0);
    mFlags[static_cast<std::size_t>(startCell)] |= kOpened;
    touch(startCell);

    const int limit = strict ? kStrictExpansions : kLooseExpansions;
    std::int64_t nearestDistance = std::numeric_limits<std::int64_t>::max();
    std::int32_t nearest = -1;
    for (int expansion = 0; expansion < limit && !mOpen.empty(); ++expansion)
    {
        const std::int32_t cell = pop().cell;
        const std::int32_t x = cell % kSide;
        const std::int32_t y = cell / kSide;
        const auto at = static_cast<std::size_t>(cell);

        std::int32_t cost = 0;
        // The first cell is the start and costs nothing. Any later one was pushed by a cell closed
        // before it, so at least one closed neighbour exists and best is always replaced.
        if (expansion > 0)
        {
            std::int32_t best = std::numeric_limits<std::int32_t>::max();
            for (const Step& step : kSteps)
            {
                const std::int32_t nx = x + step.dx;
                const std::int32_t ny = y + step.dy;
                const auto n = static_cast<std::size_t>(ny * kSide + nx);
                if (inside(nx, ny) && (mFlags[n] & kClosed) != 0 && mCost[n] + step.cost < best)
                {
                    best = mCost[n] + step.cost;
                    mParentX[at] = nx;
                    mParentY[at] = ny;
                }
            }
            cost = best;
        }
        mCost[at] = cost;
        mFlags[at] |= kClosed;
        // Tested when the cell is taken from the heap, after its parent has been settled, so the
        // trace can begin from it.
        if ((mFlags[at] & kGoal) != 0)
        {
            return tracePath(cell, startCell);
        }

        for (const Step& step : kSteps)
        {
            const std::int32_t nx = x + step.dx;
            const std::int32_t ny = y + step.dy;
            if (!inside(nx, ny))
            {
                continue;
            }
            const std::int32_t next = ny * kSide + nx;
            const auto n = static_cast<std::size_t>(next);
            // A cell is pushed once at most, and its priority is not changed later. A cheaper way
            // in is still found by the neighbour check when the cell is expanded.
            if ((mFlags[n] & kOpened) == 0 && walkable(grid[n], mask))
            {
                push(next, cost + heuristic(nx, ny, goalX, goalY));
                mFlags[n] |= kOpened;
                touch(next);
                mParentX[n] = x;
                mParentY[n] = y;
            }
        }

        if (!strict)
        {
            const std::int64_t distance = heuristic(x, y, goalX, goalY);
            // The strict comparison keeps the earliest of equally near cells.
            if (distance < nearestDistance)
            {
                nearestDistance = distance;
                nearest = cell;
            }
        }
    }
    if (strict || nearest < 0)
    {
        return false;
    }
    // This may be the start itself; the trace then holds one cell, which findPath reports as no
    // path.
    return tracePath(nearest, startCell);
}

void PathFinder::resetFlags()
{
    if (mTouchedHigh >= mTouchedLow)
    {
        // Clears only the span between the lowest and highest touched cell, which is far cheaper
        // than the whole grid after a short search.
        std::fill(mFlags.begin() + mTouchedLow, mFlags.begin() + mTouchedHigh + 1, std::uint8_t{0});
    }
    mTouchedLow = kUntouchedLow;
    mTouchedHigh = -1;
}

void PathFinder::touch(std::int32_t cell)
{
    // Needed for every cell that gets its first flag; a missed one could keep old bits into the
    // next search. Closing a cell needs no call, as it was touched when opened.
    mTouchedLow = std::min(mTouchedLow, cell);
    mTouchedHigh = std::max(mTouchedHigh, cell);
}

void PathFinder::push(std::int32_t cell, std::int64_t priority)
{
    mOpen.push_back({priority, mSerial++, cell});
    std::push_heap(mOpen.begin(), mOpen.end(), kLaterFirst);
}

// The heap must not be empty; the search loop checks that first.
PathFinder::OpenEntry PathFinder::pop()
{
    std::pop_heap(mOpen.begin(), mOpen.end(), kLaterFirst);
    const OpenEntry entry = mOpen.back();
    mOpen.pop_back();
    return entry;
}

bool PathFinder::tracePath(std::int32_t cell, std::int32_t startCell)
{
    mPathX.clear();
    mPathY.clear();
    std::int32_t at = cell;
    for (;;)
    {
        // Cells are collected from the end back to the start, which is why both lists are reversed
        // before returning.
        mPathX.push_back(static_cast<std::uint8_t>(at % kSide));
        mPathY.push_back(static_cast<std::uint8_t>(at / kSide));
        if (at == startCell)
        {
            break;
        }
        if (mPathX.size() >= kMaxTracedCells)
        {
            mPathX.clear();
            mPathY.clear();
            return false;
        }
        const auto index = static_cast<std::size_t>(at);
        at = mParentY[index] * kSide + mParentX[index];
    }
    std::reverse(mPathX.begin(), mPathX.end());
    std::reverse(mPathY.begin(), mPathY.end());
    return true;
}

bool lineOfSight(std::span<const std::uint8_t> grid, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    assert(grid.size() >= static_cast<std::size_t>(kCellCount));
    const std::int64_t dx = std::int64_t{x1} - x0;
    const std::int64_t dy = std::int64_t{y1} - y0;
    const std::int64_t stepX = dx < 0 ? -1 : 1;
    const std::int64_t stepY = dy < 0 ? -1 : 1;
    const bool yMajor = std::llabs(dy) >= std::llabs(dx);
    const std::int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    const std::int64_t e = std::min(std::llabs(dx), std::llabs(dy));
    std::int64_t sum = 0;
    std::int64_t x = x0;
    std::int64_t y = y0;
    for (std::int64_t k = 0; k <= n; ++k)
    {
        // The mask keeps the index within the 65536 cells even for points off the grid, which then
        // read some other cell.
        const auto index = static_cast<std::uint16_t>((y * kSide + x) & 0xFFFF);
        const std::uint8_t cell = grid[index];
        // Values up to 3 hold only the two low bits and do not block the view, and the see-through
        // bit lets any cell pass. Both end cells are tested too.
        if (cell > 3 && (cell & kCellSeeThrough) == 0)
        {
            return false;
        }
        (yMajor ? y : x) += yMajor ? stepY : stepX;
        // Whole-number line stepping: the minor axis moves when the gathered error passes half the
        // length. From (0, 0) to (4, 2) the cells tested are (0, 0), (1, 0), (2, 1), (3, 1) and
        // (4, 2).
        if (e + sum > n / 2)
        {
            (yMajor ? x : y) += yMajor ? stepX : stepY;
            sum -= n;
        }
        sum += e;
    }
    return true;
}

} // namespace zq
