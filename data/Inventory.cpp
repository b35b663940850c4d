// Inventory slots, cell ownership, placement test and decoding on store.
#include "data/Inventory.hpp"

#include "data/GameData.hpp"

namespace zq
{

namespace
{

bool validSlot(int slot)
{
    return slot >= 0 && slot < Inventory::kSlotCount;
}

} // namespace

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

void Inventory::evict(int slot)
{
    for (int& owner : cellOwner)
    {
        if (owner == slot)
        {
            owner = -1;
        }
    }
    slots[static_cast<std::size_t>(slot)].present = false;
    decoded[static_cast<std::size_t>(slot)].reset();
}

bool Inventory::put(int slot, const ItemBytes& bytes)
{
    if (!validSlot(slot) || isNoItem(bytes))
    {
        return false;
    }
    const int type = itemTypeOf(bytes);
    const ItemDefinition* definition = items.find(type);
    if (!definition)
    {
        return false;
    }
    if (slot >= kFirstBagSlot)
    {
        const ItemSize size = items.size(type);
        const int anchorRow = (slot - kFirstBagSlot) / kBagColumns;
        const int anchorColumn = (slot - kFirstBagSlot) % kBagColumns;
        for (int row = anchorRow; row < anchorRow + size.height && row < kBagRows; ++row)
        {
            for (int column = anchorColumn; column < anchorColumn + size.width && column < kBagColumns; ++column)
            {
                int& owner = cellOwner[static_cast<std::size_t>(row * kBagColumns + column)];
                if (owner >= kFirstBagSlot && owner != slot && validSlot(owner))
                {
                    // The anchor of the covered item is the owner of that item's own cell.
                    const int anchor = cellOwner[static_cast<std::size_t>(owner - kFirstBagSlot)];
                    if (anchor >= 0 && slots[static_cast<std::size_t>(anchor)].present)
                    {
                        evict(anchor);
                    }
                }
                owner = slot;
            }
        }
    }
    slots[static_cast<std::size_t>(slot)] = {bytes, true};
    decoded[static_cast<std::size_t>(slot)] = decodeItem(bytes, *definition, clientInfo());
    return true;
}

std::optional<int> Inventory::take(int slot)
{
    if (!validSlot(slot))
    {
        return std::nullopt;
    }
    if (slot >= kFirstBagSlot)
    {
        slot = cellOwner[static_cast<std::size_t>(slot - kFirstBagSlot)];
    }
    if (slot < 0 || !slots[static_cast<std::size_t>(slot)].present)
    {
        return std::nullopt;
    }
    evict(slot);
    return slot;
}

bool Inventory::fits(int itemIndex, int column, int row, std::optional<int> ignoreSlot) const
{
    const ItemSize size = items.size(itemIndex);
    if (column < 0 || row < 0 || column + size.width > kBagColumns || row + size.height > kBagRows)
    {
        return false;
    }
    for (int r = row; r < row + size.height; ++r)
    {
        for (int c = column; c < column + size.width; ++c)
        {
            const int owner = cellOwner[static_cast<std::size_t>(r * kBagColumns + c)];
            if (owner != -1 && !(ignoreSlot && owner == *ignoreSlot))
            {
                return false;
            }
        }
    }
    return true;
}

const ItemStats* Inventory::item(int slot) const
{
    if (!validSlot(slot) || !decoded[static_cast<std::size_t>(slot)])
    {
        return nullptr;
    }
    return &*decoded[static_cast<std::size_t>(slot)];
}

const ItemBytes* Inventory::slotBytes(int slot) const
{
    if (!validSlot(slot) || !slots[static_cast<std::size_t>(slot)].present)
    {
        return nullptr;
    }
    return &slots[static_cast<std::size_t>(slot)].bytes;
}

std::optional<int> Inventory::ownerAt(int column, int row) const
{
    if (column < 0 || column >= kBagColumns || row < 0 || row >= kBagRows)
    {
        return std::nullopt;
    }
    const int owner = cellOwner[static_cast<std::size_t>(row * kBagColumns + column)];
    if (owner == -1)
    {
        return std::nullopt;
    }
    return owner;
}

} // namespace zq
