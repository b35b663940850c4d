// Server messages of the non-player characters' windows: the shop, the vault and item mixing (window opened,
// item and price lists, buy, sell, repair, vault-money and mixing answers), gathered into one record.
#pragma once

#include "data/ItemPrices.hpp"
#include "net/ItemMessages.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zq
{

/// Record kinds of `NpcEvent`; the numbers are fixed (scenes and tests compare them). Kinds 5, 6, 7 and 12
/// are never produced: their messages always go to the item step.
enum class NpcEventKind : int
{
    WindowOpened = 0, ///< C1 30: value = window type
    ItemList = 1,     ///< C2 31: value = list type (3: the mixing box's contents), items
    BuyAnswer = 2,    ///< C1 32: value = bag slot (255 refused), itemBytes
    SellAnswer = 3,   ///< C1 33: value (nonzero: sold), amount = money after the sale
    RepairAnswer = 4, ///< C1 34: amount = money after the repair (0: unchanged)
    VaultMoney = 8,   ///< C1 81: value (nonzero: done), amount2 = vault money, amount = money
    VaultClosed = 9,  ///< C1 82
    VaultState = 10,  ///< C1 83: value
    PriceList = 11,   ///< C2 F3 E4: prices
    MixResult = 13,   ///< C1 86: value = result code, itemBytes = the resulting item
    MixClosed = 14,   ///< C1 87
    MixValues = 15,   ///< C1 88: value2, amount
};

/// One NPC message; members a record kind does not name stay 0 or empty.
struct NpcEvent
{
    NpcEventKind kind = NpcEventKind::WindowOpened;
    int value = 0;
    int value2 = 0;
    int amount = 0;
    int amount2 = 0;
    std::uint32_t itemBytes = 0; ///< packed item bytes as one little-endian number: byte 0 in the low bits
    // With initializers of their own: GCC warns of a member without one that a designated initializer leaves out.
    std::vector<InventorySlot> items{};
    std::vector<PriceEntry> prices{}; ///< the item price table's own rows

    /// `itemBytes` as the four bytes in their order on the wire.
    ItemBytes itemByteArray() const
    {
        return {static_cast<std::uint8_t>(itemBytes), static_cast<std::uint8_t>(itemBytes >> 8),
                static_cast<std::uint8_t>(itemBytes >> 16), static_cast<std::uint8_t>(itemBytes >> 24)};
    }

    friend bool operator==(const NpcEvent&, const NpcEvent&) = default;
};

/// Each gives no value when the frame is not one of its messages or is too short for its row; lists hold only
/// the records that lie wholly in the frame. Never reads past the frame, never throws.

/// A C1 frame (3+ bytes) or a C2 frame (4+ bytes).
std::optional<NpcEvent> parseNpcEvent(std::span<const std::uint8_t> frame);
/// C1 30, 32, 33, 34, 81, 82, 83, 86, 87, 88.
std::optional<NpcEvent> parseNpcEventC1(std::span<const std::uint8_t> frame);
/// C2 31 and C2 F3 E4.
std::optional<NpcEvent> parseNpcEventC2(std::span<const std::uint8_t> frame);

} // namespace zq
