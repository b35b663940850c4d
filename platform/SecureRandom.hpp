// Bytes from the system's secure random generator.
#pragma once

#include <cstdint>
#include <span>

namespace zq
{

/// Fills `bytes` from the kernel's secure generator (getrandom); true when every byte was filled.
/// Blocks only in the first moments after boot, until the generator is seeded.
bool secureRandom(std::span<std::uint8_t> bytes);

} // namespace zq
