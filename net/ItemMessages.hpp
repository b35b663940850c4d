// Server messages about items: the hero's inventory, answers to item requests (move, pick up, drop, use),
// item changes (deleted, durability, placed), items on the ground and the table of stack prices.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zq
{

/// The four packed bytes of an item as the server sends them (the item decoder's own name for them).
using ItemBytes = std::array<std::uint8_t, 4>;

/// One bag place with its item, the five bytes exactly as sent.
struct InventorySlot
{
    std::uint8_t slot = 0;
    ItemBytes item{};

    friend bool operator==(const InventorySlot&, const InventorySlot&) = default;
};

/// Where the server put an item the hero moved; a refused move leaves the item in the hand.
struct ItemMoveAnswer
{
    static constexpr std::uint8_t kRefused = 255;

    std::uint8_t destination = kRefused; ///< item box kind: 0 inventory, 1 trade box, 2 vault, 3 chaos box
    std::uint8_t slot = 0;
    ItemBytes item{};

    friend bool operator==(const ItemMoveAnswer&, const ItemMoveAnswer&) = default;
};

/// An item lying on the ground.
struct GroundItemEntry
{
    static constexpr std::uint16_t kMaxId = 999;

    std::uint16_t id = 0;     ///< ids above 999 become 0
    std::uint8_t dropped = 0; ///< 1 when the item has just been dropped (the top bit of the id)
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::array<std::uint8_t, 5> item{}; ///< the four item bytes, then the low byte of a money amount

    friend bool operator==(const GroundItemEntry&, const GroundItemEntry&) = default;
};

/// The answer to a pick-up request.
struct PickUpAnswer
{
    static constexpr std::uint8_t kNothing = 255;
    static constexpr std::uint8_t kMoney = 254;
    static constexpr std::uint8_t kNoPlace = 253; ///< taken, but placed nowhere in the bag

    std::uint8_t position = kNothing; ///< or the bag slot that receives the item bytes
    std::array<std::uint8_t, 4> bytes{};

    /// With position kMoney: the hero's new money, sent big-endian.
    std::uint32_t money() const
    {
        return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
               bytes[3];
    }

    friend bool operator==(const PickUpAnswer&, const PickUpAnswer&) = default;
};

struct DropAnswer
{
    std::uint8_t ok = 0; ///< 1 when the server dropped the item
    std::uint8_t slot = 0;

    friend bool operator==(const DropAnswer&, const DropAnswer&) = default;
};

struct ItemDeletedRecord
{
    std::uint8_t slot = 0xFF;
    std::uint8_t flag = 0; ///< 1: the deletion answers an item use (the use is no longer pending)

    friend bool operator==(const ItemDeletedRecord&, const ItemDeletedRecord&) = default;
};

struct DurabilityRecord
{
    std::uint8_t slot = 0;
    std::uint8_t durability = 0;
    std::uint8_t flag = 0; ///< 1: the change answers an item use (the use is no longer pending)

    friend bool operator==(const DurabilityRecord&, const DurabilityRecord&) = default;
};

struct ItemPlacedRecord
{
    std::uint8_t slot = 0;
    ItemBytes item{};

    friend bool operator==(const ItemPlacedRecord&, const ItemPlacedRecord&) = default;
};

/// One row of the stack list; the world scene keeps the list as the price table's stack list.
struct StackPriceEntry
{
    int itemType = 0;
    int level = -1; ///< -1: any level
    int value = 0;  ///< 0: the type does not stack at that level

    friend bool operator==(const StackPriceEntry&, const StackPriceEntry&) = default;
};

/// Each parser gives no value when the frame is not its message or is too short for it; lists hold only the
/// records that lie wholly in the frame. None reads past the frame or throws. Offsets count from the head.

/// Up to `count` five-byte slot-and-item records packed from `first`, as many as lie wholly in the frame.
std::vector<InventorySlot> readInventorySlots(std::span<const std::uint8_t> frame, std::size_t first,
                                              std::size_t count);
/// C2 F3 10 (6+ bytes): count at 5, 5-byte records from 6.
std::optional<std::vector<InventorySlot>> parseInventory(std::span<const std::uint8_t> frame);
/// C1 24 (9+ bytes).
std::optional<ItemMoveAnswer> parseItemMoved(std::span<const std::uint8_t> frame);
/// C2 20 (5+ bytes): count at 4, 9-byte records from 5.
std::optional<std::vector<GroundItemEntry>> parseGroundItems(std::span<const std::uint8_t> frame);
/// C2 21 (5+ bytes): count at 4, big-endian ids from 5; the top bit is not masked, so such an id becomes 0.
std::optional<std::vector<std::uint16_t>> parseGroundItemsVanish(std::span<const std::uint8_t> frame);
/// C1 22 (8+ bytes), whatever byte 3 holds.
std::optional<PickUpAnswer> parsePickUp(std::span<const std::uint8_t> frame);
/// C1 23 (5+ bytes).
std::optional<DropAnswer> parseDropAnswer(std::span<const std::uint8_t> frame);
/// C1 26 (4+ bytes) with byte 3 = FD.
bool isItemUseDone(std::span<const std::uint8_t> frame);
/// C1 28 (5+ bytes).
std::optional<ItemDeletedRecord> parseItemDeleted(std::span<const std::uint8_t> frame);
/// C1 2A (6+ bytes).
std::optional<DurabilityRecord> parseDurability(std::span<const std::uint8_t> frame);
/// C1 F3 14 (9+ bytes).
std::optional<ItemPlacedRecord> parseItemPlaced(std::span<const std::uint8_t> frame);
/// C2 F3 E3 (6+ bytes): count at 5, 12-byte records of three signed little-endian numbers from 6.
std::optional<std::vector<StackPriceEntry>> parseStackPrices(std::span<const std::uint8_t> frame);

} // namespace zq
