// The encoder's block work that the portable code and the per-processor kernels share (JpegEncoder.cpp,
// JpegEncoderX86.cpp, JpegEncoderGeneric.cpp); included by those files alone.
#pragma once

#include "core/JpegEncoder.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace zq::jpegdetail
{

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

inline const DctBasis& dctBasis()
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

using ConvertFunction = void (*)(const std::uint8_t*, std::size_t, std::uint8_t*, std::uint8_t*, std::uint8_t*);
using StripFunction = void (*)(const Strip&, StripCoders&, BitSink&);

/// The two steps a code path does its own way: a row of pixels to samples, and a strip of MCUs coded.
struct Kernels
{
    ConvertFunction convert;
    StripFunction strip;
};

/// Whether this processor runs the AVX2 kernels (AVX2, BMI1 and BMI2); false where the build has none.
bool processorHasAvx2();

/// The AVX2 kernels; null where the build has none (jpegKernelsAvailable then refuses them).
Kernels avx2Kernels();

} // namespace zq::jpegdetail
