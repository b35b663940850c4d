// The program's own baseline JPEG encoder: JFIF, 4:2:0, standard tables scaled by quality, exact float DCT.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zq
{

/// 64 quantisation divisors (1..255) in natural row-major order.
using QuantTable = std::array<std::int32_t, 64>;

struct HuffmanCode
{
    std::uint16_t code = 0;
    std::uint8_t length = 0; // 0: the symbol has no code
};

/// Codes for each of the 256 symbols.
using HuffmanCodes = std::array<HuffmanCode, 256>;

/// Natural index of each zig-zag position.
extern const std::array<std::uint8_t, 64> kJpegZigZag;

/// The base table scaled for quality (clamped to 1..100); quality 50 keeps it, 100 gives all ones.
QuantTable scaledQuantTable(std::span<const std::uint8_t, 64> base, int quality);

/// Canonical codes from the 16 per-length counts and the symbols in code order.
HuffmanCodes buildHuffmanCodes(std::span<const std::uint8_t, 16> bitCounts, std::span<const std::uint8_t> values);

/// Forward DCT of one block of level-shifted samples (natural order) and quantisation; the result is in
/// zig-zag order.
std::array<std::int32_t, 64> dctQuantize(const std::array<float, 64>& block, const QuantTable& table);

/// Appends markers and entropy-coded data to a byte vector.
class JpegWriter
{
public:
    /// Appends the low `count` bits of value (count 0..16), most significant first; a 0x00 follows every
    /// 0xFF byte that leaves the bit buffer.
    void writeBits(std::uint32_t value, int count);
    /// FF, marker and, when length is not 0, the big-endian segment length (which counts itself).
    void writeMarker(std::uint8_t marker, std::uint16_t length);
    void writeByte(std::uint8_t value) { mOut.push_back(value); }
    void writeWord(std::uint16_t value);
    /// Transforms, quantises and codes one block; the predictor becomes the block's DC. The plain form of the
    /// encoder's block coding: the tests hold the encoder's own, faster code to its bits.
    void encodeBlock(const std::array<float, 64>& block, const QuantTable& table, const HuffmanCodes& dc,
                     const HuffmanCodes& ac, std::int32_t& predictor);
    /// Fills a partial byte with 1 bits (the end of a scan coded with writeBits, as the tests do).
    void flushBits();

    std::vector<std::uint8_t>& bytes() { return mOut; }

private:
    std::vector<std::uint8_t> mOut;
    std::uint32_t mBitBuffer = 0;
    int mBitCount = 0;
};

/// A complete JFIF file for width x height RGB pixels (3 bytes each, rows top-down, no padding), or an
/// empty vector when a side is outside 1..65535 or rgb is too short.
std::vector<std::uint8_t> encodeJpeg(int width, int height, std::span<const std::uint8_t> rgb, int quality);

/// The encoder's code paths: portable C++, and vector code for x86-64 processors with AVX2, BMI1 and BMI2.
/// encodeJpeg takes the fastest one the processor has; all make the same file to the bit.
enum class JpegKernels
{
    portable,
    avx2,
};

bool jpegKernelsAvailable(JpegKernels kernels);

/// encodeJpeg on the given path, for tests and benchmarks; empty when the processor cannot run it.
std::vector<std::uint8_t> encodeJpegWith(JpegKernels kernels, int width, int height, std::span<const std::uint8_t> rgb,
                                         int quality);

} // namespace zq
