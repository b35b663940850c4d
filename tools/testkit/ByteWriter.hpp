// Little-endian byte writer for building data files and packets in the test kit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zq::testkit
{

/// Appends little-endian values to a growing byte vector.
class ByteWriter
{
public:
    ByteWriter& u8(std::uint8_t value);
    ByteWriter& u16(std::uint16_t value);
    ByteWriter& u32(std::uint32_t value);
    ByteWriter& f32(float value);
    ByteWriter& bytes(std::span<const std::uint8_t> values);
    /// A fixed field of `width` bytes: the text cut to the width, zero-filled after it.
    ByteWriter& text(std::string_view value, std::size_t width);
    /// `count` zero bytes.
    ByteWriter& zeros(std::size_t count);

    std::vector<std::uint8_t>& data() { return mBytes; }
    std::size_t size() const { return mBytes.size(); }
    std::vector<std::uint8_t> take() { return std::move(mBytes); }

private:
    std::vector<std::uint8_t> mBytes;
};

/// Writes `bytes` to `path`, creating the parent folders; throws std::runtime_error when it cannot.
void writeFile(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace zq::testkit
