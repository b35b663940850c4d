// The item boxes' cells: each cell's tint under a held item, their drawing, and where a dropped item goes.
#include "windows/ItemBoxCells.hpp"

#include "core/Audio.hpp"
#include "data/ItemRules.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/WindowSounds.hpp"
#include "windows/WindowStyle.hpp"

#include <cstddef>
#include <string_view>

namespace zq
{

namespace
{

// Links an item box's grid to the mouse: placementCell turns the pointer and the held item's size
// into a top left cell, and the box is then asked whether the item fits there. The colouring in
// `kinds` and the action in `drop` use this same test, so a change to one must be made in the
// other or the tint will promise something the drop does not do. Types 471 to 474 are the
// exception: they are tinted like other items, but a fitting drop leaves them in the hand.
bool staysInHand(int type)
{
    return type >= 471 && type <= 474;
}

} // namespace

template <int Rows>
std::array<int, ItemBoxCells<Rows>::kSlotCount> ItemBoxCells<Rows>::kinds(const UiMouse& mouse, const HeldItem* held,
                                                                          bool accepts,
                                                                          std::optional<int> hoveredSlot) const
{
    constexpr int kColumns = ItemBox<Rows>::kColumns;
    std::array<int, kSlotCount> result{};
    for (int cell = 0; cell < kSlotCount; ++cell)
    {
        const std::optional<int> owner = box.ownerAt(cell % kColumns, cell / kColumns);
        // `owner` has a value in the inner test, so an empty `hoveredSlot` never matches a cell.
        // With an item in the hand no cell is shown as hovered.
        result[static_cast<std::size_t>(cell)] = !owner ? 0 : !held && owner == hoveredSlot ? 2 : 1;
    }
    if (!held)
    {
        return result;
    }
    const int type = itemTypeOf(held->bytes);
    const ItemSize size = box.items.size(type);
    const GridCell at = placementCell(mouse.x, mouse.y, left, top, size.width, size.height);
    // A negative cell would index before the array in the loops below.
    if (at.column < 0 || at.row < 0)
    {
        return result;
    }
    const int kind = accepts && box.fits(type, at.column, at.row) ? 2 : (itemKindFlags(type) & 1) != 0 ? 4 : 3;
    // The footprint is clipped at the right and bottom edges: a 2 wide item at the last column
    // marks one column only. It also overwrites the covered cells' 1.
    for (int row = at.row; row < at.row + size.height && row < Rows; ++row)
    {
        for (int column = at.column; column < at.column + size.width && column < kColumns; ++column)
        {
            result[static_cast<std::size_t>(row * kColumns + column)] = kind;
        }
    }
    return result;
}

template <int Rows>
void ItemBoxCells<Rows>::draw(UiCanvas& canvas, const std::array<int, kSlotCount>& kinds, const Texture* free,
                              const Texture* covered) const
{
    constexpr int kColumns = ItemBox<Rows>::kColumns;
    for (int cell = 0; cell < kSlotCount; ++cell)
    {
        const float x = left + kCell * static_cast<float>(cell % kColumns);
        const float y = top + kCell * static_cast<float>(cell / kColumns);
        const std::uint32_t tint = slotTint(kinds[static_cast<std::size_t>(cell)]);
        // The image follows the box and the tint follows `kinds`, so a free cell under a held item
        // keeps the free image and changes only its colour.
        if (box.ownerAt(cell % kColumns, cell / kColumns))
        {
            drawImage(canvas, covered, x, y, kCell, kCell, 0.0f, 0.0f, 0.625f, 0.6666667f, tint, 1);
        }
        else
        {
            drawImage(canvas, free, x, y, kCell, kCell, 0.0f, 0.0f, 1.0f, 1.0f, tint, 1);
        }
    }
}

// Needs a filled `inventory.hand`, which is read without a check.
template <int Rows>
void ItemBoxCells<Rows>::drop(UiMouse& mouse, InventoryWindow& inventory, ItemBoxKind kind, bool accepts,
                              ServerSession& session, Audio& audio) const
{
    mouse.clicked = false;
    const int type = itemTypeOf(inventory.hand->bytes);
    const ItemSize size = box.items.size(type);
    const GridCell at = placementCell(mouse.x, mouse.y, left, top, size.width, size.height);
    if (accepts && at.column >= 0 && at.row >= 0 && box.fits(type, at.column, at.row))
    {
        if (!staysInHand(type))
        {
            // Slots are numbered row by row, so column 3 of row 2 is 2 * kColumns + 3.
            inventory.sendMove(session, kind, at.row * ItemBox<Rows>::kColumns + at.column);
        }
        return;
    }
    inventory.returnHeldItem();
    audio.play(kGetItemSound, 1.0f);
}

// The member definitions live in this source file, so each row count in use needs a line here and
// an `extern template` line in the header; another size would fail to link.
template class ItemBoxCells<4>;
template class ItemBoxCells<15>;

} // namespace zq
