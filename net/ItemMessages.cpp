// Parsers of the inventory, item and ground-item messages.
#include "net/ItemMessages.hpp"

#include "net/MessageFrame.hpp"

#include <algorithm>

namespace zq
{

namespace
{
// Turns item frames into plain records without keeping any state between calls. Each parser first
// checks head, opcode and minimum length, and only then indexes the frame directly. The list
// parsers also pass the count byte through `wholeRecords`, so a count larger than the frame can
// hold shortens the list instead of failing it. The sizes below are the strides of those lists and
// have to match the fields each loop reads.
constexpr std::size_t kSlotRecordSize = 5;
constexpr std::size_t kGroundRecordSize = 9;
constexpr std::size_t kVanishRecordSize = 2;
constexpr std::size_t kStackRecordSize = 12;

// Does no bounds check of its own: the caller must already know that four bytes from `offset` lie
// in the frame, through the minimum length or the whole-record count.
ItemBytes itemBytesAt(std::span<const std::uint8_t> frame, std::size_t offset)
{
    ItemBytes bytes{};
    std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(offset), bytes.size(), bytes.begin());
    return bytes;
}

// 999 is kept and 1000 becomes 0, so an out-of-range id still fills its place in the list.
std::uint16_t groundItemId(std::uint16_t id)
{
    return id > GroundItemEntry::kMaxId ? std::uint16_t{0} : id;
}
} // namespace

std::vector<InventorySlot> readInventorySlots(std::span<const std::uint8_t> frame, std::size_t first, std::size_t count)
{
    std::vector<InventorySlot> slots;
    // With `first` 6, a count of 3 and a frame of 17 bytes, only the 11 bytes from 6 on are
    // available, so two records are read, at 6 and 11.
    const std::size_t n = wholeRecords(frame, first, kSlotRecordSize, count);
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t at = first + i * kSlotRecordSize;
        slots.push_back({frame[at], itemBytesAt(frame, at + 1)});
    }
    return slots;
}

// A count of zero gives an empty list, which differs from the missing value returned for a frame
// that is not this message.
std::optional<std::vector<InventorySlot>> parseInventory(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC2, 0xF3, 0x10, 6))
    {
        return std::nullopt;
    }
    return readInventorySlots(frame, 6, frame[5]);
}

// The destination is passed on unchecked, so the caller has to compare it with `kRefused` before
// using the slot and item.
std::optional<ItemMoveAnswer> parseItemMoved(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x24, std::nullopt, 9))
    {
        return std::nullopt;
    }
    return ItemMoveAnswer{frame[3], frame[4], itemBytesAt(frame, 5)};
}

std::optional<std::vector<GroundItemEntry>> parseGroundItems(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC2, 0x20, std::nullopt, 5))
    {
        return std::nullopt;
    }
    std::vector<GroundItemEntry> items;
    const std::size_t count = wholeRecords(frame, 5, kGroundRecordSize, frame[4]);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Within a record the id takes bytes 0 and 1, x and y bytes 2 and 3, and the item data
        // bytes 4 to 8.
        const std::size_t at = 5 + i * kGroundRecordSize;
        GroundItemEntry entry;
        // The top bit marks a fresh drop and is masked off before the id range test.
        entry.id = groundItemId(objectId(frame, at));
        entry.dropped = topBit(frame, at);
        entry.x = frame[at + 2];
        entry.y = frame[at + 3];
        // Five bytes are copied here, one more than `itemBytesAt` would take.
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(at + 4), entry.item.size(), entry.item.begin());
        items.push_back(entry);
    }
    return items;
}

// The bytes 0x80 0x05 read as 32773 here and become 0, whereas `parseGroundItems` would report id
// 5 as freshly dropped.
std::optional<std::vector<std::uint16_t>> parseGroundItemsVanish(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC2, 0x21, std::nullopt, 5))
    {
        return std::nullopt;
    }
    std::vector<std::uint16_t> ids;
    const std::size_t count = wholeRecords(frame, 5, kVanishRecordSize, frame[4]);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t at = 5 + i * kVanishRecordSize;
        // Unlike the appear list, the top bit stays in, so an id that carries it is out of range.
        ids.push_back(groundItemId(static_cast<std::uint16_t>((frame[at] << 8) | frame[at + 1])));
    }
    return ids;
}

// The four bytes are stored without interpretation, because the position decides their meaning:
// item bytes, or with `kMoney` an amount, where 00 01 86 A0 stands for 100000.
std::optional<PickUpAnswer> parsePickUp(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x22, std::nullopt, 8))
    {
        return std::nullopt;
    }
    return PickUpAnswer{frame[3], itemBytesAt(frame, 4)};
}

std::optional<DropAnswer> parseDropAnswer(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x23, std::nullopt, 5))
    {
        return std::nullopt;
    }
    // Any nonzero result byte is folded to 1, so records compare equal whatever value the server
    // used for yes.
    return DropAnswer{static_cast<std::uint8_t>(frame[3] != 0 ? 1 : 0), frame[4]};
}

// `parseResourceUpdate` shares this opcode but takes only FE and FF in byte 3, so no frame matches
// both.
bool isItemUseDone(std::span<const std::uint8_t> frame)
{
    return isMessage(frame, kHeadC1, 0x26, 0xFD, 4);
}

std::optional<ItemDeletedRecord> parseItemDeleted(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x28, std::nullopt, 5))
    {
        return std::nullopt;
    }
    return ItemDeletedRecord{frame[3], static_cast<std::uint8_t>(frame[4] != 0 ? 1 : 0)};
}

std::optional<DurabilityRecord> parseDurability(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x2A, std::nullopt, 6))
    {
        return std::nullopt;
    }
    return DurabilityRecord{frame[3], frame[4], static_cast<std::uint8_t>(frame[5] != 0 ? 1 : 0)};
}

// The opcode here has a second byte, so slot and item start at byte 4; in the move answer byte 4
// is the slot as well, but byte 3 holds the destination.
std::optional<ItemPlacedRecord> parseItemPlaced(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0xF3, 0x14, 9))
    {
        return std::nullopt;
    }
    return ItemPlacedRecord{frame[4], itemBytesAt(frame, 5)};
}

std::optional<std::vector<StackPriceEntry>> parseStackPrices(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC2, 0xF3, 0xE3, 6))
    {
        return std::nullopt;
    }
    std::vector<StackPriceEntry> entries;
    const std::size_t count = wholeRecords(frame, 6, kStackRecordSize, frame[5]);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t at = 6 + i * kStackRecordSize;
        // The casts bring back the sign: a level sent as FF FF FF FF becomes -1, which means any
        // level.
        entries.push_back({static_cast<int>(readU32At(frame, at)), static_cast<int>(readU32At(frame, at + 4)),
                           static_cast<int>(readU32At(frame, at + 8))});
    }
    return entries;
}

} // namespace zq
