// Baseline sequential JPEG encoding: colour conversion, 2x2 chroma averaging, float DCT, standard Huffman
// coding with byte stuffing; the per-processor kernels are in JpegEncoderX86.cpp and JpegEncoderGeneric.cpp.
#include "core/JpegEncoder.hpp"

#include "core/JpegBlocks.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace zq
{

// Entry k is the natural index (row * 8 + column) of the coefficient at zig-zag position k:
// position 2 holds 8, which is row 1, column 0. The quantisation tables in the file header, the
// non-zero mask in prepareBlock and the output of dctQuantize all go through this table, so they
// agree on the order. The extern declaration in the header gives the constant external linkage.
const std::array<std::uint8_t, 64> kJpegZigZag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace jpegdetail
{
namespace
{

// The example tables of the JPEG standard (ITU-T T.81 Annex K), natural order.
constexpr std::array<std::uint8_t, 64> kLuminanceQuant = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};

constexpr std::array<std::uint8_t, 64> kChrominanceQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Entry i counts the codes of length i + 1. The counts must add up to the size of the value table
// (here 1 + 5 + 6 = 12), because a decoder works out from them how many symbol bytes follow.
constexpr std::array<std::uint8_t, 16> kDcLuminanceBits = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 12> kDcLuminanceValues = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::array<std::uint8_t, 16> kDcChrominanceBits = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 12> kDcChrominanceValues = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// An AC symbol holds the run of preceding zeros in its high nibble and the size of the value in
// its low nibble; 0x00 ends a block and 0xf0 stands for sixteen zeros. The counts add up to 37 +
// 125 = 162.
constexpr std::array<std::uint8_t, 16> kAcLuminanceBits = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr std::array<std::uint8_t, 162> kAcLuminanceValues = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

constexpr std::array<std::uint8_t, 16> kAcChrominanceBits = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr std::array<std::uint8_t, 162> kAcChrominanceValues = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Nearest integer, halves away from zero, for |value| below 2^24: the same as std::round without the call.
// The fraction value - trunc(value) is exact in float at these magnitudes.
[[gnu::always_inline]] inline std::int32_t roundHalfAway(float value)
{
    // The cast truncates towards zero, so the fraction has the sign of value and at most one of
    // the two corrections applies: -2.5 gives whole -2 and fraction -0.5, hence -3.
    auto whole = static_cast<std::int32_t>(value);
    const float fraction = value - static_cast<float>(whole);
    whole += fraction >= 0.5f ? 1 : 0;
    whole -= fraction <= -0.5f ? 1 : 0;
    return whole;
}

// The transform and quantisation of dctQuantize, into natural order. Every sum is built in the same order as
// the textbook double loop (x, then y, from zero), so the results are the same to the bit; only the loops
// are turned so that the eight outputs of a row are computed side by side.
[[gnu::always_inline]] inline void dctQuantizeBody(const DctBasis& basis, const float* block, const Divisors& divisors,
                                                   std::int32_t* natural)
{
    // Holds the result of the horizontal pass: rows[y * 8 + u] is horizontal frequency u of sample
    // row y. The vertical pass then combines these rows.
    alignas(32) float rows[64];
    for (int y = 0; y < 8; ++y)
    {
        alignas(32) float sum[8] = {};
        for (int x = 0; x < 8; ++x)
        {
            const float sample = block[y * 8 + x];
            for (int u = 0; u < 8; ++u)
            {
                // The transposed table is indexed by sample first and frequency second, so the
                // eight factors for one sample lie next to each other and the loop over u walks
                // contiguous memory.
                sum[u] += basis.transposed[static_cast<std::size_t>(x * 8 + u)] * sample;
            }
        }
        std::memcpy(rows + y * 8, sum, sizeof sum);
    }
    for (int v = 0; v < 8; ++v)
    {
        alignas(32) float sum[8] = {};
        for (int y = 0; y < 8; ++y)
        {
            // One weight applies to a whole row of horizontal frequencies, so all eight sums for
            // vertical frequency v advance together.
            const float weight = basis.c[static_cast<std::size_t>(v * 8 + y)];
            for (int u = 0; u < 8; ++u)
            {
                sum[u] += weight * rows[y * 8 + u];
            }
        }
        for (std::size_t u = 0; u < 8; ++u)
        {
            const std::size_t i = static_cast<std::size_t>(v) * 8 + u;
            // A float product with a reciprocal can differ from the quotient in the last bit,
            // which may tip the rounding, so the two forms are not interchangeable and the flag in
            // the divisors decides.
            natural[i] =
                roundHalfAway(divisors.multiply ? sum[u] * divisors.reciprocals[i] : sum[u] / divisors.values[i]);
        }
    }
}

void dctQuantizeNatural(const float* block, const Divisors& divisors, std::int32_t* natural)
{
    dctQuantizeBody(dctBasis(), block, divisors, natural);
}

void convertRow(const std::uint8_t* source, std::size_t count, std::uint8_t* outY, std::uint8_t* outCb,
                std::uint8_t* outCr)
{
    convertRowBody(source, count, outY, outCb, outCr);
}

// Joins a symbol's Huffman code with room for the value bits that follow it, so that both can go
// out in one write. With the luminance AC table, symbol 0x02 has code 01 and size 2, which becomes
// 0100 with length 4; the value bits fill the two low zeros. A symbol without a code still gets
// its size as length.
SymbolCodes symbolCodesOf(const HuffmanCodes& codes)
{
    SymbolCodes out{};
    for (std::size_t symbol = 0; symbol < 256; ++symbol)
    {
        // The low nibble is the number of value bits. A 16-bit code shifted by at most 15 needs 31
        // bits, which fits the 32-bit entry.
        const auto size = static_cast<std::int32_t>(symbol & 15u);
        out[symbolEntry(symbol >> 4, symbol & 15u)] = {static_cast<std::uint32_t>(codes[symbol].code) << size,
                                                       codes[symbol].length + static_cast<std::uint32_t>(size)};
    }
    return out;
}

// Works out the size category and value bits for all 64 coefficients in natural order, without
// branching on zeros. The zig-zag order enters only through the nonZero mask.
void prepareBlock(const std::int32_t* natural, PreparedBlock& out)
{
    for (std::size_t k = 0; k < 64; ++k)
    {
        const int size = sizeCategory(natural[k]);
        // The entry is the one for run 0, since the number of preceding zeros is not known while
        // walking in natural order.
        out.entries[k] = static_cast<std::uint32_t>(symbolEntry(0, static_cast<std::size_t>(size)));
        out.extras[k] = extraBits(natural[k], size);
    }
    out.nonZero = 0;
    // Bit k stands for zig-zag position k: a non-zero natural[8] sets bit 2. Bit 0 stays clear
    // because the DC is coded separately. The widening to 64 bits must come before the shift, as k
    // reaches 63.
    for (std::size_t k = 1; k < 64; ++k)
    {
        out.nonZero |= static_cast<std::uint64_t>(natural[kJpegZigZag[k]] != 0) << k;
    }
    // The DC is passed on as it is; its difference depends on the predictor, which this function
    // does not see.
    out.dc = natural[0];
}

// Level-shifted samples of an 8 x 8 luma block.
void lumaSamples(const std::uint8_t* at, std::size_t stride, float* block)
{
    for (std::size_t y = 0; y < 8; ++y)
    {
        for (std::size_t x = 0; x < 8; ++x)
        {
            block[y * 8 + x] = static_cast<float>(at[y * stride + x]) - 128.0f;
        }
    }
}

// Level-shifted samples of an 8 x 8 chroma block, each the rounded mean of the 2 x 2 plane samples it covers.
void chromaSamples(const std::uint8_t* at, std::size_t stride, float* block)
{
    for (std::size_t y = 0; y < 8; ++y)
    {
        // The chroma planes have full resolution here, so one block reads 16 rows of 16 samples,
        // two rows for each output row.
        const std::uint8_t* upper = at + 2 * y * stride;
        const std::uint8_t* lower = upper + stride;
        for (std::size_t x = 0; x < 8; ++x)
        {
            // The bias alternates between columns so that exact halves do not all round the same
            // way. A sum of 402 (mean 100.5) gives 403 >> 2 = 100 in even columns and 404 >> 2 =
            // 101 in odd ones; other sums round to the nearest value with either bias.
            const int bias = (x & 1) == 0 ? 1 : 2;
            const int sum = upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1] + bias;
            block[y * 8 + x] = static_cast<float>(sum >> 2) - 128.0f;
        }
    }
}

// Takes one block from samples to bits: transform and quantise, prepare the symbols, then code
// them. The predictor belongs to one colour component, so the caller must pass the same one for
// all blocks of that component, in scan order.
void codeSamples(BitSink& sink, const float* block, const Divisors& divisors, const SymbolCodes& dc,
                 const SymbolCodes& ac, std::int32_t& predictor)
{
    alignas(32) std::int32_t natural[64];
    dctQuantizeNatural(block, divisors, natural);
    PreparedBlock prepared;
    prepareBlock(natural, prepared);
    codePreparedBody(sink, prepared, dc, ac, predictor);
}

// Each MCU: the four luma blocks (top-left, top-right, bottom-left, bottom-right), then Cb and Cr.
void encodeStrip(const Strip& strip, StripCoders& coders, BitSink& sink)
{
    alignas(32) float block[64];
    // The stride is the padded width, a multiple of 16, so the last step still has a full 16 x 16
    // area to read.
    for (std::size_t left = 0; left < strip.stride; left += 16)
    {
        for (const std::size_t top : {std::size_t{0}, std::size_t{8}})
        {
            for (const std::size_t offset : {std::size_t{0}, std::size_t{8}})
            {
                lumaSamples(strip.y + top * strip.stride + left + offset, strip.stride, block);
                codeSamples(sink, block, *coders.lumaDivisors, *coders.dcLuminance, *coders.acLuminance,
                            coders.predictorY);
            }
        }
        // A chroma block covers the whole MCU, so it starts at the MCU's left edge with no inner
        // offsets. Cb and Cr share divisors and codes but keep separate predictors.
        chromaSamples(strip.cb + left, strip.stride, block);
        codeSamples(sink, block, *coders.chromaDivisors, *coders.dcChrominance, *coders.acChrominance,
                    coders.predictorCb);
        chromaSamples(strip.cr + left, strip.stride, block);
        codeSamples(sink, block, *coders.chromaDivisors, *coders.dcChrominance, *coders.acChrominance,
                    coders.predictorCr);
    }
}

// Pairs the row conversion with the strip coder of the same path. It does not check the processor;
// encodeJpegWith does that before calling.
Kernels kernelsOf(JpegKernels choice)
{
    if (choice == JpegKernels::avx2)
    {
        return avx2Kernels();
    }
    return {&convertRow, &encodeStrip};
}

void writeQuantTable(JpegWriter& writer, std::uint8_t id, const QuantTable& table)
{
    // The high nibble of this byte gives the precision, 0 for 8-bit entries, so the id must stay
    // below 16. The clamp to 255 in scaledQuantTable makes the entries fit a byte.
    writer.writeByte(id);
    for (const std::uint8_t natural : kJpegZigZag)
    {
        writer.writeByte(static_cast<std::uint8_t>(table[natural]));
    }
}

// Writes 1 + 16 + N bytes: 29 for a DC table and 179 for an AC table. The DHT segment length in
// encodeJpegWith counts on these sizes.
template <std::size_t N>
void writeHuffmanTable(JpegWriter& writer, std::uint8_t classAndId, const std::array<std::uint8_t, 16>& bits,
                       const std::array<std::uint8_t, N>& values)
{
    writer.writeByte(classAndId);
    for (const std::uint8_t count : bits)
    {
        writer.writeByte(count);
    }
    for (const std::uint8_t value : values)
    {
        writer.writeByte(value);
    }
}

} // namespace
} // namespace jpegdetail

QuantTable scaledQuantTable(std::span<const std::uint8_t, 64> base, int quality)
{
    const int q = std::clamp(quality, 1, 100);
    // The scale is a percentage: quality 25 gives 200 and quality 75 gives 50. Clamping quality to
    // at least 1 first keeps the division defined.
    const int s = q < 50 ? 5000 / q : 200 - 2 * q;
    QuantTable table{};
    for (std::size_t i = 0; i < 64; ++i)
    {
        // Adding 50 rounds to the nearest integer: base 16 at scale 50 gives 850 / 100 = 8. The
        // lower clamp matters at quality 100, where the scale is 0 and the divisors would
        // otherwise be 0.
        table[i] = std::clamp((base[i] * s + 50) / 100, 1, 255);
    }
    return table;
}

// Codes of one length are consecutive numbers, and going to the next length appends a 0 bit. For
// the luminance DC table, symbol 0 gets 00, symbols 1 to 5 get 010 to 110, and symbol 6 gets 1110.
// Symbols that are not listed keep length 0.
HuffmanCodes buildHuffmanCodes(std::span<const std::uint8_t, 16> bitCounts, std::span<const std::uint8_t> values)
{
    HuffmanCodes codes{};
    std::uint32_t code = 0;
    std::size_t k = 0;
    for (int length = 1; length <= 16; ++length)
    {
        // The second condition stops the assignment when the counts promise more symbols than
        // values holds.
        for (int i = 0; i < bitCounts[static_cast<std::size_t>(length - 1)] && k < values.size(); ++i, ++k)
        {
            codes[values[k]] = {static_cast<std::uint16_t>(code), static_cast<std::uint8_t>(length)};
            ++code;
        }
        code <<= 1;
    }
    return codes;
}

// Uses the same transform as the portable strip coder, then reorders the result. The strip coder
// skips this reordering and works from the mask made by prepareBlock.
std::array<std::int32_t, 64> dctQuantize(const std::array<float, 64>& block, const QuantTable& table)
{
    const jpegdetail::Divisors divisors(table);
    std::array<std::int32_t, 64> natural{};
    jpegdetail::dctQuantizeNatural(block.data(), divisors, natural.data());
    std::array<std::int32_t, 64> zigzag{};
    for (std::size_t k = 0; k < 64; ++k)
    {
        zigzag[k] = natural[kJpegZigZag[k]];
    }
    return zigzag;
}

void JpegWriter::writeBits(std::uint32_t value, int count)
{
    // A count of 0 is normal: a zero DC difference has size 0 and no value bits.
    if (count <= 0)
    {
        return;
    }
    // Between calls fewer than 8 bits are pending, so with at most 16 new ones the 32-bit buffer
    // holds 23 at most. The mask keeps higher bits of value from overwriting pending ones. With
    // 101 pending, writing 110011 gives 101110011: the byte 0xB9 goes out and a single 1 stays.
    mBitBuffer = (mBitBuffer << count) | (value & ((1u << count) - 1u));
    mBitCount += count;
    while (mBitCount >= 8)
    {
        const auto byte = static_cast<std::uint8_t>(mBitBuffer >> (mBitCount - 8));
        mOut.push_back(byte);
        // Within a scan, 0xFF announces a marker; the zero byte after it tells the decoder that it
        // is data.
        if (byte == 0xFF)
        {
            mOut.push_back(0x00);
        }
        mBitCount -= 8;
    }
    mBitBuffer &= (1u << mBitCount) - 1u;
}

void JpegWriter::writeMarker(std::uint8_t marker, std::uint16_t length)
{
    // Markers go straight to the output, past the bit buffer and its stuffing. After writeBits,
    // flushBits must run first, or the pending bits would end up behind the marker.
    mOut.push_back(0xFF);
    mOut.push_back(marker);
    if (length != 0)
    {
        writeWord(length);
    }
}

void JpegWriter::writeWord(std::uint16_t value)
{
    mOut.push_back(static_cast<std::uint8_t>(value >> 8));
    mOut.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Codes the DC as its difference from the previous block of the component, then the remaining
// coefficients as pairs of zero run and value. Because predictor is updated here, blocks must be
// passed in scan order.
void JpegWriter::encodeBlock(const std::array<float, 64>& block, const QuantTable& table, const HuffmanCodes& dc,
                             const HuffmanCodes& ac, std::int32_t& predictor)
{
    const std::array<std::int32_t, 64> coefficients = dctQuantize(block, table);

    // The difference must be taken before the predictor is overwritten on the next line.
    const std::int32_t difference = coefficients[0] - predictor;
    predictor = coefficients[0];
    const int dcSize = jpegdetail::sizeCategory(difference);
    writeBits(dc[static_cast<std::size_t>(dcSize)].code, dc[static_cast<std::size_t>(dcSize)].length);
    writeBits(jpegdetail::extraBits(difference, dcSize), dcSize);

    int run = 0;
    for (std::size_t k = 1; k < 64; ++k)
    {
        const std::int32_t value = coefficients[k];
        if (value == 0)
        {
            ++run;
            continue;
        }
        // The run has only four bits in the symbol, so longer runs are split: 35 zeros before a
        // value of size 2 become two 0xF0 codes and then symbol 0x32. This happens only ahead of a
        // non-zero value, so trailing zeros never produce 0xF0.
        while (run >= 16)
        {
            writeBits(ac[0xF0].code, ac[0xF0].length);
            run -= 16;
        }
        const int size = jpegdetail::sizeCategory(value);
        const HuffmanCode& code = ac[static_cast<std::size_t>((run << 4) | size)];
        writeBits(code.code, code.length);
        writeBits(jpegdetail::extraBits(value, size), size);
        run = 0;
    }
    // One end-of-block code replaces all trailing zeros. It is left out when the coefficient at
    // position 63 is non-zero, since the block is then already full.
    if (run > 0)
    {
        writeBits(ac[0x00].code, ac[0x00].length);
    }
}

void JpegWriter::flushBits()
{
    if (mBitCount > 0)
    {
        // With 3 bits pending, five 1 bits complete the byte. They go through writeBits, so a
        // final 0xFF is stuffed as well; on a byte boundary nothing is written.
        const int fill = 8 - mBitCount;
        writeBits((1u << fill) - 1u, fill);
    }
}

bool jpegKernelsAvailable(JpegKernels kernels)
{
    return kernels == JpegKernels::portable || jpegdetail::processorHasAvx2();
}

std::vector<std::uint8_t> encodeJpeg(int width, int height, std::span<const std::uint8_t> rgb, int quality)
{
    return encodeJpegWith(jpegdetail::processorHasAvx2() ? JpegKernels::avx2 : JpegKernels::portable, width, height,
                          rgb, quality);
}

std::vector<std::uint8_t> encodeJpegWith(JpegKernels kernelChoice, int width, int height,
                                         std::span<const std::uint8_t> rgb, int quality)
{
    using namespace jpegdetail;
    // The frame header stores each side in 16 bits, hence the upper limit. Rejecting a width below
    // 1 also protects the division by w below.
    if (!jpegKernelsAvailable(kernelChoice) || width < 1 || width > 65535 || height < 1 || height > 65535)
    {
        return {};
    }
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    // Dividing the size avoids the product w * h * 3, which could overflow a narrow size_t. A 10 x
    // 10 picture needs 300 bytes: 299 / 3 / 10 = 9 is below 10 and is refused. Surplus bytes are
    // ignored.
    if (rgb.size() / 3 / w < h)
    {
        return {};
    }

    // The padded picture is converted one row of MCUs (16 pixel rows) at a time into three strips; the
    // last column and row repeat into the padding.
    const std::size_t paddedW = (w + 15) / 16 * 16;
    // Rounds up to whole MCUs: a height of 17 becomes 32, which makes two strips.
    const std::size_t paddedH = (h + 15) / 16 * 16;
    // One allocation holds the Y, Cb and Cr strips one after the other, 16 rows of paddedW bytes
    // each, and is reused for all strips of the picture.
    std::vector<std::uint8_t> strips(paddedW * 16 * 3);
    std::uint8_t* const stripY = strips.data();
    std::uint8_t* const stripCb = stripY + paddedW * 16;
    std::uint8_t* const stripCr = stripCb + paddedW * 16;
    const Kernels kernels = kernelsOf(kernelChoice);
    const auto convertStrip = [&](std::size_t top)
    {
        for (std::size_t row = 0; row < 16; ++row)
        {
            // Rows below the picture read the last row again: with height 17, the second strip
            // takes row 16 for all its 16 rows.
            const std::uint8_t* source = &rgb[std::min(top + row, h - 1) * w * 3];
            std::uint8_t* outY = stripY + row * paddedW;
            std::uint8_t* outCb = stripCb + row * paddedW;
            std::uint8_t* outCr = stripCr + row * paddedW;
            kernels.convert(source, w, outY, outCb, outCr);
            // Runs after the conversion because it copies the converted last pixel; w is at least
            // 1, so that pixel exists.
            for (std::size_t x = w; x < paddedW; ++x)
            {
                outY[x] = outY[w - 1];
                outCb[x] = outCb[w - 1];
                outCr[x] = outCr[w - 1];
            }
        }
    };

    const QuantTable luminance = scaledQuantTable(kLuminanceQuant, quality);
    const QuantTable chrominance = scaledQuantTable(kChrominanceQuant, quality);
    const HuffmanCodes dcLuminance = buildHuffmanCodes(kDcLuminanceBits, kDcLuminanceValues);
    const HuffmanCodes acLuminance = buildHuffmanCodes(kAcLuminanceBits, kAcLuminanceValues);
    const HuffmanCodes dcChrominance = buildHuffmanCodes(kDcChrominanceBits, kDcChrominanceValues);
    const HuffmanCodes acChrominance = buildHuffmanCodes(kAcChrominanceBits, kAcChrominanceValues);

    JpegWriter writer;
    // Quality 100 makes about 0.6 bytes per pixel of a rendered frame.
    writer.bytes().reserve(w * h + 1024);
    writer.writeMarker(0xD8, 0); // SOI

    // The length counts itself: 2 + 5 identifier bytes + 9 bytes of version, density and thumbnail
    // fields = 16.
    writer.writeMarker(0xE0, 16); // APP0
    for (const char c : {'J', 'F', 'I', 'F', '\0'})
    {
        writer.writeByte(static_cast<std::uint8_t>(c));
    }
    writer.writeByte(1); // version 1.01
    writer.writeByte(1);
    writer.writeByte(0); // no density units
    writer.writeWord(1);
    writer.writeWord(1);
    writer.writeByte(0); // no thumbnail
    writer.writeByte(0);

    // Two tables of 1 id byte and 64 entries, plus the length field: 2 + 2 * 65 = 132.
    writer.writeMarker(0xDB, 132); // DQT
    writeQuantTable(writer, 0, luminance);
    writeQuantTable(writer, 1, chrominance);

    writer.writeMarker(0xC0, 17); // SOF0
    // Bits per sample; the frame header then takes the height before the width.
    writer.writeByte(8);
    writer.writeWord(static_cast<std::uint16_t>(height));
    writer.writeWord(static_cast<std::uint16_t>(width));
    writer.writeByte(3);
    // Three bytes per component: id, sampling factors, quantisation table. 0x22 gives luma two
    // blocks each way per MCU and 0x11 gives chroma one, which must match the four luma and two
    // chroma blocks that encodeStrip writes.
    for (const std::uint8_t byte : {1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1})
    {
        writer.writeByte(byte);
    }

    // 2 + 2 * 29 + 2 * 179 = 418. In the first byte of each table the high nibble is the class (0
    // DC, 1 AC) and the low nibble the id.
    writer.writeMarker(0xC4, 418); // DHT
    writeHuffmanTable(writer, 0x00, kDcLuminanceBits, kDcLuminanceValues);
    writeHuffmanTable(writer, 0x10, kAcLuminanceBits, kAcLuminanceValues);
    writeHuffmanTable(writer, 0x01, kDcChrominanceBits, kDcChrominanceValues);
    writeHuffmanTable(writer, 0x11, kAcChrominanceBits, kAcChrominanceValues);

    writer.writeMarker(0xDA, 12); // SOS
    // The component count, then id and table selector for each: 0x00 picks DC and AC table 0 for
    // luma, 0x11 picks table 1 of both for chroma. The closing 0, 63, 0 are the fixed baseline
    // values for a scan over all coefficients.
    for (const std::uint8_t byte : {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0})
    {
        writer.writeByte(byte);
    }

    const Divisors luminanceDivisors(luminance);
    const Divisors chrominanceDivisors(chrominance);
    const SymbolCodes dcLuminanceSymbols = symbolCodesOf(dcLuminance);
    const SymbolCodes acLuminanceSymbols = symbolCodesOf(acLuminance);
    const SymbolCodes dcChrominanceSymbols = symbolCodesOf(dcChrominance);
    const SymbolCodes acChrominanceSymbols = symbolCodesOf(acChrominance);
    BitSink sink(writer.bytes());
    // Holds pointers to the locals above, which must outlive the loop. The same object serves all
    // strips, so the DC predictors carry on from one to the next, as a scan without restart
    // intervals requires.
    StripCoders coders{&luminanceDivisors,  &chrominanceDivisors,  &dcLuminanceSymbols,
                       &acLuminanceSymbols, &dcChrominanceSymbols, &acChrominanceSymbols};
    const Strip strip{stripY, stripCb, stripCr, paddedW};
    for (std::size_t top = 0; top < paddedH; top += 16)
    {
        // Overwrites the previous strip, so its coding must be complete before the next
        // conversion.
        convertStrip(top);
        kernels.strip(strip, coders, sink);
    }
    // The scan data has to be ended before the EOI marker is appended to the same vector.
    sink.finish();
    writer.writeMarker(0xD9, 0); // EOI
    // bytes() returns a reference to the writer's member, so without the move the whole file would
    // be copied.
    return std::move(writer.bytes());
}

} // namespace zq
