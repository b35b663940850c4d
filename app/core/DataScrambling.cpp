// The data files' two unscramblers and their seeded checksum.
#include "app/core/DataScrambling.hpp"

#include "app/core/Constants.hpp"

namespace zq
{

// Undoes two byte scramblings, one into a new buffer and one in place, and computes a seeded
// checksum over little-endian words. The functions share no state, so each call starts its key
// sequence afresh.
std::vector<std::uint8_t> descrambleRunning(std::span<const std::uint8_t> stored)
{
    std::vector<std::uint8_t> plain(stored.size());
    std::uint8_t running = constants::kRunningStart;
    for (std::size_t i = 0; i < stored.size(); ++i)
    {
        const std::uint8_t in = stored[i];
        plain[i] = static_cast<std::uint8_t>((in ^ constants::kRunningTable[i % 16]) - running);
        // The chain follows the stored byte, not the plain one, so a damaged byte spoils only
        // itself and the next.
        running = static_cast<std::uint8_t>(in + constants::kRunningAdd);
    }
    return plain;
}

void descrambleXor3(std::span<std::uint8_t> bytes)
{
    // Three bytes a step rather than a remainder per byte: every record of the big tables passes here.
    const auto& key = constants::kXor3Table;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3)
    {
        bytes[i] ^= key[0];
        bytes[i + 1] ^= key[1];
        bytes[i + 2] ^= key[2];
    }
    // At most two bytes are left, and i is a multiple of three, so the key restarts at key[0].
    for (std::size_t k = 0; i < bytes.size(); ++i, ++k)
    {
        bytes[i] ^= key[k];
    }
}

std::uint32_t dataChecksum(std::span<const std::uint8_t> bytes, std::uint32_t seed, std::uint32_t key, bool mode)
{
    std::uint32_t value = seed;
    // Trailing bytes short of a word are ignored: 10 bytes count as two words.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
    {
        const std::uint32_t word =
            static_cast<std::uint32_t>(bytes[i]) | (static_cast<std::uint32_t>(bytes[i + 1]) << 8) |
            (static_cast<std::uint32_t>(bytes[i + 2]) << 16) | (static_cast<std::uint32_t>(bytes[i + 3]) << 24);
        const std::size_t k = i / 4;
        const bool even = (k % 2) == 0;
        // With mode false, even words are added and odd ones XORed; true swaps them.
        if ((!mode && even) || (mode && !even))
        {
            value += word;
        }
        else
        {
            value ^= word;
        }
        if (i % 16 == 0)
        {
            // Reached every fourth word, so k % 8 is 0 or 4 and the shift 1 or 5.
            value ^= (value + key) >> ((k % 8) + 1);
        }
    }
    return value;
}

} // namespace zq
