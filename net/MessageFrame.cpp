// Frame shape checks and bounded field readers for the server-message parsers.
#include "net/MessageFrame.hpp"

#include "core/BinaryReader.hpp"

#include <algorithm>

namespace zq
{

// Checks the shape of C1 and C2 frames and reads numbers, object ids and texts at given offsets
// without leaving the frame. Parsers first match a message with isMessage, or with messageShift
// when both forms are allowed, then read its fields. A field outside the frame comes back as 0 or
// empty, so callers that must notice a missing one compare sizes themselves.
bool isMessage(std::span<const std::uint8_t> frame, std::uint8_t head, std::uint8_t opcode,
               std::optional<std::uint8_t> subCode, std::size_t minSize)
{
    std::size_t at = 0;
    if (head == kHeadC1)
    {
        at = 2;
    }
    else if (head == kHeadC2)
    {
        at = 3;
    }
    else
    {
        return false;
    }
    // The opcode (and sub-code) must lie inside the frame whatever minimum the caller gives.
    const std::size_t needed = std::max(minSize, at + (subCode ? 2 : 1));
    if (frame.size() < needed || frame[0] != head || frame[at] != opcode)
    {
        return false;
    }
    // Byte at + 1 is inside the frame because the needed size counted two bytes for a given
    // sub-code.
    return !subCode || frame[at + 1] == *subCode;
}

std::optional<std::size_t> messageShift(std::span<const std::uint8_t> frame, std::uint8_t opcode,
                                        std::optional<std::uint8_t> subCode, std::size_t minC1Size)
{
    if (isMessage(frame, kHeadC1, opcode, subCode, minC1Size))
    {
        return 0;
    }
    if (isMessage(frame, kHeadC2, opcode, subCode, minC1Size + 1))
    {
        return 1;
    }
    return std::nullopt;
}

std::uint16_t objectId(std::span<const std::uint8_t> frame, std::size_t offset)
{
    // The offset is compared first because the unsigned subtraction would wrap for an offset past
    // the end.
    if (offset >= frame.size() || frame.size() - offset < 2)
    {
        return 0;
    }
    // Bytes 81 02 give 0x0102, which is 258; topBit returns the bit removed here.
    return static_cast<std::uint16_t>(((frame[offset] & 0x7F) << 8) | frame[offset + 1]);
}

std::uint8_t topBit(std::span<const std::uint8_t> frame, std::size_t offset)
{
    return offset < frame.size() ? static_cast<std::uint8_t>(frame[offset] >> 7) : 0;
}

std::uint16_t readU16At(std::span<const std::uint8_t> frame, std::size_t offset)
{
    BinaryReader reader(frame);
    reader.seek(offset);
    return reader.readU16();
}

std::uint32_t readU32At(std::span<const std::uint8_t> frame, std::size_t offset)
{
    BinaryReader reader(frame);
    reader.seek(offset);
    return reader.readU32();
}

std::int32_t readI32At(std::span<const std::uint8_t> frame, std::size_t offset)
{
    return static_cast<std::int32_t>(readU32At(frame, offset));
}

std::size_t wholeRecords(std::span<const std::uint8_t> frame, std::size_t first, std::size_t recordSize,
                         std::size_t count)
{
    // A 20-byte frame with 4-byte records from offset 5 has room for 15 / 4 = 3, so a count of 5
    // becomes 3. The record size must not be zero.
    const std::size_t room = frame.size() > first ? (frame.size() - first) / recordSize : 0;
    return std::min(count, room);
}

std::string textFromSpan(std::span<const std::uint8_t> frame, std::size_t offset, std::size_t width)
{
    if (offset >= frame.size())
    {
        return {};
    }
    // The width is cut to what is left, since a subspan longer than its span is undefined.
    const auto field = frame.subspan(offset, std::min(width, frame.size() - offset));
    // Without a zero byte the whole field is the text.
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return {field.begin(), end};
}

std::string textToEnd(std::span<const std::uint8_t> frame, std::size_t offset)
{
    return offset < frame.size() ? textFromSpan(frame, offset, frame.size() - offset) : std::string();
}

} // namespace zq
