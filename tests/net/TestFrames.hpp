// Builders of server frames for the message tests: head, length and body, grown or cut to a size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zq::testframes
{

using Bytes = std::vector<std::uint8_t>;

/// Rewrites the length field after the frame changed size.
inline void fixLength(Bytes& frame)
{
    if (frame[0] == 0xC1 || frame[0] == 0xC3)
    {
        frame[1] = static_cast<std::uint8_t>(frame.size());
    }
    else
    {
        frame[1] = static_cast<std::uint8_t>(frame.size() >> 8);
        frame[2] = static_cast<std::uint8_t>(frame.size());
    }
}

/// [C1][length][body...], zero-padded to `size` bytes when that is larger.
inline Bytes c1(std::initializer_list<std::uint8_t> body, std::size_t size = 0)
{
    Bytes frame{0xC1, 0};
    frame.insert(frame.end(), body);
    if (frame.size() < size)
    {
        frame.resize(size, 0);
    }
    fixLength(frame);
    return frame;
}

/// [C2][length hi][length lo][body...], zero-padded to `size` bytes when that is larger.
inline Bytes c2(std::initializer_list<std::uint8_t> body, std::size_t size = 0)
{
    Bytes frame{0xC2, 0, 0};
    frame.insert(frame.end(), body);
    if (frame.size() < size)
    {
        frame.resize(size, 0);
    }
    fixLength(frame);
    return frame;
}

/// The same frame cut or zero-grown to `size` bytes.
inline Bytes sized(Bytes frame, std::size_t size)
{
    frame.resize(size, 0);
    fixLength(frame);
    return frame;
}

/// Writes `value` little-endian at `offset`.
inline void put32(Bytes& frame, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        frame[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline void put16(Bytes& frame, std::size_t offset, std::uint16_t value)
{
    frame[offset] = static_cast<std::uint8_t>(value);
    frame[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

/// The same message in the other head form: C1 <-> C2, every field one byte further on (or back).
inline Bytes otherForm(const Bytes& frame)
{
    Bytes result;
    if (frame[0] == 0xC1)
    {
        result = {0xC2, 0, 0};
        result.insert(result.end(), frame.begin() + 2, frame.end());
    }
    else
    {
        result = {0xC1, 0};
        result.insert(result.end(), frame.begin() + 3, frame.end());
    }
    fixLength(result);
    return result;
}

} // namespace zq::testframes
