// Picture name rule and the OZJ/OZT decoders against files written by the test kit from the byte layouts.
#include "graphics/GameImage.hpp"

#include "core/WholeFile.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

TEST(GameImagePath, NameRule)
{
    const struct
    {
        const char* name;
        const char* stored;
    } cases[] = {
        {"skin01.tga", "skin01.OZT"},
        {"skin01.TGA", "skin01.OZT"},
        {"Monster/x.Tga", "Monster/x.OZT"},
        {"hair.jpg", "hair.OZJ"},
        {"Object1\\Tree.JPG", "Object1\\Tree.OZJ"},
        {"noPoint", "noPoint.OZJ"},
        {"a.b.tga", "a.OZJ"}, // the extension is everything after the first point
        {"x.tgaa", "x.OZJ"},
        {"x.tg", "x.OZJ"},
        {"Dir.v2/x.tga", "Dir.OZJ"}, // the first point may sit in a folder name
        {"", ".OZJ"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(zq::gameImagePath(c.name), c.stored) << c.name;
    }
}

TEST(DecodeOzt, FlipsRowsAndSwapsRedAndBlueAt32Bits)
{
    // Stored bottom row first: P0 P1 (bottom), P2 P3 (top); each pixel B, G, R, A.
    const Bytes stored = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const auto image = zq::decodeOzt(zq::testkit::oztFile(2, 2, 32, stored));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->pixels, (Bytes{11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8}));
}

TEST(DecodeOzt, TwentyFourBitsGetOpaqueAlphaAndKeepColumnsApartFromRows)
{
    // 3 wide, 2 high, so that a swap of width and height or of row and column order shows.
    Bytes rgba;
    for (std::uint8_t i = 0; i < 6; ++i)
    {
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(10 * i), static_cast<std::uint8_t>(10 * i + 1),
                                 static_cast<std::uint8_t>(10 * i + 2), 77});
    }
    auto file = zq::testkit::oztFromRgba(3, 2, 24, rgba);
    file.insert(file.end(), {0xDE, 0xAD}); // bytes after the pixels are ignored
    const auto image = zq::decodeOzt(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    Bytes expected = rgba;
    for (std::size_t i = 3; i < expected.size(); i += 4)
    {
        expected[i] = 255;
    }
    EXPECT_EQ(image->pixels, expected);
}

TEST(DecodeOzt, PixelsFollowTheHeaderWhateverTheIdentificationLength)
{
    const Bytes stored = {30, 20, 10};
    const auto image = zq::decodeOzt(zq::testkit::oztFile(1, 1, 24, stored, 5));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, (Bytes{10, 20, 30, 255}));
}

TEST(DecodeOzt, Refusals)
{
    const Bytes four(4 * 4, 0x55);
    Bytes shortFile = zq::testkit::oztFile(2, 2, 32, four);
    shortFile.resize(21);
    Bytes oneByteShort = zq::testkit::oztFile(2, 2, 32, four);
    oneByteShort.pop_back();
    const struct
    {
        const char* what;
        Bytes file;
    } cases[] = {
        {"21 bytes", shortFile},
        {"empty", {}},
        {"depth 16", zq::testkit::oztFile(2, 2, 16, four)},
        {"depth 8", zq::testkit::oztFile(2, 2, 8, four)},
        {"width 0x8000", zq::testkit::oztFile(static_cast<std::int16_t>(0x8000), 1, 32, four)},
        {"width 0", zq::testkit::oztFile(0, 2, 32, four)},
        {"height 0", zq::testkit::oztFile(2, 0, 32, four)},
        {"negative height", zq::testkit::oztFile(2, -2, 32, four)},
        {"pixels one byte short", oneByteShort},
        // A header that claims about 4 GiB of pixels over 16 stored bytes must not allocate them.
        {"largest size, few bytes", zq::testkit::oztFile(32767, 32767, 32, four)},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(zq::decodeOzt(c.file)) << c.what;
    }
}

// A picture whose top half is one colour and bottom half another, in whole 16x16 blocks so that the
// encoder's colour subsampling does not mix them.
Bytes twoBandRgb(int width, int height)
{
    Bytes rgb;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            if (y < height / 2)
            {
                rgb.insert(rgb.end(), {200, 40, 40});
            }
            else
            {
                rgb.insert(rgb.end(), {30, 60, 220});
            }
        }
    }
    return rgb;
}

void expectNear(const zq::Image& image, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const auto* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    EXPECT_LE(std::abs(p[0] - r), 6) << x << "," << y;
    EXPECT_LE(std::abs(p[1] - g), 6) << x << "," << y;
    EXPECT_LE(std::abs(p[2] - b), 6) << x << "," << y;
    EXPECT_EQ(p[3], 255) << x << "," << y;
}

TEST(DecodeOzj, JpegBehindTheHeadDecodesToRgbaFromTheTop)
{
    const auto image = zq::decodeOzj(zq::testkit::ozjFromRgb(48, 32, twoBandRgb(48, 32)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 48);
    EXPECT_EQ(image->height, 32);
    ASSERT_EQ(image->pixels.size(), 48u * 32u * 4u);
    expectNear(*image, 4, 4, 200, 40, 40);
    expectNear(*image, 40, 10, 200, 40, 40);
    expectNear(*image, 4, 28, 30, 60, 220);
    expectNear(*image, 44, 20, 30, 60, 220);
}

// The decoder writes straight into the picture's own buffer; whatever the size (a 1x1 picture's output lands
// elsewhere and is copied), the pixels must be exactly those of the system's build of the same decoder.
TEST(DecodeOzj, PixelsEqualTheSystemDecodersAtEverySize)
{
    const struct
    {
        int width;
        int height;
        int quality;
    } cases[] = {{1, 1, 95}, {1, 7, 90}, {7, 1, 90}, {2, 2, 75}, {33, 17, 95}, {640, 480, 100}};
    for (const auto& c : cases)
    {
        Bytes rgb(static_cast<std::size_t>(c.width) * c.height * 3);
        for (std::size_t i = 0; i < rgb.size(); ++i)
        {
            rgb[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 5));
        }
        const Bytes ozj = zq::testkit::ozjFromRgb(c.width, c.height, rgb, c.quality);
        const auto image = zq::decodeOzj(ozj);
        ASSERT_TRUE(image) << c.width << "x" << c.height;
        int width = 0;
        int height = 0;
        int components = 0;
        stbi_uc* expected =
            stbi_load_from_memory(ozj.data() + 24, static_cast<int>(ozj.size() - 24), &width, &height, &components, 4);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->pixels, Bytes(expected, expected + static_cast<std::size_t>(width) * height * 4))
            << c.width << "x" << c.height;
        stbi_image_free(expected);
    }
}

// The JPEG with its frame header's height and width replaced.
Bytes withDeclaredSize(Bytes jpeg, std::uint16_t width, std::uint16_t height)
{
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
    {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2))
        {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// The JPEG with its luminance AC Huffman table relabelled as a second DC table, so that the scan refers to
// a table that was never defined (the decoder library would then read uninitialised tables).
Bytes withUndefinedAcTable(Bytes jpeg)
{
    for (std::size_t i = 2; i + 4 < jpeg.size(); ++i)
    {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC4)
        {
            const std::size_t end = i + 2 + ((std::size_t{jpeg[i + 2]} << 8) | jpeg[i + 3]);
            for (std::size_t q = i + 4; q + 17 <= end;)
            {
                if (jpeg[q] == 0x10)
                {
                    jpeg[q] = 0x01;
                    return jpeg;
                }
                std::size_t symbols = 0;
                for (std::size_t k = 1; k <= 16; ++k)
                {
                    symbols += jpeg[q + k];
                }
                q += 17 + symbols;
            }
        }
    }
    ADD_FAILURE() << "no AC table 0";
    return jpeg;
}

// The JPEG with a Huffman table of 300 codes defined right after its start marker.
Bytes withOversizedHuffmanTable(const Bytes& jpeg)
{
    Bytes table = {0xFF, 0xC4, 0x01, 0x3F, 0x00}; // length 2 + 17 + 300, DC table 0
    for (int i = 0; i < 14; ++i)
    {
        table.push_back(0);
    }
    table.push_back(45);
    table.push_back(255);
    table.resize(table.size() + 300, 0x01);
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A file the fuzzer found: a scan whose bits run out at a marker in the middle of a code. The decoder library
// then counts its bit buffer below zero and shifts by more than the buffer's width; the decode must end either
// way without that (this test runs under the undefined-behaviour checks).
TEST(DecodeOzj, ScanWhoseBitsRunOutAtAMarker)
{
    const auto input =
        zq::readWholeFile(std::filesystem::path(ZQ_SOURCE_DIR) / "fuzz/corpus/game_image_fuzz/scan-cut-by-marker.bin");
    ASSERT_TRUE(input && input->size() > 24);
    // The fuzz target's first byte picks the decoder; 1 is the OZJ file.
    ASSERT_EQ(input->front(), 1);
    const Bytes file(input->begin() + 1, input->end());
    const auto image = zq::decodeOzj(file);
    if (image)
    {
        EXPECT_EQ(image->width, 32);
        EXPECT_EQ(image->height, 32);
    }
}

TEST(DecodeOzj, Refusals)
{
    const Bytes jpeg = zq::testkit::ozjFromRgb(16, 16, twoBandRgb(16, 16));
    const Bytes plainJpeg(jpeg.begin() + 24, jpeg.end());
    ASSERT_TRUE(zq::decodeJpeg(plainJpeg));
    Bytes busy(24 * 16 * 3);
    for (std::size_t i = 0; i < busy.size(); ++i)
    {
        busy[i] = static_cast<std::uint8_t>(i * 7);
    }
    const Bytes busyOzj = zq::testkit::ozjFromRgb(24, 16, busy, 75);
    const Bytes busyJpeg(busyOzj.begin() + 24, busyOzj.end());
    // A one-pixel picture in a format the decoder library also knows, but the game never stores.
    const std::string pnm = "P6 1 1 255\n\xC8\x28\x28";
    const Bytes pnmBytes(pnm.begin(), pnm.end());
    const struct
    {
        const char* what;
        Bytes file;
    } cases[] = {
        {"head only", Bytes(24, 0)},
        {"head and one byte", zq::testkit::ozjFile(Bytes{0xFF})},
        {"head and the start marker", zq::testkit::ozjFile(Bytes{0xFF, 0xD8})},
        {"not a JPEG", zq::testkit::ozjFile(pnmBytes)},
        {"JPEG without head", plainJpeg},
        {"declared 60000x60000", zq::testkit::ozjFile(withDeclaredSize(plainJpeg, 60000, 60000))},
        {"declared 4097x4096", zq::testkit::ozjFile(withDeclaredSize(plainJpeg, 4097, 4096))},
        {"declared 20000x16", zq::testkit::ozjFile(withDeclaredSize(plainJpeg, 20000, 16))},
        {"scan with an undefined table", zq::testkit::ozjFile(withUndefinedAcTable(busyJpeg))},
        {"Huffman table of 300 codes", zq::testkit::ozjFile(withOversizedHuffmanTable(plainJpeg))},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(zq::decodeOzj(c.file)) << c.what;
    }
}

} // namespace
