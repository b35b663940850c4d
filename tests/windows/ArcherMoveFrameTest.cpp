// The archer window, the event timer and the move list drawn for real under the offscreen driver, checked at
// pixels and saved as PNG files for a look.
#include "app/core/DataFolder.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/EventMessages.hpp"
#include "tests/graphics/GlWindow.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/UiMouse.hpp"
#include "windows/EventTimerWindow.hpp"
#include "windows/RivaruVadiviWindow.hpp"
#include "windows/TeleportWindow.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::array<float, 4> kClear{0.1f, 0.1f, 0.3f, 1.0f};

using Rgb = std::array<int, 3>;

Rgb at(const zq::Image& image, int x, int y)
{
    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3;
    return Rgb{image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    for (std::size_t c = 0; c < 3; ++c)
    {
        if (std::abs(a[c] - b[c]) > tolerance)
        {
            return false;
        }
    }
    return true;
}

/// The pixels of a region that pass the test.
int countPixels(const zq::Image& image, int left, int top, int right, int bottom, const std::function<bool(Rgb)>& test)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
    {
        for (int x = left; x < right; ++x)
        {
            count += test(at(image, x, y)) ? 1 : 0;
        }
    }
    return count;
}

TEST(ArcherMoveFrameTest, archerTimerAndMoveListShowTheirTintsAndColours)
{
    zq::testing::GlWindow gl{kWidth, kHeight};
    ASSERT_NE(gl.window, nullptr);
    gl.start();
    const std::filesystem::path folder = zq::test::scratchFolder();
    const zq::DataFolder data(folder / "Data");
    const zq::Samplers samplers(1);
    zq::TextureCache textures(data);
    struct Art
    {
        const char* path;
        int size;
        std::uint32_t colour;
    };
    for (const Art& art :
         {Art{"Interface/Item_Back01.jpg", 256, 0xff203040u}, Art{"Interface/Item_Back02.jpg", 256, 0xff203040u},
          Art{"Interface/Trading_line.jpg", 256, 0xff404040u}, Art{"Interface/exit_01.jpg", 32, 0xff2020a0u},
          Art{"Interface/Message_box.jpg", 256, 0xffffffffu}, Art{"Interface/Level_box.jpg", 128, 0xff505050u},
          Art{"Interface/FontTest.tga", 256, 0xffffffffu}, Art{"Interface/Item_Money.jpg", 128, 0xff306060u}})
    {
        textures.addFlat(art.path, art.size, art.size, 1, art.colour);
    }
    zq::testkit::GameTablesBuilder tables;
    tables.text(887, "Bring the event arrows to the archer and exchange them for rewards");
    tables.text(888, "Exchange %d");
    tables.text(243, "Register");
    tables.npcName(236, "Archer");

    zq::RivaruVadiviWindow archer(textures);
    zq::EventNotice open;
    open.kind = zq::EventNoticeKind::Named94;
    open.value = 0;
    open.value2 = 50; // 10 is reached, 100 is not
    archer.onEvent(open);
    const zq::RivaruVadiviState::Owned owned{3, 0, true, false};

    zq::EventTimerWindow timer;
    timer.open = true;
    timer.setEntries({{"Arena", 1, 300}});

    zq::TeleportWindow moves;
    moves.enabled = true;
    moves.open = true;
    moves.setEntries({{0, "Town", {-1, -1, -1, -1, 0}, 0, true}, {3, "Dungeon", {150, -1, -1, -1, 0}, 0, true}});
    zq::MoveRequirements hero;
    hero.level = 100;
    hero.money = 1000;

    zq::UiCanvas canvas(zq::embeddedFont(1), 12.0f);
    const zq::UiMouse mouse;
    const auto frame = [&](const std::function<void()>& draw, const std::filesystem::path& png)
    {
        canvas.beginFrame(kWidth, kHeight);
        draw();
        canvas.upload();
        gl.device->requestCapture();
        gl.context->beginPass(gl.device->swapchain(), kClear);
        canvas.render(samplers, textures.white(), -1);
        gl.context->endPass();
        gl.device->present();
        std::optional<zq::Image> capture = gl.device->takeCapture();
        if (capture)
        {
            EXPECT_TRUE(zq::test::writePng(png, capture->width, capture->height, capture->pixels));
        }
        return capture;
    };

    const std::filesystem::path archerPng = folder / "archer-window.png";
    const std::optional<zq::Image> archerFrame =
        frame([&] { archer.prepare(canvas, mouse, owned, tables.gameData(), 0.0); }, archerPng);
    const std::filesystem::path timerPng = folder / "event-timer.png";
    const std::optional<zq::Image> timerFrame = frame([&] { timer.prepare(canvas, mouse); }, timerPng);
    const std::filesystem::path movesPng = folder / "move-list.png";
    const std::optional<zq::Image> movesFrame = frame([&] { moves.prepare(canvas, mouse, hero); }, movesPng);
    ASSERT_TRUE(archerFrame && timerFrame && movesFrame);
    ASSERT_EQ(archerFrame->width, kWidth);

    const Rgb clear{26, 26, 77};
    // The enabled exchange button (y 250) shows its art white, the disabled one (y 280) tinted 0xff666666.
    EXPECT_TRUE(near(at(*archerFrame, 489, 252), {255, 255, 255}, 4)) << "see " << archerPng;
    EXPECT_TRUE(near(at(*archerFrame, 489, 282), {102, 102, 102}, 4)) << "see " << archerPng;
    EXPECT_TRUE(near(at(*archerFrame, 300, 300), clear, 2)) << "see " << archerPng;

    // The timer's state-1 row at 300 seconds: its time text at the right of the row is red.
    const int red =
        countPixels(*timerFrame, 120, 40, 181, 52, [](Rgb c) { return c[0] > 150 && c[1] < 80 && c[2] < 80; });
    EXPECT_GT(red, 10) << "see " << timerPng;
    EXPECT_TRUE(near(at(*timerFrame, 300, 300), clear, 2)) << "see " << timerPng;

    // The move list: the greyed row's text is red above blue, the allowed row's white.
    const int greyed = countPixels(*movesFrame, 10, 52, 50, 64,
                                   [](Rgb c) { return c[0] > 100 && c[0] > c[2] + 60 && c[1] < c[0] - 40; });
    EXPECT_GT(greyed, 10) << "see " << movesPng;
    const int white =
        countPixels(*movesFrame, 10, 40, 50, 52, [](Rgb c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; });
    EXPECT_GT(white, 10) << "see " << movesPng;
    EXPECT_EQ(countPixels(*movesFrame, 10, 40, 50, 52, [](Rgb c) { return c[0] > 100 && c[0] > c[2] + 60; }), 0)
        << "see " << movesPng;
    EXPECT_TRUE(near(at(*movesFrame, 300, 300), clear, 2)) << "see " << movesPng;
}

} // namespace
