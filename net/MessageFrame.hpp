// Shape checks and field readers shared by the server-message parsers: head byte, opcode, sub-code, size,
// object ids and fixed-width texts, all bounded by the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zq
{

inline constexpr std::uint8_t kHeadC1 = 0xC1;
inline constexpr std::uint8_t kHeadC2 = 0xC2;

/// True when `frame` has the head byte `head` (C1: opcode at byte 2, sub-code at 3; C2: opcode at 3, sub-code
/// at 4), at least `minSize` bytes, the opcode and, when given, the sub-code. The size is compared first, so
/// nothing is read from a frame too short for the message.
bool isMessage(std::span<const std::uint8_t> frame, std::uint8_t head, std::uint8_t opcode,
               std::optional<std::uint8_t> subCode, std::size_t minSize);

/// For a message that comes in either form: 0 when it is a C1 frame of at least `minC1Size` bytes, 1 when it
/// is a C2 frame of at least `minC1Size` + 1 bytes (every field one byte further on); empty otherwise.
std::optional<std::size_t> messageShift(std::span<const std::uint8_t> frame, std::uint8_t opcode,
                                        std::optional<std::uint8_t> subCode, std::size_t minC1Size);

/// An object id: two bytes big-endian at `offset` with the top bit masked off (15 bits); 0 past the frame.
std::uint16_t objectId(std::span<const std::uint8_t> frame, std::size_t offset);
/// The top bit of the byte at `offset` as 0 or 1 (the flag that object ids carry); 0 past the frame.
std::uint8_t topBit(std::span<const std::uint8_t> frame, std::size_t offset);

/// A little-endian 16-bit or 32-bit number at `offset`; 0 when it does not lie wholly inside the frame.
std::uint16_t readU16At(std::span<const std::uint8_t> frame, std::size_t offset);
std::uint32_t readU32At(std::span<const std::uint8_t> frame, std::size_t offset);
/// The same 32 bits as the signed number they carry (two's complement: -1 is all bits set).
std::int32_t readI32At(std::span<const std::uint8_t> frame, std::size_t offset);

/// How many of `count` records of `recordSize` bytes, packed from `first`, lie wholly inside the frame:
/// record i needs first + (i + 1) x recordSize bytes, and a list stops at the first that does not fit.
std::size_t wholeRecords(std::span<const std::uint8_t> frame, std::size_t first, std::size_t recordSize,
                         std::size_t count);

/// At most `width` bytes from `offset`, stopping at a zero byte and at the frame's end; bytes as they came.
std::string textFromSpan(std::span<const std::uint8_t> frame, std::size_t offset, std::size_t width);
/// The bytes from `offset` to the first zero byte or the frame's end; empty when `offset` is at or past it.
std::string textToEnd(std::span<const std::uint8_t> frame, std::size_t offset);

/// A parsed message of `Record` with only its kind set.
template <typename Record> Record recordOfKind(decltype(Record::kind) kind)
{
    Record record;
    record.kind = kind;
    return record;
}

/// The same with `value` = byte 3, for the C1 rows that carry one byte (the caller has checked the size).
template <typename Record> Record byteRecordOfKind(decltype(Record::kind) kind, std::span<const std::uint8_t> frame)
{
    Record record = recordOfKind<Record>(kind);
    record.value = frame[3];
    return record;
}

} // namespace zq
