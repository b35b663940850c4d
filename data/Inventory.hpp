// The hero's inventory model: twelve equipment slots and the 8 x 8 bag with its cell owners.
#pragma once

#include "data/ItemDefinitions.hpp"
#include "data/ItemStats.hpp"

#include <array>
#include <optional>

namespace zq
{

class GameData;

/// 76 slots: 0..11 equipment (0 right hand, 1 left hand, 2 helm, 3 armour, 4 pants, 5 gloves, 6 boots,
/// 7 wings, 8 pet, 9 pendant, 10 and 11 rings) and 12..75 the bag, slot = 12 + row x 8 + column. An item
/// in the bag covers width x height cells from its own slot; equipment slots cover no cells.
class Inventory
{
public:
    static constexpr int kSlotCount = 76;
    static constexpr int kFirstBagSlot = 12;
    static constexpr int kBagColumns = 8;
    static constexpr int kBagRows = 8;

    /// Everything empty; `gameData` (may be null) gives the client information to the decoder.
    Inventory(ItemDefinitions definitions, const GameData* data);

    /// Empties every slot and cell.
    void clear();
    /// Stores the bytes in the slot and decodes them; whatever the item's cells covered is dropped, and a bag
    /// slot filled again first lets go of its old cells. False (and nothing changed) for a slot outside
    /// 0..75, the no-item bytes or a type without definition.
    bool put(int slot, const ItemBytes& bytes);
    /// Removes the item at the slot, or the item covering that bag cell; its slot, or none.
    std::optional<int> take(int slot);
    /// True when an item of the type fits with its top left cell at (column, row): inside the bag and on
    /// cells that are free or belong to `ignoreSlot`. Types without definition count as 1 x 1.
    bool fits(int itemIndex, int column, int row, std::optional<int> ignoreSlot) const;
    /// The decoded item of slot 0..75, or null.
    const ItemStats* item(int slot) const;
    /// The raw bytes of slot 0..75, or null.
    const ItemBytes* slotBytes(int slot) const;
    /// The slot of the item covering a bag cell, or none for a free cell or one outside 0..7 x 0..7.
    std::optional<int> ownerAt(int column, int row) const;
    /// Copies of the equipment slots that shape the hero's body (0..8).
    std::array<ItemSlot, 9> appearanceSlots() const;
    /// True when some w x h rectangle of the bag has no covered cell.
    bool hasFreeArea(int w, int h) const;
    /// The client information of the game data, or null.
    const ClientInfo* clientInfo() const;

    ItemDefinitions items;
    const GameData* gameData = nullptr;
    std::array<ItemSlot, kSlotCount> slots{};
    std::array<std::optional<ItemStats>, kSlotCount> decoded{};
    std::array<int, kBagColumns * kBagRows> cellOwner{};
};

} // namespace zq
