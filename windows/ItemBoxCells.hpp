// The 20-unit cells of the item boxes beside the inventory (the chaos mix box, the shop and the vault): what tint
// each shows, how they are drawn and where a held item let go over them goes.
#pragma once

#include "data/ItemGrid.hpp"

#include <array>
#include <optional>

namespace zq
{

class Audio;
class InventoryWindow;
class ServerSession;
class UiCanvas;
class Texture;
struct UiMouse;

/// A box with its top left cell at (left, top) on the screen.
template <int Rows> class ItemBoxCells
{
public:
    static constexpr int kSlotCount = ItemBox<Rows>::kSlotCount;

    ItemBoxCells(const ItemBox<Rows>& itemBox, float boxLeft, float boxTop) : box(itemBox), left(boxLeft), top(boxTop)
    {
    }

    /// The tint kind of each cell this frame, for `slotTint`: 0 free, 1 covered, 2 hovered or a drop that fits,
    /// 3 a drop that does not fit, 4 the same for the items that go onto other items. With `held`, the cells under
    /// the held item's footprint (a drop fits only where the box `accepts` one); else the cells of `hoveredSlot`'s
    /// item.
    std::array<int, kSlotCount> kinds(const UiMouse& mouse, const HeldItem* held, bool accepts,
                                      std::optional<int> hoveredSlot) const;

    /// The cells in the tints of `kinds`: covered ones with `covered`'s left 0.625 x 0.667, free ones with `free`.
    void draw(UiCanvas& canvas, const std::array<int, kSlotCount>& kinds, const Texture* free,
              const Texture* covered) const;

    /// The inventory's held item let go over the box (the click is used up): the move request into the cell under
    /// it when the box `accepts` one and it fits there (items 471 to 474 may not be stored: they stay in the hand),
    /// else the item goes back where it came from.
    void drop(UiMouse& mouse, InventoryWindow& inventory, ItemBoxKind kind, bool accepts, ServerSession& session,
              Audio& audio) const;

private:
    const ItemBox<Rows>& box;
    float left;
    float top;
};

extern template class ItemBoxCells<4>;
extern template class ItemBoxCells<15>;

} // namespace zq
