// Little-endian byte writer for building data files and packets in the test kit.
#include "tools/testkit/ByteWriter.hpp"

#include <bit>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace zq::testkit
{

// Builds byte sequences by appending to one vector. Numbers are split by shifts, so the lowest
// byte comes first whatever the machine's own byte order. The append methods return the writer,
// which lets calls be chained in file order. writeFile stands apart and puts finished bytes on
// disk.
ByteWriter& ByteWriter::u8(std::uint8_t value)
{
    mBytes.push_back(value);
    return *this;
}

ByteWriter& ByteWriter::u16(std::uint16_t value)
{
    mBytes.push_back(static_cast<std::uint8_t>(value));
    mBytes.push_back(static_cast<std::uint8_t>(value >> 8));
    return *this;
}

ByteWriter& ByteWriter::u32(std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        mBytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return *this;
}

ByteWriter& ByteWriter::f32(float value)
{
    // The bit pattern is kept, not the number: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
    return u32(std::bit_cast<std::uint32_t>(value));
}

ByteWriter& ByteWriter::bytes(std::span<const std::uint8_t> values)
{
    mBytes.insert(mBytes.end(), values.begin(), values.end());
    return *this;
}

ByteWriter& ByteWriter::text(std::string_view value, std::size_t width)
{
    // Never more than width, so the subtraction below cannot wrap. A text that fills the field
    // gets no ending zero.
    const std::size_t used = value.size() < width ? value.size() : width;
    for (std::size_t i = 0; i < used; ++i)
    {
        mBytes.push_back(static_cast<std::uint8_t>(value[i]));
    }
    return zeros(width - used);
}

ByteWriter& ByteWriter::zeros(std::size_t count)
{
    mBytes.insert(mBytes.end(), count, 0);
    return *this;
}

void writeFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    const std::filesystem::path target(path);
    if (target.has_parent_path())
    {
        std::filesystem::create_directories(target.parent_path());
    }
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // What stayed in the stream's buffer is written by the close: a full disk shows only there.
    file.close();
    // Stream errors stick, so this one test also catches a failed open or write.
    if (!file)
    {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace zq::testkit
