// Font atlases on the recording backend: UTF-8 decoding, atlas growth, refused bytes, glyph layout and shear.
#include "graphics/Font.hpp"

#include "graphics/FontFiles.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/SpriteBatch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using ::testing::ElementsAreArray;

// The tests turn font bytes into glyph atlases and check what comes out: atlas side, metrics, quad
// corners and error texts. decodeAll steps decodeUtf8 through a string and relies on each call
// moving the position forward, or its loop would not end. buildError reduces a build to its error
// text, empty on success, so that damaged fonts can be checked in one line. The FontTest fixture
// loads DejaVu Sans once for the suite and gives each test its own context on the dummy backend.
// The helpers be and glyphOffset walk the font's tables to the bytes that the inverted box test
// overwrites.
std::vector<std::int32_t> decodeAll(std::string_view text)
{
    std::vector<std::int32_t> codePoints;
    std::size_t position = 0;
    while (position < text.size())
    {
        codePoints.push_back(zq::decodeUtf8(text, position));
    }
    return codePoints;
}

/// The message rasteriseFont throws, or "" when it builds.
std::string buildError(const std::vector<std::uint8_t>& bytes, float pixelHeight)
{
    try
    {
        // Only whether the build throws matters, so the raster is dropped. An exception of another
        // type is not caught below and fails the calling test.
        zq::rasteriseFont(bytes, pixelHeight);
        return "";
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
}

class FontTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // findFontFile does not fall back to another family, so a missing DejaVu stops the suite
        // here instead of giving a font with other metrics.
        const std::optional<zq::FontBytes> found = zq::findFontFile("DejaVu Sans");
        ASSERT_TRUE(found.has_value()) << "the DejaVu Sans font is part of the project's setup";
        dejaVu = *found;
    }

    // Shared by the whole suite, so a test that damages the bytes must do it on a copy.
    static inline zq::FontBytes dejaVu;
    // Built before each test body and destroyed after it, so it outlives the fonts made in the
    // body.
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
};

TEST(DecodeUtf8Test, badSequencesGiveTheReplacementAndLeaveTheOffendingByte)
{
    // In the first case 0xC3 opens a two-byte sequence but 'B' cannot continue it: the result is
    // one replacement, and 'B' is then decoded for itself. A sequence cut off by the end of the
    // text, as in E2 82, gives a single replacement for both bytes. The literals are split because
    // a hex escape would otherwise take the following 'A' or 'B' as another digit.
    const std::pair<std::string, std::vector<std::int32_t>> cases[] = {
        {"A\xC3"
         "B",
         {'A', 0xFFFD, 'B'}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xC3\xA9", {0xE9}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\x80"
         "A",
         {0xFFFD, 'A'}},
        {"\xFF\xF8", {0xFFFD, 0xFFFD}},
        {"\xE2\x82", {0xFFFD}},
        {"\xE2"
         "A\xAC",
         {0xFFFD, 'A', 0xFFFD}},
    };
    for (const auto& [text, expected] : cases)
    {
        // PrintToString escapes the bytes, as several of these texts are not valid UTF-8.
        EXPECT_THAT(decodeAll(text), ElementsAreArray(expected)) << ::testing::PrintToString(text);
    }
}

TEST_F(FontTest, aTwelvePixelFaceFitsTheSmallestAtlasAndLargerHeightsGrowIt)
{
    const zq::FontRaster small = zq::rasteriseFont(dejaVu, 12.0f);
    EXPECT_EQ(small.side, 256);
    EXPECT_EQ(small.codePoints.size(), 440u);
    EXPECT_EQ(small.glyphs.size(), 440u);
    EXPECT_EQ(small.coverage.size(), 256u * 256u);
    // DejaVu Sans: ascent 1901, descent -483, no line gap; scaled so that ascent - descent is 12 pixels.
    EXPECT_EQ(small.ascent, 10.0f);
    // The font's full height is 1901 + 483 = 2384 units, so the ascent is 1901 * 12 / 2384 = 9.57,
    // given as the whole pixel 10, and the line takes the full 12.
    EXPECT_EQ(small.lineHeight, 12.0f);

    int lastSide = small.side;
    for (const float height : {40.0f, 90.0f, 200.0f})
    {
        const zq::FontRaster raster = zq::rasteriseFont(dejaVu, height);
        // Two heights may share an atlas side, so the side must only never shrink.
        EXPECT_GE(raster.side, lastSide) << height;
        lastSide = raster.side;
    }
    EXPECT_GE(lastSide, 1024);
    EXPECT_EQ(buildError(dejaVu, 1000.0f), "The font is too large for its texture");
}

TEST_F(FontTest, bytesThatAreNotAReadableFontAreRefused)
{
    // A collection header that promises one font at offset 200, in a file of 16 bytes.
    std::vector<std::uint8_t> collectionOfNothing{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 200};
    // Only the tag changes to that of PostScript outlines; the tables behind it are still those of
    // a TrueType font.
    std::vector<std::uint8_t> postScript = dejaVu;
    postScript[0] = 'O';
    postScript[1] = 'T';
    postScript[2] = 'T';
    postScript[3] = 'O';
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases{
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"header only", std::vector<std::uint8_t>(dejaVu.begin(), dejaVu.begin() + 12)},
        {"cut in the tables", std::vector<std::uint8_t>(dejaVu.begin(), dejaVu.begin() + 4000)},
        {"cut in half", std::vector<std::uint8_t>(dejaVu.begin(), dejaVu.begin() + dejaVu.size() / 2)},
        {"collection pointing past its end", collectionOfNothing},
        {"PostScript outlines", postScript},
    };
    for (const auto& [name, bytes] : cases)
    {
        EXPECT_EQ(buildError(bytes, 12.0f), "The font file cannot be read") << name;
    }
    EXPECT_EQ(buildError(dejaVu, 0.0f), "The font file cannot be read");
    // NaN compares false with every number, so a plain "height <= 0" test would let it through.
    EXPECT_EQ(buildError(dejaVu, std::nanf("")), "The font file cannot be read");
}

// Reads size bytes with the most significant first, as font files store numbers: 01 02 gives 258.
// The size may be at most 4, and the range must lie inside b, since nothing here checks it.
std::uint32_t be(const zq::FontBytes& b, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
    {
        value = (value << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return value;
}

/// Where a glyph's bytes start: through the table directory, the location table and the glyph table.
std::size_t glyphOffset(const zq::FontBytes& font, std::uint32_t glyph)
{
    std::size_t head = 0;
    std::size_t loca = 0;
    std::size_t glyf = 0;
    for (std::uint32_t i = 0; i < be(font, 4, 2); ++i)
    {
        // The directory's 16-byte records follow a 12-byte header, so record 2 starts at 12 + 32 =
        // 44. Each holds a tag, a checksum, an offset from the start of the file and a length,
        // which puts the offset 8 bytes in.
        const std::size_t entry = 12 + 16 * static_cast<std::size_t>(i);
        const std::uint32_t tag = be(font, entry, 4);
        const std::size_t offset = be(font, entry + 8, 4);
        head = tag == 0x68656164u ? offset : head; // 'head'
        loca = tag == 0x6C6F6361u ? offset : loca; // 'loca'
        glyf = tag == 0x676C7966u ? offset : glyf; // 'glyf'
    }
    // This field of 'head' tells the width of the location entries: 0 for two bytes, otherwise
    // four.
    const bool longOffsets = be(font, head + 50, 2) != 0;
    // Short entries store half the offset, so a stored 100 means byte 200 of the glyph table.
    return glyf + (longOffsets ? be(font, loca + 4 * glyph, 4) : 2 * be(font, loca + 2 * glyph, 2));
}

// A glyph box whose right edge lies left of its left edge once gave the packer a negative cell and crashed it.
TEST_F(FontTest, aGlyphWithAnInvertedBoxIsRefused)
{
    zq::FontBytes font = zq::embeddedFont(2);
    for (const std::uint32_t glyph : {1u, 36u, 282u})
    {
        // A fresh copy for each glyph, so that a refusal can only come from that one box.
        zq::FontBytes damaged = font;
        // A glyph header holds the contour count, xMin, yMin, xMax and yMax, two bytes each, so
        // xMax starts at byte 6.
        const std::size_t header = glyphOffset(damaged, glyph);
        damaged[header + 6] = 0xF9; // xMax = -1700-odd, below every xMin of a visible glyph
        damaged[header + 7] = 0x02;
        EXPECT_EQ(buildError(damaged, 12.0f), "The font file cannot be read") << glyph;
    }
    // The same font builds undamaged, so the refusals above come from the box alone.
    EXPECT_EQ(buildError(font, 12.0f), "");
}

// Damaged copies of a real font must be refused or built, never read out of bounds (the sanitizer builds watch).
TEST_F(FontTest, damagedFontsAreRefusedOrBuiltWithoutStrayReads)
{
    const zq::FontBytes original = zq::embeddedFont(2);
    // The fixed seed and the standard's exact definition of mt19937 make the damage the same in
    // every run.
    std::mt19937 random(12);
    int refused = 0;
    for (int round = 0; round < 60; ++round)
    {
        zq::FontBytes damaged = original;
        // Most damage goes to the table directory and the small tables at the front, where offsets live.
        const std::size_t span = round % 2 == 0 ? 2048 : damaged.size();
        // One to five bytes are overwritten: round 7 draws 1 + 7 % 5 = 3 positions from the whole
        // file, as its number is odd.
        for (int i = 0; i < 1 + round % 5; ++i)
        {
            // The right side of an assignment is evaluated first since C++17, so the value is
            // drawn before the position and the sequence does not depend on the compiler.
            damaged[random() % span] = static_cast<std::uint8_t>(random());
        }
        const std::string error = buildError(damaged, 8.0f);
        EXPECT_TRUE(error.empty() || error == "The font file cannot be read" ||
                    error == "The font is too large for its texture")
            << error;
        refused += error.empty() ? 0 : 1;
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 60); // some damage is harmless, so the rasteriser runs on damaged fonts too
}

TEST_F(FontTest, missingCodePointsDrawAsQuestionMarkAndSpacesAdvanceWithoutAQuad)
{
    const zq::Font font(dejaVu, 12.0f);
    const zq::Font::Glyph* question = font.glyph('?');
    ASSERT_NE(question, nullptr);
    // The euro sign has its own glyph, so the fallback below is not simply what everything beyond
    // ASCII gets.
    EXPECT_NE(font.glyph(0x20AC), question);
    EXPECT_EQ(font.glyph(0x4E2D), question);
    // The three bytes encode U+4E2D, so they must count as one question mark and not three.
    EXPECT_FLOAT_EQ(font.textWidth("\xE4\xB8\xAD"), question->xadvance);
    EXPECT_FLOAT_EQ(font.textWidth("A A"), 2 * font.glyph('A')->xadvance + font.glyph(' ')->xadvance);
    EXPECT_EQ(font.atlas().width, 256);
    EXPECT_TRUE(font.atlas().hasAlpha);

    zq::SpriteBatch batch(16, false, "interface");
    font.draw(batch, 10.4f, 20.6f, "A A", 0xFF00FF00u, 0.0f);
    // Three characters give two quads, because the space only moves the pen.
    ASSERT_EQ(batch.quadCount(), 2);
    ASSERT_EQ(batch.runs().size(), 1u); // one face, one texture: a single run
    EXPECT_EQ(batch.runs()[0].texture, &font.atlas());
    EXPECT_EQ(batch.runs()[0].samplerKind, 3);
    EXPECT_EQ(batch.runs()[0].blend, 1);
    const zq::Font::Glyph& a = *font.glyph('A');
    // The pen starts at 10.4 rounded to 10. The advances are added unrounded, and only each quad's
    // left edge is rounded, so rounding errors do not build up along the text.
    const float secondPen = 10.0f + a.xadvance + font.glyph(' ')->xadvance;
    const zq::SpriteVertex& first = batch.vertices()[0];
    // Each quad has four vertices, so the second letter starts at vertex 4.
    const zq::SpriteVertex& second = batch.vertices()[4];
    EXPECT_FLOAT_EQ(first.x, std::round(10.0f + a.xoff));
    // 20.6 rounds to 21 as the top of the line; the ascent leads down to the baseline, from which
    // yoff is measured.
    EXPECT_FLOAT_EQ(first.y, 21.0f + font.ascent() + a.yoff);
    EXPECT_FLOAT_EQ(second.x, std::round(secondPen + a.xoff));
    // Texture coordinates are atlas pixels divided by the atlas side, 256 here.
    EXPECT_FLOAT_EQ(first.u, a.x0 / 256.0f);
    EXPECT_FLOAT_EQ(batch.vertices()[2].v, a.y1 / 256.0f);
    EXPECT_EQ(first.colour, 0xFF00FF00u);
}

TEST_F(FontTest, shearSlidesEachEdgeByItsHeightAboveTheBaseline)
{
    const zq::Font font(dejaVu, 40.0f);
    zq::SpriteBatch plain(4, false, "interface");
    zq::SpriteBatch sheared(4, false, "interface");
    font.draw(plain, 0.0f, 0.0f, "g", 0xFFFFFFFFu, 0.0f);
    font.draw(sheared, 0.0f, 0.0f, "g", 0xFFFFFFFFu, 0.2f);
    ASSERT_EQ(plain.quadCount(), 1);
    // The text is drawn at y = 0, so the baseline lies exactly one ascent down.
    const float baseline = font.ascent();
    for (int i = 0; i < 4; ++i)
    {
        const zq::SpriteVertex& p = plain.vertices()[static_cast<std::size_t>(i)];
        const zq::SpriteVertex& s = sheared.vertices()[static_cast<std::size_t>(i)];
        EXPECT_FLOAT_EQ(s.y, p.y) << i;
        // With a shear of 0.2, a corner 20 pixels above the baseline moves 4 to the right, and one
        // 5 below it moves 1 to the left.
        EXPECT_NEAR(s.x - p.x, (baseline - p.y) * 0.2f, 1e-4f) << i;
    }
    // 'g' hangs below the baseline: its bottom edge slides left.
    EXPECT_LT(sheared.vertices()[3].x, plain.vertices()[3].x);
}

} // namespace
