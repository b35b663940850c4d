// Synthetic packet-cipher key sets that work with the cipher's 18-bit packing and 32-bit products.
#include "tools/testkit/CipherKeyGenerator.hpp"

#include <algorithm>
#include <random>

namespace zq::testkit
{

namespace
{

// Inverse of e modulo m by the extended Euclidean algorithm; 0 when e and m are not coprime.
std::uint32_t inverseModulo(std::uint32_t e, std::uint32_t m)
{
    // Signed, because the t values go below zero. Each r equals its t times e modulo m, so when r0
    // ends as 1, t0 is the inverse. For e = 3 and m = 10, t0 ends as -3 and 7 is returned: 3 * 7 =
    // 21.
    std::int64_t r0 = m;
    std::int64_t r1 = e;
    std::int64_t t0 = 0;
    std::int64_t t1 = 1;
    while (r1 != 0)
    {
        const std::int64_t q = r0 / r1;
        std::int64_t next = r0 - q * r1;
        r0 = r1;
        r1 = next;
        next = t0 - q * t1;
        t0 = t1;
        t1 = next;
    }
    if (r0 != 1)
    {
        return 0;
    }
    return static_cast<std::uint32_t>(t0 < 0 ? t0 + m : t0);
}

} // namespace

SimpleModulusKeys generateKeySet(std::uint32_t seed)
{
    constexpr std::uint64_t kWordRange = 1ull << 32;
    std::mt19937 rng(seed);
    SimpleModulusKeys keys;
    for (std::size_t j = 0; j < 4; ++j)
    {
        const std::uint32_t xorWord = std::uniform_int_distribution<std::uint32_t>(0, 0x1FFFF)(rng);
        // The largest value a 16-bit number can reach after the XOR: 0xFFFF or 0x1FFFF.
        const std::uint32_t masked = xorWord | 0xFFFFu;
        // The largest e whose product with masked fits 32 bits: 65537 for 0xFFFF, 32768 for
        // 0x1FFFF.
        const auto maxKey = static_cast<std::uint32_t>((kWordRange - 1) / masked);
        for (;;)
        {
            // The modulus lies above masked, so no such value is changed by the reduction.
            const std::uint32_t modulus =
                std::uniform_int_distribution<std::uint32_t>(masked + 1, kCipherValueLimit - 1)(rng);
            const std::uint32_t e = std::uniform_int_distribution<std::uint32_t>(2, std::min(maxKey, modulus - 1))(rng);
            const std::uint32_t d = inverseModulo(e, modulus);
            // Modulus and e are both drawn again when no inverse exists or the largest decryption
            // product needs more than 32 bits.
            if (d == 0 || std::uint64_t{modulus - 1} * d >= kWordRange)
            {
                continue;
            }
            keys.modulus[j] = modulus;
            keys.encryptionKey[j] = e;
            keys.decryptionKey[j] = d;
            keys.xorKey[j] = xorWord;
            break;
        }
    }
    return keys;
}

} // namespace zq::testkit
