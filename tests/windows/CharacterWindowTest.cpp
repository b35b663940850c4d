// The character window on the recording canvas, audio and session: the "+" buttons and their requests, the
// close button, the name colours, the cross-fading header and the optional boxes.
#include "windows/CharacterWindow.hpp"

#include "data/TextFormat.hpp"
#include "tests/windows/CharacterFixture.hpp"
#include "tools/demodata/DemoData.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace
{

using zq::CharacterSheet;
using zq::UiCall;
using zq::test::Frame;
using zq::test::sameRect;

// Expected after a point is spent and also as the first of the two closing sounds.
constexpr const char* kClick = "Sound/iButtonClick.wav";

// Tests feed the window through press() and draw(), then look at what the mouse, session, audio
// and canvas recorded. The points and reset texts are left unset here, so a test that needs the
// "+" buttons or the reset box has to set them itself.
class CharacterWindowTest : public zq::test::PanelTest
{
protected:
    CharacterWindowTest()
    {
        for (const char* path : {"Interface/Item_Back01.jpg", "Interface/Item_Back02.jpg", "Interface/Level_box.jpg",
                                 "Interface/level_01.jpg", "Interface/level_02.jpg", "Interface/exit_01.jpg"})
        {
            // The size of 64 matters: the source rectangle checked for the "+" art is 0.75 of it,
            // 48 texels.
            textures.addFlat(path, 64, 64, 1, 0xffffffff);
        }
        tables.text(222, "Close");
        // The window is held in an optional so that the pictures and the text can be added before
        // it is constructed.
        window.emplace(textures, tables.gameData());
        window->open = true;
        sheet.name = "Hero";
        sheet.classText = "Knight";
        sheet.subtitle = "Server 3";
        sheet.levelText = "Level 40";
        sheet.infoLine1 = "Experience";
        sheet.infoLine2 = "Money";
        for (int i = 0; i < 4; ++i)
        {
            // Every section gets one unflagged and one flagged line, which gives eight lines in a
            // known order for the colour test.
            sheet.stats[static_cast<std::size_t>(i)] = {"Stat " + std::to_string(i), {{"a", false}, {"b", true}}};
        }
    }

    // Returns whether the panel holds the mouse. The mouse is kept in a member because the window
    // takes a click by clearing its clicked flag, which tests check afterwards.
    bool press(float x, float y, bool clicked = true)
    {
        mouse = mouseAt(x, y, clicked);
        return window->handleMouse(mouse, sheet, session, audio);
    }

    // Earlier calls are dropped first, so imagesOf() and textCall() see this drawing alone.
    void draw(zq::UiMouse at = {}, int statusLevel = 3, double time = 0.0)
    {
        canvas.calls.clear();
        window->prepare(canvas, at, sheet, statusLevel, time);
    }

    std::optional<zq::CharacterWindow> window;
    CharacterSheet sheet;
    zq::UiMouse mouse;
};

// Without points the area of the buttons is plain panel: the mouse is still held, hence true, but
// the click is not taken and neither a request nor a sound follows.
TEST_F(CharacterWindowTest, withoutPointsNoPlusIsDrawnAndItsClicksStay)
{
    draw();
    EXPECT_TRUE(imagesOf(window->plusButton).empty());
    EXPECT_TRUE(imagesOf(window->plusButtonPressed).empty());
    for (const float x : {587.0f, 600.0f, 607.9f})
    {
        EXPECT_TRUE(press(x, 120.0f));
        EXPECT_TRUE(mouse.clicked);
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(playedSounds().empty());
}

// Row i takes clicks with x from 587 up to but not including 608, and y from 115 + 60 * i up to
// but not including 139 + 60 * i. So y 175 is the very start of row 1, y 240 falls in row 2 (235
// to 259), and y 320 is just past row 3 (295 to 319).
TEST_F(CharacterWindowTest, plusClicksSendOnePointForTheirRowOnlyInsideTheHalfOpenRange)
{
    sheet.pointsText = "Points 5";
    struct Case
    {
        float x;
        float y;
        int stat; // -1: nothing sent, click kept
    };
    const Case cases[] = {
        {587.0f, 115.0f, 0}, // one unit above the art of section 0
        {607.9f, 138.9f, 0}, {608.0f, 120.0f, -1}, {590.0f, 114.9f, -1}, {590.0f, 139.0f, -1},
        {590.0f, 175.0f, 1}, {590.0f, 240.0f, 2},  {600.0f, 298.0f, 3},  {590.0f, 320.0f, -1},
    };
    // One window and session serve all the cases. Reading the requests and sounds also empties
    // them, so each case must read both, or its leftovers would show up in the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_TRUE(press(c.x, c.y));
        if (c.stat < 0)
        {
            EXPECT_TRUE(mouse.clicked);
            EXPECT_TRUE(sent().empty());
            EXPECT_TRUE(playedSounds().empty());
        }
        else
        {
            EXPECT_FALSE(mouse.clicked);
            // The last byte is the row counted from 0, so the click at y 240 ends the frame with
            // 0x02. Comparing with a list of one frame also rules out a second request for the
            // same click.
            EXPECT_EQ(sent(), (std::vector<Frame>{{0xC1, 0x05, 0xF3, 0x06, static_cast<std::uint8_t>(c.stat)}}));
            EXPECT_EQ(playedSounds(), std::vector<std::string>{kClick});
        }
    }
    // Without a click nothing is sent.
    EXPECT_TRUE(press(590.0f, 120.0f, false));
    EXPECT_TRUE(sent().empty());
}

// Checks drawing only; nothing is clicked. The pressed picture depends on the button being held
// and on the position, and its range differs from the click range.
TEST_F(CharacterWindowTest, plusArtStandsAtItsSectionAndShowsPressedOnlyWhileHeldOverIt)
{
    sheet.pointsText = "Points 5";
    draw();
    const auto plain = imagesOf(window->plusButton);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_TRUE(sameRect(plain[0].rect, {587, 116, 21, 21})) << plain[0].rect;
    // The fourth section: 116 + 3 * 60 = 296.
    EXPECT_TRUE(sameRect(plain[3].rect, {587, 296, 21, 21})) << plain[3].rect;
    EXPECT_TRUE(sameRect(plain[0].source, {0, 0, 48, 48})) << plain[0].source; // 0.75 of a 64-texel picture

    // Both edges count for the pressed art.
    draw(mouseAt(608.0f, 137.0f, false, true));
    // The corner (608, 137) is 587 + 21 and 116 + 21, and it still counts here, although a click
    // at x 608 sends nothing.
    EXPECT_EQ(imagesOf(window->plusButtonPressed).size(), 1u);
    draw(mouseAt(608.0f, 137.0f, false, false));
    EXPECT_TRUE(imagesOf(window->plusButtonPressed).empty());
    draw(mouseAt(608.5f, 137.0f, false, true));
    EXPECT_TRUE(imagesOf(window->plusButtonPressed).empty());

    // textCall() reports a failure itself when the text was not drawn, so the colour check needs
    // no guard.
    const UiCall points = textCall("Points 5");
    EXPECT_EQ(points.colour, 0xff000000u);
}

// The order matters: the closing click comes after the misses, and the last part relies on the
// window being closed.
TEST_F(CharacterWindowTest, theCloseButtonClosesWithTwoSoundsAndThePanelHoldsTheMouse)
{
    EXPECT_TRUE(press(500.0f, 300.0f, false));
    // Just left of the panel. The next two points lie exactly on its right and bottom limits, 640
    // and 433, which are already outside.
    EXPECT_TRUE(press(449.9f, 300.0f, false) == false);
    EXPECT_FALSE(press(640.0f, 10.0f, false));
    EXPECT_FALSE(press(500.0f, 433.0f, false));

    EXPECT_TRUE(press(500.0f, 300.0f)); // a click elsewhere in the panel is not taken
    EXPECT_TRUE(mouse.clicked);

    EXPECT_TRUE(press(499.0f, 400.0f)); // right edge excluded
    EXPECT_TRUE(window->open);
    EXPECT_TRUE(press(475.0f, 395.0f));
    EXPECT_FALSE(mouse.clicked);
    EXPECT_FALSE(window->open);
    // The full list is compared, so this also shows that the two earlier clicks, which were not
    // taken, made no sound.
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kClick, "Sound/iCreateWindow.wav"}));

    // A closed window leaves the mouse alone, even over its former close button, so the click
    // stays available to whatever is handled next.
    EXPECT_FALSE(press(500.0f, 300.0f, false));
    EXPECT_FALSE(press(480.0f, 400.0f));
    EXPECT_TRUE(mouse.clicked);
    draw();
    EXPECT_TRUE(canvas.calls.empty());
}

// Levels below 0 get the colour of level 0, and levels above 5 a plain red. Colours hold blue,
// green, red below the alpha byte, so 0xff0000ff is red.
TEST_F(CharacterWindowTest, rankColoursClampBelowAndTurnRedAbove)
{
    struct Case
    {
        int level;
        std::uint32_t colour;
    };
    for (const Case& c : {Case{-3, 0xfff0ff96}, Case{0, 0xfff0ff96}, Case{1, 0xffff7864}, Case{3, 0xffffdcc8},
                          Case{5, 0xff1e50ff}, Case{6, 0xff0000ff}, Case{100, 0xff0000ff}})
    {
        EXPECT_EQ(zq::rankColour(c.level), c.colour) << c.level;
    }
    // Shows that the status level given to prepare() reaches the hero's name; level 4 is not among
    // the cases above.
    draw({}, 4);
    EXPECT_EQ(textCall("Hero").colour, 0xff3c96ffu);
}

// The lines fade in turn with the sine of the time: the class text while it is positive, the
// subtitle while it is negative. At pi / 6 the sine is 0.5, so the class text has about half of
// 255, expected as 128, and the subtitle stays at 255.
TEST_F(CharacterWindowTest, theHeaderLinesCrossFade)
{
    struct Case
    {
        double time;
        std::uint32_t classAlpha;
        std::uint32_t subtitleAlpha;
    };
    const double pi = std::numbers::pi;
    for (const Case& c : {Case{0.0, 255, 255}, Case{pi / 2, 0, 255}, Case{3 * pi / 2, 255, 0}, Case{pi / 6, 128, 255}})
    {
        SCOPED_TRACE(c.time);
        draw({}, 3, c.time);
        // The top byte is the alpha. The last check masks it off to show that fading leaves the
        // colour itself white.
        EXPECT_EQ(textCall("Knight").colour >> 24, c.classAlpha);
        EXPECT_EQ(textCall("Server 3").colour >> 24, c.subtitleAlpha);
        EXPECT_EQ(textCall("Knight").colour & 0xffffffu, 0xffffffu);
    }
}

TEST_F(CharacterWindowTest, theResetBoxIsMirroredAndOnlyDrawnWithAResetText)
{
    // The same picture serves several boxes, so the reset box is told apart by its left edge at
    // 552.
    auto boxesAt552 = [&]
    {
        std::vector<UiCall> found;
        for (const UiCall& call : imagesOf(window->levelBox))
        {
            if (call.rect.x == 552.0f)
            {
                found.push_back(call);
            }
        }
        return found;
    };
    draw();
    EXPECT_TRUE(boxesAt552().empty());
    // These five boxes are drawn without a reset text, and none of them stands at 552, so the
    // search cannot mistake one for the reset box.
    EXPECT_EQ(imagesOf(window->levelBox).size(), 5u);

    sheet.resetText = "Resets 2";
    draw();
    const auto mirrored = boxesAt552();
    ASSERT_EQ(mirrored.size(), 1u);
    // A negative source width is how the canvas call expresses a horizontal flip.
    EXPECT_LT(mirrored[0].source.width, 0.0f);
    EXPECT_EQ(textCall("Resets 2").colour, 0xffe6e6e6u);
}

// With the game's own faces at 640 x 480 the demo's header texts stay inside their boxes: the level's and the
// free points' (80 wide from 545, left of the panel's edge), with three-digit values.
TEST_F(CharacterWindowTest, theDemoHeaderTextsFitTheirBoxes)
{
    const std::vector<std::string> demo = zq::demodata::demoTexts();
    sheet.levelText = zq::formatNumbers(demo[200], {400, 0});
    sheet.pointsText = zq::formatNumbers(demo[217], {999});
    // A second canvas is used for its text widths. The helpers draw() and textCall() work on the
    // fixture's own canvas, so this test calls prepare() and searches the calls itself.
    const std::unique_ptr<zq::UiCanvas> game = zq::test::defaultGameCanvas();
    window->prepare(*game, {}, sheet, 3, 0.0);
    const auto called = [&](const std::string& text)
    {
        const auto at =
            std::find_if(game->calls.begin(), game->calls.end(), [&](const UiCall& call) { return call.text == text; });
        return at == game->calls.end() ? std::optional<UiCall>() : std::optional<UiCall>(*at);
    };
    // The text's whole extent must lie in its box: 545 to 625 for the points and 463 to 538 for
    // the level. A points text starting at 550 and 60 wide would end at 610 and pass.
    for (const auto& [text, left, width] :
         {std::tuple{*sheet.pointsText, 545.0f, 80.0f}, std::tuple{sheet.levelText, 463.0f, 75.0f}})
    {
        const std::optional<UiCall> call = called(text);
        // Stops the test if the text was never drawn, before the empty result is dereferenced.
        ASSERT_TRUE(call) << text;
        EXPECT_GE(call->rect.x, left) << text << " is " << call->rect.width << " wide";
        EXPECT_LE(call->rect.x + call->rect.width, left + width) << text << " is " << call->rect.width << " wide";
    }
}

TEST_F(CharacterWindowTest, sectionLinesAreHighlightedAndTheCloseHintShowsOverTheButton)
{
    draw(mouseAt(480.0f, 400.0f, false));
    EXPECT_EQ(textCall("Stat 2").colour, 0xff67bfdfu);
    std::vector<std::uint32_t> lineColours;
    for (const UiCall& call : callsOf(UiCall::Kind::Text))
    {
        if (call.text == "a" || call.text == "b")
        {
            lineColours.push_back(call.colour);
        }
    }
    // Four sections with two lines each. The calls keep their drawing order, so index 0 is the
    // first section's unflagged line and index 1 its flagged one.
    ASSERT_EQ(lineColours.size(), 8u);
    EXPECT_EQ(lineColours[0], 0xffffffffu);
    EXPECT_EQ(lineColours[1], 0xffff9664u);
    // The result is not needed: the lookup itself fails the test when the hint is absent.
    textCall("Close");

    // The hint ends at the same excluded right edge, 499, as the button's click area.
    draw(mouseAt(499.0f, 400.0f, false));
    for (const UiCall& call : callsOf(UiCall::Kind::Text))
    {
        EXPECT_NE(call.text, "Close");
    }
}

} // namespace
