// Baseline sequential JPEG encoding: colour conversion, 2x2 chroma averaging, float DCT, standard Huffman
// coding with byte stuffing.
#include "core/JpegEncoder.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zq
{

const std::array<std::uint8_t, 64> kJpegZigZag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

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

constexpr std::array<std::uint8_t, 16> kDcLuminanceBits = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 12> kDcLuminanceValues = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::array<std::uint8_t, 16> kDcChrominanceBits = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 12> kDcChrominanceValues = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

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

// Basis C[u][x] = c(u) cos((2x + 1) u pi / 16), computed once in double and kept as float; also transposed,
// so that both passes run along contiguous rows.
struct DctBasis
{
    alignas(32) std::array<float, 64> c{};
    alignas(32) std::array<float, 64> transposed{};              // [x][u]
    alignas(32) std::array<std::array<float, 8>, 64> repeated{}; // c[i] eight times, for vector registers
    DctBasis()
    {
        for (int u = 0; u < 8; ++u)
        {
            const double scale = u == 0 ? std::sqrt(1.0 / 8.0) : 0.5;
            for (int x = 0; x < 8; ++x)
            {
                const auto value = static_cast<float>(scale * std::cos((2.0 * x + 1.0) * u * std::numbers::pi / 16.0));
                c[static_cast<std::size_t>(u * 8 + x)] = value;
                transposed[static_cast<std::size_t>(x * 8 + u)] = value;
                repeated[static_cast<std::size_t>(u * 8 + x)].fill(value);
            }
        }
    }
};

const DctBasis& dctBasis()
{
    static const DctBasis basis;
    return basis;
}

// The extra bits of a value of the given category: negative values as value - 1 in that many bits.
[[gnu::always_inline]] inline std::uint32_t extraBits(std::int32_t value, int size)
{
    const std::int32_t adjusted = value < 0 ? value - 1 : value;
    return static_cast<std::uint32_t>(adjusted) & ((1u << size) - 1u);
}

// Number of bits needed for |value| (the JPEG size category).
[[gnu::always_inline]] inline int sizeCategory(std::int32_t value)
{
    return static_cast<int>(std::bit_width(static_cast<std::uint32_t>(value < 0 ? -value : value)));
}

// Nearest integer, halves away from zero, for |value| below 2^24: the same as std::round without the call.
// The fraction value - trunc(value) is exact in float at these magnitudes.
[[gnu::always_inline]] inline std::int32_t roundHalfAway(float value)
{
    auto whole = static_cast<std::int32_t>(value);
    const float fraction = value - static_cast<float>(whole);
    whole += fraction >= 0.5f ? 1 : 0;
    whole -= fraction <= -0.5f ? 1 : 0;
    return whole;
}

// The quantisation divisors as floats (exact: they are 1..255), with their reciprocals. When every divisor is a
// power of two, a product with the reciprocal is the quotient to the bit, and much cheaper than the division;
// quality 100 makes every divisor 1.
struct Divisors
{
    alignas(32) std::array<float, 64> values{};
    alignas(32) std::array<float, 64> reciprocals{};
    bool multiply = true;

    explicit Divisors(const QuantTable& table)
    {
        for (std::size_t i = 0; i < 64; ++i)
        {
            values[i] = static_cast<float>(table[i]);
            reciprocals[i] = 1.0f / values[i];
            multiply = multiply && std::has_single_bit(static_cast<std::uint32_t>(table[i]));
        }
    }
};

// The transform and quantisation of dctQuantize, into natural order. Every sum is built in the same order as
// the textbook double loop (x, then y, from zero), so the results are the same to the bit; only the loops
// are turned so that the eight outputs of a row are computed side by side.
[[gnu::always_inline]] inline void dctQuantizeBody(const DctBasis& basis, const float* block, const Divisors& divisors,
                                                   std::int32_t* natural)
{
    alignas(32) float rows[64];
    for (int y = 0; y < 8; ++y)
    {
        alignas(32) float sum[8] = {};
        for (int x = 0; x < 8; ++x)
        {
            const float sample = block[y * 8 + x];
            for (int u = 0; u < 8; ++u)
            {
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
            const float weight = basis.c[static_cast<std::size_t>(v * 8 + y)];
            for (int u = 0; u < 8; ++u)
            {
                sum[u] += weight * rows[y * 8 + u];
            }
        }
        for (std::size_t u = 0; u < 8; ++u)
        {
            const std::size_t i = static_cast<std::size_t>(v) * 8 + u;
            natural[i] =
                roundHalfAway(divisors.multiply ? sum[u] * divisors.reciprocals[i] : sum[u] / divisors.values[i]);
        }
    }
}

void dctQuantizeNatural(const float* block, const Divisors& divisors, std::int32_t* natural)
{
    dctQuantizeBody(dctBasis(), block, divisors, natural);
}

// One row of pixels to its Y, Cb and Cr samples. The weights keep every result within 0..255 for bytes in,
// so no clamp is needed: the largest sums are 255 * 65536 + 32768 and 8421375 + 255 * 32768, the smallest
// 65535.
[[gnu::always_inline]] inline void convertRowBody(const std::uint8_t* source, std::size_t count, std::uint8_t* outY,
                                                  std::uint8_t* outCb, std::uint8_t* outCr)
{
    for (std::size_t x = 0; x < count; ++x)
    {
        const int r = source[3 * x];
        const int g = source[3 * x + 1];
        const int b = source[3 * x + 2];
        outY[x] = static_cast<std::uint8_t>((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
        outCb[x] = static_cast<std::uint8_t>((32768 * b - 21709 * g - 11059 * r + 8421375) >> 16);
        outCr[x] = static_cast<std::uint8_t>((32768 * r - 27439 * g - 5329 * b + 8421375) >> 16);
    }
}

void convertRow(const std::uint8_t* source, std::size_t count, std::uint8_t* outY, std::uint8_t* outCb,
                std::uint8_t* outCr)
{
    convertRowBody(source, count, outY, outCb, outCr);
}

// For each symbol, its code shifted left by the number of extra bits that follow it (the symbol's low four
// bits, its size) and the length of both, so that a coefficient is one write of its code and extra bits
// together. The entries go by size, then run (16 * size + run): a coefficient's entry is its run added to a
// value computed beforehand with the other coefficients of its block.
struct SymbolCode
{
    std::uint32_t bits;
    std::uint32_t length;
};
using SymbolCodes = std::array<SymbolCode, 256>;

constexpr std::size_t symbolEntry(std::size_t run, std::size_t size)
{
    return 16 * size + run;
}

SymbolCodes symbolCodesOf(const HuffmanCodes& codes)
{
    SymbolCodes out{};
    for (std::size_t symbol = 0; symbol < 256; ++symbol)
    {
        const auto size = static_cast<std::int32_t>(symbol & 15u);
        out[symbolEntry(symbol >> 4, symbol & 15u)] = {static_cast<std::uint32_t>(codes[symbol].code) << size,
                                                       codes[symbol].length + static_cast<std::uint32_t>(size)};
    }
    return out;
}

// The bit writer's working state, copied into locals while a block is coded: byte stores could otherwise
// alias it and force it through memory on every write. Bits enter at the bottom of a 64-bit buffer; a flush
// stores its waiting bits as eight bytes and moves on by the whole bytes among them, without a branch. The
// 0x00 that must follow every 0xFF byte of the scan is put in when the bytes leave the scratch area.
struct BitCursor
{
    std::uint8_t* at;
    std::uint64_t buffer; // the waiting bits are the low `count` bits; the bits above them are stale
    std::uint64_t count;  // 0..7 after a flush

    // `bits` (0..32) bits of value, which holds no bits above them; count + bits must stay within 64.
    [[gnu::always_inline]] void put(std::uint32_t value, std::uint32_t bits)
    {
        buffer = (buffer << bits) | value;
        count += bits;
    }

    // Eight bytes are written, of which the whole ones count; the next flush writes over the others.
    [[gnu::always_inline]] void flush()
    {
        const std::uint64_t word = buffer << ((64 - count) & 63);
        const std::uint64_t bigEndian = std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
        std::memcpy(at, &bigEndian, sizeof bigEndian);
        at += count >> 3;
        count &= 7;
    }
};

// Entropy-coded output: bytes gather in a small scratch area that is appended to the output vector, with the
// stuffed 0x00 after each 0xFF, when it fills; so the vector never has to be zero-filled ahead of the writes.
class BitSink
{
public:
    explicit BitSink(std::vector<std::uint8_t>& out) : mOut(out) {}
    BitSink(const BitSink&) = delete;
    BitSink& operator=(const BitSink&) = delete;

    // A block needs at most 20 + 63 * 26 bits, and a flush writes 8 bytes.
    static constexpr std::size_t kBlockRoom = 256;

    // The state to write one block with; room for kBlockRoom bytes is guaranteed.
    [[gnu::always_inline]] BitCursor begin()
    {
        if (static_cast<std::size_t>(mScratch.data() + mScratch.size() - mCursor.at) < kBlockRoom)
        {
            drain();
        }
        return mCursor;
    }
    [[gnu::always_inline]] void end(const BitCursor& cursor) { mCursor = cursor; }

    // Completes a partial byte with 1 bits and hands everything to the output vector.
    void finish()
    {
        BitCursor cursor = begin();
        const std::uint32_t fill = (8 - cursor.count % 8) % 8;
        cursor.put((1u << fill) - 1u, fill);
        cursor.flush();
        end(cursor);
        drain();
    }

private:
    void drain()
    {
        const std::uint8_t* from = mScratch.data();
        const std::uint8_t* const end = mCursor.at;
        while (from != end)
        {
            const auto* mark =
                static_cast<const std::uint8_t*>(std::memchr(from, 0xFF, static_cast<std::size_t>(end - from)));
            if (mark == nullptr)
            {
                mOut.insert(mOut.end(), from, end);
                break;
            }
            mOut.insert(mOut.end(), from, mark + 1);
            mOut.push_back(0x00);
            from = mark + 1;
        }
        mCursor.at = mScratch.data();
    }

    std::vector<std::uint8_t>& mOut;
    std::array<std::uint8_t, 32768> mScratch;
    BitCursor mCursor{mScratch.data(), 0, 0};
};

// A quantised block ready for the entropy coder: symbolEntry(0, size category) and the extra bits of every
// coefficient by natural index, the DC value, and which zig-zag positions 1..63 hold a non-zero coefficient.
struct PreparedBlock
{
    alignas(32) std::uint32_t entries[64];
    alignas(32) std::uint32_t extras[64];
    std::uint64_t nonZero; // bit k: zig-zag position k
    std::int32_t dc;
};

void prepareBlock(const std::int32_t* natural, PreparedBlock& out)
{
    for (std::size_t k = 0; k < 64; ++k)
    {
        const int size = sizeCategory(natural[k]);
        out.entries[k] = static_cast<std::uint32_t>(symbolEntry(0, static_cast<std::size_t>(size)));
        out.extras[k] = extraBits(natural[k], size);
    }
    out.nonZero = 0;
    for (std::size_t k = 1; k < 64; ++k)
    {
        out.nonZero |= static_cast<std::uint64_t>(natural[kJpegZigZag[k]] != 0) << k;
    }
    out.dc = natural[0];
}

// The next non-zero AC coefficient of the mask: its code and extra bits. Runs of 16 zeros or more before it
// are written here, each code flushed on its own (rare; a flush is due after at most two codes).
[[gnu::always_inline]] inline void putCoefficient(BitCursor& bits, const PreparedBlock& block, const SymbolCodes& ac,
                                                  std::uint64_t& nonZero, std::size_t& last)
{
    const auto position = static_cast<std::size_t>(std::countr_zero(nonZero));
    nonZero &= nonZero - 1;
    std::size_t run = position - last - 1;
    last = position;
    if (run >= 16) [[unlikely]]
    {
        do
        {
            bits.flush();
            bits.put(ac[symbolEntry(15, 0)].bits, ac[symbolEntry(15, 0)].length);
            run -= 16;
        } while (run >= 16);
        bits.flush();
    }
    const std::size_t natural = kJpegZigZag[position];
    const SymbolCode& code = ac[block.entries[natural] + run];
    bits.put(code.bits | block.extras[natural], code.length);
}

// Codes one prepared block as encodeBlock does. The non-zero AC coefficients are found through the bit
// mask, so the runs of zeros cost no branch per coefficient. Between flushes, which leave at most 7 bits: an AC
// code with its extra bits takes at most 16 + 10 bits, so two fit; the block's first flush also takes the
// previous block's end code (at most 4 bits) and its DC code (at most 11 + 11 bits) with one AC code.
[[gnu::always_inline]] inline void codePreparedBody(BitSink& sink, const PreparedBlock& block, const SymbolCodes& dc,
                                                    const SymbolCodes& ac, std::int32_t& predictor)
{
    BitCursor bits = sink.begin();
    const std::int32_t difference = block.dc - predictor;
    predictor = block.dc;
    const int dcSize = sizeCategory(difference);
    const SymbolCode& dcCode = dc[symbolEntry(0, static_cast<std::size_t>(dcSize))];
    bits.put(dcCode.bits | extraBits(difference, dcSize), dcCode.length);
    std::uint64_t nonZero = block.nonZero;
    std::size_t last = 0; // position of the last coefficient coded
    if (nonZero != 0)
    {
        putCoefficient(bits, block, ac, nonZero, last);
    }
    bits.flush();
    while (nonZero != 0)
    {
        putCoefficient(bits, block, ac, nonZero, last);
        if (nonZero != 0)
        {
            putCoefficient(bits, block, ac, nonZero, last);
        }
        bits.flush();
    }
    if (last != 63)
    {
        bits.put(ac[symbolEntry(0, 0)].bits, ac[symbolEntry(0, 0)].length);
    }
    sink.end(bits);
}

// One row of MCUs (16 rows of the three planes) and what coding it needs and keeps.
struct Strip
{
    const std::uint8_t* y;
    const std::uint8_t* cb;
    const std::uint8_t* cr;
    std::size_t stride; // the padded width
};

struct StripCoders
{
    const Divisors* lumaDivisors;
    const Divisors* chromaDivisors;
    const SymbolCodes* dcLuminance;
    const SymbolCodes* acLuminance;
    const SymbolCodes* dcChrominance;
    const SymbolCodes* acChrominance;
    std::int32_t predictorY = 0;
    std::int32_t predictorCb = 0;
    std::int32_t predictorCr = 0;
};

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
        const std::uint8_t* upper = at + 2 * y * stride;
        const std::uint8_t* lower = upper + stride;
        for (std::size_t x = 0; x < 8; ++x)
        {
            const int bias = (x & 1) == 0 ? 1 : 2;
            const int sum = upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1] + bias;
            block[y * 8 + x] = static_cast<float>(sum >> 2) - 128.0f;
        }
    }
}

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
        chromaSamples(strip.cb + left, strip.stride, block);
        codeSamples(sink, block, *coders.chromaDivisors, *coders.dcChrominance, *coders.acChrominance,
                    coders.predictorCb);
        chromaSamples(strip.cr + left, strip.stride, block);
        codeSamples(sink, block, *coders.chromaDivisors, *coders.dcChrominance, *coders.acChrominance,
                    coders.predictorCr);
    }
}

#if defined(__x86_64__)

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

#endif

using ConvertFunction = void (*)(const std::uint8_t*, std::size_t, std::uint8_t*, std::uint8_t*, std::uint8_t*);
using StripFunction = void (*)(const Strip&, StripCoders&, BitSink&);

struct Kernels
{
    ConvertFunction convert = &convertRow;
    StripFunction strip = &encodeStrip;
};

bool processorHasAvx2()
{
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
#else
    return false;
#endif
}

Kernels kernelsOf(JpegKernels choice)
{
#if defined(__x86_64__)
    if (choice == JpegKernels::avx2)
    {
        return {&convertRowAvx2, &encodeStripAvx2};
    }
#endif
    (void)choice;
    return {};
}

void writeQuantTable(JpegWriter& writer, std::uint8_t id, const QuantTable& table)
{
    writer.writeByte(id);
    for (const std::uint8_t natural : kJpegZigZag)
    {
        writer.writeByte(static_cast<std::uint8_t>(table[natural]));
    }
}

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

QuantTable scaledQuantTable(std::span<const std::uint8_t, 64> base, int quality)
{
    const int q = std::clamp(quality, 1, 100);
    const int s = q < 50 ? 5000 / q : 200 - 2 * q;
    QuantTable table{};
    for (std::size_t i = 0; i < 64; ++i)
    {
        table[i] = std::clamp((base[i] * s + 50) / 100, 1, 255);
    }
    return table;
}

HuffmanCodes buildHuffmanCodes(std::span<const std::uint8_t, 16> bitCounts, std::span<const std::uint8_t> values)
{
    HuffmanCodes codes{};
    std::uint32_t code = 0;
    std::size_t k = 0;
    for (int length = 1; length <= 16; ++length)
    {
        for (int i = 0; i < bitCounts[static_cast<std::size_t>(length - 1)] && k < values.size(); ++i, ++k)
        {
            codes[values[k]] = {static_cast<std::uint16_t>(code), static_cast<std::uint8_t>(length)};
            ++code;
        }
        code <<= 1;
    }
    return codes;
}

std::array<std::int32_t, 64> dctQuantize(const std::array<float, 64>& block, const QuantTable& table)
{
    const Divisors divisors(table);
    std::array<std::int32_t, 64> natural{};
    dctQuantizeNatural(block.data(), divisors, natural.data());
    std::array<std::int32_t, 64> zigzag{};
    for (std::size_t k = 0; k < 64; ++k)
    {
        zigzag[k] = natural[kJpegZigZag[k]];
    }
    return zigzag;
}

void JpegWriter::writeBits(std::uint32_t value, int count)
{
    if (count <= 0)
    {
        return;
    }
    mBitBuffer = (mBitBuffer << count) | (value & ((1u << count) - 1u));
    mBitCount += count;
    while (mBitCount >= 8)
    {
        const auto byte = static_cast<std::uint8_t>(mBitBuffer >> (mBitCount - 8));
        mOut.push_back(byte);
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

void JpegWriter::encodeBlock(const std::array<float, 64>& block, const QuantTable& table, const HuffmanCodes& dc,
                             const HuffmanCodes& ac, std::int32_t& predictor)
{
    const std::array<std::int32_t, 64> coefficients = dctQuantize(block, table);

    const std::int32_t difference = coefficients[0] - predictor;
    predictor = coefficients[0];
    const int dcSize = sizeCategory(difference);
    writeBits(dc[static_cast<std::size_t>(dcSize)].code, dc[static_cast<std::size_t>(dcSize)].length);
    writeBits(extraBits(difference, dcSize), dcSize);

    int run = 0;
    for (std::size_t k = 1; k < 64; ++k)
    {
        const std::int32_t value = coefficients[k];
        if (value == 0)
        {
            ++run;
            continue;
        }
        while (run >= 16)
        {
            writeBits(ac[0xF0].code, ac[0xF0].length);
            run -= 16;
        }
        const int size = sizeCategory(value);
        const HuffmanCode& code = ac[static_cast<std::size_t>((run << 4) | size)];
        writeBits(code.code, code.length);
        writeBits(extraBits(value, size), size);
        run = 0;
    }
    if (run > 0)
    {
        writeBits(ac[0x00].code, ac[0x00].length);
    }
}

void JpegWriter::flushBits()
{
    if (mBitCount > 0)
    {
        const int fill = 8 - mBitCount;
        writeBits((1u << fill) - 1u, fill);
    }
}

bool jpegKernelsAvailable(JpegKernels kernels)
{
    return kernels == JpegKernels::portable || processorHasAvx2();
}

std::vector<std::uint8_t> encodeJpeg(int width, int height, std::span<const std::uint8_t> rgb, int quality)
{
    return encodeJpegWith(processorHasAvx2() ? JpegKernels::avx2 : JpegKernels::portable, width, height, rgb, quality);
}

std::vector<std::uint8_t> encodeJpegWith(JpegKernels kernelChoice, int width, int height,
                                         std::span<const std::uint8_t> rgb, int quality)
{
    if (!jpegKernelsAvailable(kernelChoice) || width < 1 || width > 65535 || height < 1 || height > 65535)
    {
        return {};
    }
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    if (rgb.size() / 3 / w < h)
    {
        return {};
    }

    // The padded picture is converted one row of MCUs (16 pixel rows) at a time into three strips; the
    // last column and row repeat into the padding.
    const std::size_t paddedW = (w + 15) / 16 * 16;
    const std::size_t paddedH = (h + 15) / 16 * 16;
    std::vector<std::uint8_t> strips(paddedW * 16 * 3);
    std::uint8_t* const stripY = strips.data();
    std::uint8_t* const stripCb = stripY + paddedW * 16;
    std::uint8_t* const stripCr = stripCb + paddedW * 16;
    const Kernels kernels = kernelsOf(kernelChoice);
    const auto convertStrip = [&](std::size_t top)
    {
        for (std::size_t row = 0; row < 16; ++row)
        {
            const std::uint8_t* source = &rgb[std::min(top + row, h - 1) * w * 3];
            std::uint8_t* outY = stripY + row * paddedW;
            std::uint8_t* outCb = stripCb + row * paddedW;
            std::uint8_t* outCr = stripCr + row * paddedW;
            kernels.convert(source, w, outY, outCb, outCr);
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

    writer.writeMarker(0xDB, 132); // DQT
    writeQuantTable(writer, 0, luminance);
    writeQuantTable(writer, 1, chrominance);

    writer.writeMarker(0xC0, 17); // SOF0
    writer.writeByte(8);
    writer.writeWord(static_cast<std::uint16_t>(height));
    writer.writeWord(static_cast<std::uint16_t>(width));
    writer.writeByte(3);
    for (const std::uint8_t byte : {1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1})
    {
        writer.writeByte(byte);
    }

    writer.writeMarker(0xC4, 418); // DHT
    writeHuffmanTable(writer, 0x00, kDcLuminanceBits, kDcLuminanceValues);
    writeHuffmanTable(writer, 0x10, kAcLuminanceBits, kAcLuminanceValues);
    writeHuffmanTable(writer, 0x01, kDcChrominanceBits, kDcChrominanceValues);
    writeHuffmanTable(writer, 0x11, kAcChrominanceBits, kAcChrominanceValues);

    writer.writeMarker(0xDA, 12); // SOS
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
    StripCoders coders{&luminanceDivisors,  &chrominanceDivisors,  &dcLuminanceSymbols,
                       &acLuminanceSymbols, &dcChrominanceSymbols, &acChrominanceSymbols};
    const Strip strip{stripY, stripCb, stripCr, paddedW};
    for (std::size_t top = 0; top < paddedH; top += 16)
    {
        convertStrip(top);
        kernels.strip(strip, coders, sink);
    }
    sink.finish();
    writer.writeMarker(0xD9, 0); // EOI
    return std::move(writer.bytes());
}

} // namespace zq
