// Cell ownership shared by the inventory and the item boxes.
#include "data/ItemGridCells.hpp"

#include <cstddef>

namespace zq::itemcells
{

namespace
{

// Stores, removes and locates items on a grid, keeping three arrays in step: raw slots, decoded
// items and a table giving each cell the slot number of its owner, or -1. put and take reach the
// arrays through a Grid, passed by value but written through to the caller's arrays. Owners are
// slot numbers, not cell numbers, so firstCellSlot is subtracted before indexing: bag slot 12 is
// cell 0. Sign tests come before the conversion to size_t, which would turn a negative index into
// a huge one.
std::size_t at(int index)
{
    return static_cast<std::size_t>(index);
}

void releaseCells(Grid grid, int slot)
{
    for (int& owner : grid.cellOwner)
    {
        if (owner == slot)
        {
            owner = -1;
        }
    }
}

void evict(Grid grid, int slot)
{
    releaseCells(grid, slot);
    grid.slots[at(slot)].present = false;
    grid.decoded[at(slot)].reset();
}

bool validGridSlot(Grid grid, int slot)
{
    return slot >= 0 && at(slot) < grid.slots.size();
}

bool coversCells(Grid grid, int slot)
{
    return slot >= grid.firstCellSlot && at(slot - grid.firstCellSlot) < grid.cellOwner.size();
}

} // namespace

bool put(Grid grid, const ItemDefinitions& items, const ClientInfo* info, int slot, const ItemBytes& bytes)
{
    // The refusals come before the first write, so a false result leaves the grid as it was.
    if (!validGridSlot(grid, slot) || isNoItem(bytes))
    {
        return false;
    }
    const int type = itemTypeOf(bytes);
    const ItemDefinition* definition = items.find(type);
    if (!definition)
    {
        return false;
    }
    if (coversCells(grid, slot))
    {
        // A smaller item stored over a larger one must not leave the larger one's cells behind.
        if (grid.slots[at(slot)].present)
        {
            releaseCells(grid, slot);
        }
        const ItemSize size = items.size(type);
        // Inventory slot 29 gives anchor 17, so row 2 and column 1.
        const int anchor = slot - grid.firstCellSlot;
        const int anchorRow = anchor / kColumns;
        const int anchorColumn = anchor % kColumns;
        for (int row = anchorRow; row < anchorRow + size.height && row < grid.rows; ++row)
        {
            for (int column = anchorColumn; column < anchorColumn + size.width && column < kColumns; ++column)
            {
                int& owner = grid.cellOwner[at(row * kColumns + column)];
                if (owner >= 0 && owner != slot && coversCells(grid, owner))
                {
                    // The item to drop is the one anchored on the owner's own cell.
                    const int covered = grid.cellOwner[at(owner - grid.firstCellSlot)];
                    if (covered >= 0 && validGridSlot(grid, covered) && grid.slots[at(covered)].present)
                    {
                        // Frees the dropped item's cells outside the new footprint too, so no cell
                        // keeps naming an emptied slot.
                        evict(grid, covered);
                    }
                }
                // Must follow the eviction, which sets this same cell to -1.
                owner = slot;
            }
        }
    }
    grid.slots[at(slot)] = {bytes, true};
    grid.decoded[at(slot)] = decodeItem(bytes, *definition, info);
    return true;
}

std::optional<int> take(Grid grid, int slot)
{
    if (!validGridSlot(grid, slot))
    {
        return std::nullopt;
    }
    if (coversCells(grid, slot))
    {
        // Any covered cell leads to the anchor: with a 2 x 2 item at bag slot 12, take(21) removes
        // and returns 12. A free cell yields -1, which the next test rejects.
        slot = grid.cellOwner[at(slot - grid.firstCellSlot)];
    }
    if (!validGridSlot(grid, slot) || !grid.slots[at(slot)].present)
    {
        return std::nullopt;
    }
    evict(grid, slot);
    return slot;
}

bool fits(std::span<const int> cellOwner, int rows, ItemSize size, int column, int row, std::optional<int> ignore)
{
    if (column < 0 || row < 0 || column + size.width > kColumns || row + size.height > rows)
    {
        return false;
    }
    for (int r = row; r < row + size.height; ++r)
    {
        for (int c = column; c < column + size.width; ++c)
        {
            const int owner = cellOwner[at(r * kColumns + c)];
            // An ignored owner counts as free, so an item can be tried on a place that overlaps
            // its own cells.
            if (owner != -1 && !(ignore && owner == *ignore))
            {
                return false;
            }
        }
    }
    return true;
}

std::optional<int> ownerAt(std::span<const int> cellOwner, int rows, int column, int row)
{
    // The column needs its own test, since column 8 of row 0 would read the first cell of row 1.
    if (column < 0 || column >= kColumns || row < 0 || row >= rows)
    {
        return std::nullopt;
    }
    const int owner = cellOwner[at(row * kColumns + column)];
    if (owner == -1)
    {
        return std::nullopt;
    }
    return owner;
}

} // namespace zq::itemcells
