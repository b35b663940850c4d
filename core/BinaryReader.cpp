// Bounded binary reader.
#include "core/BinaryReader.hpp"

#include <bit>
#include <cstring>

namespace zq
{

float BinaryReader::readF32()
{
    return std::bit_cast<float>(readU32());
}

Vec3 readVec3(BinaryReader& reader)
{
    Vec3 v;
    v.x = reader.readF32();
    v.y = reader.readF32();
    v.z = reader.readF32();
    return v;
}

std::string BinaryReader::readString(std::size_t n)
{
    return std::string(readStringView(n));
}

std::string_view BinaryReader::readStringView(std::size_t n)
{
    // The cursor passes all n bytes wherever the text ends, so the next field stays aligned: "AB",
    // a zero and three more bytes with n = 6 give "AB" and advance 6.
    const auto field = take(n);
    // A failed take or n = 0 stops here, before memchr could be given a null pointer.
    if (field.empty())
    {
        return {};
    }
    const void* zero = std::memchr(field.data(), 0, field.size());
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - field.data()) : field.size();
    return std::string_view(reinterpret_cast<const char*>(field.data()), length);
}

void BinaryReader::seek(std::size_t p)
{
    // Failure is sticky: seeking to a valid offset does not revive the reader.
    if (failed)
    {
        return;
    }
    if (p > size)
    {
        failed = true;
        return;
    }
    pos = p;
}

} // namespace zq
