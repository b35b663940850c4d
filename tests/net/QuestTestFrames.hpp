// Frames of the quest messages for the quest tests: C1 frames of a given size and C2 progress lists.
#pragma once

#include "tools/testkit/ByteWriter.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zq::questframes
{

using Bytes = std::vector<std::uint8_t>;
using zq::testkit::ByteWriter;

// A C1 frame of `size` bytes: head, length, opcode, then `body` and zeros.
inline Bytes c1(std::size_t size, std::uint8_t opcode, Bytes body = {})
{
    Bytes frame{0xC1, static_cast<std::uint8_t>(size), opcode};
    frame.insert(frame.end(), body.begin(), body.end());
    frame.resize(size, 0);
    return frame;
}

// A C2 F3 E8 progress list with `count` and the given entry bytes.
inline Bytes progressList(std::uint8_t count, const Bytes& entries)
{
    Bytes frame{0xC2, 0, 0, 0xF3, 0xE8, count};
    frame.insert(frame.end(), entries.begin(), entries.end());
    frame[1] = static_cast<std::uint8_t>(frame.size() >> 8);
    frame[2] = static_cast<std::uint8_t>(frame.size());
    return frame;
}

inline void condition(ByteWriter& w, std::uint8_t kind, std::uint8_t p1, std::uint16_t p2, std::uint32_t required,
                      std::uint32_t current, std::uint8_t killTarget)
{
    w.u8(kind).u8(p1).u16(p2).u32(required).u32(current).u8(killTarget).u8(0xEE).u8(0xEE).u8(0xEE);
}

} // namespace zq::questframes
