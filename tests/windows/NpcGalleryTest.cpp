// The NPC window's gallery pages drawn for real under the offscreen driver from the demo Data folder: the shop
// holding goods with their models and the vault with the number pad open, checked at pixels and saved as PNG.
#include "tests/support/GalleryFrames.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

namespace
{

using zq::test::art;
using zq::test::Rgb;

class NpcGalleryTest : public zq::test::GalleryFrameTest
{
protected:
    NpcGalleryTest() { artTolerance = 5; }
};

TEST_F(NpcGalleryTest, theShopShowsItsPanelArtAndItsGoods)
{
    render(zq::uigallery::kShopPage, 600.0f, 470.0f);

    // The panel art fills x 260..450: the upper picture above y 256, the lower one below.
    EXPECT_TRUE(near(at(264, 40), art("Interface/Item_Back01.OZJ", 4, 40), 12));
    EXPECT_TRUE(near(at(445, 200), art("Interface/Item_Back01.OZJ", 185, 200), 12));
    EXPECT_TRUE(near(at(265, 300), art("Interface/Item_Back02.OZJ", 5, 44), 12));
    EXPECT_TRUE(near(at(445, 420), art("Interface/Item_Back02.OZJ", 185, 164), 12));
    // Cells (20 units from (275, 50)) covered by goods (the top 20 x 21 of their art) and free cells (the whole).
    EXPECT_TRUE(near(at(277, 52), art("Interface/InventoryBox2.OZJ", 2, 2.1f, 0xffcccccc), 12));
    EXPECT_TRUE(near(at(277, 92), art("Interface/InventoryBox2.OZJ", 2, 2.1f, 0xffcccccc), 12));
    EXPECT_TRUE(near(at(345, 60), art("Interface/Item_box.OZJ", 16, 16), 12));
    // The goods show their models in their cells: the round shield's blue face amid its four cells (355..395,
    // 50..90), the potion's red in its cell.
    const Rgb shield = at(369, 66);
    EXPECT_GT(shield[2], shield[0] + 60) << shield[0] << ", " << shield[1] << ", " << shield[2];
    const Rgb potion = at(284, 145);
    EXPECT_GT(potion[0], potion[2] + 60) << potion[0] << ", " << potion[1] << ", " << potion[2];
    // Outside the panel: the clear colour.
    for (const auto& [x, y] : {std::pair{5.0f, 5.0f}, {100.0f, 300.0f}, {259.0f, 200.0f}, {451.0f, 200.0f}})
    {
        EXPECT_TRUE(near(at(x, y), clear, 1)) << x << ", " << y;
    }
}

TEST_F(NpcGalleryTest, theVaultPadDrawsItsButtonsOnTheirDrawnRows)
{
    render(zq::uigallery::kVaultPadPage, 600.0f, 470.0f);

    // Rows start at y 154 and step by 38 (the hit rows step by 40 from 150): a key (32 units, its whole art) four
    // units into each drawn row, the box (rows of 40 from y 105 at x 213) just above the first row and in the gap
    // between the rows.
    for (int column = 0; column < 5; ++column)
    {
        const float x = 223.0f + 40.0f * static_cast<float>(column) + 6.0f;
        EXPECT_TRUE(near(at(x, 158), art("Interface/Item_box.OZJ", 6, 4, 0xffa6d9d9), 12)) << column;
        EXPECT_TRUE(near(at(x, 196), art("Interface/Item_box.OZJ", 6, 4, 0xffa6d9d9), 12)) << column;
        EXPECT_TRUE(near(at(x, 152), art("Interface/Message_box1.OZJ", x - 213, 7), 12)) << column;
        EXPECT_TRUE(near(at(x, 189), art("Interface/Message_box1.OZJ", x - 213, 4), 12)) << column;
    }
    EXPECT_TRUE(near(at(228, 236), art("Interface/back1.OZJ", 5, 6, 0xffa6d9d9), 20)); // Back at (223, 230)
    // The vault's panel art around the pad, and the clear colour left of the panel outside the pad.
    EXPECT_TRUE(near(at(440, 40), art("Interface/Item_Back01.OZJ", 180, 40), 12));
    EXPECT_TRUE(near(at(440, 420), art("Interface/Item_Back02.OZJ", 180, 164), 12));
    for (const auto& [x, y] : {std::pair{5.0f, 5.0f}, {100.0f, 200.0f}, {211.0f, 150.0f}, {259.0f, 300.0f}})
    {
        EXPECT_TRUE(near(at(x, y), clear, 1)) << x << ", " << y;
    }
}

} // namespace
