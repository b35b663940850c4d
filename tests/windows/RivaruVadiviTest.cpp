// The archer event window: messages into its state, the button layout shared by drawing and the mouse, the
// code field, the page arrows, the click rule, groupCode, and the scene steps' requests, boxes and sounds.
#include "core/Input.hpp"
#include "graphics/ModelLibrary.hpp"
#include "net/EventMessages.hpp"
#include "tests/windows/EventTestFixture.hpp"
#include "tools/demodata/DemoData.hpp"
#include "windows/ArcherMoveSteps.hpp"
#include "windows/EventWindows.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/RivaruVadiviWindow.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace
{

using zq::EventNotice;
using zq::EventNoticeKind;
using zq::RivaruVadiviAction;
using zq::RivaruVadiviState;
using zq::RivaruVadiviWindow;
using zq::UiCall;
using zq::test::mouseAt;
using Bytes = std::vector<std::uint8_t>;

const std::string kArcherClick = "Sound/iButtonClick.wav";
const std::string kCreate = "Sound/iCreateWindow.wav";

EventNotice notice(EventNoticeKind kind, int value = 0, int value2 = 0, std::string text = {})
{
    EventNotice n;
    n.kind = kind;
    n.value = value;
    n.value2 = value2;
    n.text = std::move(text);
    return n;
}

// Makes ten-character codes, CODE100000 and upwards, so the last group of a grouped code is a
// partial one: "CODE - 1000 - 00".
EventNotice codeList(std::size_t count)
{
    EventNotice n = notice(EventNoticeKind::NameList);
    for (std::size_t i = 0; i < count; ++i)
    {
        n.names.push_back("CODE" + std::to_string(100000 + i));
    }
    return n;
}

class RivaruVadiviTest : public zq::test::EventTest
{
protected:
    RivaruVadiviTest()
    {
        // A text that reads as its own id lets a test see which id the window or a message box
        // picked.
        for (int id = 900; id <= 917; ++id)
        {
            builder.text(id, "T" + std::to_string(id));
        }
        // Two wrapped lines of at most 37 characters.
        builder.text(887, "Bring the event arrows to the archer and exchange them for rewards");
        builder.text(888, "Exchange %d");
        builder.text(895, "Take %d");
        builder.text(894, "T894 %d %d %d");
        builder.npcName(236, "Archer");
    }

    // Opens through the message path, so the state is set as a real message would set it. The
    // message carries the mode less one: openIn(1, 600) sends value 0 with a count of 600.
    RivaruVadiviWindow openIn(int mode, int count = 0)
    {
        RivaruVadiviWindow window(textures);
        window.onEvent(notice(EventNoticeKind::Named94, mode - 1, count));
        return window;
    }

    // Runs one frame of mouse handling with a fresh click. clickLeft receives whether the click is
    // still there for the world afterwards, which is separate from the action: a disabled button
    // returns kind 0 and still takes the click.
    RivaruVadiviAction click(RivaruVadiviWindow& window, float x, float y, bool* clickLeft = nullptr,
                             bool overHud = false)
    {
        zq::UiMouse mouse = mouseAt(x, y, true);
        bool consumed = false;
        const RivaruVadiviAction action = window.handleMouse(mouse, input, overHud, owned, gameData(), audio, consumed);
        if (clickLeft != nullptr)
        {
            *clickLeft = mouse.clicked;
        }
        return action;
    }

    std::vector<float> buttonRows(const RivaruVadiviWindow& window) const
    {
        std::vector<float> ys;
        for (const auto& button : window.buttons(owned, gameData()))
        {
            ys.push_back(button.y);
        }
        return ys;
    }

    // The hero starts with a count of 3 and an item at level 0, and nothing at level 1. Tests
    // change it to turn buttons off.
    RivaruVadiviState::Owned owned{3, 0, true, false};
};

TEST(RivaruVadiviState, MessagesSetModePagesAndResults)
{
    RivaruVadiviState state;
    // The mode is the value plus one, held within 1 to 4: -5 ends at 1, and 9 further down ends at
    // 4.
    state.apply(notice(EventNoticeKind::Named94, -5, 7, "ABC"));
    EXPECT_EQ(state.mode, 1);
    EXPECT_EQ(state.count, 7);
    EXPECT_EQ(state.text, "ABC");
    EXPECT_EQ(state.page, 1);
    EXPECT_EQ(state.pages, 2);
    state.apply(notice(EventNoticeKind::Named94, 9));
    EXPECT_EQ(state.mode, 4);

    // A planted result shows which openings clear it: value 1 (mode 2) keeps 912, value 2 (mode 3)
    // resets it to -1.
    state.resultText = 912;
    state.apply(notice(EventNoticeKind::Named94, 1));
    EXPECT_EQ(state.resultText, 912) << "only code entry forgets the last result";
    state.apply(notice(EventNoticeKind::Named94, 2));
    EXPECT_EQ(state.mode, 3);
    EXPECT_EQ(state.resultText, -1);

    struct Result
    {
        int value;
        int text;
    };
    // Result 0 gives text 911 and result 3 gives 914; values beyond either end, such as 4 and -1,
    // fall back to 901.
    for (const Result& r : {Result{0, 911}, Result{3, 914}, Result{4, 901}, Result{-1, 901}})
    {
        state.apply(notice(EventNoticeKind::Value9D, r.value));
        EXPECT_EQ(state.resultText, r.text) << r.value;
    }

    struct Pages
    {
        std::size_t lines;
        int pages;
    };
    // The page counts fit lines / 10 + 1: 9 lines give one page, 10 give two and 20 give three.
    for (const Pages& p : {Pages{0, 1}, Pages{9, 1}, Pages{10, 2}, Pages{11, 2}, Pages{20, 3}})
    {
        // The page is moved away from 1 before each list to show that a new list goes back to the
        // first page.
        state.page = 3;
        state.apply(codeList(p.lines));
        EXPECT_EQ(state.mode, 4);
        EXPECT_EQ(state.page, 1);
        EXPECT_EQ(state.pages, p.pages) << p.lines;
        EXPECT_EQ(state.lines.size(), p.lines);
    }

    // The new count is taken from the second value; the 99 in the first must not end up there.
    state.apply(notice(EventNoticeKind::Value95, 99, 42));
    EXPECT_EQ(state.count, 42);
    state.apply(notice(EventNoticeKind::Text96, 0, 0, "XYZ"));
    EXPECT_EQ(state.text, "XYZ");
    EventNotice table = notice(EventNoticeKind::ValueTable);
    // Eleven values, as many as the state's array holds, so the last index is checked too.
    table.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    state.apply(table);
    EXPECT_EQ(state.values[10], 11);
    state.apply(notice(EventNoticeKind::Value9703, 2));
    EXPECT_EQ(state.mode, 4) << "the exchange answer changes nothing";
    state.apply(notice(EventNoticeKind::Signal9704));
    EXPECT_EQ(state.mode, 0);
}

TEST(RivaruVadiviCode, GroupsOfFour)
{
    EXPECT_EQ(zq::groupCode("ABCDEFGHIJKL"), "ABCD - EFGH - IJKL");
    // At most twelve characters are shown, so M and N are dropped; a shorter code keeps its
    // partial group without a trailing separator.
    EXPECT_EQ(zq::groupCode("ABCDEFGHIJKLMN"), "ABCD - EFGH - IJKL");
    EXPECT_EQ(zq::groupCode("ABCDE"), "ABCD - E");
    EXPECT_EQ(zq::groupCode("AB"), "AB");
    // The explicit length of 7 keeps the zero byte and the letters after it in the string, and the
    // grouping has to stop at that byte.
    EXPECT_EQ(zq::groupCode(std::string("AB\0CDEF", 7)), "AB");
    EXPECT_EQ(zq::groupCode(""), "");
}

TEST_F(RivaruVadiviTest, ExchangeButtonsFollowTheTwoLineText)
{
    RivaruVadiviWindow window = openIn(1, 600);
    // The rows expected next hold for a text of two lines, so the wrapping is settled first.
    ASSERT_EQ(zq::messageLines(gameData().text(887)).size(), 2u);
    EXPECT_EQ(buttonRows(window), (std::vector<float>{80, 165, 250, 280, 310, 340}));

    // Drawn where the mouse finds them: the art of each button at (485, y).
    window.prepare(canvas, mouseAt(0, 0), owned, gameData(), 0.0);
    std::vector<float> drawn;
    for (const UiCall& image : callsOf(UiCall::Kind::Image))
    {
        // The same art may be drawn elsewhere, so the x position picks out the buttons.
        if (image.texture == menuRow && image.rect.x == 485.0f)
        {
            drawn.push_back(image.rect.y);
        }
    }
    EXPECT_EQ(drawn, (std::vector<float>{80, 165, 250, 280, 310, 340}));

    // A zero value drops its button; the later ones move up.
    window.state.values[1] = 0;
    // The values 10, 500 and 1000 are left after help and register. They take the rows 250, 280
    // and 310, yet the button for 500 still sends index 2, its place in the value table and not
    // its place on the screen.
    const auto buttons = window.buttons(owned, gameData());
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[3].y, 280.0f);
    EXPECT_EQ(buttons[3].action, (RivaruVadiviAction{4, 0, 2, {}}));
    EXPECT_EQ(buttons[4].y, 310.0f);
    EXPECT_EQ(buttons[4].label, "Exchange 1000");
    EXPECT_EQ(click(window, 500, 285), (RivaruVadiviAction{4, 0, 2, {}}));
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kArcherClick});
}

TEST_F(RivaruVadiviTest, DisabledButtonTakesTheClickWithoutAction)
{
    // The pointer rests on the row at 280, the button for 100, so a hover effect on a disabled
    // button would show in the recorded colours.
    RivaruVadiviWindow window = openIn(1, 50); // 10 reachable, 100 and above not
    window.prepare(canvas, mouseAt(500, 290), owned, gameData(), 0.0);
    for (const UiCall& image : callsOf(UiCall::Kind::Image))
    {
        if (image.texture == menuRow && image.rect.y == 250.0f)
        {
            EXPECT_EQ(image.colour, 0xffffffffu);
        }
        if (image.texture == menuRow && image.rect.y == 280.0f)
        {
            EXPECT_EQ(image.colour, 0xff666666u) << "disabled art, and no hover layer";
        }
    }
    // Starts as true, so the false expected below must come from the click being taken.
    bool clickLeft = true;
    EXPECT_EQ(click(window, 500, 290, &clickLeft).kind, 0);
    EXPECT_FALSE(clickLeft);
    EXPECT_EQ(window.state.mode, 1);
    EXPECT_TRUE(playedSounds().empty());
    // The row at 250 is the button for 10, which a count of 50 covers, so the same window still
    // answers with index 0.
    EXPECT_EQ(click(window, 500, 260), (RivaruVadiviAction{4, 0, 0, {}}));

    // Register needs an item of the mode's level in the bag.
    EXPECT_EQ(click(window, 500, 170), (RivaruVadiviAction{3, 0, 0, {}}));
    // Without the item the register button gives no action, while help, at the row of y 80, keeps
    // working.
    owned.has0 = false;
    EXPECT_EQ(click(window, 500, 170).kind, 0);
    EXPECT_EQ(click(window, 600, 100).kind, 2) << "help, right edge included";
}

TEST_F(RivaruVadiviTest, CodeFieldTakesUpperCaseLettersAndDigits)
{
    RivaruVadiviWindow window = openIn(3);
    // Small letters become capitals and the hyphen is dropped, so "ab1-" leaves "AB1".
    input.text = "ab1-";
    zq::UiMouse mouse = mouseAt(0, 0);
    bool consumed = false;
    window.handleMouse(mouse, input, false, owned, gameData(), audio, consumed);
    EXPECT_EQ(window.codeField.text, "AB1");
    // Three characters are already in the field, so nine more fit: the text up to k is taken and
    // LMN is cut off.
    input.text = "cdefghijkLMN";
    window.handleMouse(mouse, input, false, owned, gameData(), audio, consumed);
    EXPECT_EQ(window.codeField.text, "AB1CDEFGHIJK") << "twelve at most";
    // Emptied so that the frames of the following clicks do not type the same characters again.
    input.text.clear();
    EXPECT_EQ(click(window, 500, 245), (RivaruVadiviAction{6, 0, 0, "AB1CDEFGHIJK"}));

    // Closing empties the field.
    EXPECT_EQ(click(window, 480, 400).kind, 7);
    EXPECT_EQ(window.state.mode, 0);
    EXPECT_TRUE(window.codeField.text.empty());
    // The window plays no sound for its close button; runArcherAction does that when it carries
    // out action 7.
    EXPECT_TRUE(playedSounds() == std::vector<std::string>{kArcherClick}) << "only the send clicks";

    // An empty field disables the send button; a later opening of code entry empties it too.
    RivaruVadiviWindow again = openIn(3);
    EXPECT_EQ(click(again, 500, 245).kind, 0);
    // Set directly instead of typed, so that the next message has something to clear.
    again.codeField.setText("ABC");
    again.onEvent(notice(EventNoticeKind::Named94, 2));
    EXPECT_TRUE(again.codeField.text.empty());
}

TEST_F(RivaruVadiviTest, PageArrowsOnlyInModesTwoAndFour)
{
    // Both modes hold two pages after opening, yet a click where the right arrow would be changes
    // nothing: the mode decides, not the page count.
    for (int mode : {1, 3})
    {
        RivaruVadiviWindow window = openIn(mode);
        ASSERT_EQ(window.state.pages, 2);
        EXPECT_EQ(click(window, 570, 380).kind, 0) << mode;
        EXPECT_EQ(window.state.page, 1);
    }
    RivaruVadiviWindow window = openIn(2, 60);
    window.prepare(canvas, mouseAt(570, 380), owned, gameData(), 0.0);
    EXPECT_EQ(textCalls("1/2").size(), 1u);
    // Kind 1 reports a page change that the window has already made in its own state.
    EXPECT_EQ(click(window, 570, 380), (RivaruVadiviAction{1, 0, 0, {}}));
    EXPECT_EQ(window.state.page, 2);
    EXPECT_EQ(click(window, 570, 380).kind, 0) << "no right arrow on the last page";
    // Page 2 without a code: one exchange button for value 7 at 225; with a code, the send button at 255.
    EXPECT_EQ(click(window, 500, 230), (RivaruVadiviAction{4, 1, 3, {}}));
    window.state.text = "SRVCODE";
    EXPECT_EQ(click(window, 500, 260), (RivaruVadiviAction{5, 0, 0, "SRVCODE"}));
    EXPECT_EQ(click(window, 510, 380).kind, 1);
    EXPECT_EQ(window.state.page, 1);
    EXPECT_EQ(click(window, 500, 230), (RivaruVadiviAction{4, 1, 0, {}}));

    // Code list: ten codes give a second, empty page.
    window.onEvent(codeList(10));
    EXPECT_EQ(click(window, 570, 380).kind, 1);
    // The recorded calls of the earlier drawing, with its "1/2", have to go before this page is
    // checked.
    canvas.calls.clear();
    window.prepare(canvas, mouseAt(0, 0), owned, gameData(), 0.0);
    EXPECT_EQ(textCalls("2/2").size(), 1u);
    for (const UiCall& call : callsOf(UiCall::Kind::Text))
    {
        EXPECT_NE(call.face, UiCall::Face::Large) << call.text;
    }
    // Nine codes fit one page, so no page number is drawn, and the list is back on page 1 with its
    // first code.
    window.onEvent(codeList(9));
    canvas.calls.clear();
    window.prepare(canvas, mouseAt(0, 0), owned, gameData(), 0.0);
    EXPECT_TRUE(textCalls("1/1").empty());
    EXPECT_EQ(textCalls("CODE - 1000 - 00").size(), 1u);
}

TEST_F(RivaruVadiviTest, ClicksWhileOpenAreUsedUp)
{
    RivaruVadiviWindow window = openIn(1);
    bool clickLeft = true;
    // The point lies beside the panel but over the HUD, so an open window uses the click up
    // without an action.
    EXPECT_EQ(click(window, 300, 450, &clickLeft, true).kind, 0);
    EXPECT_FALSE(clickLeft) << "the HUD click is used up";
    EXPECT_EQ(click(window, 300, 200, &clickLeft).kind, 0);
    EXPECT_TRUE(clickLeft) << "a click on the world stays";
    // Once closed, the window leaves clicks alone, both over the HUD and where its panel was.
    window.state.mode = 0;
    EXPECT_EQ(click(window, 300, 450, &clickLeft, true).kind, 0);
    EXPECT_TRUE(clickLeft) << "closed: nothing is taken";
    EXPECT_EQ(click(window, 500, 100, &clickLeft).kind, 0);
    EXPECT_TRUE(clickLeft);
}

TEST_F(RivaruVadiviTest, ActionsSendTheirRequests)
{
    zq::EventWindows events(textures);
    struct Case
    {
        RivaruVadiviAction action;
        Bytes frame;
    };
    // The second byte is the frame's length: 0x10 is 16 bytes, a three-byte header and 13 bytes
    // for the code, filled up with zeros. The 0x97 frame has one byte more in front of its code,
    // so it is 17 long.
    Bytes code9D{0xC1, 0x10, 0x9D, 'A', 'B', 'C'};
    code9D.resize(16, 0);
    Bytes code97{0xC1, 0x11, 0x97, 0x03, 'X', 'Y'};
    code97.resize(17, 0);
    // In the exchange request the index is sent low byte first: 0x0203 becomes 03 02, after the
    // level byte 01 and a zero byte.
    const std::vector<Case> cases{
        {{3, 1, 0, {}}, {0xC1, 0x04, 0x95, 0x01}},
        {{4, 1, 0x0203, {}}, {0xC1, 0x08, 0x97, 0x02, 0x01, 0x00, 0x03, 0x02}},
        {{5, 0, 0, "XY"}, code97},
        {{6, 0, 0, "ABC"}, code9D},
        {{7, 0, 0, {}}, {0xC1, 0x03, 0x31}},
    };
    for (const Case& c : cases)
    {
        const zq::ArcherOutcome outcome = zq::runArcherAction(c.action, events, gameData(), false, session, audio);
        // One frame is expected per action, so requests() has to return what was sent since it was
        // last asked.
        EXPECT_EQ(requests(), std::vector<Bytes>{c.frame}) << c.action.kind;
        EXPECT_EQ(outcome.closeInventory, c.action.kind == 7);
    }
    // Five actions leave just these two sounds; the other actions are silent here, as the window
    // clicks for its buttons itself.
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kArcherClick, kCreate}));

    // Help opens a list box on the client and sends nothing to the server.
    zq::runArcherAction({2, 0, 0, {}}, events, gameData(), false, session, audio);
    EXPECT_EQ(events.dialog.box.mode, zq::EventMessageBox::kList);
    EXPECT_EQ(events.dialog.box.pages.size(), 6u);
    EXPECT_EQ(events.dialog.box.pages[0], "T713");
    EXPECT_TRUE(requests().empty());
}

TEST_F(RivaruVadiviTest, MessagesThroughTheSceneStep)
{
    zq::EventWindows events(textures);
    // A menu left open shows that the opening message closes it, and the zeroed values show that
    // the table is filled from the session.
    events.menu.mode = 2;
    RivaruVadiviWindow window(textures);
    window.state.values.fill(0);
    const zq::ArcherOutcome opened =
        zq::applyArcherMessage(window, events, notice(EventNoticeKind::Named94, 0, 5), session, gameData(), false);
    EXPECT_TRUE(opened.closeNpcWindow && opened.closeInventory && opened.closeCharacter);
    EXPECT_EQ(events.menu.mode, 0);
    EXPECT_EQ(window.state.mode, 1);
    EXPECT_EQ(window.state.values,
              (std::array<std::int32_t, 11>{10, 100, 500, 1000, 50, 100, 150, 30, 86400, 86400, 86400}))
        << "the session's values";

    // The answer to an exchange does not touch the window's state; it appears as a message box,
    // here with text 902.
    zq::applyArcherMessage(window, events, notice(EventNoticeKind::Value9703, 2), session, gameData(), false);
    EXPECT_EQ(events.dialog.box.mode, zq::EventMessageBox::kText);
    EXPECT_EQ(events.dialog.box.lines, std::vector<std::string>{"T902"});
    // Result 7 is none of the known ones, so text 901 is used, in the box and in the window. The
    // first box is still open and the last argument is now true: the new text lands in the queued
    // slot, behind the first.
    zq::applyArcherMessage(window, events, notice(EventNoticeKind::Value9D, 7), session, gameData(), true);
    EXPECT_EQ(events.dialog.box.queuedMode, zq::EventMessageBox::kText);
    EXPECT_EQ(events.dialog.box.queued.lines, std::vector<std::string>{"T901"});
    EXPECT_EQ(window.state.resultText, 901);

    // Closing shuts the inventory and the character window as opening does, but does not ask to
    // close the NPC window.
    const zq::ArcherOutcome closed =
        zq::applyArcherMessage(window, events, notice(EventNoticeKind::Signal9704), session, gameData(), false);
    EXPECT_FALSE(closed.closeNpcWindow);
    EXPECT_TRUE(closed.closeInventory && closed.closeCharacter);
    EXPECT_EQ(window.state.mode, 0);

    // Messages of the other event windows leave it alone.
    const zq::ArcherOutcome other =
        zq::applyArcherMessage(window, events, notice(EventNoticeKind::Answer92, 1), session, gameData(), false);
    EXPECT_FALSE(other.closeInventory);
    EXPECT_EQ(window.state.values[0], 10);
}

TEST_F(RivaruVadiviTest, OwnedCountsTheBag)
{
    zq::Inventory inventory = makeInventory();
    put(inventory, 12, 469, 0, 3);
    put(inventory, 20, 469, 0, 2);
    put(inventory, 30, 469, 1, 4);
    // Level 0 stacks up to 10 and level 1 does not stack. The level 0 stacks of 3 and 2 therefore
    // add up to 5, while the level 1 item counts as one, not as 4.
    const auto stacks = [](int index, int level) { return index == 469 && level == 0 ? 10 : 0; };
    const RivaruVadiviState::Owned got = zq::archerOwned(inventory, stacks);
    EXPECT_EQ(got.count0, 5);
    EXPECT_EQ(got.count1, 1);
    EXPECT_TRUE(got.has0);
    EXPECT_TRUE(got.has1);
    const RivaruVadiviState::Owned none = zq::archerOwned(makeInventory(), stacks);
    EXPECT_EQ(none.count0, 0);
    EXPECT_FALSE(none.has0 || none.has1);
}

TEST_F(RivaruVadiviTest, TooltipOverTheItemOfModesOneAndTwo)
{
    zq::ModelLibrary library{data, textures};
    zq::PlayerModels players{&library, textures, &gameData()};
    zq::InventoryWindow inventory{textures, gameData(), players, library};
    // Looks for part of the item's name, so the check does not depend on the other lines of the
    // tooltip.
    const auto named = [&]
    {
        for (const UiCall& call : callsOf(UiCall::Kind::Text))
        {
            if (call.text.find("Arrow") != std::string::npos)
            {
                return true;
            }
        }
        return false;
    };
    RivaruVadiviWindow window = openIn(1);
    window.prepareOverlay(canvas, mouseAt(545, 150), inventory);
    EXPECT_TRUE(named()) << "inside (540, 145, 10, 10)";
    canvas.calls.clear();
    window.prepareOverlay(canvas, mouseAt(551, 150), inventory);
    EXPECT_TRUE(canvas.calls.empty());
    window.onEvent(notice(EventNoticeKind::Named94, 1));
    // This point is past the right edge of the mode 1 rectangle, which ends at 550, but inside the
    // larger one of mode 2.
    window.prepareOverlay(canvas, mouseAt(551, 160), inventory);
    // Level 1 has a name of its own: the box is there.
    EXPECT_FALSE(callsOf(UiCall::Kind::Text).empty()) << "mode 2's rectangle is (535, 145, 17, 17)";
    canvas.calls.clear();
    window.onEvent(notice(EventNoticeKind::Named94, 2));
    // Back at a point that lies in both earlier rectangles: in mode 3 it shows no tooltip.
    window.prepareOverlay(canvas, mouseAt(545, 150), inventory);
    EXPECT_TRUE(canvas.calls.empty());
}

// The demo's words of the archer's window call the item it takes in by that item's name: the table names item 469
// "Archer Token", and the window asked for golden tickets (the shop sells a different Event Ticket).
TEST(RivaruVadiviDemoTexts, theWindowNamesTheItemItTakes)
{
    const std::vector<zq::ItemDefinition> items = zq::demodata::demoItems();
    // Fixes the name the word search below relies on; if the item were renamed, the test would
    // stop here.
    ASSERT_EQ(items.at(469).name, "Archer Token");
    const std::vector<std::string> texts = zq::demodata::demoTexts();
    // The title of mode 1, its header, its button, its rule line and the answer to an empty bag.
    for (const std::size_t id : {243u, 882u, 886u, 887u, 902u})
    {
        // The texts are compared in lower case, so "Token" at the start of a title counts as well.
        // The character passes as unsigned because std::tolower is undefined for negative values
        // other than EOF.
        std::string lower = texts.at(id);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        EXPECT_NE(lower.find("token"), std::string::npos) << texts.at(id);
        EXPECT_EQ(lower.find("ticket"), std::string::npos) << texts.at(id);
    }
}

} // namespace
