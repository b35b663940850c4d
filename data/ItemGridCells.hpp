// The placement rules the inventory and the item boxes share: slots with their raw bytes and decoded
// records, and a grid of cells each owned by the slot of the item that covers it.
#pragma once

#include "data/ItemDefinitions.hpp"
#include "data/ItemStats.hpp"

#include <optional>
#include <span>

namespace zq::itemcells
{

inline constexpr int kColumns = 8;

/// One model seen through spans. Cell i is row i / 8, column i % 8; the slot anchored on cell i is
/// `firstCellSlot` + i (12 in the inventory, whose first slots are equipment, 0 in the boxes).
struct Grid
{
    std::span<ItemSlot> slots;
    std::span<std::optional<ItemStats>> decoded;
    std::span<int> cellOwner;
    int firstCellSlot = 0;
    int rows = 0;
};

/// Stores and decodes the item; its clipped rectangle takes over the cells, dropping every item that owned
/// one of them, and a slot that is filled again first lets go of its old cells.
bool put(Grid grid, const ItemDefinitions& items, const ClientInfo* info, int slot, const ItemBytes& bytes);
/// Removes the item of the slot, or the one covering the slot's cell; its slot, or none.
std::optional<int> take(Grid grid, int slot);
/// Whether a w x h rectangle at (column, row) lies inside and covers only free cells or cells of `ignore`.
bool fits(std::span<const int> cellOwner, int rows, ItemSize size, int column, int row, std::optional<int> ignore);
/// The owner of a cell, none for a free cell or one outside the grid.
std::optional<int> ownerAt(std::span<const int> cellOwner, int rows, int column, int row);

} // namespace zq::itemcells
