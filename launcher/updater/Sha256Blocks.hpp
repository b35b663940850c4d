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

/// Ends a block: adds the working variables a to h of its rounds to the eight state words.
[[gnu::always_inline]] inline void addToState(std::uint32_t* state, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                              std::uint32_t d, std::uint32_t e, std::uint32_t f, std::uint32_t g,
                                              std::uint32_t h)
{
    const std::uint32_t words[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i)
    {
        state[i] += words[i];
    }
}

/// The round constants of SHA-256.
extern const std::uint32_t kRoundConstants[64];

/// Plain C++ block function; runs everywhere.
void portableBlocks(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks);

/// A block function built on the processor's SHA instructions (x86 SHA extensions, ARMv8 SHA-2), or null
/// when this processor or this build has none.
BlockFunction acceleratedBlocks();

/// Without SHA instructions: a block function that computes the message schedule in vector registers
/// (with AVX2 and BMI2 two blocks at a time where present, else with SSSE3), or null when this processor or
/// build has none.
BlockFunction vectorScheduleBlocks();

/// The SSSE3 form alone (null without SSSE3), so that both forms can be checked on one machine.
BlockFunction ssse3ScheduleBlocksOnly();

/// The block function zq::Sha256 uses: the SHA instructions, else the vector schedule, else portable.
BlockFunction selectedBlocks();

} // namespace zq::sha256detail
