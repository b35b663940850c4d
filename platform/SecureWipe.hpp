// Overwrites secrets in memory in a way the compiler may not optimise away.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zq::platform
{

/// Zeroes the bytes.
void secureWipe(std::span<std::uint8_t> bytes);
/// Zeroes the whole buffer the text owns (its capacity, not only its size), then empties it.
void secureWipe(std::string& text);
/// Zeroes the whole buffer the vector owns, then empties it.
void secureWipe(std::vector<std::uint8_t>& bytes);

} // namespace zq::platform
