// The chat window on the recorded canvas: placement and rows, the top-edge resize, the arrows with hold repeat,
// name and pinned-line picks, the filter title, the view buttons with their fade and the open entry line, the
// backdrop, the unframed view's scroll column, and the rows it reports as drawn over the view at the top left.
#include "ui/chat/ChatWindow.hpp"

#include "tests/ui/UiTestCanvas.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/UiMouse.hpp"
#include "ui/chat/ChatInput.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using zq::ChatBalloons;
using zq::ChatLineColours;
using zq::ChatWindow;
using zq::UiCall;
using zq::UiMouse;
using zq::test::sameRect;

const std::string kChatClick = "Sound/iButtonClick.wav";

zq::testkit::GameTablesBuilder chatTexts()
{
    zq::testkit::GameTablesBuilder tables;
    tables.text(750, "Chat").text(751, "Size").text(752, "Alpha").text(753, "/words").text(754, "Filter");
    tables.text(755, "Filter set").text(756, "Filter cleared");
    return tables;
}

UiMouse chatMouseAt(float x, float y, bool held = false, bool clicked = false)
{
    UiMouse mouse;
    mouse.x = x;
    mouse.y = y;
    mouse.held = held;
    mouse.clicked = clicked;
    return mouse;
}

class ChatWindowTest : public zq::test::UiTest
{
protected:
    ChatWindowTest()
    {
        chatInput.whisperName.setText("Before");
        window.place(false);
    }

    zq::ChatWindowInput step(UiMouse mouse, bool rightHeld = false, bool rightPressed = false)
    {
        lastMouse = mouse;
        return window.handleInput(lastMouse, rightHeld, rightPressed, hero, chatInput);
    }

    // The framed view of `rows` rows beside the left edge, with n normal lines "line 1" .. "line n".
    void framed(int rows, int n)
    {
        window.log.setViewByte(static_cast<std::uint8_t>((rows / 3) << 4 | 4));
        window.place(false);
        for (int i = 1; i <= n; ++i)
        {
            window.addMessage("Olle", "line " + std::to_string(i), zq::ChatKind::Normal);
        }
    }

    void redraw(const UiMouse& mouse, float t = 1.0f)
    {
        canvas.calls.clear();
        window.draw(canvas, mouse, hero, t);
    }

    std::vector<UiCall> imagesOf(const zq::Texture* texture) const
    {
        std::vector<UiCall> found;
        for (const UiCall& call : callsOf(UiCall::Kind::Image))
        {
            if (call.texture == texture)
            {
                found.push_back(call);
            }
        }
        return found;
    }

    // The tops of the drawn rows of framed()'s lines, in drawing order.
    std::vector<float> rowTops() const
    {
        std::vector<float> tops;
        for (const UiCall& call : callsOf(UiCall::Kind::Text))
        {
            if (call.text.rfind("line ", 0) == 0)
            {
                tops.push_back(call.rect.y);
            }
        }
        return tops;
    }

    // Each picture its own flat texture, so that the calls tell them apart.
    zq::TextureCache& withArt()
    {
        std::uint32_t colour = 0xff102030;
        for (const char* path :
             {"Interface/Message_box2.jpg", "Interface/nis_vframe.jpg", "Interface/nis_bar.jpg",
              "Interface/nis_back.jpg", "Interface/nis_btnarrow.jpg", "Interface/nis_rsframe.tga",
              "Interface/nis_btnchat.jpg", "Interface/nis_btnsize.jpg", "Interface/nis_btnalpha.jpg"})
        {
            textures.addFlat(path, 16, 16, 1, colour);
            colour += 0x00010101;
        }
        return textures;
    }

    zq::testkit::GameTablesBuilder tables = chatTexts();
    ChatWindow window{withArt(), canvas, audio, tables.gameData()};
    zq::ChatInput chatInput{textures};
    ChatBalloons::Hero hero{true, true, "Hero"};
    UiMouse lastMouse;
};

TEST(ChatColours, kindTableFramedRuleAndGrey)
{
    struct Case
    {
        zq::ChatKind kind;
        bool framed;
        ChatLineColours expected;
    };
    for (const Case& c :
         {Case{zq::ChatKind::Whisper, false, {0xff000000, 0x9632c8ff}},
          Case{zq::ChatKind::Whisper, true, {0xff000000, 0x9632c8ff}},
          Case{zq::ChatKind::Notice, false, {0xffff9664, 0x96000000}},
          Case{zq::ChatKind::Notice, true, {0xffff9664, 0}},
          Case{zq::ChatKind::System, false, {0xff001eff, 0x96000000}},
          Case{zq::ChatKind::System, true, {0xff001eff, 0}},
          Case{zq::ChatKind::Normal, false, {0xff123456, 0x96000000}},
          Case{zq::ChatKind::Normal, true, {0xff123456, 0}}, Case{zq::ChatKind::Party, true, {0xff000000, 0x96ffc800}},
          Case{zq::ChatKind::Guild, true, {0xff000000, 0xc896ff00}},
          Case{static_cast<zq::ChatKind>(9), false, {0xff123456, 0x96000000}},
          Case{static_cast<zq::ChatKind>(-1), true, {0xff123456, 0}}})
    {
        EXPECT_EQ(zq::chatLineColours(c.kind, 0xff123456, c.framed), c.expected)
            << static_cast<int>(c.kind) << " " << c.framed;
    }
    EXPECT_EQ(zq::greyColour(1.0f, 0.6f), 0x99ffffffu);
    EXPECT_EQ(zq::greyColour(0.7f, 1.0f), 0xffb2b2b2u);
    EXPECT_EQ(zq::greyColour(-0.5f, 2.0f), 0xff000000u);
    EXPECT_EQ(zq::greyColour(0.8f, 0.0f), 0x00ccccccu);
}

TEST_F(ChatWindowTest, placeAndRowsWithTheEmptyBottomSlotAtTheLeftEdge)
{
    window.place(true); // unframed: the top-left corner whatever the flag
    EXPECT_EQ(window.anchorX, -10);
    EXPECT_EQ(window.anchorY, 81);
    framed(6, 10);
    EXPECT_EQ(window.anchorX, 186);
    EXPECT_EQ(window.anchorY, 420);

    redraw(chatMouseAt(0, 0));
    EXPECT_EQ(rowTops(), (std::vector<float>{404, 391, 378, 365, 352, 339}));
    const auto names = callsOf(UiCall::Kind::Text);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0].text, "Olle: ");
    EXPECT_FLOAT_EQ(names[0].rect.x, 196);
    EXPECT_EQ(names[0].colour, 0xffefdccdu);
    EXPECT_EQ(names[0].background, 0u); // framed: normal rows stand on the backdrop

    window.place(true);
    EXPECT_EQ(window.anchorX, 0);
    redraw(chatMouseAt(0, 0));
    EXPECT_EQ(rowTops(), (std::vector<float>{391, 378, 365, 352, 339})); // slot 0 stays empty
    EXPECT_EQ(callsOf(UiCall::Kind::Text)[0].rect.x, 10);
}

TEST_F(ChatWindowTest, topEdgeDragSetsRowsInMultiplesOfThreeFromThreeToThirty)
{
    framed(6, 40);
    ASSERT_EQ(window.panelHeight(), 90);
    // The top edge within the scroll column: x from anchor + 238, y in the top 8 units of the panel.
    EXPECT_TRUE(step(chatMouseAt(440, 332, true, true)).consumed);
    EXPECT_FALSE(lastMouse.clicked);
    EXPECT_EQ(window.dragState, 1);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kChatClick}));

    for (const auto& [y, rows] : {std::pair{417, 3}, {0, 30}, {-400, 30}, {340, 6}, {296, 9}, {295, 9}, {254, 12}})
    {
        EXPECT_TRUE(step(chatMouseAt(100, static_cast<float>(y), true)).consumed);
        EXPECT_EQ(window.log.visibleLines, rows) << y;
    }
    window.log.scrollOffset = 35;
    step(chatMouseAt(100, 417, true));
    EXPECT_EQ(window.log.visibleLines, 3);
    EXPECT_EQ(window.log.scrollOffset, 35); // 40 shown, 5 from the end: the page stays full
    step(chatMouseAt(100, 0, true));
    EXPECT_EQ(window.log.scrollOffset, 10); // 30 rows: the page is kept full

    EXPECT_FALSE(step(chatMouseAt(100, 0, false)).consumed); // released
    EXPECT_EQ(window.dragState, 0);
    EXPECT_EQ(window.log.visibleLines, 30);
    EXPECT_EQ(window.panelHeight(), 410);

    // The grip is the panel's top 8 units: from its top edge (y 10 with 30 rows) to 7 below it. x 426 lies in the
    // scroll column, left of the arrows and the track.
    for (const auto& [y, grips] : {std::pair{9, false}, {10, true}, {17, true}, {18, false}})
    {
        step(chatMouseAt(426, static_cast<float>(y), true, true));
        EXPECT_EQ(window.dragState, grips ? 1 : 0) << y;
        EXPECT_EQ(playedSounds().size(), grips ? 1u : 0u) << y;
        step(chatMouseAt(426, static_cast<float>(y)));
    }
}

TEST_F(ChatWindowTest, heldDownArrowScrollsAtThePressAndOnTicksSixteenToTwenty)
{
    framed(6, 40);
    window.log.scrollOffset = 30;
    // The down arrow: x in [anchor + 247, anchor + 260), y in [anchor - 21, anchor - 8); x 434 stays left of the
    // track column.
    step(chatMouseAt(434, 405, true, true));
    EXPECT_EQ(window.log.scrollOffset, 29);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kChatClick}));
    std::vector<int> scrolledOn;
    for (int tick = 1; tick <= 20; ++tick)
    {
        const int before = window.log.scrollOffset;
        window.tick();
        step(chatMouseAt(434, 405, true));
        if (window.log.scrollOffset != before)
        {
            scrolledOn.push_back(tick);
        }
    }
    EXPECT_EQ(scrolledOn, (std::vector<int>{16, 17, 18, 19, 20}));
    EXPECT_EQ(window.log.scrollOffset, 24);
    EXPECT_TRUE(playedSounds().empty()); // the repeats are silent

    // Released, then the up arrow: one line older.
    step(chatMouseAt(434, 405));
    window.tick();
    step(chatMouseAt(434, 343, true, true));
    EXPECT_EQ(window.log.scrollOffset, 25);
}

TEST_F(ChatWindowTest, trackPagesAndTheThumbDrags)
{
    framed(6, 40);
    window.log.scrollOffset = 12;
    redraw(chatMouseAt(0, 0));
    // The track runs from anchor - frame height + 21 to anchor - 17; 6 of 40 rows make a 7.8-unit thumb.
    EXPECT_FLOAT_EQ(window.trackTop, 351);
    EXPECT_FLOAT_EQ(window.trackBottom, 403);
    EXPECT_FLOAT_EQ(window.thumbHeight, 52.0f * 6 / 40);
    const std::vector<UiCall> thumbs = imagesOf(window.thumb);
    ASSERT_EQ(thumbs.size(), 1u);
    EXPECT_TRUE(sameRect(thumbs[0].rect, {434, window.thumbTop, 11, window.thumbHeight})) << thumbs[0].rect;

    step(chatMouseAt(440, 352, true, true)); // above the thumb: one page older, silent
    EXPECT_EQ(window.log.scrollOffset, 18);
    EXPECT_TRUE(playedSounds().empty());
    step(chatMouseAt(440, 352));

    redraw(chatMouseAt(0, 0));
    const float grab = window.thumbTop + 2.0f;
    step(chatMouseAt(440, grab, true, true));
    EXPECT_EQ(window.dragState, 2);
    step(chatMouseAt(440, 300, true)); // dragged above the track: the oldest page
    EXPECT_EQ(window.log.scrollOffset, 34);
    step(chatMouseAt(440, 450, true)); // below it: the newest
    EXPECT_EQ(window.log.scrollOffset, 0);
    step(chatMouseAt(440, 450));
    EXPECT_EQ(window.dragState, 0);
}

TEST_F(ChatWindowTest, rightClickOnALogNamePicksItButNeverTheHeroOwnName)
{
    window.addMessage("Olle", "hi there", zq::ChatKind::Normal);
    window.addMessage("Hero", "hello", zq::ChatKind::Normal);
    // Unframed: rows at x 0, y 65 (newest) and 52.
    step(chatMouseAt(5, 67));
    EXPECT_EQ(window.selectedSerial, 0); // the hero's own name
    step(chatMouseAt(5, 67), true);
    EXPECT_EQ(chatInput.whisperName.text, "Before");

    step(chatMouseAt(5, 54));
    EXPECT_EQ(window.selectedSerial, window.log.lines[1].serial);
    canvas.calls.clear();
    window.draw(canvas, lastMouse, hero, 1.0f);
    const auto texts = callsOf(UiCall::Kind::Text);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[2].text, "Olle: ");
    EXPECT_EQ(texts[2].colour, 0x96000000u); // selected while blink mod 6 < 3: colours swapped
    EXPECT_EQ(texts[2].background, 0xffefdccdu);
    step(chatMouseAt(5, 54), true); // the right button on the next step picks it
    EXPECT_EQ(chatInput.whisperName.text, "Olle");

    // Both hero flags are needed.
    chatInput.whisperName.setText("Before");
    hero.inSafeZone = false;
    step(chatMouseAt(5, 54));
    step(chatMouseAt(5, 54), true);
    EXPECT_EQ(chatInput.whisperName.text, "Before");
}

TEST_F(ChatWindowTest, pinnedLinesDrawAndPickTheirSpeaker)
{
    window.addMessage("", "Server notice", zq::ChatKind::Notice);
    window.addMessage("Hero", "own status", zq::ChatKind::System);
    step(chatMouseAt(3, 70));
    window.drawPinnedLines(canvas, hero);
    const auto texts = callsOf(UiCall::Kind::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Server notice");
    EXPECT_FLOAT_EQ(texts[0].rect.y, 52);
    EXPECT_EQ(texts[1].text, "Hero: own status");
    EXPECT_FLOAT_EQ(texts[1].rect.y, 65);
    EXPECT_EQ(texts[1].colour, 0xff001effu); // the hero's own line is never highlighted
    EXPECT_FLOAT_EQ(window.log.historyWidths[118], canvas.textWidth("Server notice"));

    auto result = step(chatMouseAt(3, 67), false, true); // the hero's own line: nothing
    EXPECT_FALSE(result.picked);
    EXPECT_EQ(chatInput.whisperName.text, "Before");
    result = step(chatMouseAt(3, 54), false, true); // a line without a speaker: the empty name
    EXPECT_TRUE(result.picked);
    EXPECT_EQ(chatInput.whisperName.text, "");
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kChatClick}));
    // Beyond the drawn width nothing is picked.
    chatInput.whisperName.setText("Before");
    EXPECT_FALSE(step(chatMouseAt(window.log.historyWidths[118] + 1, 54), false, true).picked);
}

TEST_F(ChatWindowTest, topLeftRowsAreWhereTheRowsOverTheViewAreDrawn)
{
    // Each drawn row's extent: its text calls at one height, joined.
    const auto drawnRows = [&]
    {
        std::vector<zq::UiRect> rows;
        for (const UiCall& call : callsOf(UiCall::Kind::Text))
        {
            if (!rows.empty() && rows.back().y == call.rect.y)
            {
                rows.back().width = call.rect.x + call.rect.width - rows.back().x;
            }
            else
            {
                rows.push_back({call.rect.x, call.rect.y, call.rect.width, call.rect.height});
            }
        }
        std::sort(rows.begin(), rows.end(), [](const zq::UiRect& a, const zq::UiRect& b) { return a.y < b.y; });
        return rows;
    };
    const auto reported = [&]
    {
        std::vector<zq::UiRect> rows{{1.0f, 2.0f, 3.0f, 4.0f}}; // filled anew
        window.topLeftRows(rows);
        std::sort(rows.begin(), rows.end(), [](const zq::UiRect& a, const zq::UiRect& b) { return a.y < b.y; });
        return rows;
    };
    const auto expectSame =
        [](const std::vector<zq::UiRect>& reportedRows, const std::vector<zq::UiRect>& drawn, const char* view)
    {
        ASSERT_EQ(reportedRows.size(), drawn.size()) << view;
        for (std::size_t i = 0; i < drawn.size(); ++i)
        {
            EXPECT_TRUE(sameRect({reportedRows[i].x, reportedRows[i].y, reportedRows[i].width, 0},
                                 {drawn[i].x, drawn[i].y, drawn[i].width, 0}))
                << view << " row " << i;
            // At least the row pitch, and no lower than the backdrop the text stands on.
            EXPECT_GE(reportedRows[i].height, 13.0f) << view;
            EXPECT_GE(reportedRows[i].height, drawn[i].height) << view;
        }
    };

    // Unframed: a speaker's row (name and text), a system line and a notice, and the filter title under them.
    window.filterCommand("/filter hello");
    window.addMessage("Olle", "hello there", zq::ChatKind::Normal);
    window.addMessage("", "Town - you have arrived.", zq::ChatKind::System);
    window.place(false);
    redraw(chatMouseAt(0, 0));
    const std::vector<zq::UiRect> unframed = drawnRows();
    ASSERT_EQ(unframed.size(), 4u);
    expectSame(reported(), unframed, "unframed");

    // Framed: the panel's rows stand in the panel; the pinned lines are the ones over the view.
    window.log.setViewByte(0x24);
    window.place(false);
    canvas.calls.clear();
    window.drawPinnedLines(canvas, hero);
    const std::vector<zq::UiRect> pinned = drawnRows();
    ASSERT_EQ(pinned.size(), 2u);
    expectSame(reported(), pinned, "framed");
}

// A list window's band at the top left hides the rows that meet it, for drawing and for the right click: in the
// framed panel beside it every row stays; at the left edge the rows under its bottom are hidden, and the row whose top
// is exactly that bottom is drawn; so are the pinned lines.
TEST_F(ChatWindowTest, aListBandHidesOnlyTheRowsThatMeetIt)
{
    framed(30, 40);
    // The right button on a row's name, on the step after the hover, and whether it picked the speaker.
    const auto picks = [&](float x, float top)
    {
        chatInput.whisperName.setText("Before");
        step(chatMouseAt(x + 2.0f, top + 5.0f));
        step(chatMouseAt(x + 2.0f, top + 5.0f), true);
        return chatInput.whisperName.text == "Olle";
    };
    redraw(chatMouseAt(0, 0));
    const std::vector<float> all = rowTops();
    ASSERT_EQ(all.size(), 30u);
    ASSERT_FLOAT_EQ(all.back(), 27.0f);

    struct Case
    {
        const char* what;
        bool leftEdge;
        zq::UiRect band;
        float lowestHidden; // rows whose top lies above this are hidden
    };
    for (const Case& c :
         {Case{"the event timer's band beside the panel", false, {0, 0, 185, 435}, 0.0f},
          Case{"a band that ends where the panel begins", false, {0, 0, 196, 435}, 0.0f},
          Case{"a band one unit into the panel's rows", false, {0, 0, 197, 274}, 274.0f},
          Case{"the panel at the left edge, under a band that ends on a row's top", true, {0, 0, 155, 274}, 274.0f}})
    {
        SCOPED_TRACE(c.what);
        window.place(c.leftEdge);
        window.listBand = c.band;
        redraw(chatMouseAt(0, 0));
        std::vector<float> expected;
        for (const float top : all)
        {
            if (top >= c.lowestHidden && !(c.leftEdge && top == 404.0f))
            {
                expected.push_back(top);
            }
        }
        EXPECT_EQ(rowTops(), expected);
        const float x = static_cast<float>(window.anchorX + 10);
        EXPECT_EQ(picks(x, 27.0f), c.lowestHidden == 0.0f) << "the panel's top row";
        EXPECT_TRUE(picks(x, 274.0f)) << "the row whose top is the band's bottom";
        if (c.lowestHidden > 0.0f)
        {
            EXPECT_FALSE(picks(x, 261.0f)) << "the row above it";
        }
        window.listBand.reset();
    }

    // The pinned lines at the top left: those that meet the band neither draw nor pick; the one whose top is the
    // band's bottom does.
    window.place(false);
    for (int i = 0; i < 6; ++i)
    {
        window.addMessage("", "pinned " + std::to_string(i), zq::ChatKind::Notice);
    }
    window.listBand = zq::UiRect{0, 0, 185, 26};
    canvas.calls.clear();
    window.drawPinnedLines(canvas, hero);
    std::vector<float> pinnedTops;
    for (const UiCall& call : callsOf(UiCall::Kind::Text))
    {
        pinnedTops.push_back(call.rect.y);
    }
    EXPECT_EQ(pinnedTops, (std::vector<float>{26, 39, 52, 65}));
    chatInput.whisperName.setText("Before");
    EXPECT_FALSE(step(chatMouseAt(3, 15), false, true).picked);
    EXPECT_TRUE(step(chatMouseAt(3, 28), false, true).picked);
}

TEST_F(ChatWindowTest, filterCommandSetsAndClearsTheTitleRow)
{
    const auto titles = [&]
    {
        std::vector<UiCall> found;
        for (const UiCall& call : callsOf(UiCall::Kind::Text))
        {
            if (call.face == UiCall::Face::Bold)
            {
                found.push_back(call);
            }
        }
        return found;
    };
    window.filterCommand("hello /filter abc");
    EXPECT_EQ(window.log.filter[0], "");
    window.filterCommand("/filter abc def");
    EXPECT_EQ(window.log.lines.front().text, "Filter set");
    EXPECT_EQ(window.log.lines.front().kind, zq::ChatKind::Notice);
    redraw(chatMouseAt(0, 0));
    auto found = titles();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "Filter: abc, def");
    EXPECT_TRUE(sameRect({found[0].rect.x, found[0].rect.y, 0, 0}, {0, 81, 0, 0}));
    EXPECT_EQ(found[0].background, 0x96000000u);

    window.filterCommand("/words"); // the game text's command word works as well
    EXPECT_EQ(window.log.lines.front().text, "Filter cleared");
    redraw(chatMouseAt(0, 0));
    EXPECT_TRUE(titles().empty());

    // A kind-3 line that passes an active filter plays the alert when the option is on.
    window.filterCommand("/filter abc");
    window.alertSound = true;
    window.addMessage("Olle", "xabcx", zq::ChatKind::Normal);
    window.addMessage("Olle", "nothing", zq::ChatKind::Normal);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{"Sound/iWhisper.wav"}));
}

TEST_F(ChatWindowTest, viewButtonsFadeInAndOutByAFifthPerTick)
{
    hero.chatOpen = false;
    step(chatMouseAt(300, 440));
    EXPECT_TRUE(window.showButtons);
    std::vector<float> alphas;
    for (int i = 0; i < 6; ++i)
    {
        window.tick();
        alphas.push_back(window.buttonAlpha);
    }
    EXPECT_EQ(alphas, (std::vector<float>{0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f})); // no float drift
    step(chatMouseAt(300, 420));                                                 // between 416 and 436: kept
    EXPECT_TRUE(window.showButtons);
    step(chatMouseAt(300, 415));
    EXPECT_FALSE(window.showButtons);
    window.tick();
    EXPECT_FLOAT_EQ(window.buttonAlpha, 0.8f);
    EXPECT_FLOAT_EQ(window.previousButtonAlpha, 1.0f);

    // Drawn between the ticks: the interpolated alpha.
    redraw(chatMouseAt(0, 0), 0.25f);
    const auto chat = imagesOf(window.chatButton);
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_EQ(chat[0].colour, 0xf2ffffffu); // 0.95
    EXPECT_TRUE(sameRect(chat[0].rect, {295, 417, 16, 16}));
    for (int i = 0; i < 4; ++i)
    {
        window.tick();
    }
    EXPECT_FLOAT_EQ(window.buttonAlpha, 0.0f);
    redraw(chatMouseAt(0, 0), 1.0f);
    EXPECT_TRUE(callsOf(UiCall::Kind::Image).empty());
}

TEST_F(ChatWindowTest, viewButtonsPressWithTheLineClosedAndNeitherDrawNorPressWithItOpen)
{
    framed(6, 40);
    step(chatMouseAt(300, 440));
    window.tick();

    hero.chatOpen = true;
    redraw(chatMouseAt(300, 420));
    EXPECT_TRUE(imagesOf(window.chatButton).empty());
    EXPECT_FALSE(imagesOf(window.arrow).empty());
    auto result = step(chatMouseAt(300, 420, true, true));
    EXPECT_TRUE(result.consumed); // over the button row all the same
    EXPECT_TRUE(window.log.showNormal);
    step(chatMouseAt(300, 420));
    window.log.scrollOffset = 5;
    step(chatMouseAt(434, 343, true, true)); // the scroll bar still works
    EXPECT_EQ(window.log.scrollOffset, 6);
    step(chatMouseAt(434, 343)); // above y 416: the buttons start to hide
    EXPECT_FALSE(window.showButtons);
    step(chatMouseAt(300, 440));
    playedSounds();

    hero.chatOpen = false;
    redraw(chatMouseAt(300, 420, true));
    auto chat = imagesOf(window.chatButton);
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_TRUE(sameRect(chat[0].rect, {296, 418, 16, 16})); // hovered and held: the pressed look
    EXPECT_EQ(chat[0].colour, zq::greyColour(0.8f, 0.2f));
    ASSERT_FALSE(callsOf(UiCall::Kind::Text).empty());
    EXPECT_EQ(callsOf(UiCall::Kind::Text).back().text, "Chat");

    result = step(chatMouseAt(300, 420, true, true));
    EXPECT_TRUE(result.consumed);
    EXPECT_FALSE(lastMouse.clicked);
    EXPECT_FALSE(window.log.showNormal);
    EXPECT_FALSE(window.pressing);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kChatClick}));
    redraw(chatMouseAt(0, 0));
    chat = imagesOf(window.chatButton);
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_TRUE(sameRect(chat[0].rect, {296, 418, 16, 16})); // normal chat hidden: drawn pressed
    EXPECT_EQ(chat[0].colour, zq::greyColour(0.7f, 0.2f));

    step(chatMouseAt(320, 420));
    step(chatMouseAt(320, 420, true, true));
    EXPECT_EQ(window.log.visibleLines, 30);
    step(chatMouseAt(340, 420));
    step(chatMouseAt(340, 420, true, true));
    EXPECT_FLOAT_EQ(window.log.alpha, 0.6f);
}

TEST_F(ChatWindowTest, backdropFollowsTheAlpha)
{
    struct Case
    {
        std::uint8_t viewByte;
        std::optional<std::uint32_t> fill;
    };
    for (const Case& c : {Case{0x22, 0xcc000000}, Case{0x24, 0x99000000}, Case{0x26, 0x66000000},
                          Case{0x28, std::nullopt}, Case{0x20, 0xff000000}, Case{0x2f, std::nullopt}})
    {
        window.log.setViewByte(c.viewByte);
        window.place(false);
        redraw(chatMouseAt(0, 0));
        const auto fills = callsOf(UiCall::Kind::FillRect);
        if (c.fill)
        {
            ASSERT_FALSE(fills.empty()) << int(c.viewByte);
            EXPECT_TRUE(sameRect(fills[0].rect, {186, 330, 268, 102})) << fills[0].rect;
            EXPECT_EQ(fills[0].colour, *c.fill) << int(c.viewByte);
        }
        else
        {
            EXPECT_TRUE(fills.empty()) << int(c.viewByte);
        }
    }
    // The frame pieces: top bar, side frames (two pairs for six rows, and the closing pair), grip.
    const auto sides = imagesOf(window.sideFrame);
    ASSERT_EQ(sides.size(), 6u);
    EXPECT_TRUE(sameRect(sides[4].rect, {186, 393, 5, 40}));
    EXPECT_TRUE(sameRect(sides[5].rect, {449, 393, 5, 40}));
    const auto arrows = imagesOf(window.arrow);
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_TRUE(sameRect(arrows[1].rect, {433, 416, 13, -13})); // the down arrow flipped
    EXPECT_TRUE(sameRect(imagesOf(window.resizeGrip)[0].rect, {426, 326, 22, 12}));
}

TEST_F(ChatWindowTest, unframedViewScrollColumnTakesNoClicks)
{
    for (int i = 0; i < 20; ++i)
    {
        window.addMessage("Olle", "line", zq::ChatKind::Normal);
    }
    window.place(false);
    window.log.scrollOffset = 5;
    // Where the framed panel's scroll column and up arrow would be with anchor (-10, 81).
    for (const auto& [x, y] : {std::pair{240.0f, 10.0f}, {239.0f, 65.0f}, {234.0f, -140.0f}})
    {
        const auto result = step(chatMouseAt(x, y, true, true));
        EXPECT_FALSE(result.consumed) << x << ", " << y;
        EXPECT_TRUE(lastMouse.clicked);
        window.tick();
        step(chatMouseAt(x, y));
    }
    EXPECT_EQ(window.log.scrollOffset, 5);
    EXPECT_EQ(window.dragState, 0);
    EXPECT_TRUE(playedSounds().empty());
}

} // namespace
