// Random bytes through both unscramblers and the checksum: no crash, and the XOR pattern undoes itself.
#include "core/DataScrambling.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto plain = zq::descrambleRunning(bytes);
    if (plain.size() != size)
    {
        __builtin_trap();
    }
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    // Applied twice to the same buffer, the pattern cancels itself, so the copy must equal the
    // input again.
    zq::descrambleXor3(copy);
    zq::descrambleXor3(copy);
    if (!std::equal(copy.begin(), copy.end(), bytes.begin()))
    {
        __builtin_trap();
    }
    // Takes the seed from the first two bytes, low byte first: 0x34, 0x12 give 0x1234.
    const std::uint32_t seed = size >= 4 ? data[0] | (data[1] << 8) : 7;
    const std::uint32_t sum = zq::dataChecksum(bytes, seed, seed * 31u, (size & 1) != 0);
    // Below four bytes the checksum must return the seed unchanged, whatever the key and mode.
    if (size < 4 && sum != seed)
    {
        __builtin_trap();
    }
    return 0;
}
