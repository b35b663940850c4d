// The event windows' gallery pages drawn for real under the offscreen driver from the demo Data folder's art:
// checked at pixels and saved as PNG.
#include "graphics/UiCanvas.hpp"
#include "tests/support/GalleryFrames.hpp"
#include "tools/uigallery/EventPages.hpp"
#include "tools/uigallery/UiGallery.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using zq::test::art;
using zq::test::Rgb;
using zq::test::tinted;

using EventGalleryTest = zq::test::GalleryFrameTest;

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
