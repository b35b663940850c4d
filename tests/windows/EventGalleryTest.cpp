// The event windows' gallery pages drawn for real under the offscreen driver from the demo Data folder's art:
// checked at pixels and saved as PNG.
#include "graphics/UiCanvas.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/uigallery/EventPages.hpp"
#include "tools/uigallery/UiGallery.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// Two pixels per interface unit each way.
constexpr int kWidth = 1280;
constexpr int kHeight = 960;

using Rgb = std::array<int, 3>;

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

// The demo art at a texel of one of its pictures (JPEG and filtering stay within a few steps).
Rgb art(std::string_view path, float x, float y)
{
    return zq::demodata::demoInterfaceColour(path, x, y);
}

// A picture's colour multiplied by a tint 0xAABBGGRR.
Rgb tinted(const Rgb& picture, std::uint32_t tint)
{
    Rgb result{};
    for (std::size_t i = 0; i < 3; ++i)
    {
        result[i] = static_cast<int>(std::lround(picture[i] * static_cast<double>((tint >> (8 * i)) & 0xffu) / 255.0));
    }
    return result;
}

class EventGalleryTest : public ::testing::Test
{
protected:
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
        const std::filesystem::path png = std::filesystem::path(ZQ_TEST_OUTPUT_DIR) / "event-gallery";
        std::filesystem::create_directories(png);
        EXPECT_TRUE(zq::test::writePng(png / ("gallery-" + std::to_string(page) + ".png"), frame.width, frame.height,
                                       frame.pixels));
    }

    zq::Image frame;
    const Rgb clear{static_cast<int>(std::lround(zq::uigallery::kClearColour[0] * 255)),
                    static_cast<int>(std::lround(zq::uigallery::kClearColour[1] * 255)),
                    static_cast<int>(std::lround(zq::uigallery::kClearColour[2] * 255))};
};

TEST_F(EventGalleryTest, tableBoxRunsDownTo350AndTheClockIsRedInItsLastMinutes)
{
    std::vector<zq::UiCall> calls;
    render(zq::uigallery::kEventBoxPage, 5, 470, &calls);

    // From (213, 60): the top edge, rows of 40 from y 65, the bottom edge at 345; OK at (284, 60 + 260).
    const auto body = [](float x, float y)
    { return art("Interface/Message_box1.OZJ", x - 213.0f, std::fmod(y - 65.0f, 40.0f)); };
    EXPECT_TRUE(near(at(220, 100), body(220, 100), 12));
    EXPECT_TRUE(near(at(420, 340), body(420, 340), 12));
    EXPECT_TRUE(near(at(420, 62), art("Interface/Message_box2.OZJ", 207, 2), 40));
    EXPECT_TRUE(near(at(420, 347.5f), art("Interface/Message_box2.OZJ", 207, 3.25f), 40));
    EXPECT_TRUE(near(at(300, 322), art("Interface/ok.OZJ", 16, 2), 16));
    for (const auto& [x, y] : {std::pair{420.0f, 351.0f}, {211.0f, 200.0f}, {428.0f, 200.0f}, {100.0f, 300.0f}})
    {
        EXPECT_TRUE(near(at(x, y), clear, 1)) << x << ", " << y;
    }

    // The ranking's own line, drawn in its own colour, lies at y 302.
    const zq::UiCall* own = nullptr;
    const zq::UiCall* clock = nullptr;
    for (const zq::UiCall& call : calls)
    {
        if (call.kind == zq::UiCall::Kind::Text && call.text == "Gallery")
        {
            own = &call;
        }
        if (call.kind == zq::UiCall::Kind::Text && call.face == zq::UiCall::Face::Large)
        {
            clock = &call;
        }
    }
    ASSERT_NE(own, nullptr);
    EXPECT_FLOAT_EQ(own->rect.y, 302);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->text, " 04 : 59: 20");
    EXPECT_EQ(clock->colour, 0xff2020ffu);

    // The clock's digits: many pixels where red clearly leads, none where green or blue does.
    int red = 0;
    int other = 0;
    for (float y = clock->rect.y; y < clock->rect.y + clock->rect.height; y += 0.5f)
    {
        for (float x = clock->rect.x; x < clock->rect.x + clock->rect.width; x += 0.5f)
        {
            const Rgb pixel = at(x - 0.5f, y - 0.5f);
            if (pixel[0] > 120 && pixel[0] > pixel[1] + 60 && pixel[0] > pixel[2] + 60)
            {
                ++red;
            }
            else if (pixel[1] > pixel[0] + 60 || pixel[2] > pixel[0] + 60)
            {
                ++other;
            }
        }
    }
    EXPECT_GT(red, 40);
    EXPECT_EQ(other, 0);
}

TEST_F(EventGalleryTest, menuTintsRowsThatDoNotFitTheHerosLevel)
{
    render(zq::uigallery::kEventMenuPage, 5, 470);
    // The rows: the box's art (213 x 64 texels) stretched to 140 x 35 at x 285, rows from y 170 every 40.
    const Rgb row = art("Interface/Message_box.OZJ", 8.0f * 213.0f / 140.0f, 10.0f * 64.0f / 35.0f);
    // Level 150: the third row fits; the mouse is away, so it keeps its plain tint.
    for (int i = 0; i < 6; ++i)
    {
        const float y = 170.0f + 40.0f * static_cast<float>(i) + 10.0f;
        const std::uint32_t tint = i == 2 ? 0xffe6b2b2 : 0xff806666;
        EXPECT_TRUE(near(at(293, y), tinted(row, tint), 12)) << i;
    }
    EXPECT_TRUE(near(at(270, 150), art("Interface/Item_Back01.OZJ", 10, 150), 12));
    EXPECT_TRUE(near(at(100, 300), clear, 1));
    EXPECT_TRUE(near(at(455, 300), clear, 1));
}

TEST_F(EventGalleryTest, aFittingRowLightsUnderTheMouse)
{
    render(zq::uigallery::kEventMenuPage, 355, 255);
    const Rgb row = art("Interface/Message_box.OZJ", 8.0f * 213.0f / 140.0f, 10.0f * 64.0f / 35.0f);
    EXPECT_TRUE(near(at(293, 260), row, 12));
    EXPECT_TRUE(near(at(293, 220), tinted(row, 0xff806666), 12));
}

} // namespace
