// The archer window, the event timer and the move list drawn for real under the offscreen driver, checked at
// pixels and saved as PNG files for a look.
#include "graphics/FontFiles.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/EventMessages.hpp"
#include "tests/support/FrameKit.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/UiMouse.hpp"
#include "windows/EventTimerWindow.hpp"
#include "windows/RivaruVadiviWindow.hpp"
#include "windows/TeleportWindow.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace
{

using zq::test::at;
using zq::test::countPixels;
using zq::test::near;
using zq::test::Rgb;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

TEST(ArcherMoveFrameTest, archerTimerAndMoveListShowTheirTintsAndColours)
{
    zq::test::FrameKit kit(kWidth, kHeight);
    ASSERT_TRUE(kit.start());
    const std::filesystem::path& folder = kit.folder;
    kit.openData(1);
    kit.addWindowArt();
    kit.addFlatArt({{"Interface/Trading_line.jpg", 256, 0xff404040u},
                    {"Interface/Message_box.jpg", 256, 0xffffffffu},
                    {"Interface/Level_box.jpg", 128, 0xff505050u},
                    {"Interface/FontTest.tga", 256, 0xffffffffu},
                    {"Interface/Item_Money.jpg", 128, 0xff306060u}});
    zq::TextureCache& textures = kit.textures();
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
    // The second name is as long as the server's field (32 bytes).
    timer.setEntries({{"Arena", 1, 300}, {"Festival of the Crimson Moonrise", 2, 0}}, 0.0);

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
    { return kit.interfaceFrame(canvas, draw, png); };

    const std::filesystem::path archerPng = folder / "archer-window.png";
    const std::optional<zq::Image> archerFrame =
        frame([&] { archer.prepare(canvas, mouse, owned, tables.gameData(), 0.0); }, archerPng);
    const std::filesystem::path timerPng = folder / "event-timer.png";
    const std::optional<zq::Image> timerFrame = frame([&] { timer.prepare(canvas, mouse, 0.0); }, timerPng);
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
    // The long name's white letters end short of its green time, which stands whole; none past the panel's edge.
    const auto whiteLetter = [](Rgb c) { return c[0] > 180 && c[1] > 180 && c[2] > 180; };
    const auto greenLetter = [](Rgb c) { return c[1] > 120 && c[0] < 120 && c[2] < 90; };
    const int timeLeft = static_cast<int>(180.0f - canvas.textWidth("Open now"));
    EXPECT_GT(countPixels(*timerFrame, 10, 52, timeLeft - 4, 64, whiteLetter), 20) << "see " << timerPng;
    EXPECT_EQ(countPixels(*timerFrame, timeLeft - 2, 52, kWidth, 64, whiteLetter), 0) << "see " << timerPng;
    EXPECT_GT(countPixels(*timerFrame, timeLeft, 52, 181, 64, greenLetter), 10) << "see " << timerPng;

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
