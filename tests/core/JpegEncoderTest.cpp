// The JPEG encoder's files: headers and tables as written, bit packing and stuffing, and pictures that a
// third-party decoder (stb_image) reads back close to the source.
#include "core/JpegEncoder.hpp"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// The example quantisation tables of the JPEG standard in natural order, and the zig-zag sequence, kept
// here on their own so that a mistake in the encoder's copies cannot cancel out.
constexpr std::array<int, 64> kLuminance = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                            14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                            18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                            49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominance = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                              24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
constexpr std::array<int, 64> kZigZag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

struct Segment
{
    std::uint8_t marker;
    std::size_t offset; // of the segment's payload, after the length
    std::size_t length; // payload bytes
};

// The marker segments up to and including SOS, in file order.
std::vector<Segment> headerSegments(const Bytes& file)
{
    std::vector<Segment> segments;
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF)
    {
        const std::size_t length = static_cast<std::size_t>(file[at + 2] << 8 | file[at + 3]);
        segments.push_back({file[at + 1], at + 4, length - 2});
        if (file[at + 1] == 0xDA)
        {
            break;
        }
        at += 2 + length;
    }
    return segments;
}

const Segment* findSegment(const std::vector<Segment>& segments, std::uint8_t marker)
{
    const auto it =
        std::find_if(segments.begin(), segments.end(), [&](const Segment& s) { return s.marker == marker; });
    return it == segments.end() ? nullptr : &*it;
}

// A picture with smooth colour, sharp grey detail and a little noise: the kinds of content a game frame has.
Bytes testPicture(int width, int height)
{
    Bytes rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-3, 3);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const bool checker = ((x / 5) + (y / 5)) % 2 == 0 && x > width / 2;
            const int detail = checker ? 40 : 0;
            std::uint8_t* p =
                &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
            p[0] = static_cast<std::uint8_t>(
                std::clamp(30 + x * 180 / std::max(width, 1) + detail + noise(random), 0, 255));
            p[1] = static_cast<std::uint8_t>(
                std::clamp(60 + y * 150 / std::max(height, 1) + detail + noise(random), 0, 255));
            p[2] = static_cast<std::uint8_t>(
                std::clamp(static_cast<int>(128 + 100 * std::sin(x * 0.02 + y * 0.03)) + detail, 0, 255));
        }
    }
    return rgb;
}

struct Decoded
{
    int width = 0;
    int height = 0;
    Bytes rgb;
};

Decoded decode(const Bytes& file)
{
    Decoded out;
    int components = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &out.width, &out.height, &components, 3);
    if (pixels != nullptr)
    {
        out.rgb.assign(pixels, pixels + static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3);
        stbi_image_free(pixels);
    }
    return out;
}

double psnr(const Bytes& a, const Bytes& b)
{
    double squares = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        squares += d * d;
    }
    const double mse = squares / static_cast<double>(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

struct RoundTripCase
{
    const char* name;
    int width;
    int height;
    int quality;
    double minimumPsnr;
};

void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << c.width << "x" << c.height << " quality " << c.quality;
}

class JpegRoundTripTest : public testing::TestWithParam<RoundTripCase>
{
};

// Thresholds: libjpeg's cjpeg at its closest settings (-dct float -sample 2x2), decoded by the same
// stb_image, reaches 52.9 dB on the one-pixel picture, 44.2 dB on the partial blocks, 44.5 dB on the frame
// at quality 100 and 32.5 dB at quality 50; the encoder under test matches each within 0.05 dB, and gives
// 45.9 dB on the 65535-pixel row that libjpeg refuses. What is lost at quality 100 is the integer colour
// conversion and the 2x2 chroma averaging of the noise, not the coder. Each threshold sits about one dB
// below the reference figure: a wrong basis, table, zig-zag, code or padding lands far below (under
// 20 dB), while decoder-side rounding has room.
TEST_P(JpegRoundTripTest, decodesCloseToTheSource)
{
    const RoundTripCase c = GetParam();
    const Bytes rgb = testPicture(c.width, c.height);
    const Bytes file = zq::encodeJpeg(c.width, c.height, rgb, c.quality);
    ASSERT_GT(file.size(), 4u);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file[file.size() - 1], 0xD9);

    const std::vector<Segment> segments = headerSegments(file);
    const Segment* frame = findSegment(segments, 0xC0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(file[frame->offset + 1] << 8 | file[frame->offset + 2], c.height) << "SOF0 keeps the real size";
    EXPECT_EQ(file[frame->offset + 3] << 8 | file[frame->offset + 4], c.width);

    const Decoded decoded = decode(file);
    ASSERT_EQ(decoded.width, c.width) << stbi_failure_reason();
    ASSERT_EQ(decoded.height, c.height);
    EXPECT_GE(psnr(rgb, decoded.rgb), c.minimumPsnr);
}

INSTANTIATE_TEST_SUITE_P(Pictures, JpegRoundTripTest,
                         testing::Values(RoundTripCase{"onePixel", 1, 1, 100, 51.0},
                                         RoundTripCase{"frame1280x720", 1280, 720, 100, 43.5},
                                         RoundTripCase{"partialBlocks", 37, 19, 100, 43.0},
                                         RoundTripCase{"widestRow", 65535, 1, 100, 44.5},
                                         RoundTripCase{"quality50", 1280, 720, 50, 31.5}),
                         [](const testing::TestParamInfo<RoundTripCase>& param) { return param.param.name; });

TEST(JpegEncoderTest, headersFollowTheBaselineLayout)
{
    const Bytes file = zq::encodeJpeg(1, 1, Bytes{10, 20, 30}, 100);
    const std::vector<Segment> segments = headerSegments(file);
    std::string order;
    for (const Segment& s : segments)
    {
        order += std::to_string(s.marker) + ":" + std::to_string(s.length + 2) + " ";
    }
    // APP0 16, DQT 132, SOF0 17, DHT 418, SOS 12 (lengths count themselves).
    EXPECT_EQ(order, "224:16 219:132 192:17 196:418 218:12 ");
    const Segment& app0 = segments.at(0);
    EXPECT_EQ(Bytes(file.begin() + static_cast<long>(app0.offset), file.begin() + static_cast<long>(app0.offset + 14)),
              (Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    const Segment& sof = segments.at(2);
    EXPECT_EQ(
        Bytes(file.begin() + static_cast<long>(sof.offset + 5), file.begin() + static_cast<long>(sof.offset + 15)),
        (Bytes{3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
    const Segment& sos = segments.at(4);
    EXPECT_EQ(Bytes(file.begin() + static_cast<long>(sos.offset), file.begin() + static_cast<long>(sos.offset + 10)),
              (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
}

struct QualityCase
{
    int quality;
    int (*expected)(int base);
};

TEST(JpegEncoderTest, qualityScalesTheStandardTables)
{
    const QualityCase cases[] = {
        {100, [](int) { return 1; }},
        {50, [](int base) { return base; }},
        {10, [](int base) { return std::min(5 * base, 255); }},
        {75, [](int base) { return std::max((base * 50 + 50) / 100, 1); }},
        {0, [](int base) { return std::min(50 * base, 255); }}, // clamped to quality 1
        {250, [](int) { return 1; }},                           // clamped to quality 100
    };
    for (const QualityCase& c : cases)
    {
        const Bytes file = zq::encodeJpeg(1, 1, Bytes{0, 0, 0}, c.quality);
        const std::vector<Segment> segments = headerSegments(file);
        const Segment* dqt = findSegment(segments, 0xDB);
        ASSERT_NE(dqt, nullptr);
        const std::uint8_t* p = &file[dqt->offset];
        ASSERT_EQ(p[0], 0) << "luminance table first";
        ASSERT_EQ(p[65], 1) << "chrominance table second";
        for (int k = 0; k < 64; ++k)
        {
            const std::size_t natural = static_cast<std::size_t>(kZigZag[static_cast<std::size_t>(k)]);
            EXPECT_EQ(p[1 + k], c.expected(kLuminance[natural])) << "quality " << c.quality << " zig-zag " << k;
            EXPECT_EQ(p[66 + k], c.expected(kChrominance[natural])) << "quality " << c.quality << " zig-zag " << k;
        }
    }
}

TEST(JpegEncoderTest, huffmanCodesAreCanonical)
{
    // The standard luminance DC table: the codes listed in the standard for categories 0..11.
    const std::array<std::uint8_t, 16> bits = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    const std::array<std::uint8_t, 12> values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const zq::HuffmanCodes codes = zq::buildHuffmanCodes(bits, values);
    const std::array<const char*, 12> expected = {"00",   "010",   "011",    "100",     "101",      "110",
                                                  "1110", "11110", "111110", "1111110", "11111110", "111111110"};
    for (std::size_t symbol = 0; symbol < expected.size(); ++symbol)
    {
        std::string text;
        for (int b = codes[symbol].length - 1; b >= 0; --b)
        {
            text += ((codes[symbol].code >> b) & 1) != 0 ? '1' : '0';
        }
        EXPECT_EQ(text, expected[symbol]) << "symbol " << symbol;
    }
    EXPECT_EQ(codes[12].length, 0) << "symbols outside the list get no code";
}

TEST(JpegEncoderTest, bitsArePackedMostSignificantFirstWithStuffing)
{
    struct Write
    {
        std::uint32_t value;
        int count;
    };
    struct Case
    {
        std::vector<Write> writes;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {{{0b101, 3}, {0b10110, 5}}, {0b10110110}},
        {{{0xFF, 8}}, {0xFF, 0x00}},
        {{{0xFFFF, 16}}, {0xFF, 0x00, 0xFF, 0x00}},
        {{{0x3, 2}, {0x0, 1}}, {0b11011111}}, // the last byte is completed with ones
        {{{0x7F, 7}}, {0xFF, 0x00}},          // completing with ones can make a 0xFF that is stuffed too
        {{{0x1FF, 4}}, {0xFF, 0x00}},         // only the low bits of the value count
        {{{0x12345, 16}, {0x1, 1}}, {0x23, 0x45, 0xFF, 0x00}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        zq::JpegWriter writer;
        for (const Write& w : cases[i].writes)
        {
            writer.writeBits(w.value, w.count);
        }
        writer.flushBits();
        EXPECT_EQ(writer.bytes(), cases[i].expected) << "case " << i;
    }
}

TEST(JpegEncoderTest, entropyDataStuffsEveryFF)
{
    // Noise at quality 100 gives long codes and large values: plenty of 0xFF bytes in the scan.
    const int width = 64;
    const int height = 48;
    Bytes rgb(static_cast<std::size_t>(width * height * 3));
    std::mt19937 random(11);
    for (std::uint8_t& byte : rgb)
    {
        byte = static_cast<std::uint8_t>(random());
    }
    const Bytes file = zq::encodeJpeg(width, height, rgb, 100);
    const std::vector<Segment> segments = headerSegments(file);
    const Segment* sos = findSegment(segments, 0xDA);
    ASSERT_NE(sos, nullptr);
    int stuffed = 0;
    for (std::size_t i = sos->offset + sos->length; i + 2 < file.size(); ++i)
    {
        if (file[i] == 0xFF)
        {
            ASSERT_EQ(file[i + 1], 0x00) << "unstuffed 0xFF at " << i;
            ++stuffed;
            ++i;
        }
    }
    EXPECT_GT(stuffed, 0) << "the picture should have produced 0xFF bytes";
    const Decoded decoded = decode(file);
    EXPECT_EQ(decoded.width, width) << stbi_failure_reason();
}

TEST(JpegEncoderTest, transformPutsEachFrequencyInItsZigZagSlot)
{
    zq::QuantTable ones{};
    ones.fill(1);
    const double pi = std::acos(-1.0);
    // A flat block: only DC, 8 times the level. Horizontal frequency 1 lies at zig-zag 1, vertical at 2.
    struct Case
    {
        int u;
        int v;
        std::size_t slot;
        int expected;
    };
    const Case cases[] = {{0, 0, 0, 8 * 50}, {1, 0, 1, 566}, {0, 1, 2, 566}, {7, 7, 63, 400}};
    for (const Case& c : cases)
    {
        std::array<float, 64> block{};
        for (int y = 0; y < 8; ++y)
        {
            for (int x = 0; x < 8; ++x)
            {
                const double horizontal = c.u == 0 ? 1.0 : std::cos((2 * x + 1) * c.u * pi / 16.0);
                const double vertical = c.v == 0 ? 1.0 : std::cos((2 * y + 1) * c.v * pi / 16.0);
                block[static_cast<std::size_t>(y * 8 + x)] =
                    static_cast<float>((c.u == 0 && c.v == 0 ? 50.0 : 100.0) * horizontal * vertical);
            }
        }
        const std::array<std::int32_t, 64> out = zq::dctQuantize(block, ones);
        for (std::size_t k = 0; k < 64; ++k)
        {
            EXPECT_EQ(out[k], k == c.slot ? c.expected : 0) << "u " << c.u << " v " << c.v << " zig-zag " << k;
        }
    }
    // Division by the table entry, then rounding to the nearest integer: -565.7 / 4 gives -141.
    std::array<float, 64> block{};
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            block[static_cast<std::size_t>(y * 8 + x)] = -static_cast<float>(100.0 * std::cos((2 * x + 1) * pi / 16.0));
        }
    }
    zq::QuantTable fours{};
    fours.fill(4);
    EXPECT_EQ(zq::dctQuantize(block, fours)[1], -141);
}

// The scan as the encoder's documented steps make it, one block at a time through JpegWriter::encodeBlock,
// with the Huffman tables read back from the file's DHT segment.
Bytes referenceScan(int width, int height, const Bytes& rgb, int quality, const Bytes& file)
{
    const int paddedW = (width + 15) / 16 * 16;
    const int paddedH = (height + 15) / 16 * 16;
    std::vector<int> planes[3];
    for (std::vector<int>& plane : planes)
    {
        plane.resize(static_cast<std::size_t>(paddedW * paddedH));
    }
    for (int y = 0; y < paddedH; ++y)
    {
        for (int x = 0; x < paddedW; ++x)
        {
            const std::uint8_t* p =
                &rgb[static_cast<std::size_t>((std::min(y, height - 1) * width + std::min(x, width - 1)) * 3)];
            const int r = p[0];
            const int g = p[1];
            const int b = p[2];
            const auto at = static_cast<std::size_t>(y * paddedW + x);
            planes[0][at] = std::clamp((19595 * r + 38470 * g + 7471 * b + 32768) >> 16, 0, 255);
            planes[1][at] = std::clamp((32768 * b - 21709 * g - 11059 * r + 8421375) >> 16, 0, 255);
            planes[2][at] = std::clamp((32768 * r - 27439 * g - 5329 * b + 8421375) >> 16, 0, 255);
        }
    }
    std::array<std::uint8_t, 64> luminanceBase{};
    std::array<std::uint8_t, 64> chrominanceBase{};
    for (std::size_t i = 0; i < 64; ++i)
    {
        luminanceBase[i] = static_cast<std::uint8_t>(kLuminance[i]);
        chrominanceBase[i] = static_cast<std::uint8_t>(kChrominance[i]);
    }
    const zq::QuantTable tables[2] = {zq::scaledQuantTable(luminanceBase, quality),
                                      zq::scaledQuantTable(chrominanceBase, quality)};
    const std::vector<Segment> segments = headerSegments(file);
    const Segment* dht = findSegment(segments, 0xC4);
    EXPECT_NE(dht, nullptr);
    zq::HuffmanCodes codes[4]; // DC 0, AC 0, DC 1, AC 1
    std::size_t at = dht->offset;
    for (zq::HuffmanCodes& table : codes)
    {
        const std::span<const std::uint8_t, 16> counts(&file[at + 1], 16);
        std::size_t total = 0;
        for (const std::uint8_t count : counts)
        {
            total += count;
        }
        table = zq::buildHuffmanCodes(counts, std::span(&file[at + 17], total));
        at += 17 + total;
    }

    zq::JpegWriter writer;
    std::int32_t predictors[3] = {0, 0, 0};
    for (int top = 0; top < paddedH; top += 16)
    {
        for (int left = 0; left < paddedW; left += 16)
        {
            for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{8, 0}, std::pair{0, 8}, std::pair{8, 8}})
            {
                std::array<float, 64> block{};
                for (int y = 0; y < 8; ++y)
                {
                    for (int x = 0; x < 8; ++x)
                    {
                        block[static_cast<std::size_t>(y * 8 + x)] =
                            static_cast<float>(
                                planes[0][static_cast<std::size_t>((top + dy + y) * paddedW + left + dx + x)]) -
                            128.0f;
                    }
                }
                writer.encodeBlock(block, tables[0], codes[0], codes[1], predictors[0]);
            }
            for (int c = 1; c < 3; ++c)
            {
                std::array<float, 64> block{};
                for (int y = 0; y < 8; ++y)
                {
                    for (int x = 0; x < 8; ++x)
                    {
                        const auto sample = [&](int sx, int sy)
                        { return planes[c][static_cast<std::size_t>((top + sy) * paddedW + left + sx)]; };
                        const int sum = sample(2 * x, 2 * y) + sample(2 * x + 1, 2 * y) + sample(2 * x, 2 * y + 1) +
                                        sample(2 * x + 1, 2 * y + 1) + (x % 2 == 0 ? 1 : 2);
                        block[static_cast<std::size_t>(y * 8 + x)] = static_cast<float>(sum >> 2) - 128.0f;
                    }
                }
                writer.encodeBlock(block, tables[1], codes[2], codes[3], predictors[c]);
            }
        }
    }
    writer.flushBits();
    return writer.bytes();
}

// Every code path of the encoder (whole rows of blocks, in vector registers where the processor has them) writes
// the same scan to the bit as the documented steps, at qualities whose divisors are all 1 and at others: on noise,
// flat areas, the corners of the colour cube and partial blocks, and on a picture whose scan is several times the
// encoder's scratch area, with many stuffed bytes.
TEST(JpegEncoderTest, everyPathWritesTheScanOfTheBlockByBlockSteps)
{
    struct Picture
    {
        int width;
        int height;
        Bytes rgb;
    };
    std::vector<Picture> pictures;
    {
        Picture p{70, 45, testPicture(70, 45)};
        std::mt19937 random(3);
        for (std::size_t i = 0; i < p.rgb.size() / 3; i += 2)
        {
            p.rgb[i] = static_cast<std::uint8_t>(random()); // noise over the left part, flat colour below it
            if (i > p.rgb.size() / 2)
            {
                p.rgb[i] = 255;
            }
        }
        pictures.push_back(std::move(p));
    }
    {
        Picture p{333, 117, Bytes(333 * 117 * 3)};
        std::mt19937 random(5);
        for (std::uint8_t& byte : p.rgb)
        {
            byte = static_cast<std::uint8_t>(random());
        }
        for (std::size_t x = 0; x < 2 * 333; ++x) // two rows of the cube's corners
        {
            for (std::size_t channel = 0; channel < 3; ++channel)
            {
                p.rgb[3 * x + channel] = ((x / 3) >> channel & 1u) != 0 ? 255 : 0;
            }
        }
        pictures.push_back(std::move(p));
    }
    for (const zq::JpegKernels kernels : {zq::JpegKernels::portable, zq::JpegKernels::avx2})
    {
        if (!zq::jpegKernelsAvailable(kernels))
        {
            continue;
        }
        for (const Picture& picture : pictures)
        {
            for (const int quality : {100, 75, 10})
            {
                SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(kernels) << ", " << picture.width << "x"
                                                << picture.height << ", quality " << quality);
                const Bytes file = zq::encodeJpegWith(kernels, picture.width, picture.height, picture.rgb, quality);
                const std::vector<Segment> segments = headerSegments(file);
                const Segment* sos = findSegment(segments, 0xDA);
                ASSERT_NE(sos, nullptr);
                const Bytes scan(file.begin() + static_cast<std::ptrdiff_t>(sos->offset + sos->length), file.end() - 2);
                const Bytes expected = referenceScan(picture.width, picture.height, picture.rgb, quality, file);
                ASSERT_EQ(scan.size(), expected.size());
                EXPECT_TRUE(scan == expected);
            }
        }
    }
}

TEST(JpegEncoderTest, invalidSizesGiveNothing)
{
    const Bytes pixels(48, 0);
    struct Case
    {
        int width;
        int height;
        std::size_t bytes;
    };
    const Case cases[] = {{0, 1, 3}, {1, 0, 3}, {-4, 4, 48}, {65536, 1, 48}, {1, 65536, 48}, {4, 4, 47}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(zq::encodeJpeg(c.width, c.height, std::span(pixels).first(c.bytes), 100).empty())
            << c.width << "x" << c.height << " from " << c.bytes << " bytes";
    }
}

} // namespace
