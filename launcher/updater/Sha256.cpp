// Portable SHA-256 compression, padding and the run-time choice of block function.
#include "launcher/updater/Sha256.hpp"

#include "launcher/updater/Sha256Blocks.hpp"

#include <algorithm>
#include <cstring>

namespace zq
{
namespace sha256detail
{

// Turns a byte stream into a SHA-256 digest by feeding 64-byte blocks to a block function picked
// for the processor. Input first tops up a partly filled buffer, then whole blocks go directly
// from the caller's memory, and the tail waits in the buffer for the next call. Finishing pads
// that tail and writes out the state words. Between calls the buffer holds at most 63 bytes, which
// both the topping up and the padding rely on.
const std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

namespace
{

std::uint32_t loadBigEndian(const std::uint8_t* p)
{
    // The casts to 32 bits come before the shifts: a byte would otherwise promote to int, and a
    // value of 0x80 or more shifted by 24 would reach the sign bit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

} // namespace

void portableBlocks(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks)
{
    std::uint32_t w[64];
    for (; blocks > 0; --blocks, data += 64)
    {
        for (int i = 0; i < 16; ++i)
        {
            w[i] = loadBigEndian(data + 4 * i);
        }
        // Each new word depends on words 2, 7, 15 and 16 places back, so the schedule has to be
        // filled in ascending order; sums wrap modulo 2^32.
        for (int i = 16; i < 64; ++i)
        {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i)
        {
            const std::uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
            const std::uint32_t ch = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + s1 + ch + kRoundConstants[i] + w[i];
            const std::uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
            const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = s0 + maj;
            // The variables shift from h down to a so that each is read before it is overwritten;
            // e needs the old d, and a comes last because b takes its old value.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        addToState(state, a, b, c, d, e, f, g, h);
    }
}

BlockFunction selectedBlocks()
{
    // The static local is initialised on the first call only, so the processor checks run once
    // even if several threads arrive together.
    static const BlockFunction chosen = []
    {
        if (const BlockFunction fast = acceleratedBlocks())
        {
            return fast;
        }
        const BlockFunction vector = vectorScheduleBlocks();
        return vector != nullptr ? vector : &portableBlocks;
    }();
    return chosen;
}

} // namespace sha256detail

void Sha256::start()
{
    mState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    mBuffered = 0;
    mLength = 0;
}

void Sha256::update(std::span<const std::uint8_t> bytes)
{
    const auto blocksOf = sha256detail::selectedBlocks();
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    mLength += n;
    if (mBuffered > 0)
    {
        const std::size_t take = std::min(n, mBuffer.size() - mBuffered);
        std::memcpy(mBuffer.data() + mBuffered, p, take);
        mBuffered += take;
        p += take;
        n -= take;
        // A buffer that is still short must end the call here, since the tail copy below writes
        // from the buffer's start. With 10 bytes held and 20 added, 30 stay buffered and nothing
        // is hashed.
        if (mBuffered < mBuffer.size())
        {
            return;
        }
        blocksOf(mState.data(), mBuffer.data(), 1);
        mBuffered = 0;
    }
    // For 150 remaining bytes, two blocks (128 bytes) are hashed in place and 22 are left for the
    // buffer.
    if (n >= 64)
    {
        blocksOf(mState.data(), p, n / 64);
        p += n / 64 * 64;
        n %= 64;
    }
    if (n > 0)
    {
        std::memcpy(mBuffer.data(), p, n);
        mBuffered = n;
    }
}

Sha256Digest Sha256::finish()
{
    const auto blocksOf = sha256detail::selectedBlocks();
    // Padding goes straight into the buffer, not through update, so the length counts message
    // bytes only.
    const std::uint64_t bits = mLength * 8;
    mBuffer[mBuffered++] = 0x80;
    // The length needs the last 8 bytes of a block. A 55-byte tail plus the 0x80 marker fills
    // exactly 56 and fits; a 56-byte tail makes 57, so this block is zero-filled and hashed, and
    // the length goes into another.
    if (mBuffered > 56)
    {
        std::memset(mBuffer.data() + mBuffered, 0, mBuffer.size() - mBuffered);
        blocksOf(mState.data(), mBuffer.data(), 1);
        mBuffered = 0;
    }
    std::memset(mBuffer.data() + mBuffered, 0, 56 - mBuffered);
    for (int i = 0; i < 8; ++i)
    {
        // Most significant byte first: a 3-byte message has 24 bits, so bytes 56 to 62 are zero
        // and byte 63 is 0x18.
        mBuffer[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    }
    blocksOf(mState.data(), mBuffer.data(), 1);
    mBuffered = 0;

    Sha256Digest digest{};
    for (int i = 0; i < 8; ++i)
    {
        digest[4 * i] = static_cast<std::uint8_t>(mState[i] >> 24);
        digest[4 * i + 1] = static_cast<std::uint8_t>(mState[i] >> 16);
        digest[4 * i + 2] = static_cast<std::uint8_t>(mState[i] >> 8);
        digest[4 * i + 3] = static_cast<std::uint8_t>(mState[i]);
    }
    return digest;
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes)
{
    Sha256 hash;
    hash.update(bytes);
    return hash.finish();
}

} // namespace zq
