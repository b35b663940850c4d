// The options window: its pages of rows, the frame-rate choices, the volume zones, the switches, the font page
// and the click that never passes the open window.
#include "ui/OptionsWindow.hpp"

#include "core/Settings.hpp"
#include "data/GameData.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "tools/demodata/DemoData.hpp"
#include "ui/UiMouse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Row = zq::OptionsWindow::Row;
using zq::OptionsWindow;
using zq::UiCall;
using zq::test::sameRect;

const std::string kOptionsClick = "Sound/iButtonClick.wav";

// Clicks by default; the drawing tests pass false, since they only need a pointer position.
zq::UiMouse optionsMouseAt(float x, float y, bool clicked = true)
{
    zq::UiMouse mouse;
    mouse.x = x;
    mouse.y = y;
    mouse.clicked = clicked;
    return mouse;
}

// Top edge of row i, with the title as row 0. Rows step by 29 but are 22 high, so 7 units between
// them belong to no row: row 3 runs from 147 to 169 and row 4 starts at 176.
float rowY(int i)
{
    return 60.0f + 29.0f * static_cast<float>(i);
}

// Gives each test a freshly opened window with its own settings and switches. The window keeps
// none of these itself: they are passed in on every call, so a test can change a setting directly
// and see it in the next rows() or click.
class OptionsWindowTest : public zq::test::UiTest
{
protected:
    OptionsWindowTest()
    {
        // A fixed list keeps the font tests independent of the fonts installed on the machine.
        window.listFontFamilies = [] { return std::vector<std::string>{"Arial", "Courier", "Verdana"}; };
        window.open();
    }

    // One click; true when the click was left over (it never is while the window is shown).
    bool click(float x, float y, float refresh = 60.0f)
    {
        zq::UiMouse mouse = optionsMouseAt(x, y);
        window.handleClick(mouse, settings, audio, switches, refresh);
        return mouse.clicked;
    }

    // Builds the rows anew from the current settings and returns the first of the wanted kind on
    // the current page, so the page must be set before. If there is none, the failure is recorded
    // and an empty row returned, because a function with a result cannot use the ASSERT macros.
    Row rowOf(Row::Kind kind, float refresh = 60.0f) const
    {
        for (const Row& row : window.rows(settings, switches, refresh))
        {
            if (row.kind == kind)
            {
                return row;
            }
        }
        ADD_FAILURE() << "no row of kind " << static_cast<int>(kind);
        return {};
    }

    // The pointers are kept so that the drawing test can tell by address which texture was used.
    // The textures are added before the window is built from the same set.
    const zq::Texture* art = textures.addFlat("Interface/Message_box.jpg", 256, 32, 1, 0xff402828);
    const zq::Texture* back1 = textures.addFlat("Interface/back1.jpg", 32, 32, 1, 0xff0000ff);
    const zq::Texture* back2 = textures.addFlat("Interface/back2.jpg", 32, 32, 1, 0xff00ff00);
    OptionsWindow window{textures};
    zq::Settings settings;
    bool switches[3] = {false, false, false};
};

TEST_F(OptionsWindowTest, aClickOutsideEveryRowIsSwallowedAndLinksCloseAndBackMovePages)
{
    EXPECT_FALSE(click(100, 100));
    // This point lies inside the title row, so only the row's kind keeps the click from acting.
    EXPECT_FALSE(click(300, rowY(0) + 5)); // the title takes nothing
    EXPECT_EQ(window.page, 0);
    EXPECT_TRUE(playedSounds().empty());

    // A button spans x 260 to 380 and is 22 high, so this click sits exactly on its right and
    // bottom edges.
    EXPECT_FALSE(click(380, rowY(3) + 22)); // both edges count
    EXPECT_EQ(window.page, 3);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kOptionsClick});
    // The back row is the last one, and its place depends on the page's length, so it is read from
    // the rows instead of being counted.
    const auto rows = window.rows(settings, switches, 60.0f);
    click(300, rows.back().y + 1);
    EXPECT_EQ(window.page, 0);
    click(300, rowY(5) + 1);
    EXPECT_FALSE(window.visible);

    // Hidden, the window leaves the click alone.
    zq::UiMouse mouse = optionsMouseAt(300, rowY(5) + 1);
    window.handleClick(mouse, settings, audio, switches, 60.0f);
    EXPECT_TRUE(mouse.clicked);
}

TEST_F(OptionsWindowTest, displayPageDropsTheBorderlessRowInFullScreen)
{
    // Row 2 exists only in windowed mode. Without it, full[i] matches windowed[i + 1] and lies one
    // step of 29 higher. Tests that click page 3 by row number therefore set full screen first.
    window.page = 3;
    settings.window.fullscreen = false;
    const auto windowed = window.rows(settings, switches, 60.0f);
    settings.window.fullscreen = true;
    const auto full = window.rows(settings, switches, 60.0f);
    ASSERT_EQ(windowed.size(), full.size() + 1);
    EXPECT_EQ(windowed[1].label, "Windowed");
    EXPECT_EQ(windowed[2].label, "Borderless: Off");
    EXPECT_EQ(full[1].label, "FullScreen");
    EXPECT_EQ(full[2].label, "VSync: On");
    for (std::size_t i = 2; i < full.size(); ++i)
    {
        EXPECT_EQ(full[i].kind, windowed[i + 1].kind);
        EXPECT_FLOAT_EQ(full[i].y, windowed[i + 1].y - 29.0f);
    }
    EXPECT_EQ(full[4].label, "640 x 480");
    EXPECT_EQ(full[8].label, "1280 x 720");
    EXPECT_TRUE(full[8].selected);
    // Exactly one row is selected in the whole page, the current resolution.
    EXPECT_EQ(std::count_if(full.begin(), full.end(), [](const Row& r) { return r.selected; }), 1);
}

TEST_F(OptionsWindowTest, vsyncSwitchResetsTheFrameRate)
{
    // A frame rate of 0 reads "Auto" with sync on and "Unlimited" with it off. Each switch must go
    // back to 0, since a rate chosen under one state need not be a choice under the other.
    window.page = 3;
    settings.window.fullscreen = true;
    settings.vsync = false;
    settings.frameRate = 144;
    click(300, rowY(2) + 5); // VSync row
    EXPECT_TRUE(settings.vsync);
    EXPECT_EQ(settings.frameRate, 0);
    EXPECT_EQ(rowOf(Row::Kind::FrameRate, 144.0f).label, "Frame rate: Auto");
    // Set away from 0 again, or the second reset could not be seen.
    settings.frameRate = 60;
    click(300, rowY(2) + 5);
    EXPECT_FALSE(settings.vsync);
    EXPECT_EQ(settings.frameRate, 0);
    EXPECT_EQ(rowOf(Row::Kind::FrameRate).label, "Frame rate: Unlimited");
}

TEST_F(OptionsWindowTest, frameRateChoicesFollowTheSyncState)
{
    window.page = 3;
    settings.window.fullscreen = true;
    settings.vsync = false;
    // A stored rate that is not a choice shows the nearest one, and a tie goes to the lower: 105
    // is 15 from both 90 and 120 and shows 90. Showing a row does not rewrite the setting.
    for (const auto& [rate, shown] : {std::pair{100, "Frame rate: 90 Hz"},
                                      {105, "Frame rate: 90 Hz"},
                                      {0, "Frame rate: Unlimited"},
                                      {240, "Frame rate: 240 Hz"}})
    {
        settings.frameRate = rate;
        EXPECT_EQ(rowOf(Row::Kind::FrameRate).label, shown) << rate;
    }
    // The loop left the rate at 240, the top choice.
    EXPECT_FALSE(rowOf(Row::Kind::FrameRate).canIncrease);
    // Steps start from the choice shown, not from the stored number: 100 shows as 90, so one step
    // up gives 120 and one step down returns to 90.
    settings.frameRate = 100;
    click(370, rowY(3) + 11); // right arrow
    EXPECT_EQ(settings.frameRate, 120);
    click(265, rowY(3) + 11); // left arrow
    EXPECT_EQ(settings.frameRate, 90);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kOptionsClick, kOptionsClick}));
    click(320, rowY(3) + 11); // the middle of a stepper does nothing
    EXPECT_EQ(settings.frameRate, 90);
    EXPECT_TRUE(playedSounds().empty());

    settings.vsync = true;
    settings.frameRate = 0;
    std::vector<std::string> seen;
    // With sync on the choices are whole divisions of the refresh rate: 144 gives Auto, 144 / 2 =
    // 72 and 144 / 3 = 48. Each pass reads the label before clicking, so the third click meets the
    // last choice and leaves it at 48.
    for (int i = 0; i < 3; ++i)
    {
        seen.push_back(rowOf(Row::Kind::FrameRate, 144.0f).label);
        click(370, rowY(3) + 11, 144.0f);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Frame rate: Auto", "Frame rate: 72 Hz", "Frame rate: 48 Hz"}));
    EXPECT_EQ(settings.frameRate, 48);
    EXPECT_FALSE(rowOf(Row::Kind::FrameRate, 144.0f).canIncrease);

    // At 60 Hz Auto is the only choice, so neither arrow is active.
    settings.frameRate = 0;
    const Row at60 = rowOf(Row::Kind::FrameRate, 60.0f);
    EXPECT_EQ(at60.label, "Frame rate: Auto");
    EXPECT_FALSE(at60.canDecrease);
    EXPECT_FALSE(at60.canIncrease);
}

TEST_F(OptionsWindowTest, volumeZonesLieSevenApartWhileTheCellsAreDrawnEightApart)
{
    window.page = 1;
    const float soundY = rowY(5);
    // The first zone runs from 301 up to 309, although the next would start at 308, so the earlier
    // zone wins where they overlap. The last one starts at 301 + 8 * 7 = 357 and ends before 365.
    for (const auto& [x, expected] : {std::pair{301.0f, 0}, {308.9f, 0}, {309.0f, 11}, {358.0f, 89}, {364.0f, 89}})
    {
        // Starting from 50, which is none of the expected values, shows that the click really set
        // the volume.
        settings.soundVolume = 50;
        click(x, soundY + 9);
        EXPECT_EQ(settings.soundVolume, expected) << x;
    }
    settings.soundVolume = 50;
    click(365, soundY + 12); // the ninth drawn cell lies beyond every zone
    click(320, soundY + 15); // below the zones' rows
    EXPECT_EQ(settings.soundVolume, 50);
    // 325 falls in the fourth zone, which starts at 301 + 3 * 7 = 322, and gives 33.
    click(325, rowY(6) + 14);
    EXPECT_EQ(settings.musicVolume, 33);

    canvas.calls.clear();
    settings.soundVolume = 33;
    window.draw(canvas, optionsMouseAt(0, 0, false), zq::GameData{}, settings, audio, switches, 60.0f);
    std::vector<std::uint32_t> cells;
    for (const UiCall& call : callsOf(UiCall::Kind::FillRect))
    {
        // Height and width together pick the sound row's volume cells out of all the filled
        // rectangles.
        if (call.rect.y == soundY + 8 && call.rect.width == 8.0f)
        {
            cells.push_back(call.colour);
        }
    }
    ASSERT_EQ(cells.size(), 9u);
    // A volume of 33 lights three of the nine cells, from the left, so the third is white and the
    // fourth black.
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 0xffffffffu), 3);
    EXPECT_EQ(cells[2], 0xffffffffu);
    EXPECT_EQ(cells[3], 0xff000000u);
}

TEST_F(OptionsWindowTest, switchesFlipTheSceneAndAntilagSettings)
{
    window.page = 1;
    click(300, rowY(3) + 3);
    EXPECT_TRUE(switches[1]);
    // rows() is given no game texts, so a switch's label is only its state; the name is not part
    // of it.
    EXPECT_EQ(rowOf(Row::Kind::Switch).label, ": Off");

    window.page = 2;
    // The rows do not follow the order of the stored flags: the seventh row flips flag 0, and the
    // last two rows flip flags 8 and 7.
    const std::array<int, 9> antilagIndex{1, 2, 3, 4, 5, 6, 0, 8, 7};
    for (int i = 0; i < 9; ++i)
    {
        // Flags set in earlier passes stay set, so the expectation starts from the settings just
        // before the click. Comparing the whole settings also catches a click that changes
        // anything besides its own flag.
        const zq::Settings before = settings;
        click(300, rowY(1 + i) + 3);
        zq::Settings expected = before;
        expected.antilag[static_cast<std::size_t>(antilagIndex[static_cast<std::size_t>(i)])] = true;
        EXPECT_EQ(settings, expected) << i;
    }
    EXPECT_EQ(window.rows(settings, switches, 60.0f)[1].label, ": On");
}

TEST_F(OptionsWindowTest, fontPageFillsTheFamiliesOnceAndResets)
{
    settings.fontName = "Verdana";
    settings.fontBold = true;
    settings.fontItalic = true;
    settings.fontHeight = 24;
    // Counts how often the window asks for the families; it must be set before the font page is
    // entered.
    int lists = 0;
    window.listFontFamilies = [&lists]
    {
        ++lists;
        return std::vector<std::string>{"Arial", "Courier", "Verdana"};
    };
    click(300, rowY(4) + 3);
    ASSERT_EQ(window.page, 4);
    // The font in use comes first and is not repeated at its old place, so its index is 0 and the
    // row can only step up.
    EXPECT_EQ(window.fontFamilies, (std::vector<std::string>{"Verdana", "Arial", "Courier"}));
    const Row family = rowOf(Row::Kind::FontFamily);
    EXPECT_EQ(family.value, 0);
    EXPECT_FALSE(family.canDecrease);
    EXPECT_TRUE(family.canIncrease);
    click(370, rowY(1) + 3);
    EXPECT_EQ(settings.fontName, "Arial");

    click(370, rowY(4) + 3);
    EXPECT_EQ(settings.fontHeight, 25);
    // 25 is the largest height: the row says so, and another click on the arrow changes nothing.
    EXPECT_FALSE(rowOf(Row::Kind::FontSize).canIncrease);
    click(370, rowY(4) + 3);
    EXPECT_EQ(settings.fontHeight, 25);

    click(300, rowY(5) + 3); // reset
    EXPECT_EQ(settings.fontHeight, 13);
    EXPECT_FALSE(settings.fontBold);
    EXPECT_FALSE(settings.fontItalic);
    EXPECT_EQ(settings.fontName, "Verdana");

    click(300, rowY(6) + 3); // back, and in again
    click(300, rowY(4) + 3);
    // Entering the page a second time uses the families already filled in.
    EXPECT_EQ(lists, 1);
}

TEST_F(OptionsWindowTest, unknownLanguageShowsEnglishAndSteps)
{
    window.page = 1;
    // A code that is no choice is shown as the first one, English. The stored value stays until a
    // real step: left has nowhere to go and keeps "Deu", while right moves on from English to
    // "Spn".
    settings.language = "Deu";
    Row language = rowOf(Row::Kind::Language);
    EXPECT_EQ(language.label, "English");
    EXPECT_FALSE(language.canDecrease);
    click(265, rowY(1) + 3);
    EXPECT_EQ(settings.language, "Deu");
    click(370, rowY(1) + 3);
    EXPECT_EQ(settings.language, "Spn");
    click(370, rowY(1) + 3);
    EXPECT_EQ(settings.language, "Por");
    EXPECT_FALSE(rowOf(Row::Kind::Language).canIncrease);
}

TEST_F(OptionsWindowTest, theSelectedResolutionTakesTheClickSilently)
{
    window.page = 3;
    settings.window.fullscreen = true;
    settings.window.width = 1280;
    settings.window.height = 720;
    // In full screen row 8 is 1280 x 720, the size already set, so the click is taken without a
    // sound or a change. Row 11 below is 1920 x 1080.
    click(300, rowY(8) + 3);
    EXPECT_TRUE(playedSounds().empty());
    EXPECT_EQ(settings.window.width, 1280);
    click(300, rowY(11) + 3);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kOptionsClick});
    EXPECT_EQ(settings.window.width, 1920);
    EXPECT_EQ(settings.window.height, 1080);
}

TEST_F(OptionsWindowTest, musicButtonFlipsTheMusicAndDrawsItsMark)
{
    window.page = 1;
    // The test compares with the state it finds, so it holds whether the music starts on or off.
    const bool before = audio.musicEnabled();
    click(295, rowY(7) + 3);
    EXPECT_EQ(audio.musicEnabled(), !before);

    canvas.calls.clear();
    window.draw(canvas, optionsMouseAt(0, 0, false), zq::GameData{}, settings, audio, switches, 60.0f);
    const auto quads = callsOf(UiCall::Kind::Quad);
    const bool square =
        std::any_of(canvas.calls.begin(), canvas.calls.end(),
                    [](const UiCall& c) { return c.kind == UiCall::Kind::FillRect && c.colour == 0xff0000ffu; });
    EXPECT_EQ(square, audio.musicEnabled());
    // Music on draws a filled square and no quad; music off draws one quad in its place.
    EXPECT_EQ(quads.size(), audio.musicEnabled() ? 0u : 1u);
}

TEST_F(OptionsWindowTest, drawingShowsButtonsTitleHoverAndArrows)
{
    zq::GameData texts;
    // Enough empty entries make every index up to 999 valid, so only the title, text 920, shows
    // words.
    texts.texts.assign(1000, "");
    texts.texts[920] = "Display";
    window.page = 3;
    settings.window.fullscreen = true;
    settings.vsync = false;
    settings.frameRate = 90;
    canvas.calls.clear();
    // The pointer rests on the right arrow, which begins at 358, so that arrow alone should light
    // up.
    window.draw(canvas, optionsMouseAt(370, rowY(3) + 5, false), texts, settings, audio, switches, 60.0f);
    const auto images = callsOf(UiCall::Kind::Image);
    ASSERT_GE(images.size(), 4u);
    EXPECT_EQ(images[0].texture, art);
    EXPECT_EQ(images[0].colour, 0xff6699ccu);
    EXPECT_EQ(images[0].blend, 0);
    EXPECT_TRUE(sameRect(images[0].rect, {260, 60, 120, 22}));
    // The source width comes to 213 of the art's 256 units; the rest is not drawn.
    EXPECT_TRUE(sameRect(images[0].source, {0, 0, 0.83203125f * 256, 32}));
    const auto drawnTexts = callsOf(UiCall::Kind::Text);
    ASSERT_FALSE(drawnTexts.empty());
    EXPECT_EQ(drawnTexts[0].text, "Display");
    EXPECT_EQ(drawnTexts[0].colour, 0xff6699ccu);
    // The stepper row: art, left arrow normal, right arrow lit and mirrored.
    std::vector<UiCall> arrows;
    for (const UiCall& call : images)
    {
        if (call.texture == back1 || call.texture == back2)
        {
            arrows.push_back(call);
        }
    }
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[0].texture, back1);
    EXPECT_TRUE(sameRect(arrows[0].rect, {260, rowY(3), 22, 22}));
    EXPECT_EQ(arrows[1].texture, back2);
    EXPECT_TRUE(sameRect(arrows[1].rect, {358, rowY(3), 22, 22}));
    // The negative width reads the picture from its right edge back to 0, which mirrors it, so one
    // texture serves both directions.
    EXPECT_TRUE(sameRect(arrows[1].source, {32, 0, -32, 32}));
    EXPECT_EQ(arrows[1].blend, 1);
}

// The demo's labels of the pages that show game texts, with either state of their switches, in the game's face at
// 640 x 480, stay inside their 120-unit buttons (within the art's edge, two units at each end): "Hide moving
// effects: Off" ran over both ends. The volume rows write their label in a 40-unit zone of their own (not checked).
TEST_F(OptionsWindowTest, theDemoLabelsStayInsideTheirButtons)
{
    zq::GameData texts;
    texts.texts = zq::demodata::demoTexts();
    // This canvas measures text in the game's face, so the widths checked below are those of the
    // real labels.
    const std::unique_ptr<zq::UiCanvas> game = zq::test::defaultGameCanvas();
    // Both states are needed because ": On" and ": Off" differ in width.
    for (const bool on : {false, true})
    {
        settings.antilag.fill(on);
        std::fill(std::begin(switches), std::end(switches), on);
        for (const int page : {0, 1, 2})
        {
            window.page = page;
            std::vector<float> volumeRows;
            for (const Row& row : window.rows(settings, switches, 60.0f))
            {
                if (row.kind == Row::Kind::Volume)
                {
                    volumeRows.push_back(row.y);
                }
            }
            game->calls.clear();
            window.draw(*game, optionsMouseAt(0, 0, false), texts, settings, audio, switches, 60.0f);
            for (const UiCall& call : game->calls)
            {
                // Any text whose top lies within the 22 units of a volume row is left out.
                const bool volume = std::ranges::any_of(volumeRows, [&](float y)
                                                        { return call.rect.y >= y && call.rect.y < y + 22.0f; });
                if (call.kind == UiCall::Kind::Text && !volume)
                {
                    // The button spans 260 to 380, so two units at each end leave 262 to 378.
                    EXPECT_GE(call.rect.x, 262.0f) << call.text;
                    EXPECT_LE(call.rect.x + call.rect.width, 378.0f) << call.text;
                }
            }
        }
    }
}

} // namespace
