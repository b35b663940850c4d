// The gallery's first page drawn for real under the offscreen driver from the demo Data folder's stand-in
// art: checked at pixels and saved as PNG.
#include "graphics/UiCanvas.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/uigallery/UiGallery.hpp"
#include "ui/MapView.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace
{

// 1280x960: two pixels per interface unit each way.
constexpr int kWidth = 1280;
constexpr int kHeight = 960;

using Rgb = std::array<int, 3>;

// The stand-in pictures are JPEG: a flat colour comes back within a few steps.
::testing::AssertionResult near(const Rgb& actual, const Rgb& expected, int tolerance = 4)
{
    for (std::size_t i = 0; i < 3; ++i)
    {
        if (std::abs(actual[i] - expected[i]) > tolerance)
        {
            return ::testing::AssertionFailure() << actual[0] << "," << actual[1] << "," << actual[2] << " is not "
                                                 << expected[0] << "," << expected[1] << "," << expected[2];
        }
    }
    return ::testing::AssertionSuccess();
}

Rgb standIn(std::string_view path)
{
    for (const zq::demodata::DemoInterfacePicture& picture : zq::demodata::demoInterfacePictures())
    {
        if (path == picture.path)
        {
            return {picture.rgb[0], picture.rgb[1], picture.rgb[2]};
        }
    }
    ADD_FAILURE() << "no stand-in " << path;
    return {};
}

class GalleryTest : public ::testing::Test
{
protected:
    // The pixel at the centre of interface unit (x, y).
    Rgb at(float x, float y) const
    {
        const auto px = static_cast<std::size_t>(x * 2.0f + 1.0f);
        const auto py = static_cast<std::size_t>(y * 2.0f + 1.0f);
        const std::size_t i = (py * kWidth + px) * 3;
        return {frame.pixels[i], frame.pixels[i + 1], frame.pixels[i + 2]};
    }

    void render(int page, float mouseX, float mouseY, std::vector<zq::UiCall>* recorded = nullptr)
    {
        const std::filesystem::path folder = zq::test::scratchFolder();
        zq::demodata::writeDemoData(folder / "Data");
        const std::optional<zq::Image> captured =
            zq::uigallery::renderPage(folder / "Data", page, kWidth, kHeight, mouseX, mouseY, recorded);
        ASSERT_TRUE(captured.has_value());
        frame = *captured;
        ASSERT_EQ(frame.width, kWidth);
        ASSERT_EQ(frame.height, kHeight);
        EXPECT_TRUE(zq::test::writePng(folder / ("gallery-" + std::to_string(page) + ".png"), frame.width, frame.height,
                                       frame.pixels));
    }

    zq::Image frame;
    const Rgb grey{static_cast<int>(std::lround(zq::uigallery::kMidGrey[0] * 255)),
                   static_cast<int>(std::lround(zq::uigallery::kMidGrey[1] * 255)),
                   static_cast<int>(std::lround(zq::uigallery::kMidGrey[2] * 255))};
    const Rgb clear{static_cast<int>(std::lround(zq::uigallery::kClearColour[0] * 255)),
                    static_cast<int>(std::lround(zq::uigallery::kClearColour[1] * 255)),
                    static_cast<int>(std::lround(zq::uigallery::kClearColour[2] * 255))};
};

TEST_F(GalleryTest, firstPageShowsTheStandInArtWhereTheWidgetsAre)
{
    render(0, 5, 470);

    // Inside the window frame: the upper and lower backgrounds and the divider.
    EXPECT_TRUE(near(at(545, 150), standIn("Interface/Item_Back01.OZJ")));
    EXPECT_TRUE(near(at(470, 60), standIn("Interface/Item_Back01.OZJ")));
    EXPECT_TRUE(near(at(545, 350), standIn("Interface/Item_Back02.OZJ")));
    EXPECT_TRUE(near(at(545, 230), standIn("Interface/Trading_line.OZJ")));
    EXPECT_TRUE(near(at(620, 15), standIn("Interface/exit_01.OZJ")));
    // The message box: its background beside the lines and the OK button (not under the mouse).
    EXPECT_TRUE(near(at(220, 110), standIn("Interface/Message_box.OZJ")));
    EXPECT_TRUE(near(at(288, 101), standIn("Interface/ok.OZJ")));
    EXPECT_TRUE(near(at(350, 116), standIn("Interface/ok.OZJ")));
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
    EXPECT_TRUE(near(at(188, 440), standIn("Interface/dialogue1.OZJ")));
    EXPECT_TRUE(near(at(450, 441), standIn("Interface/dialogue2.OZJ")));
    EXPECT_TRUE(near(at(440, 430), standIn("Interface/dialogue2_1.OZJ")));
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
    EXPECT_TRUE(near(at(288, 101), standIn("Interface/ok2.OZJ")));
    EXPECT_TRUE(near(at(350, 116), standIn("Interface/ok2.OZJ")));
}

// Art times a colour 0xAABBGGRR, as the blend multiplies it.
Rgb tinted(const Rgb& art, std::uint32_t colour)
{
    Rgb out{};
    for (std::size_t i = 0; i < 3; ++i)
    {
        out[i] = static_cast<int>(std::lround(art[i] * static_cast<double>((colour >> (8 * i)) & 0xff) / 255.0));
    }
    return out;
}

TEST_F(GalleryTest, optionsDisplayPageShowsItsRowsOverTheGrey)
{
    render(zq::uigallery::kOptionsPage, 5, 470);
    const Rgb art = standIn("Interface/Message_box.OZJ");
    // Windowed, so the borderless row is there: rows 1-3 switches, 4 the frame rate, 5-12 resolutions, 13 back.
    for (int i : {1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13})
    {
        const float y = 60.0f + 29.0f * static_cast<float>(i);
        EXPECT_TRUE(near(at(262, y + 1), art)) << i;
        EXPECT_TRUE(near(at(378, y + 20), art)) << i;
    }
    EXPECT_TRUE(near(at(300, 61), tinted(art, 0xff6699cc), 5));
    EXPECT_TRUE(near(at(262, 60 + 29 * 9 + 1), tinted(art, 0xff00ffff), 5)); // 1280 x 720, selected
    const float rateY = 60.0f + 29.0f * 4.0f;
    EXPECT_TRUE(near(at(266, rateY + 11), standIn("Interface/back1.OZJ")));
    EXPECT_TRUE(near(at(374, rateY + 11), standIn("Interface/back1.OZJ")));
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
    EXPECT_TRUE(near(at(372, top + 205), standIn("Logo/New_Character001.OZJ")));
    EXPECT_TRUE(near(at(394, top + 205), standIn("Logo/New_Character01.OZT")));
    EXPECT_TRUE(near(at(220, top + 20), standIn("Logo/New_Character01.OZT")));
    EXPECT_TRUE(near(at(220, top + 300), standIn("Logo/New_Character02.OZT")));
    EXPECT_TRUE(near(at(2, 2), grey, 1));
    EXPECT_TRUE(near(at(637, 477), grey, 1));
    EXPECT_TRUE(near(at(430, 200), grey, 1));
}

TEST_F(GalleryTest, hudPageShowsTheBarTheOrbFillTheStatusColumnAndTheReconnectBox)
{
    render(zq::uigallery::kHudPage, 5, 300);
    const Rgb orb = standIn("Interface/Menu_Red.OZJ");
    const Rgb bar = standIn("Interface/Menu01_new.OZJ");
    // The life orb is half full: its lower rows show the orb, its upper rows the bar behind it.
    for (const float y : {457.0f, 465.0f, 478.0f})
    {
        EXPECT_TRUE(near(at(140, y), orb)) << y;
    }
    for (const float y : {433.0f, 445.0f, 454.0f})
    {
        EXPECT_TRUE(near(at(140, y), bar)) << y;
        EXPECT_FALSE(near(at(140, y), orb, 40)) << y;
    }
    EXPECT_TRUE(near(at(300, 445), standIn("Interface/Menu02.OZJ")));
    EXPECT_TRUE(near(at(450, 440), standIn("Interface/Menu03_new.OZJ")));
    EXPECT_TRUE(near(at(390, 463), standIn("Interface/Menu_Character.OZJ"))); // lit button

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

} // namespace
