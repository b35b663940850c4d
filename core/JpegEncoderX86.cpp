// The encoder's AVX2 kernels for x86-64, chosen at run time where the processor reports AVX2, BMI1 and BMI2.
#include "core/JpegBlocks.hpp"

#include <immintrin.h>

namespace zq::jpegdetail
{
namespace
{

// The same steps in AVX2 registers, with the same arithmetic: every float product and sum is rounded as in
// the scalar code (no fused multiply-add), and the integer steps are exact, so the file is the same to the bit.

// For each natural row and each set of its non-zero columns, the zig-zag positions they take.
struct ZigZagMasks
{
    std::array<std::array<std::uint64_t, 256>, 8> rows{};
    ZigZagMasks()
    {
        std::array<std::size_t, 64> position{};
        for (std::size_t k = 0; k < 64; ++k)
        {
            position[kJpegZigZag[k]] = k;
        }
        for (std::size_t row = 0; row < 8; ++row)
        {
            for (std::size_t columns = 0; columns < 256; ++columns)
            {
                std::uint64_t mask = 0;
                for (std::size_t column = 0; column < 8; ++column)
                {
                    if ((columns >> column & 1u) != 0)
                    {
                        mask |= std::uint64_t{1} << position[row * 8 + column];
                    }
                }
                rows[row][columns] = mask;
            }
        }
    }
};

const ZigZagMasks& zigZagMasks()
{
    static const ZigZagMasks masks;
    return masks;
}

[[gnu::target("avx2"), gnu::always_inline]] inline void lumaSamplesAvx2(const std::uint8_t* at, std::size_t stride,
                                                                        float* block)
{
    const __m256 level = _mm256_set1_ps(128.0f);
    for (std::size_t y = 0; y < 8; ++y)
    {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + y * stride));
        _mm256_store_ps(block + 8 * y, _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)), level));
    }
}

[[gnu::target("avx2"), gnu::always_inline]] inline void chromaSamplesAvx2(const std::uint8_t* at, std::size_t stride,
                                                                          float* block)
{
    const __m256 level = _mm256_set1_ps(128.0f);
    const __m128i ones = _mm_set1_epi8(1);
    const __m128i bias = _mm_setr_epi16(1, 2, 1, 2, 1, 2, 1, 2);
    for (std::size_t y = 0; y < 8; ++y)
    {
        const std::uint8_t* upper = at + 2 * y * stride;
        // Neighbouring pairs summed into 16-bit lanes, upper and lower row added, rounded down by the bias.
        const __m128i pairsUpper = _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper)), ones);
        const __m128i pairsLower =
            _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + stride)), ones);
        const __m128i mean = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(pairsUpper, pairsLower), bias), 2);
        _mm256_store_ps(block + 8 * y, _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(mean)), level));
    }
}

// dctQuantizeBody with each row of eight outputs in one register, then the block prepared for coding. Each
// sum starts from its first product rather than from 0 + that product: the two differ only in the sign of a
// zero, which no later step and no rounded result can tell apart.
[[gnu::target("avx2"), gnu::always_inline]] inline void transformAvx2(const DctBasis& basis, const ZigZagMasks& masks,
                                                                      const float* block, const Divisors& divisors,
                                                                      PreparedBlock& out)
{
    __m256 rows[8];
#pragma GCC unroll 8
    for (std::size_t y = 0; y < 8; ++y)
    {
        __m256 sum = _mm256_mul_ps(_mm256_load_ps(&basis.transposed[0]), _mm256_set1_ps(block[y * 8]));
#pragma GCC unroll 8
        for (std::size_t x = 1; x < 8; ++x)
        {
            sum = _mm256_add_ps(
                sum, _mm256_mul_ps(_mm256_load_ps(&basis.transposed[x * 8]), _mm256_set1_ps(block[y * 8 + x])));
        }
        rows[y] = sum;
    }
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    const __m256 belowHalf = _mm256_set1_ps(std::nextafter(0.5f, 0.0f));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi32(1);
    std::uint64_t nonZero = 0;
#pragma GCC unroll 8
    for (std::size_t v = 0; v < 8; ++v)
    {
        __m256 sum = _mm256_mul_ps(_mm256_load_ps(basis.repeated[v * 8].data()), rows[0]);
#pragma GCC unroll 8
        for (std::size_t y = 1; y < 8; ++y)
        {
            sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_load_ps(basis.repeated[v * 8 + y].data()), rows[y]));
        }
        // Divided, then rounded to the nearest integer with halves away from zero (roundHalfAway): truncating
        // q + copysign(0.5 - 2^-25, q), rounded to nearest, gives that for every float q below 2^22 in magnitude
        // (checked for all of them).
        const __m256 quotient = divisors.multiply ? _mm256_mul_ps(sum, _mm256_load_ps(&divisors.reciprocals[v * 8]))
                                                  : _mm256_div_ps(sum, _mm256_load_ps(&divisors.values[v * 8]));
        const __m256i value =
            _mm256_cvttps_epi32(_mm256_add_ps(quotient, _mm256_or_ps(_mm256_and_ps(quotient, signBit), belowHalf)));
        // Size category from the exponent of the magnitude as a float (exact below 2^24), and the extra bits.
        // Zero gets a meaningless size, which nothing reads: zero coefficients are not coded.
        const __m256i magnitude = _mm256_abs_epi32(value);
        const __m256i exponent = _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(magnitude)), 23);
        const __m256i size = _mm256_sub_epi32(exponent, _mm256_set1_epi32(126));
        const __m256i adjusted = _mm256_add_epi32(value, _mm256_srai_epi32(value, 31));
        const __m256i extras = _mm256_and_si256(adjusted, _mm256_sub_epi32(_mm256_sllv_epi32(one, size), one));
        _mm256_store_si256(reinterpret_cast<__m256i*>(out.entries + v * 8), _mm256_slli_epi32(size, 4));
        _mm256_store_si256(reinterpret_cast<__m256i*>(out.extras + v * 8), extras);
        const auto zeros =
            static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(value, zero))));
        nonZero |= masks.rows[v][~zeros & 0xFFu];
        if (v == 0)
        {
            out.dc = _mm256_cvtsi256_si32(value);
        }
    }
    out.nonZero = nonZero & ~std::uint64_t{1};
}

// The six blocks of an MCU are all transformed before any is coded: the coder's scalar loads then find the
// vector stores long done, and the vector and the scalar work overlap better.
[[gnu::target("avx2,bmi,bmi2")]] void encodeStripAvx2(const Strip& strip, StripCoders& coders, BitSink& sink)
{
    const DctBasis& basis = dctBasis();
    const ZigZagMasks& masks = zigZagMasks();
    alignas(32) float block[64];
    PreparedBlock prepared[6];
    const std::size_t stride = strip.stride;
    const std::size_t lumaOffsets[4] = {0, 8, 8 * stride, 8 * stride + 8};
    for (std::size_t left = 0; left < stride; left += 16)
    {
        for (std::size_t k = 0; k < 6; ++k)
        {
            if (k < 4)
            {
                lumaSamplesAvx2(strip.y + left + lumaOffsets[k], stride, block);
            }
            else
            {
                chromaSamplesAvx2((k == 4 ? strip.cb : strip.cr) + left, stride, block);
            }
            transformAvx2(basis, masks, block, k < 4 ? *coders.lumaDivisors : *coders.chromaDivisors, prepared[k]);
        }
        for (std::size_t k = 0; k < 6; ++k)
        {
            const bool luma = k < 4;
            std::int32_t& predictor = luma ? coders.predictorY : k == 4 ? coders.predictorCb : coders.predictorCr;
            codePreparedBody(sink, prepared[k], luma ? *coders.dcLuminance : *coders.dcChrominance,
                             luma ? *coders.acLuminance : *coders.acChrominance, predictor);
        }
    }
}

// Sixteen pixels at a time, in 32-bit lanes from 16-bit products (vpmaddwd). A weight of 32768 or more does
// not fit a 16-bit lane; it is taken as that weight minus 65536 and the colour added back after the shift:
// floor((s + 65536 c) / 65536) = floor(s / 65536) + c, so every result is the one of convertRowBody.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i weightPairs(int low, int high)
{
    return _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16 |
                                              static_cast<std::uint16_t>(low)));
}

// Eight pixels' samples in 32-bit lanes (0..255) from their red-green pairs and blue values.
struct EightSamples
{
    __m256i y;
    __m256i cb;
    __m256i cr;
};

[[gnu::target("avx2"), gnu::always_inline]] inline EightSamples convertEight(__m256i redGreen, __m256i blue)
{
    const __m256i rounding = _mm256_set1_epi32(32768);
    const __m256i chromaOffset = _mm256_set1_epi32(8421375);
    const __m256i green = _mm256_srli_epi32(redGreen, 16);
    const __m256i red = _mm256_and_si256(redGreen, _mm256_set1_epi32(0xFFFF));
    const __m256i y = _mm256_add_epi32(_mm256_madd_epi16(redGreen, weightPairs(19595, 38470 - 65536)),
                                       _mm256_add_epi32(_mm256_madd_epi16(blue, weightPairs(7471, 0)), rounding));
    const __m256i cb =
        _mm256_add_epi32(_mm256_madd_epi16(redGreen, weightPairs(-11059, -21709)),
                         _mm256_add_epi32(_mm256_madd_epi16(blue, weightPairs(32768 - 65536, 0)), chromaOffset));
    const __m256i cr = _mm256_add_epi32(_mm256_madd_epi16(redGreen, weightPairs(32768 - 65536, -27439)),
                                        _mm256_add_epi32(_mm256_madd_epi16(blue, weightPairs(-5329, 0)), chromaOffset));
    return {_mm256_add_epi32(_mm256_srai_epi32(y, 16), green), _mm256_add_epi32(_mm256_srai_epi32(cb, 16), blue),
            _mm256_add_epi32(_mm256_srai_epi32(cr, 16), red)};
}

// Sixteen bytes from two registers of eight 32-bit values 0..255: the first holds pixels 0-3 and 8-11, the
// second 4-7 and 12-15.
[[gnu::target("avx2"), gnu::always_inline]] inline void storeSixteenBytes(std::uint8_t* out, __m256i first,
                                                                          __m256i second)
{
    const __m256i words = _mm256_packs_epi32(first, second);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
}

[[gnu::target("avx2")]] void convertRowAvx2(const std::uint8_t* source, std::size_t count, std::uint8_t* outY,
                                            std::uint8_t* outCb, std::uint8_t* outCr)
{
    // Each 128-bit lane picks four pixels out of its 16 bytes, starting at byte 0 or byte 4: red and green as
    // 16-bit halves of a 32-bit lane, blue as a 32-bit lane; -1 gives zero.
    const __m256i redGreenAt0 = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 0, -1, 1, -1,
                                                 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m256i blueAt0 = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1, -1, -1,
                                             5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m256i redGreenAt0And4 = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 4, -1, 5,
                                                     -1, 7, -1, 8, -1, 10, -1, 11, -1, 13, -1, 14, -1);
    const __m256i blueAt0And4 = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 6, -1, -1,
                                                 -1, 9, -1, -1, -1, 12, -1, -1, -1, 15, -1, -1, -1);
    std::size_t x = 0;
    for (; x + 16 <= count; x += 16)
    {
        // Pixels 0-3 and 8-11 from bytes 0 and 24, pixels 4-7 and 12-15 from bytes 12 and 32 (their last
        // four bytes lie beyond the 48 of the sixteen pixels, so the second lane starts 4 bytes early).
        const std::uint8_t* p = source + 3 * x;
        const __m256i first =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24)), 1);
        const __m256i second =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), 1);
        const EightSamples a =
            convertEight(_mm256_shuffle_epi8(first, redGreenAt0), _mm256_shuffle_epi8(first, blueAt0));
        const EightSamples b =
            convertEight(_mm256_shuffle_epi8(second, redGreenAt0And4), _mm256_shuffle_epi8(second, blueAt0And4));
        storeSixteenBytes(outY + x, a.y, b.y);
        storeSixteenBytes(outCb + x, a.cb, b.cb);
        storeSixteenBytes(outCr + x, a.cr, b.cr);
    }
    convertRowBody(source + 3 * x, count - x, outY + x, outCb + x, outCr + x);
}

} // namespace

bool processorHasAvx2()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

Kernels avx2Kernels()
{
    return {&convertRowAvx2, &encodeStripAvx2};
}

} // namespace zq::jpegdetail
