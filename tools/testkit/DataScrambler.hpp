// The scrambling side of the data formats: what the game's tools would do to produce the stored bytes.
#pragma once

#include "core/Constants.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace zq::testkit
{

/// Turns plain bytes into the stored form read back by the running unscrambler.
std::vector<std::uint8_t> scrambleRunning(std::span<const std::uint8_t> plain);
/// XORs with the 3-byte pattern counted from the span's start (the same operation scrambles and unscrambles).
void scrambleXor3(std::span<std::uint8_t> bytes);
/// The seeded checksum of stored bytes, computed from the layout independently of the reader's version.
std::uint32_t checksum(std::span<const std::uint8_t> stored, const constants::ChecksumValues& values);

/// A fixed-record table: each plain record (all of `recordSize` bytes) scrambled on its own with the 3-byte
/// pattern, and, when `check` is given, the checksum of the stored records appended as a little-endian u32.
std::vector<std::uint8_t> fixedRecordFile(const std::vector<std::vector<std::uint8_t>>& records, std::size_t recordSize,
                                          const constants::ChecksumValues* check);

} // namespace zq::testkit
