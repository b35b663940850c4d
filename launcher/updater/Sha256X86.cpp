// SHA-256 blocks for x86: with the SHA extensions where the processor reports them; else the message
// schedule is computed four words at a time in 128-bit registers (AVX encodings with BMI2 rotations where
// present, SSSE3 otherwise) and the rounds run on the precomputed words plus constants. (Two blocks side by
// side in 256-bit registers measured slower: the words then have to go through memory, while here they are
// taken straight from the registers.)
#include "launcher/updater/Sha256Blocks.hpp"

#include <cpuid.h>
#include <immintrin.h>

namespace zq::sha256detail
{
namespace
{

bool processorHasSsse3()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & (1u << 9)) != 0;
}

constexpr std::uint32_t rotr(std::uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// The 64 rounds of one block over precomputed message words plus constants. `wk` holds them in groups of
// four, `stride` words from one group to the next (8 when two blocks are interleaved). Fully unrolled, so
// the eight working variables only change names; majority reuses the previous round's a ^ b.
[[gnu::always_inline]] inline void rounds(std::uint32_t* state, const std::uint32_t* wk, int stride)
{
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    std::uint32_t bc = b ^ c;
#pragma GCC unroll 64
    for (int i = 0; i < 64; ++i)
    {
        // The sums are grouped so that e's new value waits only for Sigma1(e) after the rest is added.
        const std::uint32_t hk = h + wk[(i / 4) * stride + i % 4];
        const std::uint32_t ch = ((f ^ g) & e) ^ g;
        const std::uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const std::uint32_t hkch = hk + ch;
        const std::uint32_t t1 = hkch + s1;
        const std::uint32_t ab = a ^ b;
        const std::uint32_t maj = (ab & bc) ^ b;
        const std::uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const std::uint32_t newE = (d + hkch) + s1;
        bc = ab;
        h = g;
        g = f;
        f = e;
        e = newE;
        d = c;
        c = b;
        b = a;
        a = (t1 + maj) + s0;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// Four new schedule words from the sixteen before them (x0 oldest, four words each): W[i..i+3] =
// W[i-16] + sigma0(W[i-15]) + W[i-7] + sigma1(W[i-2]); the last two need the first two for their sigma1.
__attribute__((target("ssse3"), always_inline)) inline __m128i sigma128(__m128i x, int r1, int r2, int s)
{
    const __m128i rotated1 = _mm_or_si128(_mm_srli_epi32(x, r1), _mm_slli_epi32(x, 32 - r1));
    const __m128i rotated2 = _mm_or_si128(_mm_srli_epi32(x, r2), _mm_slli_epi32(x, 32 - r2));
    return _mm_xor_si128(_mm_xor_si128(rotated1, rotated2), _mm_srli_epi32(x, s));
}

__attribute__((target("ssse3"), always_inline)) inline __m128i nextWords128(__m128i x0, __m128i x1, __m128i x2,
                                                                            __m128i x3)
{
    const __m128i w15 = _mm_alignr_epi8(x1, x0, 4); // W[i-15..i-12]
    const __m128i w7 = _mm_alignr_epi8(x3, x2, 4);  // W[i-7..i-4]
    __m128i t = _mm_add_epi32(_mm_add_epi32(x0, sigma128(w15, 7, 18, 3)), w7);
    t = _mm_add_epi32(t, _mm_move_epi64(sigma128(_mm_shuffle_epi32(x3, 0xEE), 17, 19, 10)));
    const __m128i high = _mm_unpacklo_epi64(_mm_setzero_si128(), sigma128(t, 17, 19, 10));
    return _mm_add_epi32(t, high);
}

// One block's schedule plus constants with 128-bit vectors, into wk[64].
__attribute__((target("ssse3"), always_inline)) inline void scheduleOne(const std::uint8_t* data, std::uint32_t* wk)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i x[4];
    for (int g = 0; g < 4; ++g)
    {
        x[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), byteSwap);
    }
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g)
    {
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * g));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(wk + 4 * g), _mm_add_epi32(x[g % 4], k));
        if (g < 12)
        {
            x[g % 4] = nextWords128(x[g % 4], x[(g + 1) % 4], x[(g + 2) % 4], x[(g + 3) % 4]);
        }
    }
}

__attribute__((target("ssse3"))) void ssse3ScheduleBlocks(std::uint32_t* state, const std::uint8_t* data,
                                                          std::size_t blocks)
{
    alignas(16) std::uint32_t wk[64];
    for (; blocks > 0; --blocks, data += 64)
    {
        scheduleOne(data, wk);
        rounds(state, wk, 4);
    }
}

// The same with the three-operand AVX encodings (no register copies before each vector operation) and
// BMI2's rotations that leave their source alone.
__attribute__((target("avx2,bmi2"))) void avxScheduleBlocks(std::uint32_t* state, const std::uint8_t* data,
                                                            std::size_t blocks)
{
    alignas(16) std::uint32_t wk[64];
    for (; blocks > 0; --blocks, data += 64)
    {
        scheduleOne(data, wk);
        rounds(state, wk, 4);
    }
}

bool processorHasAvx2AndBmi2()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0)
    {
        return false;
    }
    // AVX needs the operating system to save the wide registers (OSXSAVE, and XCR0 bits 1 and 2).
    if ((c & (1u << 27)) == 0 || (c & (1u << 28)) == 0)
    {
        return false;
    }
    unsigned xcrLow = 0;
    unsigned xcrHigh = 0;
    __asm__("xgetbv" : "=a"(xcrLow), "=d"(xcrHigh) : "c"(0));
    if ((xcrLow & 6u) != 6u || __get_cpuid_count(7, 0, &a, &b, &c, &d) == 0)
    {
        return false;
    }
    return (b & (1u << 5)) != 0 && (b & (1u << 8)) != 0; // AVX2, BMI2
}

bool processorHasShaExtensions()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0)
    {
        return false;
    }
    const bool ssse3 = (c & (1u << 9)) != 0;
    const bool sse41 = (c & (1u << 19)) != 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0)
    {
        return false;
    }
    const bool sha = (b & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
}

// The state is kept as the two lanes the instructions want: ABEF and CDGH. Each 4-round group g adds its
// message words to the constants, runs two double rounds, and meanwhile extends the schedule: message
// words for group g + 1 are finished (msg2) and those for group g + 3 are started (msg1).
__attribute__((target("sha,sse4.1,ssse3"))) void shaExtensionBlocks(std::uint32_t* state, const std::uint8_t* data,
                                                                    std::size_t blocks)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));        // ABCD
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)); // EFGH
    tmp = _mm_shuffle_epi32(tmp, 0xB1);                                            // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);                                      // HGFE
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                              // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);                                   // CDGH

    for (; blocks > 0; --blocks, data += 64)
    {
        const __m128i saved0 = state0;
        const __m128i saved1 = state1;
        __m128i w[4];
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g)
        {
            if (g < 4)
            {
                w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), byteSwap);
            }
            __m128i msg =
                _mm_add_epi32(w[g % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * g)));
            state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
            if (g >= 3 && g <= 14)
            {
                const __m128i carry = _mm_alignr_epi8(w[g % 4], w[(g + 3) % 4], 4);
                w[(g + 1) % 4] = _mm_sha256msg2_epu32(_mm_add_epi32(w[(g + 1) % 4], carry), w[g % 4]);
            }
            msg = _mm_shuffle_epi32(msg, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
            if (g >= 1 && g <= 12)
            {
                w[(g + 3) % 4] = _mm_sha256msg1_epu32(w[(g + 3) % 4], w[g % 4]);
            }
        }
        state0 = _mm_add_epi32(state0, saved0);
        state1 = _mm_add_epi32(state1, saved1);
    }

    tmp = _mm_shuffle_epi32(state0, 0x1B);       // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);    // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0); // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);    // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), state1);
}

} // namespace

BlockFunction acceleratedBlocks()
{
    return processorHasShaExtensions() ? &shaExtensionBlocks : nullptr;
}

BlockFunction vectorScheduleBlocks()
{
    if (processorHasAvx2AndBmi2())
    {
        return &avxScheduleBlocks;
    }
    return processorHasSsse3() ? &ssse3ScheduleBlocks : nullptr;
}

BlockFunction ssse3ScheduleBlocksOnly()
{
    return processorHasSsse3() ? &ssse3ScheduleBlocks : nullptr;
}

} // namespace zq::sha256detail
