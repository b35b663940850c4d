// Key-set generation: random moduli and XOR words, then an encryption key whose inverse is small enough.
#include "tools/testserver/CipherKeys.hpp"

#include <random>

namespace zq::testserver
{

namespace
{
constexpr std::uint64_t kValueLimit = 262144; // every value is packed in 18 bits
constexpr std::uint64_t kProductLimit = std::uint64_t{1} << 32;

// Raw engine output keeps the sequence fixed across standard libraries (distributions are not).
std::uint64_t pick(std::mt19937_64& engine, std::uint64_t low, std::uint64_t high)
{
    return low + engine() % (high - low + 1);
}

// The inverse of a modulo m, or 0 when they share a factor.
std::uint64_t inverse(std::uint64_t a, std::uint64_t m)
{
    std::int64_t oldR = static_cast<std::int64_t>(a);
    std::int64_t r = static_cast<std::int64_t>(m);
    std::int64_t oldS = 1;
    std::int64_t s = 0;
    while (r != 0)
    {
        const std::int64_t q = oldR / r;
        std::int64_t t = oldR - q * r;
        oldR = r;
        r = t;
        t = oldS - q * s;
        oldS = s;
        s = t;
    }
    if (oldR != 1)
    {
        return 0;
    }
    const std::int64_t mm = static_cast<std::int64_t>(m);
    return static_cast<std::uint64_t>(((oldS % mm) + mm) % mm);
}
} // namespace

CipherKeySet generateCipherKeySet(std::uint64_t seed)
{
    std::mt19937_64 engine(seed);
    CipherKeySet keys;
    for (std::size_t j = 0; j < 4; ++j)
    {
        // Below 0x30000 the XOR word leaves room for a modulus above (xor | 0xFFFF) within 18 bits.
        const std::uint64_t x = pick(engine, 0x10000, 0x2FFFF);
        const std::uint64_t xMask = x | 0xFFFF;
        const std::uint64_t m = pick(engine, xMask + 1, kValueLimit - 1);
        const std::uint64_t eMax = (kProductLimit - 1) / xMask;
        const std::uint64_t dMax = (kProductLimit - 1) / (m - 1);
        std::uint64_t e = 0;
        std::uint64_t d = 0;
        while (d < 2 || d > dMax)
        {
            e = pick(engine, 2, eMax < m ? eMax : m - 1);
            d = inverse(e, m);
        }
        keys.modulus[j] = static_cast<std::uint32_t>(m);
        keys.encryptionKey[j] = static_cast<std::uint32_t>(e);
        keys.decryptionKey[j] = static_cast<std::uint32_t>(d);
        keys.xorKey[j] = static_cast<std::uint32_t>(x);
    }
    return keys;
}

bool cipherKeySetWorks(const CipherKeySet& keys)
{
    for (std::size_t j = 0; j < 4; ++j)
    {
        const std::uint64_t m = keys.modulus[j];
        const std::uint64_t e = keys.encryptionKey[j];
        const std::uint64_t d = keys.decryptionKey[j];
        const std::uint64_t x = keys.xorKey[j];
        const std::uint64_t xMask = x | 0xFFFF;
        if (m == 0 || m >= kValueLimit || e >= kValueLimit || d >= kValueLimit || x >= kValueLimit)
        {
            return false;
        }
        if (m <= xMask || e * xMask >= kProductLimit || (m - 1) * d >= kProductLimit || (e * d) % m != 1)
        {
            return false;
        }
    }
    return true;
}

CipherKeyPair generateCipherKeyPair(std::uint64_t seed)
{
    return {generateCipherKeySet(seed), generateCipherKeySet(seed ^ 0x9E3779B97F4A7C15ull)};
}

} // namespace zq::testserver
