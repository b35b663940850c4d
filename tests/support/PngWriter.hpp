// Writes RGB pictures as PNG files (stored, uncompressed deflate) so that rendered frames can be looked at.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zq::test
{

namespace png
{

// Builds a whole PNG file in memory, then writes it out in one go. writePng puts a filter byte
// before each row, wraps the rows in a zlib stream of stored blocks, and has chunk frame the
// header and that stream with length, type and checksum.
inline std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0)
{
    static const std::array<std::uint32_t, 256> table = []
    {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n)
        {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
            {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    // Inverted here and again on return, so one call's result passed as crc carries the checksum
    // on over the next piece.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
    {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

inline void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body)
{
    put32(out, static_cast<std::uint32_t>(body.size()));
    // The checksum covers type and body but not the length, so the two are joined first.
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, crc32(typed.data(), typed.size()));
}

} // namespace png

/// rgb holds width x height x 3 bytes, rows from the top. Returns false when the file cannot be written.
inline bool writePng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgb)
{
    std::vector<std::uint8_t> raw;
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
    {
        raw.push_back(0); // filter: none
        const auto* start = rgb.data() + static_cast<std::size_t>(y) * row;
        raw.insert(raw.end(), start, start + row);
    }
    // The zlib header: read as one number, 0x7801 is 30721, a multiple of 31 as the format
    // demands.
    std::vector<std::uint8_t> zlib{0x78, 0x01};
    // Adler-32 of the unpacked bytes, filter bytes included; it closes the zlib stream.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : raw)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465. The
    // test for 0 gives an empty picture its one final block.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535)
    {
        const std::size_t size = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + size >= raw.size();
        // Bit 0 marks the final block and the zero bits above it mean stored; the length follows
        // low byte first, then its complement.
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(static_cast<std::uint8_t>(size));
        zlib.push_back(static_cast<std::uint8_t>(size >> 8));
        zlib.push_back(static_cast<std::uint8_t>(~size));
        zlib.push_back(static_cast<std::uint8_t>(~size >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + size));
        if (last)
        {
            break;
        }
    }
    // Unlike the block lengths, this goes high byte first.
    png::put32(zlib, (b << 16) | a);

    std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    png::put32(header, static_cast<std::uint32_t>(width));
    png::put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    png::chunk(file, "IHDR", header);
    png::chunk(file, "IDAT", zlib);
    png::chunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

} // namespace zq::test
