// The HUD bar on the recording canvas and audio: its buttons, side pieces, orbs, gauges, digits and hints.
#include "windows/HudBar.hpp"

#include "tests/ui/UiTestCanvas.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/UiMouse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using zq::UiCall;
using zq::UiRect;
using zq::test::sameRect;

// The order must match HudBar's texture indexes, because imagesOf(i) looks up bar.textures[i]. The
// tests rely on 3 for the side pieces, 4 and 5 for the life orb, 6 for mana, 7 for AG, 8 to 11 for
// the pressed buttons and 12 for the digits.
constexpr std::array<const char*, zq::HudBar::kTextureCount> kPaths{
    "Interface/Menu01_new.jpg",     "Interface/Menu02.jpg",         "Interface/Menu03_new.jpg",
    "Interface/Menu04.tga",         "Interface/Menu_Red.jpg",       "Interface/Menu_Green.jpg",
    "Interface/Menu_Blue.jpg",      "Interface/Menu03_new_AG.jpg",  "Interface/Menu_Party.jpg",
    "Interface/Menu_Character.jpg", "Interface/Menu_Inventory.jpg", "Interface/Guild.jpg",
    "Interface/FontTest.tga",
};

// Each test calls one of the bar's entry points and then reads back what the canvas and audio
// recorded. Frame pieces come from prepareFrame, values and hints from prepareValues, and button
// ids from click.
class HudBarTest : public zq::test::UiTest
{
protected:
    // Returns a value only so that it can run as a member initializer, before the bar is built.
    // The loop leaves out the last path, the digit sheet, which needs a size of its own.
    static bool addPictures(zq::TextureCache& cache)
    {
        for (std::size_t i = 0; i + 1 < kPaths.size(); ++i)
        {
            cache.addFlat(kPaths[i], 64, 64, 1, 0xffffffff);
        }
        cache.addFlat("Interface/FontTest.tga", 256, 32, 1, 0xffffffff); // 16 digit cells of 16 x 16
        return true;
    }

    // The value texts take the current value and then the maximum. The button names carry no
    // format fields.
    static zq::testkit::GameTablesBuilder texts()
    {
        zq::testkit::GameTablesBuilder builder;
        builder.text(201, "Exp %d/%d").text(358, "Life %d/%d").text(359, "Mana %d/%d").text(214, "AG %d/%d");
        builder.text(361, "Party").text(362, "Character").text(363, "Inventory").text(364, "Guild");
        return builder;
    }

    /// The image calls that used picture i of the bar.
    std::vector<UiCall> imagesOf(std::size_t i) const
    {
        std::vector<UiCall> found;
        for (const UiCall& call : callsOf(UiCall::Kind::Image))
        {
            // Pictures are told apart by texture pointer, so the source and target rectangles play
            // no part in the match.
            if (call.texture == bar.textures[i])
            {
                found.push_back(call);
            }
        }
        return found;
    }

    std::vector<std::string> textsDrawn() const
    {
        std::vector<std::string> found;
        for (const UiCall& call : callsOf(UiCall::Kind::Text))
        {
            found.push_back(call.text);
        }
        return found;
    }

    // Members are initialized in the order they are declared. This one has to stay above bar,
    // which takes its pictures from the cache when it is constructed.
    bool pictures = addPictures(textures);
    zq::testkit::GameTablesBuilder tables = texts();
    zq::HudBar bar{textures};
};

TEST_F(HudBarTest, buttonsAnswerInsideTheirHalfOpenRectanglesAndTakeTheClick)
{
    struct Case
    {
        float x, y;
        int id;
    };
    // Left and top edges belong to a button, right and bottom edges do not. The party button
    // covers x 348 to 372 and y 452 to 476, so 371.9 hits and 372 misses. The guild button is
    // larger, x 582 to 634 and y 459 to 477.
    for (const Case& c : {Case{348, 452, 1}, Case{371.9f, 475.9f, 1}, Case{372, 460, 0}, Case{360, 476, 0},
                          Case{379, 452, 2}, Case{410, 470, 3}, Case{582, 459, 4}, Case{633.9f, 470, 4},
                          Case{634, 470, 0}, Case{581.9f, 470, 0}, Case{600, 477, 0}, Case{600, 458.9f, 0}})
    {
        zq::UiMouse mouse{c.x, c.y, true, true};
        EXPECT_EQ(bar.click(mouse, audio), c.id) << c.x << ", " << c.y;
        // A hit clears the click so that nothing handled later acts on it too; a miss leaves it
        // for others.
        EXPECT_EQ(mouse.clicked, c.id == 0);
        EXPECT_EQ(playedSounds().size(), c.id == 0 ? 0u : 2u);
    }
    // In UiMouse the held state comes before the click. A button merely held over the guild button
    // gives 0, and only a fresh click counts.
    zq::UiMouse held{600, 470, true, false};
    EXPECT_EQ(bar.click(held, audio), 0);
    zq::UiMouse hit{600, 470, true, true};
    bar.click(hit, audio);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{"Sound/iButtonClick.wav", "Sound/iCreateWindow.wav"}));
}

TEST_F(HudBarTest, sidePiecesGiveWayToTheLargeMapAndToOpenWindows)
{
    struct Case
    {
        const char* what;
        int litId;
        bool side;
        bool largeMap;
        bool left;
        bool right;
    };
    for (const Case& c :
         {Case{"nothing open", 0, false, false, true, true}, Case{"inventory", 3, false, false, true, false},
          Case{"guild", 4, false, false, true, false}, Case{"side window", 0, true, false, true, false},
          Case{"large map", 0, false, true, false, true}})
    {
        SCOPED_TRACE(c.what);
        // Lit buttons and flags stay set on a bar, so every case starts with a new one. The calls
        // are cleared too, or pieces of the case before would be counted.
        bar = zq::HudBar{textures};
        bar.setButtonLit(c.litId, true);
        bar.sideWindowOpen = c.side;
        bar.largeMapShown = c.largeMap;
        canvas.calls.clear();
        bar.prepareFrame(canvas);
        const std::vector<UiCall> pieces = imagesOf(3);
        // The left piece is recorded before the right one. When only one is drawn, front and back
        // are the same call, which is why the right piece is read with back().
        ASSERT_EQ(pieces.size(), (c.left ? 1u : 0u) + (c.right ? 1u : 0u));
        if (c.left)
        {
            EXPECT_TRUE(sameRect(pieces[0].rect, UiRect{0, 387, 108, 45}));
            EXPECT_TRUE(sameRect(pieces[0].source, UiRect{0, 0, 54, 45}));
        }
        if (c.right)
        {
            EXPECT_TRUE(sameRect(pieces.back().rect, UiRect{532, 387, 108, 45}));
            EXPECT_TRUE(sameRect(pieces.back().source, UiRect{54, 0, -54, 45})); // mirrored
        }
        for (const UiCall& piece : pieces)
        {
            EXPECT_EQ(piece.blend, 1);
        }
        ASSERT_EQ(imagesOf(0).size(), 1u);
        // The three bottom pieces join without a gap: 256 + 128 + 256 fill the 640 wide screen,
        // and 432 + 48 reaches its lower edge at 480.
        EXPECT_TRUE(sameRect(imagesOf(0)[0].rect, UiRect{0, 432, 256, 48}));
        EXPECT_TRUE(sameRect(imagesOf(1).at(0).rect, UiRect{256, 432, 128, 48}));
        EXPECT_TRUE(sameRect(imagesOf(2).at(0).rect, UiRect{384, 432, 256, 48}));
        EXPECT_EQ(imagesOf(2)[0].blend, 0);
    }
}

TEST_F(HudBarTest, valuesFillTheOrbsTheExperienceBarTheGaugeAndTheDigits)
{
    zq::HudValues values;
    values.life = 24;
    values.maxLife = 48;
    values.mana = 0;
    values.maxMana = 100;
    values.ag = 9;
    values.maxAg = 36;
    values.level = 1;
    values.experience = 35;
    values.nextExperience = 100; // 3.5 segments
    values.experienceScale = 1;
    values.heroX = 123;
    values.heroY = 7;
    bar.setButtonLit(2, true);
    // The mouse is at the origin, outside the hint zones, so the only texts that could appear
    // would be a mistake checked at the end.
    bar.prepareValues(canvas, tables.gameData(), values, {0, 0});

    const std::vector<UiCall> fills = callsOf(UiCall::Kind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    // 35 of 100 is three full segments and half of the next. The bar shows only the started
    // segment, here 99 units wide.
    EXPECT_TRUE(sameRect(fills[0].rect, UiRect{221, 439, 99, 4}));
    EXPECT_EQ(fills[0].colour, 0xff57cceb);

    ASSERT_EQ(imagesOf(4).size(), 1u); // the life orb, half full
    // The orb is 48 high and keeps its bottom at 480: 24 of 48 life gives a height of 24 and a top
    // of 480 - 24 = 456.
    EXPECT_TRUE(sameRect(imagesOf(4)[0].rect, UiRect{97, 456, 53, 24}));
    EXPECT_TRUE(imagesOf(5).empty());
    EXPECT_TRUE(imagesOf(6).empty()); // no mana, no orb fill

    ASSERT_EQ(imagesOf(7).size(), 1u); // the AG gauge empties from the top: a quarter of 36 left
    EXPECT_TRUE(sameRect(imagesOf(7)[0].rect, UiRect{551, 465, 15, 9}));
    // Nine of 36 leaves a height of 9. The missing 27 are cut from the top of both the target and
    // the source, so the remaining picture does not shift or stretch.
    EXPECT_TRUE(sameRect(imagesOf(7)[0].source, UiRect{0, 27, 60, 9}));
    EXPECT_EQ(imagesOf(7)[0].colour, 0xffbff2ffu);

    // Button id 2 uses picture 9. The 48 unit source is drawn at half size into the button's 24
    // unit rectangle.
    ASSERT_EQ(imagesOf(9).size(), 1u); // the character button pressed
    EXPECT_TRUE(sameRect(imagesOf(9)[0].rect, UiRect{379, 452, 24, 24}));
    EXPECT_TRUE(sameRect(imagesOf(9)[0].source, UiRect{0, 0, 48, 48}));
    EXPECT_TRUE(imagesOf(8).empty());

    // Digits: centred on x by the full cell, each advancing 0.7 of it; grouped by colour and place.
    struct Digits
    {
        float x, y, w, h;
        std::uint32_t colour;
        std::size_t count;
    };
    const std::vector<UiCall> digits = imagesOf(12);
    // In drawing order: the experience segment, hero x, hero y, life, mana and AG. Three digits of
    // width 8 centred on 24 start at 24 - 3 x 8 / 2 = 12, and the next ones follow 5.6 apart. Mana
    // 0 has no orb fill but still writes its digit.
    std::vector<Digits> expected{{425 - 4.5f, 434, 9, 10, 0xff99cfe8, 1}, {24 - 12, 462, 8, 9, 0xff999999, 3},
                                 {48 - 4, 462, 8, 9, 0xff999999, 1},      {100 - 9, 467, 9, 10, 0xffbff2ff, 2},
                                 {520 - 4.5f, 467, 9, 10, 0xffbff2ff, 1}, {571 - 4.5f, 467, 9, 10, 0xffbff2ff, 1}};
    // Runs on across the groups, so the final comparison with digits.size() catches digits beyond
    // those expected.
    std::size_t at = 0;
    for (const Digits& group : expected)
    {
        for (std::size_t i = 0; i < group.count; ++i, ++at)
        {
            ASSERT_LT(at, digits.size());
            EXPECT_TRUE(sameRect(digits[at].rect,
                                 UiRect{group.x + 0.7f * group.w * static_cast<float>(i), group.y, group.w, group.h}))
                << at << " " << digits[at].rect;
            EXPECT_EQ(digits[at].colour, group.colour) << at;
        }
    }
    EXPECT_EQ(at, digits.size());
    EXPECT_TRUE(textsDrawn().empty()); // the mouse is on nothing
}

TEST_F(HudBarTest, anEmptyAgGaugeKeepsItsDigitsAndTheTintedOrbReplacesTheRedOne)
{
    zq::HudValues values;
    values.ag = 5;
    // With a maximum of 0 there is no share to show, so the gauge is left out while the number is
    // kept.
    values.maxAg = 0;
    values.life = 10;
    values.maxLife = 10;
    // The tint swaps picture 4 for picture 5 and leaves the orb's shape alone: at 10 of 10 it has
    // its full height of 48.
    values.lifeTinted = true;
    bar.prepareValues(canvas, tables.gameData(), values, {0, 0});
    EXPECT_TRUE(imagesOf(7).empty());
    EXPECT_TRUE(imagesOf(4).empty());
    ASSERT_EQ(imagesOf(5).size(), 1u);
    EXPECT_TRUE(sameRect(imagesOf(5)[0].rect, UiRect{97, 432, 53, 48}));
    const std::vector<UiCall> digits = imagesOf(12);
    ASSERT_FALSE(digits.empty());
    EXPECT_TRUE(sameRect(digits.back().rect, UiRect{571 - 4.5f, 467, 9, 10})); // the AG value still written
}

TEST_F(HudBarTest, hintsFollowTheMouseZones)
{
    zq::HudValues values;
    values.life = 1;
    values.maxLife = 2;
    values.mana = 3;
    values.maxMana = 4;
    values.ag = 5;
    values.maxAg = 6;
    values.experience = 7;
    values.nextExperience = 8;
    struct Case
    {
        float x, y;
        const char* hint;
        float hx, hy;
    };
    // A hint has a fixed place for its zone and does not follow the pointer: x 221 and x 419 both
    // put the experience hint at 223, 424. Zones leave out their right edge, so 420 and 150 show
    // nothing. A button's hint starts at the button's left edge, 15 above its top, as in 452 - 15
    // = 437.
    for (const Case& c :
         {Case{221, 439, "Exp 7/8", 223, 424}, Case{419, 443, "Exp 7/8", 223, 424}, Case{420, 443, "", 0, 0},
          Case{97, 432, "Life 1/2", 103, 419}, Case{149.9f, 479.9f, "Life 1/2", 103, 419}, Case{150, 470, "", 0, 0},
          Case{489, 450, "Mana 3/4", 495, 419}, Case{551, 436.5f, "AG 5/6", 546, 419}, Case{551, 436, "", 0, 0},
          Case{360, 460, "Party", 348, 437}, Case{390, 460, "Character", 379, 437},
          Case{420, 460, "Inventory", 410, 437}, Case{600, 470, "Guild", 582, 444}, Case{10, 10, "", 0, 0}})
    {
        canvas.calls.clear();
        bar.prepareValues(canvas, tables.gameData(), values, {c.x, c.y});
        const std::vector<UiCall> drawn = callsOf(UiCall::Kind::Text);
        // The hint is a plain char pointer, so it is wrapped to test its contents. An empty one
        // marks a point that must draw no text at all.
        if (std::string_view(c.hint).empty())
        {
            EXPECT_TRUE(drawn.empty()) << c.x << ", " << c.y;
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u) << c.x << ", " << c.y;
        EXPECT_EQ(drawn[0].text, c.hint);
        EXPECT_FLOAT_EQ(drawn[0].rect.x, c.hx);
        EXPECT_FLOAT_EQ(drawn[0].rect.y, c.hy);
    }
}

} // namespace
