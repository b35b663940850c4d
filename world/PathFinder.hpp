// Walking paths and lines of sight over a grid of 65536 attribute bytes (cell (x, y) at y * 256 + x).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zq
{

/// The first cells of a found path; entry 0 is the start cell.
struct Path
{
    static constexpr std::int32_t kMaxCells = 15;

    std::array<std::uint8_t, kMaxCells> x{};
    std::array<std::uint8_t, kMaxCells> y{};
    std::int32_t count = 0;
};

/// A best-first search with fixed work arrays, reused by every search: once the open list has grown to its
/// need (it is reserved at its largest size), a search allocates nothing. Main thread only.
///
/// A cell is walkable under a mask when its byte, without bit 0x20, is below the mask. Straight steps cost 5,
/// diagonal ones 7. Searches expand at most 500 cells (strict) or 50 (loose).
class PathFinder
{
public:
    /// Goal radii above this many cells are taken as this radius.
    static constexpr float kMaxGoalRadius = 256.0f;

    PathFinder();

    /// A strict search (mask 2); when it fails, a loose one with mask 4 when the start or goal cell is in a
    /// safe zone and the goal cell is not occupied, else mask 2 (a cell index outside the grid counts as a
    /// byte of 0 in that choice). False when the grid holds fewer than 65536
    /// bytes, when both searches fail, or when the path is a single cell. Radius 0 (or less) asks for the
    /// exact goal cell; a larger one for any free cell near it.
    bool findPath(std::span<const std::uint8_t> grid, std::int32_t startX, std::int32_t startY, std::int32_t goalX,
                  std::int32_t goalY, Path& path, float radius);

    /// One search into the traced lists. The start must lie in 1..255 on both axes. With radius 0 the goal
    /// index y * 256 + x must lie in 0..65535 (and a strict search refuses a goal that is not walkable).
    /// With a radius the goal cells are taken by index offsets, so near the left or right edge they reach
    /// into the neighbouring row. A loose search that reaches no goal traces to the expanded cell nearest
    /// to it. The grid must hold at least 65536 bytes.
    bool search(std::span<const std::uint8_t> grid, std::int32_t startX, std::int32_t startY, std::int32_t goalX,
                std::int32_t goalY, bool strict, std::uint8_t mask, float radius);

    /// The cells of the last traced path, from the start to the reached cell.
    const std::vector<std::uint8_t>& pathX() const { return mPathX; }
    const std::vector<std::uint8_t>& pathY() const { return mPathY; }

private:
    static constexpr std::int32_t kUntouchedLow = 1950000000;

    struct OpenEntry
    {
        std::int64_t priority = 0; // wide so that goals far outside the grid cannot overflow it
        std::int64_t serial = 0;
        std::int32_t cell = 0;
    };

    void resetFlags();
    void touch(std::int32_t cell);
    void push(std::int32_t cell, std::int64_t priority);
    OpenEntry pop();
    bool tracePath(std::int32_t cell, std::int32_t startCell);

    std::vector<std::uint8_t> mFlags; // 1 opened, 2 closed, 4 goal
    std::int32_t mTouchedLow = kUntouchedLow;
    std::int32_t mTouchedHigh = -1;
    std::vector<std::int32_t> mCost;
    std::vector<std::int32_t> mParentX;
    std::vector<std::int32_t> mParentY;
    std::vector<OpenEntry> mOpen;
    std::int64_t mSerial = 0;
    std::vector<std::uint8_t> mPathX;
    std::vector<std::uint8_t> mPathY;
};

/// True when no cell on the line from (x0, y0) to (x1, y1), both ends included, blocks sight: a byte above 3
/// blocks unless it carries 0x20. The cell index wraps as a 16-bit value. The grid must hold 65536 bytes.
bool lineOfSight(std::span<const std::uint8_t> grid, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                 std::int32_t y1);

} // namespace zq
