// The data files' two unscramblers and their seeded checksum; the tables and seeds live in Constants.hpp.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zq
{

/// Undoes the running scrambler of map files and model bodies. Returns a new buffer of the same length; the
/// running byte is taken from each stored byte, so the input is left as it is.
std::vector<std::uint8_t> descrambleRunning(std::span<const std::uint8_t> stored);

/// XORs the bytes in place with the 3-byte pattern, counted from the start of the span (so a caller that
/// works record by record restarts the pattern at every record). Its own inverse.
void descrambleXor3(std::span<std::uint8_t> bytes);

/// Seeded checksum over the whole 4-byte little-endian words of the span (1 to 3 trailing bytes are ignored;
/// a span shorter than 4 bytes gives the seed). `mode` chooses whether even or odd words are added.
std::uint32_t dataChecksum(std::span<const std::uint8_t> bytes, std::uint32_t seed, std::uint32_t key, bool mode);

} // namespace zq
