// Parsers of the characters-in-view and movement messages.
#include "net/ViewMessages.hpp"

#include "core/BinaryReader.hpp"
#include "net/MessageFrame.hpp"
#include "net/WireFields.hpp"

#include <algorithm>

namespace zq
{

namespace
{
using wire::kNameWidth;
// Turns raw server frames into plain records, one parser for each message family. A parser first
// checks the head, opcode and minimum length, then reads fields at fixed offsets, so that minimum
// is what keeps the single-record parsers inside the frame. List parsers also trust the count byte
// only as far as whole records fit, and drop a cut-off last one. Viewport messages take one more
// step: the opcode picks a record size, and each slice of that size goes to a shared record
// reader. The parsers keep no state between calls.
constexpr std::size_t kMoveNameWidth = 32;
// One index byte, 32 name bytes, one byte that is not read, five 16-bit values and a 32-bit
// amount: 1 + 32 + 1 + 10 + 4 = 48.
constexpr std::size_t kMoveRecordSize = 48;
constexpr std::size_t kMonsterLabelSize = 4;

// The size is both the step between records and the length readViewportRecord relies on, so it
// must cover the highest offset read there. 0 marks an opcode that is no viewport message.
std::size_t viewportRecordSize(std::uint8_t opcode)
{
    switch (opcode)
    {
    case 0x12:
    case 0x45:
        return 32;
    case 0x13:
        return 12;
    case 0x1F:
        return 22;
    default:
        return 0;
    }
}

// 0x35 gives direction 3 and state nibble 5.
void splitDirection(std::uint8_t byte, ViewportEntry& entry)
{
    entry.direction = static_cast<std::uint8_t>(byte >> 4);
    entry.stateNibble = static_cast<std::uint8_t>(byte & 0x0F);
}

// Low byte first: 0x34 0x12 gives 0x1234. There is no bounds check, so the caller must know that
// offset + 1 lies inside the span.
std::uint16_t u16At(std::span<const std::uint8_t> record, std::size_t offset)
{
    return static_cast<std::uint16_t>(record[offset] | (record[offset + 1] << 8));
}

// `record` holds exactly one record of the opcode's size.
ViewportEntry readViewportRecord(std::uint8_t opcode, std::span<const std::uint8_t> record)
{
    ViewportEntry entry;
    // The two player layouts share only the first four bytes; after that the same fields sit at
    // different offsets.
    if (opcode == 0x12 || opcode == 0x45)
    {
        entry.kind = opcode == 0x12 ? kViewportPlayer : kViewportPlayerShaped;
        entry.id = objectId(record, 0);
        entry.created = topBit(record, 0);
        entry.x = record[2];
        entry.y = record[3];
        if (opcode == 0x12)
        {
            // The look fills bytes 4 to 14; byte 15 is not read.
            std::copy_n(record.begin() + 4, entry.look.size(), entry.look.begin());
            entry.flags = u16At(record, 16);
            entry.name = textFromSpan(record, 18, kNameWidth);
            entry.targetX = record[28];
            entry.targetY = record[29];
            splitDirection(record[30], entry);
        }
        else
        {
            entry.type = record[4];
            entry.flags = u16At(record, 6);
            entry.name = textFromSpan(record, 8, kNameWidth);
            entry.targetX = record[18];
            entry.targetY = record[19];
            splitDirection(record[20], entry);
            // The look comes last in this layout: 21 + 11 = 32, exactly the record's end.
            std::copy_n(record.begin() + 21, entry.look.size(), entry.look.begin());
        }
        return entry;
    }
    entry.kind = opcode == 0x13 ? kViewportMonster : kViewportSummon;
    // The top two bits of the first byte are flags and the other six are the high part of the id.
    // The bytes 0xC1 0x05 give id 0x0105 (261), created 1 and secondFlag 1.
    entry.id = static_cast<std::uint16_t>(((record[0] & 0x3F) << 8) | record[1]);
    entry.created = static_cast<std::uint8_t>(record[0] >> 7);
    entry.secondFlag = static_cast<std::uint8_t>((record[0] >> 6) & 1);
    entry.type = record[2];
    entry.flags = u16At(record, 4);
    entry.x = record[6];
    entry.y = record[7];
    entry.targetX = record[8];
    entry.targetY = record[9];
    splitDirection(record[10], entry);
    // Only the 22-byte record has room for a name; the 12-byte one ends right after byte 11, so
    // reading a name there would run past it.
    if (opcode == 0x1F)
    {
        entry.name = textFromSpan(record, 11, kNameWidth);
    }
    return entry;
}
} // namespace

// Tests the frame by hand because four opcodes share this layout.
std::optional<std::vector<ViewportEntry>> parseViewport(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 5 || frame[0] != kHeadC2)
    {
        return std::nullopt;
    }
    const std::uint8_t opcode = frame[3];
    const std::size_t recordSize = viewportRecordSize(opcode);
    // This must come before the loop: with a size of 0 every record would seem to fit, and the
    // reader would index empty spans.
    if (recordSize == 0)
    {
        return std::nullopt;
    }
    const std::size_t count = frame[4];
    std::vector<ViewportEntry> entries;
    // The end of record i is tested before it is read. A 29-byte frame of opcode 0x13 that claims
    // 3 records gives 2, since they end at 17 and 29 while the third would need 41.
    for (std::size_t i = 0; i < count && 5 + (i + 1) * recordSize <= frame.size(); ++i)
    {
        entries.push_back(readViewportRecord(opcode, frame.subspan(5 + i * recordSize, recordSize)));
    }
    return entries;
}

std::optional<std::vector<std::uint16_t>> parseOutOfView(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x14, std::nullopt, 4))
    {
        return std::nullopt;
    }
    const std::size_t count = frame[3];
    std::vector<std::uint16_t> ids;
    // 5 + 2 * i is the second byte of id i, so an id is read only when both its bytes are there. A
    // 7-byte frame with count 2 gives one id.
    for (std::size_t i = 0; i < count && 5 + 2 * i < frame.size(); ++i)
    {
        ids.push_back(objectId(frame, 4 + 2 * i));
    }
    return ids;
}

std::optional<WalkRecord> parseWalk(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x10, std::nullopt, 8))
    {
        return std::nullopt;
    }
    // The braces fill the fields in the order they are declared. Several have the same type, so
    // reordering the struct would swap values here without a compile error.
    return WalkRecord{objectId(frame, 3), frame[5], frame[6], static_cast<std::uint8_t>(frame[7] >> 4)};
}

std::optional<PositionRecord> parsePosition(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x11, std::nullopt, 7))
    {
        return std::nullopt;
    }
    return PositionRecord{objectId(frame, 3), frame[5], frame[6]};
}

std::optional<ActionRecord> parseAction(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x18, std::nullopt, 7))
    {
        return std::nullopt;
    }
    return ActionRecord{objectId(frame, 3), frame[5], frame[6]};
}

std::optional<TeleportRecord> parseTeleport(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x1C, std::nullopt, 8))
    {
        return std::nullopt;
    }
    // The five bytes are taken in wire order, which is also the order of the struct's fields.
    return TeleportRecord{frame[3], frame[4], frame[5], frame[6], frame[7]};
}

std::optional<MoveList> parseMoveList(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC2, 0xF3, 0xE5, 7))
    {
        return std::nullopt;
    }
    MoveList list;
    list.flag = frame[5] != 0;
    const std::size_t count = frame[6];
    // 55 is the 7 header bytes plus one record of 48, so the test asks whether record i ends
    // inside the frame.
    for (std::size_t i = 0; i < count && 55 + kMoveRecordSize * i <= frame.size(); ++i)
    {
        // The reader covers this record alone, so its offsets count from the record's start, while
        // the name below is addressed from the start of the frame.
        BinaryReader reader(frame.subspan(7 + kMoveRecordSize * i, kMoveRecordSize));
        MoveListEntry entry;
        entry.index = reader.readU8();
        entry.name = textFromSpan(frame, 7 + kMoveRecordSize * i + 1, kMoveNameWidth);
        // Steps over the name and the unread byte 33 to the first value.
        reader.seek(34);
        for (int& value : entry.values)
        {
            // The cast to a signed 16-bit type must come before the widening to int: 0xFFFF
            // becomes -1, not 65535.
            value = static_cast<std::int16_t>(reader.readU16());
        }
        entry.amount = static_cast<std::int32_t>(reader.readU32());
        entry.flag = list.flag;
        list.entries.push_back(std::move(entry));
    }
    return list;
}

std::optional<BuffRecord> parseBuffChange(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x07, std::nullopt, 8))
    {
        return std::nullopt;
    }
    // The wire order is add, effect, id, unlike the struct's. Any nonzero add byte is reduced to
    // 1, so records compare equal whatever value was sent.
    return BuffRecord{objectId(frame, 6), static_cast<std::uint8_t>(frame[3] != 0 ? 1 : 0), u16At(frame, 4)};
}

std::optional<EquipmentChangeRecord> parseEquipmentChange(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x25, std::nullopt, 9))
    {
        return std::nullopt;
    }
    EquipmentChangeRecord record;
    record.id = objectId(frame, 3);
    // Four bytes from offset 5 end at 9, the minimum length checked above; a longer change array
    // would need a larger minimum.
    std::copy_n(frame.begin() + 5, record.change.size(), record.change.begin());
    return record;
}

std::optional<AppearanceRecord> parseAppearanceChange(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0xF3, 0x13, 17))
    {
        return std::nullopt;
    }
    AppearanceRecord record;
    record.id = objectId(frame, 4);
    // The look starts at 7, leaving byte 6 unread, and its ten bytes end at the minimum length of
    // 17.
    std::copy_n(frame.begin() + 7, record.look.size(), record.look.begin());
    return record;
}

std::optional<std::vector<MonsterLabel>> parseMonsterLabels(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC2, 0xF3, 0xE2, 6))
    {
        return std::nullopt;
    }
    const std::size_t count = frame[5];
    std::vector<MonsterLabel> labels;
    // 10 is the 6 header bytes plus one 4-byte label.
    for (std::size_t i = 0; i < count && 10 + kMonsterLabelSize * i <= frame.size(); ++i)
    {
        const std::size_t at = 6 + kMonsterLabelSize * i;
        // The id is read low byte first with u16At; objectId, used for the other ids, would give a
        // different number.
        labels.push_back(MonsterLabel{u16At(frame, at), frame[at + 2], frame[at + 3]});
    }
    return labels;
}

} // namespace zq
