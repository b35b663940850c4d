// The gallery's first page drawn for real under the offscreen driver from the demo Data folder's
// art: checked at pixels and saved as PNG.
#include "graphics/UiCanvas.hpp"
#include "tests/support/GalleryFrames.hpp"
#include "tools/uigallery/UiGallery.hpp"
#include "ui/MapView.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace
{

using zq::test::art;
using zq::test::Rgb;
using zq::test::tinted;

class GalleryTest : public zq::test::GalleryFrameTest
{
protected:
    const Rgb grey = zq::test::rgbOf(zq::uigallery::kMidGrey);
};

TEST_F(GalleryTest, firstPageShowsTheDemoArtWhereTheWidgetsAre)
{
    render(0, 5, 470);

    // Inside the window frame (at (450, 0)): the upper and lower backgrounds, the divider's gold line and the close
    // button's cross.
    EXPECT_TRUE(near(at(545, 150), art("Interface/Item_Back01.OZJ", 95, 150), 12));
    EXPECT_TRUE(near(at(470, 60), art("Interface/Item_Back01.OZJ", 20, 60), 12));
    EXPECT_TRUE(near(at(545, 350), art("Interface/Item_Back02.OZJ", 95, 94), 12));
    EXPECT_TRUE(near(at(500, 229), art("Interface/Trading_line.OZJ", 50, 4), 40));
    EXPECT_TRUE(near(at(620, 15), art("Interface/exit_01.OZJ", 11, 11), 40));
    // The message box (at (213, 60)): its background beside the lines and the OK button (at (284, 98), not under
    // the mouse) away from its label.
    EXPECT_TRUE(near(at(220, 110), art("Interface/Message_box.OZJ", 7, 50), 12));
    EXPECT_TRUE(near(at(290, 104), art("Interface/ok.OZJ", 6, 6), 12));
    EXPECT_TRUE(near(at(342, 113), art("Interface/ok.OZJ", 58, 15), 12));
    // Outside every widget: the clear colour, right up to the box's and the frame's edges.
    for (const auto& [x, y] : {std::pair{5.0f, 5.0f},
                               {100.0f, 400.0f},
                               {200.0f, 100.0f},
                               {320.0f, 125.5f},
                               {449.0f, 300.0f},
                               {300.0f, 470.0f}})
    {
        EXPECT_TRUE(near(at(x, y), clear, 1)) << x << ", " << y;
    }
}

TEST_F(GalleryTest, chatLinePageShowsItsTwoHalvesAndTheWhisperMark)
{
    render(3, 5, 5);
    // The halves at (186, 415) and (320, 415), 134 wide from 133 texels: their fields below the typed text; the
    // whisper mark at (432, 420).
    EXPECT_TRUE(near(at(226, 437), art("Interface/dialogue1.OZJ", 40, 22), 12));
    EXPECT_TRUE(near(at(360, 437), art("Interface/dialogue2.OZJ", 40, 22), 12));
    EXPECT_TRUE(near(at(436, 428), art("Interface/dialogue2_1.OZJ", 4, 8), 20));
    EXPECT_TRUE(near(at(300, 300), clear, 1));
}

// A translucent colour 0xAABBGGRR over the clear colour.
Rgb over(std::uint32_t colour, const Rgb& below)
{
    const double a = static_cast<double>(colour >> 24) / 255.0;
    Rgb mixed{};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const double c = static_cast<double>((colour >> (8 * i)) & 0xffu);
        mixed[i] = static_cast<int>(std::lround(c * a + below[i] * (1.0 - a)));
    }
    return mixed;
}

TEST_F(GalleryTest, chatDisplayPageShowsThePanelBalloonsAndNotices)
{
    std::vector<zq::UiCall> calls;
    render(zq::uigallery::kChatDisplayPage, 5, 5, &calls);
    const auto fills = [&](std::uint32_t colour)
    {
        std::vector<zq::UiRect> found;
        for (const zq::UiCall& call : calls)
        {
            if (call.kind == zq::UiCall::Kind::FillRect && call.colour == colour)
            {
                found.push_back(call.rect);
            }
        }
        return found;
    };

    // The framed panel (alpha 0.4) beside the left edge: its backdrop right of the short rows, the clear
    // colour above the panel.
    ASSERT_EQ(fills(0x99000000).size(), 1u);
    EXPECT_TRUE(near(at(406, 370), over(0x99000000, clear), 2));
    EXPECT_TRUE(near(at(300, 300), clear, 1));
    EXPECT_TRUE(near(at(300, 325), clear, 1));

    // Each balloon's name band at its laid-out rectangle (its right end, past the short name), none between.
    const std::vector<zq::UiRect> first = fills(0x96503214);
    const std::vector<zq::UiRect> second = fills(0x9600643c);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    for (const auto& [band, colour] : {std::pair{first[0], 0x96503214u}, {second[0], 0x9600643cu}})
    {
        EXPECT_TRUE(near(at(band.x + band.width - 1.5f, band.y + band.height / 2), over(colour, clear), 3))
            << band.x << ", " << band.y;
    }
    EXPECT_LT(first[0].x + first[0].width, second[0].x);
    EXPECT_TRUE(near(at((first[0].x + first[0].width + second[0].x) / 2, first[0].y + 5), clear, 1));
    // The text rows' bands below the name rows.
    EXPECT_EQ(fills(0x96321e0a).size(), 2u);
    EXPECT_EQ(fills(0x9600321e).size(), 1u);

    // A notice row: raised over the framed chat, text pixels that stand out from its backdrop.
    const zq::UiCall* notice = nullptr;
    for (const zq::UiCall& call : calls)
    {
        if (call.kind == zq::UiCall::Kind::Text && call.text == "Autoclick Enabled")
        {
            notice = &call;
        }
    }
    ASSERT_NE(notice, nullptr);
    EXPECT_FLOAT_EQ(notice->rect.y, 20);
    const Rgb backdrop = over(0x80000000, clear);
    int backdropPixels = 0;
    int textPixels = 0;
    for (float y = notice->rect.y + 0.25f; y < notice->rect.y + notice->rect.height; y += 0.5f)
    {
        for (float x = notice->rect.x + 0.25f; x < notice->rect.x + notice->rect.width; x += 0.5f)
        {
            const Rgb pixel = at(x - 0.5f, y - 0.5f);
            if (near(pixel, backdrop, 2))
            {
                ++backdropPixels;
            }
            else if (std::abs(pixel[1] - backdrop[1]) > 60)
            {
                ++textPixels;
            }
        }
    }
    EXPECT_GT(backdropPixels, 0);
    EXPECT_GT(textPixels, 20);
}

TEST_F(GalleryTest, okButtonLightsUnderTheMouse)
{
    render(0, 300, 105);
    EXPECT_TRUE(near(at(290, 104), art("Interface/ok2.OZJ", 6, 6), 12));
    EXPECT_TRUE(near(at(342, 113), art("Interface/ok2.OZJ", 58, 15), 12));
    EXPECT_FALSE(near(at(290, 104), art("Interface/ok.OZJ", 6, 6), 12)) << "lit, not the plain button";
}

TEST_F(GalleryTest, optionsDisplayPageShowsItsRowsOverTheGrey)
{
    render(zq::uigallery::kOptionsPage, 5, 470);
    // The rows are the box's art (213 x 64 texels) stretched to 120 x 22 at x 260, the labels over their middle.
    const auto row = [](float x, float dy)
    { return art("Interface/Message_box.OZJ", (x - 260.0f) * 213.0f / 120.0f, dy * 64.0f / 22.0f); };
    // Windowed, so the borderless row is there: rows 1-3 switches, 4 the frame rate, 5-12 resolutions, 13 back.
    for (int i : {1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13})
    {
        const float y = 60.0f + 29.0f * static_cast<float>(i);
        EXPECT_TRUE(near(at(266, y + 11), row(266, 11), 12)) << i;
        EXPECT_TRUE(near(at(374, y + 11), row(374, 11), 12)) << i;
    }
    EXPECT_TRUE(near(at(270, 71), tinted(row(270, 11), 0xff6699cc), 12));
    EXPECT_TRUE(near(at(266, 60 + 29 * 9 + 11), tinted(row(266, 11), 0xff00ffff), 12)); // 1280 x 720, selected
    // The frame rate's arrows: the art (32 x 32) in 22-unit squares, the right one mirrored.
    const float rateY = 60.0f + 29.0f * 4.0f;
    EXPECT_TRUE(near(at(266, rateY + 11), art("Interface/back1.OZJ", 6.0f * 32.0f / 22.0f, 16), 20));
    EXPECT_TRUE(near(at(374, rateY + 11), art("Interface/back1.OZJ", 32.0f - 16.0f * 32.0f / 22.0f, 16), 20));
    for (const auto& [x, y] : {std::pair{381.0f, 100.0f}, {500.0f, 300.0f}, {258.0f, 200.0f}, {300.0f, 84.0f}})
    {
        EXPECT_TRUE(near(at(x, y), grey, 1)) << x << ", " << y;
    }
}

TEST_F(GalleryTest, largeMapShowsTheDemoMapsGroundAndWallEdges)
{
    render(zq::uigallery::kMapPage, 320, 240);
    const zq::MapWindow window = zq::largeMapWindow(zq::uigallery::kGalleryHeroX, zq::uigallery::kGalleryHeroY, 0);
    const auto screen = [&](float x, float y) { return zq::rotateLargeMap(zq::largeMapPoint(window, x, y), 1.0f); };

    for (const auto& [x, y] : {std::pair{60.5f, 60.5f}, {200.5f, 90.5f}})
    {
        const zq::Vec2 p = screen(x, y);
        const Rgb ground = at(p.x, p.y);
        for (int c : ground)
        {
            EXPECT_LT(c, grey[0] - 60) << x << ", " << y;
        }
    }
    // Inside the yard's west wall, walkable on both sides: its whole block is edge.
    const zq::Vec2 wall = screen(140.5f, 145.5f);
    const Rgb edge = at(wall.x, wall.y);
    EXPECT_GT(edge[1], edge[0] + 15);
    EXPECT_GT(edge[2], edge[0] + 15);
    EXPECT_GT(edge[0], grey[0]);

    EXPECT_TRUE(near(at(2, 2), grey, 1));
    EXPECT_TRUE(near(at(637, 477), grey, 1));
}

TEST_F(GalleryTest, newCharacterBoxShowsThePressedArrowUnderTheHeldMouse)
{
    const float top = zq::uigallery::kGalleryNewCharacterTop;
    render(zq::uigallery::kNewCharacterPage, 370, top + 205);
    // The box at (214, top), its pressed left arrow at (363, top + 196) over the painted one.
    EXPECT_TRUE(near(at(372, top + 205), art("Logo/New_Character001.OZJ", 9, 9), 20));
    EXPECT_TRUE(near(at(394, top + 205), art("Logo/New_Character01.OZT", 180, 205), 20));
    EXPECT_TRUE(near(at(220, top + 20), art("Logo/New_Character01.OZT", 6, 20), 12));
    EXPECT_TRUE(near(at(220, top + 300), art("Logo/New_Character02.OZT", 6, 44), 12));
    EXPECT_TRUE(near(at(2, 2), grey, 1));
    EXPECT_TRUE(near(at(637, 477), grey, 1));
    EXPECT_TRUE(near(at(430, 200), grey, 1));
}

TEST_F(GalleryTest, hudPageShowsTheBarTheOrbFillTheStatusColumnAndTheReconnectBox)
{
    render(zq::uigallery::kHudPage, 5, 300);
    // The life orb (x 97) is half full: its lower rows show the orb's picture, its upper rows the bar behind it.
    for (const float y : {457.0f, 465.0f, 474.0f})
    {
        EXPECT_TRUE(near(at(124, y), art("Interface/Menu_Red.OZJ", 27, y - 432), 12)) << y;
    }
    for (const float y : {440.0f, 445.0f, 454.0f})
    {
        EXPECT_TRUE(near(at(124, y), art("Interface/Menu01_new.OZJ", 124, y - 432), 12)) << y;
        EXPECT_FALSE(near(at(124, y), art("Interface/Menu_Red.OZJ", 27, y - 432), 40)) << y;
    }
    EXPECT_TRUE(near(at(286, 452), art("Interface/Menu02.OZJ", 30, 20), 12));
    EXPECT_TRUE(near(at(450, 440), art("Interface/Menu03_new.OZJ", 66, 8), 12));
    EXPECT_TRUE(near(at(390, 463), art("Interface/Menu_Character.OZJ", 11, 11), 20)); // lit button

    // The reconnect box: the red bar over the first half of its track, the black box behind the rest.
    const float filled = 250.0f + zq::uigallery::kHudPageReconnectProgress * 150.0f;
    for (const float x : {251.0f, 270.0f, filled - 1.0f})
    {
        EXPECT_TRUE(near(at(x, 213), Rgb{255, 0, 0}, 1)) << x;
    }
    for (const float x : {filled + 1.0f, 380.0f, 399.0f})
    {
        EXPECT_TRUE(near(at(x, 219), Rgb{0, 0, 0}, 1)) << x;
    }
    EXPECT_TRUE(near(at(246, 208), Rgb{0, 0, 0}, 1));

    // The status column's first gauge (the pet's) hangs 60 units left of the right edge.
    EXPECT_FALSE(near(at(600, 30), clear, 1));
    // Away from every drawn part the clear colour stays.
    for (const auto& [x, y] : {std::pair{100.0f, 300.0f}, {320.0f, 100.0f}, {240.0f, 216.0f}, {500.0f, 300.0f}})
    {
        EXPECT_TRUE(near(at(x, y), clear, 1)) << x << ", " << y;
    }
}

// The HUD's figures come from the digit strip, drawn 8 or 9 units wide and stepped by 0.7 of that: each figure must
// fill most of its cell's height and share one top and one baseline with the others, or numbers read as uneven
// marks (a face with old-style figures lets 3, 4, 5, 7 and 9 hang below the others and 6 and 8 rise above them).
TEST(DigitStripTest, figuresShareOneHeightFillTheirCellsAndKeepApart)
{
    const zq::demodata::Picture strip = zq::demodata::demoInterfacePicture("Interface/FontTest.OZT");
    ASSERT_EQ(strip.width(), 256);
    const int cell = strip.width() / 16;
    const int half = strip.height() / 2;
    std::vector<int> tops;
    std::vector<int> bottoms;
    for (int digit = 0; digit < 10; ++digit)
    {
        // The figure's white body (the dark outline around it left out).
        int left = cell;
        int right = -1;
        int top = half;
        int bottom = -1;
        for (int y = 0; y < half; ++y)
        {
            for (int x = 0; x < cell; ++x)
            {
                const zq::demodata::Rgba c = strip.at(digit * cell + x, y);
                if (c.a > 128 && c.r > 128)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GE(right, left) << digit;
        EXPECT_GE(bottom - top + 1, half * 7 / 10) << digit;
        // Neighbours stand 0.7 of a cell apart: in the middle of its cell, a figure narrower than that by its outline
        // on both sides and a pixel keeps apart from the next.
        EXPECT_LE(right - left + 1, cell * 7 / 10 - 3) << digit;
        EXPECT_LE(std::abs((left + right + 1) - cell), 2) << digit;
        tops.push_back(top);
        bottoms.push_back(bottom);
    }
    EXPECT_LE(std::ranges::max(tops) - std::ranges::min(tops), 1);
    EXPECT_LE(std::ranges::max(bottoms) - std::ranges::min(bottoms), 1);
}

} // namespace
