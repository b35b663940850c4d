// The data files' two unscramblers and their seeded checksum.
#include "core/DataScrambling.hpp"

#include "core/Constants.hpp"

#include <array>
#include <cstring>

namespace zq
{

std::vector<std::uint8_t> descrambleRunning(std::span<const std::uint8_t> stored)
{
    std::vector<std::uint8_t> plain(stored.size());
    std::uint8_t running = constants::kRunningStart;
    for (std::size_t i = 0; i < stored.size(); ++i)
    {
        const std::uint8_t in = stored[i];
        plain[i] = static_cast<std::uint8_t>((in ^ constants::kRunningTable[i % 16]) - running);
        running = static_cast<std::uint8_t>(in + constants::kRunningAdd);
    }
    return plain;
}

void descrambleXor3(std::span<std::uint8_t> bytes)
{
    // Every record of the big tables passes here: a word at a time against the pattern laid out over 24 bytes
    // (three whole words), so the loop and its test run once per 24 bytes instead of once per byte.
    static constexpr std::array<std::uint8_t, 24> kPattern = []
    {
        std::array<std::uint8_t, 24> pattern{};
        for (std::size_t i = 0; i < pattern.size(); ++i)
        {
            pattern[i] = constants::kXor3Table[i % 3];
        }
        return pattern;
    }();
    std::array<std::uint64_t, 3> key{};
    std::memcpy(key.data(), kPattern.data(), kPattern.size());
    std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= kPattern.size(); left -= kPattern.size(), at += kPattern.size())
    {
        // Word-sized copies: the compiler makes each a plain load or store.
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        std::uint64_t third = 0;
        std::memcpy(&first, at, sizeof first);
        std::memcpy(&second, at + 8, sizeof second);
        std::memcpy(&third, at + 16, sizeof third);
        first ^= key[0];
        second ^= key[1];
        third ^= key[2];
        std::memcpy(at, &first, sizeof first);
        std::memcpy(at + 8, &second, sizeof second);
        std::memcpy(at + 16, &third, sizeof third);
    }
    for (std::size_t k = 0; k < left; ++k)
    {
        at[k] ^= kPattern[k];
    }
}

std::uint32_t dataChecksum(std::span<const std::uint8_t> bytes, std::uint32_t seed, std::uint32_t key, bool mode)
{
    std::uint32_t value = seed;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
    {
        const std::uint32_t word =
            static_cast<std::uint32_t>(bytes[i]) | (static_cast<std::uint32_t>(bytes[i + 1]) << 8) |
            (static_cast<std::uint32_t>(bytes[i + 2]) << 16) | (static_cast<std::uint32_t>(bytes[i + 3]) << 24);
        const std::size_t k = i / 4;
        const bool even = (k % 2) == 0;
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
            value ^= (value + key) >> ((k % 8) + 1);
        }
    }
    return value;
}

} // namespace zq
