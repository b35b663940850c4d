// Inventory slots, cell ownership, placement test and decoding on store.
#include "data/Inventory.hpp"

#include "data/GameData.hpp"
#include "data/ItemGridCells.hpp"

#include <algorithm>

namespace zq
{

// Keeps raw item bytes, their decoded form and a table of which slot owns each bag cell, and
// leaves storing and removing to the shared cell functions. put and take pass them the arrays with
// first cell slot 12, so the twelve equipment slots bypass the cell table. The constructor must
// run clear, because the zero-initialised cell table would name slot 0 as owner of every cell.
Inventory::Inventory(ItemDefinitions definitions, const GameData* data) : items(definitions), gameData(data)
{
    clear();
}

const ClientInfo* Inventory::clientInfo() const
{
    return gameData ? &gameData->clientInfo : nullptr;
}

void Inventory::clear()
{
    slots.fill({});
    for (auto& entry : decoded)
    {
        entry.reset();
    }
    cellOwner.fill(-1);
}

bool Inventory::put(int slot, const ItemBytes& bytes)
{
    return itemcells::put({slots, decoded, cellOwner, kFirstBagSlot, kBagRows}, items, clientInfo(), slot, bytes);
}

std::optional<int> Inventory::take(int slot)
{
    return itemcells::take({slots, decoded, cellOwner, kFirstBagSlot, kBagRows}, slot);
}

bool Inventory::fits(int itemIndex, int column, int row, std::optional<int> ignoreSlot) const
{
    return itemcells::fits(cellOwner, kBagRows, items.size(itemIndex), column, row, ignoreSlot);
}

const ItemStats* Inventory::item(int slot) const
{
    if (slot < 0 || slot >= kSlotCount || !decoded[static_cast<std::size_t>(slot)])
    {
        return nullptr;
    }
    return &*decoded[static_cast<std::size_t>(slot)];
}

const ItemBytes* Inventory::slotBytes(int slot) const
{
    // Removal only lowers `present` and leaves the old bytes in place, so the flag decides, not
    // the bytes.
    if (slot < 0 || slot >= kSlotCount || !slots[static_cast<std::size_t>(slot)].present)
    {
        return nullptr;
    }
    return &slots[static_cast<std::size_t>(slot)].bytes;
}

std::optional<int> Inventory::ownerAt(int column, int row) const
{
    return itemcells::ownerAt(cellOwner, kBagRows, column, row);
}

std::array<ItemSlot, 9> Inventory::appearanceSlots() const
{
    std::array<ItemSlot, 9> copy{};
    std::copy_n(slots.begin(), copy.size(), copy.begin());
    return copy;
}

bool Inventory::hasFreeArea(int w, int h) const
{
    if (h > kBagRows)
    {
        return false;
    }
    // Tries the top left cells that keep the rectangle inside the bag: for 2 x 3, rows 0 to 5 and
    // columns 0 to 6. A width above 8 leaves the column loop empty, so the result is false.
    for (int row = 0; row <= kBagRows - h; ++row)
    {
        for (int column = 0; column <= kBagColumns - w; ++column)
        {
            bool free = true;
            for (int r = row; r < row + h && free; ++r)
            {
                for (int c = column; c < column + w && free; ++c)
                {
                    free = !ownerAt(c, r).has_value();
                }
            }
            if (free)
            {
                return true;
            }
        }
    }
    return false;
}

} // namespace zq
