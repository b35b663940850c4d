// The item boxes of the trade, chaos mix, shop and vault windows, the item in the mouse hand and the cell
// under a held item.
#pragma once

#include "data/ItemDefinitions.hpp"
#include "data/ItemRules.hpp"
#include "data/ItemStats.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace zq
{

class GameData;

/// The kind of place an item lies in, as the item-move request and its answer carry it.
enum class ItemBoxKind : std::uint8_t
{
    Inventory = 0,
    TradeBox = 1,
    Vault = 2,
    ChaosMixBox = 3,
};

/// The item in the mouse hand, or one that must go back into another window's box.
struct HeldItem
{
    ItemBytes bytes{};
    int sourceSlot = 0;
    ItemBoxKind sourceKind = ItemBoxKind::Inventory;

    friend bool operator==(const HeldItem&, const HeldItem&) = default;
};

/// A box of 8 columns and `Rows` rows: slot = row x 8 + column, and an item covers width x height cells from
/// its slot, clipped at the box's edges. Storing an item drops whatever its cells covered.
template <int Rows> class ItemBox
{
public:
    static constexpr int kColumns = 8;
    static constexpr int kRows = Rows;
    static constexpr int kSlotCount = kColumns * Rows;

    /// Everything empty; `gameData` (may be null) gives the client information to the decoder.
    ItemBox(ItemDefinitions definitions, const GameData* data);

    void clear();
    /// False (and nothing changed) for a slot outside the box, the no-item bytes or a type without definition.
    bool put(int slot, const ItemBytes& bytes);
    /// Removes the item covering the slot's cell; its slot, or none for a free cell or a slot outside.
    std::optional<int> take(int slot);
    /// True when an item of the type lies inside the box at (column, row) on free cells only.
    bool fits(int itemIndex, int column, int row) const;
    /// The centre of the first free place for an item of the type, for a box whose top left corner lies at
    /// `origin` in 20-unit cells; none when the item fits nowhere.
    std::optional<Vec2> freePlaceCentre(int itemIndex, Vec2 origin) const;
    const ItemStats* item(int slot) const;
    const ItemBytes* slotBytes(int slot) const;
    std::optional<int> ownerAt(int column, int row) const;
    /// True when no cell is covered.
    bool isEmpty() const requires(Rows == 4);
    /// The client information of the game data, or null.
    const ClientInfo* clientInfo() const;

    ItemDefinitions items;
    const GameData* gameData = nullptr;
    std::array<ItemSlot, kSlotCount> slots{};
    std::array<std::optional<ItemStats>, kSlotCount> decoded{};
    std::array<int, kSlotCount> cellOwner{};
};

/// The two trade boxes and the chaos mix box.
using ItemGrid32 = ItemBox<4>;
/// The shop and the vault.
using ItemGrid120 = ItemBox<15>;

extern template class ItemBox<4>;
extern template class ItemBox<15>;

/// The cell under the top left corner of a w x h item held centred on the mouse, over a grid of 20-unit cells
/// at the origin. Truncates toward zero, so a point up to a cell left of or above the grid still gives 0:
/// callers test first that the mouse lies right of and below the origin.
GridCell placementCell(float mouseX, float mouseY, float originX, float originY, int w, int h);

} // namespace zq
