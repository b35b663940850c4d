// Block functions behind zq::Sha256: the portable one and, where the processor has them, SHA instructions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zq::sha256detail
{

/// Hashes `blocks` whole 64-byte blocks from `data` into the eight state words.
using BlockFunction = void (*)(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks);

/// Rotates right by `n` (1 to 31), as every block function's rounds do.
constexpr std::uint32_t rotr(std::uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

/// The round constants of SHA-256.
extern const std::uint32_t kRoundConstants[64];

/// Plain C++ block function; runs everywhere.
void portableBlocks(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks);

/// A block function built on the processor's SHA instructions (x86 SHA extensions, ARMv8 SHA-2), or null
/// when this processor or this build has none.
BlockFunction acceleratedBlocks();

/// Without SHA instructions: a block function that computes the message schedule in vector registers
/// (in AVX encodings with BMI2 where present, else SSSE3), or null when this processor or build has none.
BlockFunction vectorScheduleBlocks();

/// The SSSE3 form alone (null without SSSE3), so that both forms can be checked on one machine.
BlockFunction ssse3ScheduleBlocksOnly();

/// The block function zq::Sha256 uses: the SHA instructions, else the vector schedule, else portable.
BlockFunction selectedBlocks();

} // namespace zq::sha256detail
