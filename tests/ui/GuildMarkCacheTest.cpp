// Guild mark textures: made once per guild and variant, rebuilt only after the registry changed, and the
// pictures they are made from.
#include "ui/GuildMarkCache.hpp"

#include "data/GuildRegistry.hpp"
#include "graphics/Texture.hpp"
#include "net/SocialRequests.hpp"
#include "tests/ui/UiTestCanvas.hpp"

#include <array>

namespace
{

using zq::GuildMarkCache;
using zq::GuildRegistry;

/// The RGBA bytes of the picture at (column, row) as 0xAABBGGRR.
std::uint32_t pixelAt(const zq::Image& image, int column, int row)
{
    // The offset counts pixels row by row at four bytes each. In a 128-wide picture (16, 0) starts
    // at byte 64 and (0, 1) at byte 512.
    const std::size_t at = static_cast<std::size_t>((row * image.width + column) * 4);
    // Each byte is widened to 32 bits unsigned before it is shifted. Left as a plain byte it would
    // be promoted to a signed int, and an alpha of 0x80 or more would not fit there after a shift
    // by 24.
    return static_cast<std::uint32_t>(image.pixels[at]) | (static_cast<std::uint32_t>(image.pixels[at + 1]) << 8) |
           (static_cast<std::uint32_t>(image.pixels[at + 2]) << 16) |
           (static_cast<std::uint32_t>(image.pixels[at + 3]) << 24);
}

// The test framework builds a new fixture for each test, so a test starts with an unchanged
// registry and a cache without entries.
class GuildMarkCacheTest : public zq::test::UiTest
{
protected:
    GuildRegistry registry;
    GuildMarkCache cache;
};

TEST_F(GuildMarkCacheTest, slotsOutsideTheRegistryGiveNothing)
{
    // Slots run from 0 to 999, so -1 and 1000 are the nearest misses on either side. A refused
    // slot must not leave an entry behind either.
    EXPECT_EQ(cache.get(registry, -1, 0), nullptr);
    EXPECT_EQ(cache.get(registry, 1000, 1), nullptr);
    EXPECT_TRUE(cache.entries.empty());
    const zq::Texture* first = cache.get(registry, 0, 0);
    const zq::Texture* last = cache.get(registry, 999, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    // A mark is 8 by 8 cells and a cell is 16 pixels wide and high, which gives 128 by 128.
    EXPECT_EQ(first->width, 128);
    EXPECT_EQ(first->height, 128);
}

TEST_F(GuildMarkCacheTest, aTextureIsMadeAgainOnlyAtTheFirstCallAfterARegistryChange)
{
    // The texture pointers in this test are only compared, never read, so it does not matter
    // whether an old texture outlives its rebuild.
    const zq::Texture* first = cache.get(registry, 5, 1);
    EXPECT_EQ(cache.get(registry, 5, 1), first);
    EXPECT_EQ(cache.entries.size(), 1u);

    registry.clearSlot(300); // another guild: every mark is rebuilt, when asked
    // Clearing the slot moves only the registry's version. The entry keeps the version it was
    // built at until the next get compares the two, so a change costs nothing for marks that
    // nobody asks for.
    EXPECT_EQ(cache.entries[0].version, 0u);
    const zq::Texture* second = cache.get(registry, 5, 1);
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.entries[0].version, registry.version());
    EXPECT_EQ(cache.get(registry, 5, 1), second);

    // The variants are two entries with two textures.
    const zq::Texture* other = cache.get(registry, 5, 0);
    // The same slot under another variant must not replace the first entry, since the two differ
    // in background.
    EXPECT_NE(other, second);
    EXPECT_EQ(cache.entries.size(), 2u);
}

TEST_F(GuildMarkCacheTest, pictureScalesEachCellToSixteenPixelsWithTheVariantsBackground)
{
    std::array<std::uint8_t, 64> cells{};
    // Cell 1 is column 1 of the top row. Its low four bits are 4, the index that the picture below
    // shows as red.
    cells[1] = 0x34;  // red; the upper bits are ignored
    cells[63] = 0x0c; // blue
    registry.setSlot(2, 40, "Marked", zq::packGuildMark(cells));
    // What the server's packing carries comes back unchanged (low four bits).
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        EXPECT_EQ(registry.slot(2).mark[i], cells[i] & 0x0f) << i;
    }

    const zq::Image dark = GuildMarkCache::markPicture(registry, 2, 0);
    ASSERT_EQ(dark.width, 128);
    // 128 x 128 pixels at 4 bytes each.
    ASSERT_EQ(dark.pixels.size(), 65536u);
    // Variant 0 fills cells without a colour with black at about half opacity.
    EXPECT_EQ(pixelAt(dark, 0, 0), 0x80000000u);
    EXPECT_EQ(pixelAt(dark, 15, 15), 0x80000000u);
    // Cell 1 covers columns 16 to 31 and rows 0 to 15. Two opposite corners are checked, then the
    // first pixel to the right and the first below, so a wrong scale, an offset by one or swapped
    // rows and columns would show.
    EXPECT_EQ(pixelAt(dark, 16, 0), 0xff0000ffu);
    EXPECT_EQ(pixelAt(dark, 31, 15), 0xff0000ffu);
    EXPECT_EQ(pixelAt(dark, 32, 0), 0x80000000u);
    EXPECT_EQ(pixelAt(dark, 16, 16), 0x80000000u);
    EXPECT_EQ(pixelAt(dark, 127, 127), 0xffff0000u);
    EXPECT_EQ(pixelAt(dark, 112, 112), 0xffff0000u);

    const zq::Image clear = GuildMarkCache::markPicture(registry, 2, 1);
    // Variant 1 leaves empty cells fully transparent, while coloured cells look the same as in
    // variant 0.
    EXPECT_EQ(pixelAt(clear, 0, 0), 0u);
    EXPECT_EQ(pixelAt(clear, 16, 0), 0xff0000ffu);
    EXPECT_EQ(GuildMarkCache::markPicture(registry, 2, 7).pixels, clear.pixels); // every other variant
}

TEST_F(GuildMarkCacheTest, thePlaceholderIsABlackMarkWithAGreyCrossMadeOnce)
{
    // This overload gets a bare pointer without a length, so the vector has to stay alive during
    // the call and hold a colour for each cell.
    const std::vector<std::uint32_t> colours = GuildMarkCache::emptyMarkPixels();
    const zq::Image picture = GuildMarkCache::markPicture(colours.data());
    // Dividing by 16 gives the cell: (70, 70) lies in cell (4, 4) on one diagonal and (127, 0) in
    // cell (7, 0) on the other. (16, 0) and (64, 0) fall in cells (1, 0) and (4, 0), off both.
    for (const auto& [column, row, colour] : std::array<std::tuple<int, int, std::uint32_t>, 6>{{{0, 0, 0xff808080u},
                                                                                                 {127, 0, 0xff808080u},
                                                                                                 {0, 127, 0xff808080u},
                                                                                                 {70, 70, 0xff808080u},
                                                                                                 {16, 0, 0xff000000u},
                                                                                                 {64, 0, 0xff000000u}}})
    {
        EXPECT_EQ(pixelAt(picture, column, row), colour) << column << ", " << row;
    }
    // The placeholder takes no registry, so there is no version to compare and a second call must
    // return the same texture.
    const zq::Texture* placeholder = cache.emptyMark();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(cache.emptyMark(), placeholder);
    EXPECT_EQ(placeholder->width, 128);
}

} // namespace
