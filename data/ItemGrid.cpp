// The item boxes over the shared cell rules, and the placement cell.
#include "data/ItemGrid.hpp"

#include "data/GameData.hpp"
#include "data/ItemGridCells.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zq
{

// Wraps the shared cell functions for boxes in which slot numbers and cell numbers coincide, and
// turns a mouse position into a grid cell. put and take work on the slot, decoded and owner arrays
// together, while fits, ownerAt and isEmpty judge occupancy by the owner table alone. The
// constructor runs clear because a zero-initialised owner table would give every cell to slot 0.
template <int Rows>
ItemBox<Rows>::ItemBox(ItemDefinitions definitions, const GameData* data) : items(definitions), gameData(data)
{
    clear();
}

template <int Rows> void ItemBox<Rows>::clear()
{
    slots.fill({});
    for (auto& entry : decoded)
    {
        entry.reset();
    }
    cellOwner.fill(-1);
}

template <int Rows> const ClientInfo* ItemBox<Rows>::clientInfo() const
{
    return gameData ? &gameData->clientInfo : nullptr;
}

template <int Rows> bool ItemBox<Rows>::put(int slot, const ItemBytes& bytes)
{
    return itemcells::put({slots, decoded, cellOwner, 0, Rows}, items, clientInfo(), slot, bytes);
}

template <int Rows> std::optional<int> ItemBox<Rows>::take(int slot)
{
    return itemcells::take({slots, decoded, cellOwner, 0, Rows}, slot);
}

template <int Rows> bool ItemBox<Rows>::fits(int itemIndex, int column, int row) const
{
    return itemcells::fits(cellOwner, Rows, items.size(itemIndex), column, row, std::nullopt);
}

template <int Rows> std::optional<Vec2> ItemBox<Rows>::freePlaceCentre(int itemIndex, Vec2 origin) const
{
    const std::optional<GridCell> cell =
        findFreeGridPlace(kColumns, Rows, [&](int column, int row) { return fits(itemIndex, column, row); });
    if (!cell)
    {
        return std::nullopt;
    }
    const ItemSize size = items.size(itemIndex);
    return gridItemCenter(origin, *cell, size.width, size.height);
}

// Only the slot an item is anchored on holds its decoded form; its other cells give null, so
// ownerAt must find the slot first.
template <int Rows> const ItemStats* ItemBox<Rows>::item(int slot) const
{
    if (slot < 0 || slot >= kSlotCount || !decoded[static_cast<std::size_t>(slot)])
    {
        return nullptr;
    }
    return &*decoded[static_cast<std::size_t>(slot)];
}

template <int Rows> const ItemBytes* ItemBox<Rows>::slotBytes(int slot) const
{
    if (slot < 0 || slot >= kSlotCount || !slots[static_cast<std::size_t>(slot)].present)
    {
        return nullptr;
    }
    return &slots[static_cast<std::size_t>(slot)].bytes;
}

template <int Rows> std::optional<int> ItemBox<Rows>::ownerAt(int column, int row) const
{
    return itemcells::ownerAt(cellOwner, Rows, column, row);
}

// Reading the cells is enough, since a stored item covers at least its own cell, a width or height
// of 0 counting as 1.
template <int Rows> bool ItemBox<Rows>::isEmpty() const requires(Rows == 4)
{
    for (int owner : cellOwner)
    {
        if (owner != -1)
        {
            return false;
        }
    }
    return true;
}

// The member bodies live in this source file, so a further row count needs its own instantiation
// here to link.
template class ItemBox<4>;
template class ItemBox<15>;

GridCell placementCell(float mouseX, float mouseY, float originX, float originY, int w, int h)
{
    // Factor 0.05 is one over the 20-unit cell; half the width leads from the centre to the left
    // edge, and 0.5 makes the truncation round to the nearest cell. Mouse 135, origin 20, width 2:
    // 5.75 - 1 + 0.5 = 5.25, so column 5.
    const double column = (std::floor(mouseX) - std::floor(originX)) * 0.05 - w * 0.5 + 0.5;
    const double row = (std::floor(mouseY) - std::floor(originY)) * 0.05 - h * 0.5 + 0.5;
    // Clamped first: a wild coordinate must not overflow the conversion.
    auto cell = [](double value) { return static_cast<int>(std::trunc(std::clamp(value, -1e9, 1e9))); };
    return {cell(column), cell(row)};
}

} // namespace zq
