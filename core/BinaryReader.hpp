// Bounded little-endian cursor over a byte span; every data-file and packet decoder reads through it.
#pragma once

#include "core/Math.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zq
{

/// A non-owning reader over bytes. Reads past the end return zero, do not move, and set `failed`, which
/// stays set for the reader's life; a decoder reads a whole record and checks `failed` once at the end.
/// Multi-byte values are little-endian; signed values are read as unsigned of the same width.
class BinaryReader
{
public:
    BinaryReader() = default;
    explicit BinaryReader(std::span<const std::uint8_t> bytes) : data(bytes.data()), size(bytes.size()) {}
    BinaryReader(const std::uint8_t* bytes, std::size_t count) : data(bytes), size(count) {}

    std::uint8_t readU8();
    std::uint16_t readU16();
    std::uint32_t readU32();
    float readF32();
    /// The next n bytes (empty on failure).
    std::span<const std::uint8_t> take(std::size_t n);
    /// An n-byte field cut at its first zero byte; bytes are copied as stored (no code-page conversion).
    std::string readString(std::size_t n);
    /// readString without the copy: a view of the field's text inside the reader's bytes.
    std::string_view readStringView(std::size_t n);
    void skip(std::size_t n);
    /// Moves to p; p == size is allowed, p > size fails and keeps the position.
    void seek(std::size_t p);

    std::size_t remaining() const { return failed ? 0 : size - pos; }

    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    bool failed = false;

private:
    // True when n more bytes can be read; otherwise marks the reader failed.
    bool need(std::size_t n);
};

/// Three floats, x then y then z: the points and angles of the model and map files.
Vec3 readVec3(BinaryReader& reader);

// The small reads are defined here so that the record decoders can inline them: they run for every field of
// every record.

inline bool BinaryReader::need(std::size_t n)
{
    if (failed)
    {
        return false;
    }
    // Compared against the remaining bytes so that a huge n cannot wrap.
    if (n > size - pos)
    {
        failed = true;
        return false;
    }
    return true;
}

inline std::uint8_t BinaryReader::readU8()
{
    if (!need(1))
    {
        return 0;
    }
    return data[pos++];
}

inline std::uint16_t BinaryReader::readU16()
{
    if (!need(2))
    {
        return 0;
    }
    const auto value = static_cast<std::uint16_t>(data[pos] | (data[pos + 1] << 8));
    pos += 2;
    return value;
}

inline std::uint32_t BinaryReader::readU32()
{
    if (!need(4))
    {
        return 0;
    }
    const std::uint32_t value =
        static_cast<std::uint32_t>(data[pos]) | (static_cast<std::uint32_t>(data[pos + 1]) << 8) |
        (static_cast<std::uint32_t>(data[pos + 2]) << 16) | (static_cast<std::uint32_t>(data[pos + 3]) << 24);
    pos += 4;
    return value;
}

inline std::span<const std::uint8_t> BinaryReader::take(std::size_t n)
{
    if (!need(n))
    {
        return {};
    }
    std::span<const std::uint8_t> result(data + pos, n);
    pos += n;
    return result;
}

inline void BinaryReader::skip(std::size_t n)
{
    if (need(n))
    {
        pos += n;
    }
}

} // namespace zq
