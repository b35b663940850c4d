// Request frame builder.
#include "net/RequestFrame.hpp"

#include <algorithm>
#include <utility>

namespace zq
{

RequestFrame::RequestFrame(std::uint8_t opcode)
{
    // Every request fits, so a frame that carries a secret is never left behind in a buffer it outgrew.
    mBytes.reserve(kReservedBytes);
    mBytes.push_back(0xC1);
    // Holds the place of the length byte, which finish writes at index 1 once the fields are
    // known.
    mBytes.push_back(0x00);
    mBytes.push_back(opcode);
}

// Delegating first puts the sub-code at offset 3, ahead of any field.
RequestFrame::RequestFrame(std::uint8_t opcode, std::uint8_t subCode) : RequestFrame(opcode)
{
    mBytes.push_back(subCode);
}

RequestFrame& RequestFrame::byte(std::uint32_t value)
{
    mBytes.push_back(static_cast<std::uint8_t>(value));
    return *this;
}

RequestFrame& RequestFrame::index16be(std::uint16_t value)
{
    // 0x1234 goes out as 12 34 here and as 34 12 from u16le.
    mBytes.push_back(static_cast<std::uint8_t>(value >> 8));
    mBytes.push_back(static_cast<std::uint8_t>(value));
    return *this;
}

RequestFrame& RequestFrame::u16le(std::uint16_t value)
{
    mBytes.push_back(static_cast<std::uint8_t>(value));
    mBytes.push_back(static_cast<std::uint8_t>(value >> 8));
    return *this;
}

RequestFrame& RequestFrame::u32le(std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        // 0x11223344 goes out as 44 33 22 11.
        mBytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return *this;
}

RequestFrame& RequestFrame::text(std::string_view value, std::size_t width)
{
    const std::size_t copied = std::min(value.size(), width);
    mBytes.insert(mBytes.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(copied));
    // "abc" with a width of 10 gives three text bytes and seven zeros; a text that fills the width
    // adds none.
    mBytes.insert(mBytes.end(), width - copied, 0);
    return *this;
}

RequestFrame& RequestFrame::line(std::string_view value)
{
    // The width equals the bytes copied, so text adds no filling: 70 characters give 59 and the
    // zero, an empty line the zero alone.
    return text(value, std::min(value.size(), kMaxLineBytes)).byte(0);
}

RequestFrame& RequestFrame::bytes(std::span<const std::uint8_t> values)
{
    mBytes.insert(mBytes.end(), values.begin(), values.end());
    return *this;
}

std::vector<std::uint8_t> RequestFrame::finish()
{
    // The size counts the header too, so this has to follow the last field.
    mBytes[1] = static_cast<std::uint8_t>(mBytes.size());
    // Moving the member out leaves the builder without the bytes that the line above indexes, so
    // finish or packet may be called only once.
    return std::move(mBytes);
}

OutgoingPacket RequestFrame::packet(bool encrypt)
{
    return {finish(), encrypt};
}

} // namespace zq
