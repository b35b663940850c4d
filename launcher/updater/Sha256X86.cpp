// SHA-256 blocks for x86: with the SHA extensions where the processor reports them; else the rounds run in
// scalar code while the message schedule is computed in vector registers: with AVX2 and BMI2 for two blocks
// at a time, else with SSSE3 four words of one block at a time.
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

// One round over the message word plus constant `wk`. Fully unrolled callers only rename the eight working
// variables; majority reuses the previous round's a ^ b (kept in `bc`).
[[gnu::always_inline]] inline void round(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                                         std::uint32_t& e, std::uint32_t& f, std::uint32_t& g, std::uint32_t& h,
                                         std::uint32_t& bc, std::uint32_t wk)
{
    const std::uint32_t hk = h + wk;
    const std::uint32_t ch = ((f ^ g) & e) ^ g;
    const std::uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
    const std::uint32_t t1 = (hk + ch) + s1;
    const std::uint32_t ab = a ^ b;
    const std::uint32_t maj = (ab & bc) ^ b;
    const std::uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
    bc = ab;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = (t1 + maj) + s0;
}

// sigma0 (7, 18, 3) or sigma1 (17, 19, 10) of four schedule words at once.
__attribute__((target("ssse3"), always_inline)) inline __m128i sigma128(__m128i x, int r1, int r2, int s)
{
    const __m128i rotated1 = _mm_or_si128(_mm_srli_epi32(x, r1), _mm_slli_epi32(x, 32 - r1));
    const __m128i rotated2 = _mm_or_si128(_mm_srli_epi32(x, r2), _mm_slli_epi32(x, 32 - r2));
    return _mm_xor_si128(_mm_xor_si128(rotated1, rotated2), _mm_srli_epi32(x, s));
}

// Blocks with the schedule worked out in vector registers while the scalar rounds run: each group of four
// rounds takes its words plus constants from a small ring in memory (a load folded into the add, where taking
// them out of the vector registers would cost extra operations), and the vector unit meanwhile computes the
// words four rounds ahead. The two units run side by side, so the schedule costs almost no time.
__attribute__((target("ssse3"), always_inline)) inline void
interleavedBlocks(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    alignas(16) std::uint32_t wk[16];
    for (; blocks > 0; --blocks, data += 64)
    {
        __m128i x[4];
        for (int q = 0; q < 4; ++q)
        {
            x[q] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * q)), byteSwap);
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        std::uint32_t bc = b ^ c;
#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group)
        {
            std::uint32_t* words = wk + 4 * (group % 4);
            const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * group));
            _mm_store_si128(reinterpret_cast<__m128i*>(words), _mm_add_epi32(x[group % 4], k));
            // Keeps the words in memory: without it the compiler takes them out of the vector registers.
            __asm__ volatile("" : : "r"(words) : "memory");
            // Meanwhile the four words of group + 4 from the sixteen before them (x0 oldest): W[i..i+3] =
            // W[i-16] + sigma0(W[i-15]) + W[i-7] + sigma1(W[i-2]); the last two need the first two for their
            // sigma1. Each step is pinned between two rounds by an empty statement: a compiler that gathers the
            // steps into one burst leaves the scalar units waiting (0.80x OpenSSL's speed against 0.96x).
            const bool extend = group < 12;
            const __m128i x0 = x[group % 4], x1 = x[(group + 1) % 4], x2 = x[(group + 2) % 4], x3 = x[(group + 3) % 4];
            __m128i t = x0;
            if (extend)
            {
                t = _mm_add_epi32(_mm_add_epi32(x0, sigma128(_mm_alignr_epi8(x1, x0, 4), 7, 18, 3)),
                                  _mm_alignr_epi8(x3, x2, 4));
                __asm__ volatile("" : "+x"(t));
            }
            round(a, b, c, d, e, f, g, h, bc, words[0]);
            if (extend)
            {
                t = _mm_add_epi32(t, _mm_move_epi64(sigma128(_mm_shuffle_epi32(x3, 0xEE), 17, 19, 10)));
                __asm__ volatile("" : "+x"(t));
            }
            round(a, b, c, d, e, f, g, h, bc, words[1]);
            if (extend)
            {
                t = _mm_add_epi32(t, _mm_unpacklo_epi64(_mm_setzero_si128(), sigma128(t, 17, 19, 10)));
                __asm__ volatile("" : "+x"(t));
            }
            round(a, b, c, d, e, f, g, h, bc, words[2]);
            round(a, b, c, d, e, f, g, h, bc, words[3]);
            x[group % 4] = t;
        }
        addToState(state, a, b, c, d, e, f, g, h);
    }
}

__attribute__((target("ssse3"))) void ssse3ScheduleBlocks(std::uint32_t* state, const std::uint8_t* data,
                                                          std::size_t blocks)
{
    interleavedBlocks(state, data, blocks);
}

// Keeps the compiler from reassociating a sum: the order written is the short path.
[[gnu::always_inline]] inline void keepSum(std::uint32_t& value)
{
    __asm__("" : "+r"(value));
}

// One round with four dependent operations per round on each chain: e' = ((d + h + wk) + ch) + S1(e) and
// a' = ((e' - d + (b & c)) + (a & (b ^ c))) + S0(a), the majority split into its two disjoint parts (b ^ c is
// the previous round's a ^ b, kept in `bc`). Left to itself the compiler adds the word last and then d, six
// steps on the e chain: the rounds then take half as long again.
[[gnu::always_inline]] inline void shortRound(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                                              std::uint32_t& e, std::uint32_t& f, std::uint32_t& g, std::uint32_t& h,
                                              std::uint32_t& bc, std::uint32_t wk)
{
    std::uint32_t dhk = d + h;
    keepSum(dhk);
    dhk += wk;
    keepSum(dhk);
    std::uint32_t majorityPart = (b & c) - d;
    keepSum(majorityPart);
    const std::uint32_t ch = ((f ^ g) & e) ^ g;
    const std::uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
    std::uint32_t eNext = dhk + ch;
    keepSum(eNext);
    eNext += s1;
    keepSum(eNext);
    std::uint32_t aNext = eNext + majorityPart;
    keepSum(aNext);
    aNext += a & bc;
    keepSum(aNext);
    const std::uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
    bc = a ^ b;
    h = g;
    g = f;
    f = e;
    e = eNext;
    d = c;
    c = b;
    b = a;
    a = aNext + s0;
}

// sigma0 or sigma1 of four schedule words of each of two blocks, one block per 128-bit lane.
__attribute__((target("avx2"), always_inline)) inline __m256i sigma256(__m256i x, int r1, int r2, int s)
{
    const __m256i rotated1 = _mm256_or_si256(_mm256_srli_epi32(x, r1), _mm256_slli_epi32(x, 32 - r1));
    const __m256i rotated2 = _mm256_or_si256(_mm256_srli_epi32(x, r2), _mm256_slli_epi32(x, 32 - r2));
    return _mm256_xor_si256(_mm256_xor_si256(rotated1, rotated2), _mm256_srli_epi32(x, s));
}

// Group `group`'s words of both blocks plus their constants into `wk`: the first block's at 8 x group, the
// second block's at 8 x group + 4.
__attribute__((target("avx2"), always_inline)) inline void storeWords(std::uint32_t* wk, int group, __m256i words)
{
    const __m256i k =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * group)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(wk + 8 * group), _mm256_add_epi32(words, k));
    // Keeps the words in memory: without it the compiler takes them out of the vector registers.
    __asm__ volatile("" : : "r"(wk) : "memory");
}

// Starts the schedule of two blocks: their sixteen words, one block per 128-bit lane, are groups 0 to 3.
__attribute__((target("avx2"), always_inline)) inline void startSchedule(__m256i* x, const std::uint8_t* first,
                                                                         const std::uint8_t* second, std::uint32_t* wk)
{
    const __m256i byteSwap =
        _mm256_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL, 0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    for (int q = 0; q < 4; ++q)
    {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * q));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * q));
        x[q] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), byteSwap);
        storeWords(wk, q, x[q]);
    }
}

// Step `step` (0 to 11) of the schedule: group step + 4 from the sixteen words before it (x[step % 4] oldest),
// W[i..i+3] = W[i-16] + sigma0(W[i-15]) + W[i-7] + sigma1(W[i-2]), where the last two words need the first
// two for their sigma1.
__attribute__((target("avx2"), always_inline)) inline void scheduleStep(__m256i* x, int step, std::uint32_t* wk)
{
    const __m256i x0 = x[step % 4], x1 = x[(step + 1) % 4], x2 = x[(step + 2) % 4], x3 = x[(step + 3) % 4];
    __m256i t = _mm256_add_epi32(_mm256_add_epi32(x0, sigma256(_mm256_alignr_epi8(x1, x0, 4), 7, 18, 3)),
                                 _mm256_alignr_epi8(x3, x2, 4));
    t = _mm256_add_epi32(
        t, _mm256_unpacklo_epi64(sigma256(_mm256_shuffle_epi32(x3, 0xEE), 17, 19, 10), _mm256_setzero_si256()));
    t = _mm256_add_epi32(t, _mm256_unpacklo_epi64(_mm256_setzero_si256(), sigma256(t, 17, 19, 10)));
    x[step % 4] = t;
    storeWords(wk, step + 4, t);
}

// The 64 rounds of one block from its words plus constants (`words`, laid out as storeWords leaves them), with
// schedule steps FirstStep to FirstStep + 5 of the next two blocks spread between them.
template <int FirstStep>
__attribute__((target("avx2,bmi2"), always_inline)) inline void
roundsWithSchedule(std::uint32_t* state, const std::uint32_t* words, __m256i* x, std::uint32_t* nextWk)
{
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    std::uint32_t bc = b ^ c;
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group)
    {
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
        {
            shortRound(a, b, c, d, e, f, g, h, bc, words[8 * group + i]);
        }
        const int slot = group % 8 == 1 ? 0 : group % 8 == 4 ? 1 : group % 8 == 6 ? 2 : -1;
        if (slot >= 0)
        {
            scheduleStep(x, FirstStep + 3 * (group / 8) + slot, nextWk);
        }
    }
    addToState(state, a, b, c, d, e, f, g, h);
}

// Two blocks at a time: one 256-bit register holds four schedule words of each block (one per 128-bit lane,
// and the lane-wise shuffles keep them apart), so one pass of vector work extends both schedules, and the
// words plus constants of both go to a buffer on the stack. While the scalar rounds of one pair run from it,
// with BMI2's rotations that leave their source alone, the vector unit works out the next pair's schedule
// into the other buffer, a step every few rounds, so that it never holds up the rounds. An odd last block
// fills both lanes and its second copy is not used; the schedule after the last blocks is not used either.
__attribute__((target("avx2,bmi2"))) void avx2TwoBlockBlocks(std::uint32_t* state, const std::uint8_t* data,
                                                             std::size_t blocks)
{
    if (blocks == 0)
    {
        return;
    }
    alignas(32) std::uint32_t wk[2][2 * 64];
    __m256i x[4];
    startSchedule(x, data, blocks >= 2 ? data + 64 : data, wk[0]);
    for (int step = 0; step < 12; ++step)
    {
        scheduleStep(x, step, wk[0]);
    }
    int current = 0;
    while (blocks > 0)
    {
        const bool pair = blocks >= 2;
        const std::size_t taken = pair ? 2 : 1;
        const std::uint8_t* next = data + 64 * taken;
        const std::size_t left = blocks - taken;
        const std::uint8_t* nextFirst = left > 0 ? next : data;
        std::uint32_t* nextWk = wk[current ^ 1];
        startSchedule(x, nextFirst, left >= 2 ? next + 64 : nextFirst, nextWk);
        roundsWithSchedule<0>(state, wk[current], x, nextWk);
        if (pair)
        {
            roundsWithSchedule<6>(state, wk[current] + 4, x, nextWk);
        }
        current ^= 1;
        data = next;
        blocks = left;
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
        return &avx2TwoBlockBlocks;
    }
    return processorHasSsse3() ? &ssse3ScheduleBlocks : nullptr;
}

BlockFunction ssse3ScheduleBlocksOnly()
{
    return processorHasSsse3() ? &ssse3ScheduleBlocks : nullptr;
}

} // namespace zq::sha256detail
