// Bounded binary reader.
#include "app/core/BinaryReader.hpp"

#include <bit>
#include <cstring>

namespace zq
{

// Reads little-endian values through one shared cursor, pos, and one sticky flag, failed. Reads
// and skips go through need(), which sets the flag at the first request that does not fit; from
// then on they give zero or empty and the cursor stays put. A caller can thus run a series of
// reads and check the flag once at the end.
bool BinaryReader::need(std::size_t n)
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

std::uint8_t BinaryReader::readU8()
{
    if (!need(1))
    {
        return 0;
    }
    return data[pos++];
}

std::uint16_t BinaryReader::readU16()
{
    if (!need(2))
    {
        return 0;
    }
    const auto value = static_cast<std::uint16_t>(data[pos] | (data[pos + 1] << 8));
    pos += 2;
    return value;
}

std::uint32_t BinaryReader::readU32()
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

float BinaryReader::readF32()
{
    return std::bit_cast<float>(readU32());
}

// The span points into the reader's own buffer, so it must not outlive those bytes.
std::span<const std::uint8_t> BinaryReader::take(std::size_t n)
{
    if (!need(n))
    {
        return {};
    }
    std::span<const std::uint8_t> result(data + pos, n);
    pos += n;
    return result;
}

std::string BinaryReader::readString(std::size_t n)
{
    return std::string(readStringView(n));
}

std::string_view BinaryReader::readStringView(std::size_t n)
{
    const auto field = take(n);
    if (field.empty())
    {
        return {};
    }
    // The cursor has already passed the whole field: four bytes 'A', 'B', 0, 0 give "AB" and
    // advance by four. Without a zero, all n bytes are the text.
    const void* zero = std::memchr(field.data(), 0, field.size());
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - field.data()) : field.size();
    return std::string_view(reinterpret_cast<const char*>(field.data()), length);
}

void BinaryReader::skip(std::size_t n)
{
    if (need(n))
    {
        pos += n;
    }
}

void BinaryReader::seek(std::size_t p)
{
    if (failed)
    {
        return;
    }
    // A position equal to size is valid: it is the end.
    if (p > size)
    {
        failed = true;
        return;
    }
    pos = p;
}

} // namespace zq
