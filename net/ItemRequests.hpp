// Requests that move, pick up, drop, use, buy, sell, repair and mix items, move storage money and answer the
// number box.
#pragma once

#include "net/RequestFrame.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace zq
{

/// Where an item lies, the place kind of the item-move request. Slots of the boxes count column + row x 8.
struct ItemPlace
{
    static constexpr std::uint8_t kInventory = 0; ///< the hero's equipment and bag, by inventory slot
    static constexpr std::uint8_t kTradeBox = 1;  ///< the hero's own box of the trade window
    static constexpr std::uint8_t kVault = 2;     ///< the storage box
    static constexpr std::uint8_t kMixBox = 3;    ///< the mixing box
};

/// A move target slot meaning "no free place found, the server decides", and the repair slot meaning "every
/// item".
inline constexpr std::uint8_t kAnySlot = 255;
inline constexpr std::uint8_t kRepairAllSlot = 255;

/// Vault money directions.
inline constexpr std::uint8_t kVaultDeposit = 0;
inline constexpr std::uint8_t kVaultWithdraw = 1;

/// Opcode 0x24, enciphered: source place and slot, the item's 4 packed bytes as the server sent them, target
/// place and slot.
OutgoingPacket buildMoveItem(std::uint8_t sourceKind, std::uint8_t sourceSlot, std::span<const std::uint8_t, 4> item,
                             std::uint8_t targetKind, std::uint8_t targetSlot);
/// Opcode 0x22, enciphered: the ground item's index.
OutgoingPacket buildPickUpItem(std::uint16_t groundItem);
/// Opcode 0x23, enciphered: the ground cell and the inventory slot the item came from.
OutgoingPacket buildDropItem(std::uint8_t x, std::uint8_t y, std::uint8_t slot);
/// Opcode 0x26, enciphered: the slot of the item used and the slot it is used on (0 for none).
OutgoingPacket buildUseItem(std::uint8_t slot, std::uint8_t targetSlot);
/// Opcode 0x2B, plain: the fixed byte 0x00, the inventory slot and the value.
OutgoingPacket buildItemAction2B(std::uint8_t slot, std::uint8_t value);
/// Opcode 0x32, enciphered: the slot in the shop's item grid.
OutgoingPacket buildBuyItem(std::uint8_t shopSlot);
/// Opcode 0x33, enciphered: the inventory slot.
OutgoingPacket buildSellItem(std::uint8_t slot);
/// Opcode 0x34, enciphered: the inventory slot (`kRepairAllSlot` for all), 1 when the hero repairs by himself.
OutgoingPacket buildRepairItem(std::uint8_t slot, std::uint8_t selfRepair);
/// Opcode 0x81, plain: `kVaultDeposit` or `kVaultWithdraw`, then the amount.
OutgoingPacket buildMoveVaultMoney(std::uint8_t direction, std::uint32_t amount);
/// Opcode 0x83, enciphered: mode, the number (the storage code), a 10-byte text. The frame carries a secret:
/// hand it to the session by move, whose send path wipes the plain bytes once enciphered.
OutgoingPacket buildNumberEntry(std::uint8_t mode, std::uint16_t number, std::string_view text);
/// Opcode 0x88, plain: the fixed byte 0x00, then the mix type as 32 bits.
OutgoingPacket buildSelectChaosMix(std::uint32_t mixType);
/// Opcode 0x86, plain: the mix type.
OutgoingPacket buildStartChaosMix(std::uint8_t mixType);
/// Opcode 0x87, plain, no fields.
OutgoingPacket buildCloseChaosMix();

} // namespace zq
