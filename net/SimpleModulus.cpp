// Block encryption and decryption of the protocol's cipher.
#include "net/SimpleModulus.hpp"

#include "core/Constants.hpp"

#include <algorithm>

namespace zq
{

namespace
{
using Bits72 = unsigned __int128;

// Enciphers and deciphers byte buffers block by block. Within a block, four 16-bit words are
// multiplied modulo their key words, each first mixed with the low half of the previous result;
// the results are then mixed with their successors and packed. Deciphering has to peel this off
// from the last value to the first before it can undo the multiplications. The buffer methods
// split and join the data around the block methods. The key set is the only state and is not
// changed here, so no block depends on another.
std::uint32_t low16(std::uint32_t value)
{
    return value & 0xFFFFu;
}

// A zero modulus cannot reduce; such a set is unusable anyway, and this keeps it free of a division by zero.
std::uint32_t reduce(std::uint32_t value, std::uint32_t modulus)
{
    return modulus == 0 ? value : value % modulus;
}

// Each value travels as 18 bits, most significant first: its low byte, its high byte, bit 17, bit 16.
std::uint32_t toWire(std::uint32_t value)
{
    // For example 0x2ABCD becomes 0x336AE: 0xCD moves to the top, 0xAB follows, then bit 17 (1)
    // and bit 16 (0).
    return ((value & 0xFFu) << 10) | (((value >> 8) & 0xFFu) << 2) | (((value >> 17) & 1u) << 1) | ((value >> 16) & 1u);
}

// The exact inverse of `toWire`: 0x336AE gives 0x2ABCD again.
std::uint32_t fromWire(std::uint32_t wire)
{
    return ((wire >> 10) & 0xFFu) | (((wire >> 2) & 0xFFu) << 8) | (((wire >> 1) & 1u) << 17) | ((wire & 1u) << 16);
}
} // namespace

void SimpleModulus::encryptBlock(std::span<const std::uint8_t, kPlainBlockSize> plain, std::size_t count,
                                 std::span<std::uint8_t, kBlockSize> out) const
{
    // Limits both the copy below and the size stored in the block, so a larger count cannot read
    // past the 8 input bytes.
    count = std::min(count, kPlainBlockSize);
    std::array<std::uint8_t, kPlainBlockSize> padded{};
    std::copy_n(plain.begin(), count, padded.begin());
    std::array<std::uint32_t, 4> w{};
    for (std::size_t i = 0; i < 4; ++i)
    {
        // Words are little-endian: bytes 0x34, 0x12 form 0x1234.
        w[i] = padded[2 * i] | (std::uint32_t{padded[2 * i + 1]} << 8);
    }
    const auto& m = mKeys.modulus;
    const auto& e = mKeys.encryptionKey;
    const auto& x = mKeys.xorKey;
    // These four lines must run in order, since each word takes in the low 16 bits of the result
    // before it. The unsigned products wrap at 32 bits, which is where the key limits come from.
    const std::uint32_t e0 = reduce((w[0] ^ x[0]) * e[0], m[0]);
    const std::uint32_t e1 = reduce((w[1] ^ low16(e0) ^ x[1]) * e[1], m[1]);
    const std::uint32_t e2 = reduce((w[2] ^ x[2] ^ low16(e1)) * e[2], m[2]);
    const std::uint32_t e3 = reduce((w[3] ^ x[3] ^ low16(e2)) * e[3], m[3]);
    // The second mixing ties each result to the one after it. The last has no successor and goes
    // out as it is, which gives `decryptBlock` its starting point.
    const std::array<std::uint32_t, 4> v = {e0 ^ x[0] ^ low16(e1), x[1] ^ low16(e2) ^ e1, low16(e3) ^ x[2] ^ e2, e3};

    // Four 18-bit values make 72 bits, exactly 9 bytes but too many for a 64-bit integer.
    Bits72 bits = 0;
    for (const std::uint32_t value : v)
    {
        bits = (bits << 18) | toWire(value & 0x3FFFFu);
    }
    for (std::size_t k = 0; k < 9; ++k)
    {
        // The highest byte goes first: `k` 0 shifts by 64 and `k` 8 by 0.
        out[k] = static_cast<std::uint8_t>(bits >> (64 - 8 * k));
    }
    // The check covers all 8 padded bytes, so the receiver can verify it without knowing the
    // count.
    std::uint8_t check = constants::kBlockCheckConstant;
    for (const std::uint8_t byte : padded)
    {
        check ^= byte;
    }
    out[10] = check;
    // The size byte is masked with the check, so the check must be complete first; XOR with byte
    // 10 and the same constant gives the count back.
    out[9] = static_cast<std::uint8_t>(count ^ check ^ constants::kBlockSizeConstant);
}

// `out` is already overwritten when the check fails, so its content counts only if a value is
// returned.
std::optional<std::size_t> SimpleModulus::decryptBlock(std::span<const std::uint8_t, kBlockSize> block,
                                                       std::span<std::uint8_t, kPlainBlockSize> out) const
{
    const auto& m = mKeys.modulus;
    const auto& d = mKeys.decryptionKey;
    const auto& x = mKeys.xorKey;
    // Tested before the `%` operations below, where a zero modulus would be undefined behaviour.
    if (std::find(m.begin(), m.end(), 0u) != m.end())
    {
        return std::nullopt;
    }
    Bits72 bits = 0;
    for (std::size_t k = 0; k < 9; ++k)
    {
        bits = (bits << 8) | block[k];
    }
    std::array<std::uint32_t, 4> v{};
    for (std::size_t i = 0; i < 4; ++i)
    {
        v[i] = fromWire(static_cast<std::uint32_t>(bits >> (54 - 18 * i)) & 0x3FFFFu);
    }
    // The last value arrives unmixed. Each line after it removes the XOR terms that `encryptBlock`
    // added, using the result just recovered, so the order cannot change.
    const std::uint32_t x3 = v[3];
    const std::uint32_t x2 = low16(x3) ^ x[2] ^ v[2];
    const std::uint32_t x1 = low16(x2) ^ x[1] ^ v[1];
    const std::uint32_t x0 = low16(x1) ^ x[0] ^ v[0];
    // Multiplying by the decryption word restores the mixed input of each word; the XORs then take
    // out the key and the previous result, `x0` to `x2`, not the previous plain word.
    const std::array<std::uint32_t, 4> p = {
        ((x0 * d[0]) % m[0]) ^ x[0],
        ((x1 * d[1]) % m[1]) ^ x[1] ^ low16(x0),
        ((x2 * d[2]) % m[2]) ^ x[2] ^ low16(x1),
        ((x3 * d[3]) % m[3]) ^ x[3] ^ low16(x2),
    };
    std::uint8_t check = constants::kBlockCheckConstant;
    for (std::size_t i = 0; i < 4; ++i)
    {
        // Only the low 16 bits of each word are kept; the check is computed from these bytes.
        out[2 * i] = static_cast<std::uint8_t>(p[i]);
        out[2 * i + 1] = static_cast<std::uint8_t>(p[i] >> 8);
        check ^= out[2 * i] ^ out[2 * i + 1];
    }
    if (block[10] != check)
    {
        return std::nullopt;
    }
    return static_cast<std::size_t>(block[9] ^ block[10] ^ constants::kBlockSizeConstant);
}

std::vector<std::uint8_t> SimpleModulus::encrypt(std::span<const std::uint8_t> bytes) const
{
    // Rounds up: 17 bytes need (17 + 7) / 8 = 3 blocks, so 33 bytes go out.
    const std::size_t blocks = (bytes.size() + kPlainBlockSize - 1) / kPlainBlockSize;
    std::vector<std::uint8_t> out(blocks * kBlockSize);
    std::array<std::uint8_t, kPlainBlockSize> plain{};
    for (std::size_t b = 0; b < blocks; ++b)
    {
        // Full blocks take 8 bytes and the last takes the rest: for 17 bytes, 8, 8 and 1.
        const std::size_t count = std::min(kPlainBlockSize, bytes.size() - b * kPlainBlockSize);
        plain.fill(0);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(b * kPlainBlockSize), count, plain.begin());
        encryptBlock(plain, count, std::span<std::uint8_t, kBlockSize>(out.data() + b * kBlockSize, kBlockSize));
    }
    return out;
}

// All or nothing: one bad block discards the blocks already deciphered. Empty input passes the
// size test and gives an empty vector, which is distinct from no value.
std::optional<std::vector<std::uint8_t>> SimpleModulus::decrypt(std::span<const std::uint8_t> bytes) const
{
    if (bytes.size() % kBlockSize != 0)
    {
        return std::nullopt;
    }
    const std::size_t blocks = bytes.size() / kBlockSize;
    std::vector<std::uint8_t> out;
    out.reserve(blocks * kPlainBlockSize);
    std::array<std::uint8_t, kPlainBlockSize> plain{};
    for (std::size_t b = 0; b < blocks; ++b)
    {
        const auto count =
            decryptBlock(std::span<const std::uint8_t, kBlockSize>(bytes.data() + b * kBlockSize, kBlockSize), plain);
        if (!count || *count > kPlainBlockSize)
        {
            return std::nullopt;
        }
        // Appends only the stored count, which drops the zero padding. A short block is accepted
        // at any position, not just at the end.
        out.insert(out.end(), plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(*count));
    }
    return out;
}

} // namespace zq
