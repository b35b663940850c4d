// The gallery's first page drawn for real under the offscreen driver from the demo Data folder's stand-in
// art: checked at pixels and saved as PNG.
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/uigallery/UiGallery.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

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

    void render(int page, float mouseX, float mouseY)
    {
        const std::filesystem::path folder = zq::test::scratchFolder();
        zq::demodata::writeDemoData(folder / "Data");
        const std::optional<zq::Image> captured =
            zq::uigallery::renderPage(folder / "Data", page, kWidth, kHeight, mouseX, mouseY);
        ASSERT_TRUE(captured.has_value());
        frame = *captured;
        ASSERT_EQ(frame.width, kWidth);
        ASSERT_EQ(frame.height, kHeight);
        EXPECT_TRUE(zq::test::writePng(folder / ("gallery-" + std::to_string(page) + ".png"), frame.width, frame.height,
                                       frame.pixels));
    }

    zq::Image frame;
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

TEST_F(GalleryTest, okButtonLightsUnderTheMouse)
{
    render(0, 300, 105);
    EXPECT_TRUE(near(at(288, 101), standIn("Interface/ok2.OZJ")));
    EXPECT_TRUE(near(at(350, 116), standIn("Interface/ok2.OZJ")));
}

} // namespace
