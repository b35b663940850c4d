// Shared by the table fuzz targets: one input stands for one whole fixed-size file.
#pragma once

#include "core/Constants.hpp"
#include "core/DataScrambling.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace zq::fuzz
{

// The input repeated to `size` bytes (so short inputs still fill a whole table), then the checksum when the
// format has one. The buffer is kept from one input to the next: a fresh table of several hundred kilobytes
// per input would be mapped, zeroed and unmapped each time, which costs more than the parse.
inline std::span<const std::uint8_t> wholeTable(std::span<const std::uint8_t> input, std::size_t size,
                                                const zq::constants::ChecksumValues* check = nullptr)
{
    static std::vector<std::uint8_t> bytes;
    bytes.resize(size + 4);
    if (input.empty())
    {
        std::fill_n(bytes.begin(), size, std::uint8_t{0});
    }
    else
    {
        // Whole copies of the input, then its head for the rest.
        // memcpy rather than std::copy: the sanitizer's memmove copies byte by byte.
        std::size_t at = 0;
        for (; at + input.size() <= size; at += input.size())
        {
            std::memcpy(bytes.data() + at, input.data(), input.size());
        }
        std::memcpy(bytes.data() + at, input.data(), size - at);
    }
    if (!check)
    {
        return std::span<const std::uint8_t>(bytes).first(size);
    }
    const std::uint32_t sum =
        zq::dataChecksum(std::span<const std::uint8_t>(bytes).first(size), check->seed, check->key, check->mode);
    for (std::size_t i = 0; i < 4; ++i)
    {
        bytes[size + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    }
    return bytes;
}

// The input as the head of a whole file whose rest is `empty` (a stored file with no records), cut to the
// file's size. A real file holds a few records in a table of empty slots; repeating random bytes over every
// slot would fill all of them, so one input cost many times a real file. The buffer is kept from one input to
// the next (over 128 KiB it would otherwise be mapped and zeroed for every input); only the part the previous
// input overwrote is put back.
inline std::span<const std::uint8_t> fileWithHead(std::span<const std::uint8_t> input,
                                                  std::span<const std::uint8_t> empty)
{
    static std::vector<std::uint8_t> bytes;
    static std::size_t written = 0;
    if (bytes.size() != empty.size())
    {
        bytes.assign(empty.begin(), empty.end());
        written = 0;
    }
    // memcpy rather than std::copy: the sanitizer's memmove copies byte by byte.
    std::memcpy(bytes.data(), empty.data(), written);
    written = std::min(input.size(), bytes.size());
    if (written != 0)
    {
        std::memcpy(bytes.data(), input.data(), written);
    }
    return bytes;
}

} // namespace zq::fuzz
