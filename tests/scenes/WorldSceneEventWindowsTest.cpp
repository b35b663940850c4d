// The world scene's event messages, event message box, event menu and castle state on the demo Data, with a
// recording session and audio: which texts the box shows, what is sent, which cells and windows change.
#include "core/Input.hpp"
#include "net/EventMessages.hpp"
#include "scenes/world/WorldSceneArcherWindow.hpp"
#include "scenes/world/WorldSceneCornerWindows.hpp"
#include "scenes/world/WorldSceneEventMaps.hpp"
#include "scenes/world/WorldSceneEventWindowState.hpp"
#include "scenes/world/WorldSceneOptionsWindow.hpp"
#include "tests/net/SessionTestAccess.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/UiMouse.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

using Kind = SessionEventKind;
using NoticeKind = EventNoticeKind;
using Bytes = std::vector<std::uint8_t>;

// The object index given to the session as the hero's own. The castle test puts it into a state
// message so that the message refers to the hero.
constexpr std::uint16_t kOwnId = 7;
// The whole frame sent when an event window closes; its second byte is the frame's length, 3.
const Bytes kCloseNpcDialog{0xC1, 0x03, 0x31};

// A scene that has entered map 0 and whose recorders have been emptied, so a test sees just the
// requests and sounds it causes itself. The helpers feed it event notices and read back the box,
// the frames, the sounds and the map cells.
struct EventScene
{
    EventScene()
    {
        kit = std::make_unique<SceneKit>(false);
        SessionTestAccess::setObjectIndex(kit->session, kOwnId);
        // The tests compare the box with these exact texts, so the numbers and wording must match
        // the cases below. Text 644 carries a %d that is filled from the message's second value.
        for (const auto& [id, text] : std::vector<std::pair<int, std::string>>{{643, "The event opens"},
                                                                               {644, "You scored %d points"},
                                                                               {677, "No ticket"},
                                                                               {854, "No pass"},
                                                                               {901, "Nothing happened"},
                                                                               {902, "Two rewards"},
                                                                               {912, "A code was used"}})
        {
            kit->gameData.texts[id] = text;
        }
        // The tickets of both event kinds, so that the bag can hold them.
        if (kit->gameData.items.size() < 470)
        {
            kit->gameData.items.resize(470);
        }
        kit->gameData.items[434] = testkit::itemDefinition("Pass", 1, 1);
        kit->gameData.items[467] = testkit::itemDefinition("Ticket", 1, 1);
        scene = makeScene(*kit);
        // Entering goes through the session's queue and handleSessionEvents, the path a server
        // answer takes, rather than by setting the scene's fields.
        SessionEvent enter(Kind::EnterWorld, 0, {});
        enter.heroInfo.map = 0;
        enter.heroInfo.x = 100;
        enter.heroInfo.y = 100;
        kit->session.pushEvent(std::move(enter));
        scene->handleSessionEvents();
        // The first frame shows the loading screen, the second loads the map.
        kit->drawFrame(*scene, kit->frame());
        kit->drawFrame(*scene, kit->frame());
        // An ASSERT cannot be used in a constructor, as it returns from the function with a value.
        // A failed load is therefore reported here, but the test goes on.
        EXPECT_TRUE(scene->mapLoaded());
        // Entering the map may have sent requests and started sounds; both records are emptied
        // last so that they don't count towards a test.
        kit->session.takeRecordedRequests();
        kit->audio.takeRecorded();
    }

    // Hands the notice straight to the handler without the session's queue, so its effect is there
    // as soon as the call returns.
    void notice(const EventNotice& record)
    {
        SessionEvent event(Kind::EventNotice, 0, {});
        event.notice = record;
        scene->handleEventMessage(event);
    }

    // Fields not passed here, such as scores, rectangles and state values, keep their defaults
    // until a test fills them in.
    static EventNotice record(NoticeKind kind, int value = 0, int value2 = 0)
    {
        EventNotice notice;
        notice.kind = kind;
        notice.value = value;
        notice.value2 = value2;
        return notice;
    }

    // A reference to the live box: assigning a fresh EventMessageBox to it closes the box and
    // drops its lines between cases.
    EventMessageBox& box() { return scene->testState().eventWindows->windows.dialog.box; }

    /// The box's first line, empty while it is closed.
    std::string shown() { return box().mode == EventMessageBox::kClosed || box().lines.empty() ? "" : box().lines[0]; }

    // Reading empties the record, so each call returns the frames sent since the last one. Tests
    // also call it without using the result, to discard what their preparation sent.
    std::vector<Bytes> requests()
    {
        std::vector<Bytes> frames;
        for (const ServerSession::RecordedRequest& request : kit->session.takeRecordedRequests())
        {
            frames.push_back(request.bytes);
        }
        return frames;
    }

    // Empties the record in the same way as requests().
    std::vector<Audio::SoundRequest> sounds() { return kit->audio.takeRecorded(); }

    // Cells lie row after row, 256 to a row: cell (10, 11) is at 11 * 256 + 10 = 2826. Both
    // coordinates must be 0 to 255, as nothing is checked here.
    std::uint8_t cell(int x, int y) const
    {
        return scene->testState().world->attributes.cells[static_cast<std::size_t>(y * 256 + x)];
    }

    // Declared before the scene, so it is destroyed after it: members go in reverse order, and the
    // scene is built on the kit's session, audio and canvas.
    std::unique_ptr<SceneKit> kit;
    std::unique_ptr<WorldScene> scene;
};

// Every answer closes the menu and the inventory and sends one close frame, whatever its code. The
// code decides only about the text: 90 with code 6 and 9A with code 0 leave the box closed, while
// code 1 gives a different text for each kind.
TEST(EventMessages, entryAnswersCloseTheEventWindowsAndShowOnlyKnownCodes)
{
    struct Case
    {
        NoticeKind kind;
        int code;
        const char* text;
    };
    EventScene on;
    for (const Case c : {Case{NoticeKind::Answer90, 6, ""}, Case{NoticeKind::Answer90, 1, "No ticket"},
                         Case{NoticeKind::Answer9A, 1, "No pass"}, Case{NoticeKind::Answer9A, 0, ""}})
    {
        // A text still open from the previous case would make the next one wait, so each case
        // starts with a closed box.
        on.box() = EventMessageBox{};
        on.scene->openEventWindow(c.kind == NoticeKind::Answer90);
        // Without these two checks the closing tested below could pass on windows that never
        // opened.
        ASSERT_NE(on.scene->testState().eventWindows->windows.menu.mode, 0);
        ASSERT_TRUE(on.scene->testState().inventory.isOpen);
        // Discards anything opening the window sent, so that the comparison below sees the close
        // frame alone.
        on.requests();
        on.notice(EventScene::record(c.kind, c.code));
        EXPECT_EQ(on.scene->testState().eventWindows->windows.menu.mode, 0);
        EXPECT_FALSE(on.scene->testState().inventory.isOpen);
        EXPECT_EQ(on.requests(), std::vector<Bytes>{kCloseNpcDialog});
        EXPECT_EQ(on.shown(), c.text) << c.code;
    }
}

// For Answer91 the first value picks the message and the second its form: 1 with 0 gives text 643
// as it is, 1 with 7 gives text 644 with 7 in place of %d, and 3 shows nothing. For the other two
// kinds the first value picks the text, and both a 4 in Value9703 and a -1 in Value9D end at text
// 901.
TEST(EventMessages, messagesAndArcherResultsPickTheirTexts)
{
    struct Case
    {
        NoticeKind kind;
        int a;
        int b;
        const char* text;
    };
    EventScene on;
    for (const Case c :
         {Case{NoticeKind::Answer91, 1, 0, "The event opens"}, Case{NoticeKind::Answer91, 1, 7, "You scored 7 points"},
          Case{NoticeKind::Answer91, 3, 7, ""}, Case{NoticeKind::Value9703, 4, 0, "Nothing happened"},
          Case{NoticeKind::Value9703, 2, 0, "Two rewards"}, Case{NoticeKind::Value9D, 1, 0, "A code was used"},
          Case{NoticeKind::Value9D, -1, 0, "Nothing happened"}})
    {
        on.box() = EventMessageBox{};
        on.notice(EventScene::record(c.kind, c.a, c.b));
        EXPECT_EQ(on.shown(), c.text) << static_cast<int>(c.kind) << " " << c.a << " " << c.b;
    }
}

TEST(EventMessages, tablesShowAtMostElevenRowsAndAnEmptyOwnScoreNothing)
{
    EventScene on;
    EventNotice table = EventScene::record(NoticeKind::Ranking, 3);
    // Fifteen rows are four more than the box takes. It keeps the first eleven in the order sent,
    // indices 0 to 10, so the last row is Player10 and not Player14.
    for (int i = 0; i < 15; ++i)
    {
        table.scores.push_back({"Player" + std::to_string(i), 10u * static_cast<std::uint32_t>(i), 0, 0});
    }
    on.notice(table);
    EXPECT_EQ(on.box().mode, EventMessageBox::kTable);
    EXPECT_EQ(on.box().rowCount(), 11);
    EXPECT_EQ(on.box().rows[10].name, "Player10");

    on.box() = EventMessageBox{};
    // No score is added to this notice, so there is no row to show and the box must not open
    // empty.
    on.notice(EventScene::record(NoticeKind::OwnScore, 1));
    EXPECT_EQ(on.box().mode, EventMessageBox::kClosed);
}

// The text is held back rather than lost. handleEventMessageBox is the step that brings it out: it
// returns false and leaves the box closed while the options window is visible, and shows the text
// on the first call after that.
TEST(EventMessages, aMessageWaitsBehindTheOptionsWindowAndShowsWhenItCloses)
{
    EventScene on;
    on.scene->testState().optionsWindow->window.visible = true;
    on.notice(EventScene::record(NoticeKind::Answer91, 1, 0));
    EXPECT_EQ(on.box().mode, EventMessageBox::kClosed);

    Input input;
    UiMouse mouse;
    EXPECT_FALSE(on.scene->handleEventMessageBox(mouse, input));
    EXPECT_EQ(on.box().mode, EventMessageBox::kClosed);

    on.scene->testState().optionsWindow->window.visible = false;
    EXPECT_TRUE(on.scene->handleEventMessageBox(mouse, input));
    EXPECT_EQ(on.shown(), "The event opens");

    // A text shown while the box is open waits for the box to close.
    on.scene->showEventText(902);
    EXPECT_EQ(on.shown(), "The event opens");
    // One call with Enter does both things: it closes the open text and shows the next one
    // waiting, without an idle step between them.
    input.pressed[keys::kReturn] = true;
    EXPECT_TRUE(on.scene->handleEventMessageBox(mouse, input));
    EXPECT_EQ(on.shown(), "Two rewards");
}

// The window counts by the frames' clock, which goes on through a long frame that drops its steps (a map load): a
// list that came at 100 s reads three seconds less at 103 s, however few steps the scene was given between.
TEST(EventTimer, theWindowCountsTheListDownByTheFramesClockAndANewListStartsAgain)
{
    EventScene on;
    on.scene->testState().cornerWindows->eventTimer.open = true;
    UiCanvas& canvas = on.kit->canvas;
    // The scene learns the time from the frame passed to handleInput. A notice carries no time of
    // its own, so a test calls this first to set the moment at which a list arrives.
    const auto frameAt = [&](double seconds)
    {
        FrameInfo frame = on.kit->frame();
        frame.time = seconds;
        on.scene->handleInput(Input{}, frame);
        return frame;
    };
    // Runs input and drawing with the same frame, then looks for a text call that matches exactly.
    // The calls are cleared first so that a time drawn earlier cannot satisfy a later check.
    const auto shows = [&](double seconds, const std::string& text)
    {
        const FrameInfo frame = frameAt(seconds);
        canvas.calls.clear();
        canvas.recording = true;
        on.kit->drawFrame(*on.scene, frame);
        canvas.recording = false;
        return std::any_of(canvas.calls.begin(), canvas.calls.end(),
                           [&](const UiCall& call) { return call.kind == UiCall::Kind::Text && call.text == text; });
    };
    EventNotice list = EventScene::record(NoticeKind::RankingTable);
    // The last number is the seconds left: 156 is 2 minutes 36 seconds. Three seconds later 153
    // are left, shown as 00:02:33.
    list.ranking = {{"Hunt", 1, 156}};
    frameAt(100.0);
    on.notice(list);
    EXPECT_TRUE(shows(100.0, "00:02:36"));
    // A count made from simulation steps would have lost just 1/75 of a second here and would
    // still show 00:02:36 or 00:02:35.
    on.scene->simulate(1.0f / 75.0f); // one step for three seconds
    EXPECT_TRUE(shows(103.0, "00:02:33"));
    // This list arrives after the frame at 103 s and is drawn at 104 s, so one second has gone:
    // 1800 - 1 = 1799 seconds, or 00:29:59. Counting from the first list's arrival at 100 s would
    // show 00:29:56.
    list.ranking = {{"Hunt", 1, 1800}};
    on.notice(list);
    EXPECT_TRUE(shows(104.0, "00:29:59")) << "the new list counts from its own frame";
}

TEST(EventMessageBox, theTimerStillTakesItsClickWhileTheBoxIsShown)
{
    EventScene on;
    on.scene->showEventText(902);
    ASSERT_NE(on.box().mode, EventMessageBox::kClosed);
    on.scene->testState().cornerWindows->eventTimer.open = true;
    Input input;
    UiMouse mouse;
    mouse.x = 100.0f;
    // The position is taken from the timer's current height, so it follows the bar at the window's
    // lower edge if the height changes.
    mouse.y = on.scene->testState().cornerWindows->eventTimer.height() - 5.0f; // the timer's "Close" bar
    mouse.clicked = true;
    EXPECT_TRUE(on.scene->handleEventMessageBox(mouse, input));
    EXPECT_FALSE(on.scene->testState().cornerWindows->eventTimer.open);
    // The timer uses up the click. Left set, the same click could go on to act on the box or a
    // window below.
    EXPECT_FALSE(mouse.clicked);
    EXPECT_NE(on.box().mode, EventMessageBox::kClosed) << "the click was not on the box";
}

// All four boxes close on Enter and use up the click, but only a list or an entry passes the key
// on to the chat line. The last case is a list too, and there the archer window's mode 3 keeps the
// chat line shut.
TEST(EventMessageBox, enterThatClosesAListOrEntryBoxOpensTheChatLineButNotATable)
{
    struct Case
    {
        int mode;
        bool archerTyping;
        bool chatOpens;
    };
    for (const Case c : {Case{EventMessageBox::kTable, false, false}, Case{EventMessageBox::kList, false, true},
                         Case{EventMessageBox::kEntry, false, true}, Case{EventMessageBox::kList, true, false}})
    {
        // A fresh scene for each case, because a chat line opened by one case would still be open
        // in the next.
        EventScene on;
        EventMessageBox& box = on.box();
        if (c.mode == EventMessageBox::kTable)
        {
            box.showTable(1, {{"Hero", 1, 2, 3}}, false);
        }
        else if (c.mode == EventMessageBox::kList)
        {
            box.showList({"page"}, false);
        }
        else
        {
            box.showEntry(1, {"Hero", 1, 2, 3}, false);
        }
        // Makes sure that the box really took the mode under test before its closing is checked.
        ASSERT_EQ(box.mode, c.mode);
        on.scene->testState().archerWindow->window.state.mode = c.archerTyping ? 3 : 0;
        Input input;
        input.pressed[keys::kReturn] = true;
        UiMouse mouse;
        mouse.clicked = true;
        EXPECT_TRUE(on.scene->handleEventMessageBox(mouse, input));
        EXPECT_EQ(box.mode, EventMessageBox::kClosed);
        EXPECT_FALSE(mouse.clicked);
        EXPECT_EQ(on.scene->testState().chatInput.open, c.chatOpens) << c.mode << c.archerTyping;
    }
}

// The archer's code page types into its field: the keyboard types (text input on, its letters text rather than hot
// keys) while the page shows, and not with any other page nor once the window closes.
TEST(ArcherWindow, theCodePageAsksForTextInputWhileItShows)
{
    // One scene runs through all the steps in order. That matters for the second and last step
    // pairs: the code page must be left for another page and entered again, and Signal9704 must
    // find it open to show that closing ends the typing.
    EventScene on;
    struct Step
    {
        const char* what;
        EventNotice notice;
        bool typing;
    };
    for (const Step& step : {Step{"the token page", EventScene::record(NoticeKind::Named94, 0), false},
                             Step{"the code page", EventScene::record(NoticeKind::Named94, 2), true},
                             Step{"the code list", EventScene::record(NoticeKind::Named94, 3), false},
                             Step{"the code page again", EventScene::record(NoticeKind::Named94, 2), true},
                             Step{"closed by the server", EventScene::record(NoticeKind::Signal9704), false}})
    {
        on.notice(step.notice);
        EXPECT_EQ(on.scene->keyboardTyping(), step.typing) << step.what;
        // Checks one direction only: while the page is typed into, text input must be wanted. In
        // the other steps wantsTextInput may return either value.
        EXPECT_TRUE(on.scene->wantsTextInput() || !step.typing) << step.what;
    }
}

// The frames are five bytes: 0xC1, the length 5, the code, the ticket's slot and the bracket. The
// slots are 40 = 0x28 for item 467 and 41 = 0x29 for item 434. Both cases choose bracket 3; the
// first kind sends 3 + 12 = 15 = 0x0F, the second sends 3 unchanged.
TEST(EventMenu, anEntryGoesOutAs0x90WithTheBracketPlusTwelveForTheFirstKindElse0x9A)
{
    struct Case
    {
        bool firstKind;
        int level;
        float y;
        Bytes frame;
    };
    EventScene on;
    // Both tickets are in the bag throughout, so each case also shows that its own ticket is
    // picked and not merely the first one found.
    ASSERT_TRUE(on.scene->testState().inventory.inventory.put(40, testkit::packItem({467, 0, 1})));
    ASSERT_TRUE(on.scene->testState().inventory.inventory.put(41, testkit::packItem({434, 3, 1})));
    // The third row of the first kind (levels 250 and up) and the third of the second kind (131 to 180).
    for (const Case& c : {Case{true, 300, 362.0f, {0xC1, 0x05, 0x90, 0x28, 0x0F}},
                          Case{false, 150, 266.0f, {0xC1, 0x05, 0x9A, 0x29, 0x03}}})
    {
        // The level must be set to fit the row that is clicked: 300 lies in the bracket from 250
        // up, 150 in the one from 131 to 180.
        on.scene->testState().character.level = c.level;
        on.scene->openEventWindow(c.firstKind);
        // Opening comes before this line, so the comparison below holds only what the click sent.
        on.requests();
        Input input;
        UiMouse mouse;
        mouse.x = 355.0f;
        mouse.y = c.y;
        mouse.clicked = true;
        EXPECT_TRUE(on.scene->handleEventWindowsMouse(mouse, input));
        EXPECT_EQ(on.requests(), std::vector<Bytes>{c.frame});
    }
}

TEST(EventMenu, closingClosesTheMenuWithTheInventoryAndTellsTheServer)
{
    EventScene on;
    on.scene->openEventWindow(false);
    EXPECT_EQ(on.scene->testState().eventWindows->windows.menu.mode, 2);
    on.scene->closeEventWindows(0.0);
    EXPECT_EQ(on.scene->testState().eventWindows->windows.menu.mode, 0);
    EXPECT_FALSE(on.scene->testState().inventory.isOpen);
    EXPECT_EQ(on.requests(), std::vector<Bytes>{kCloseNpcDialog});

    // Event 23 closes it silently; a menu whose inventory was closed closes at the next input step.
    on.scene->openEventWindow(true);
    on.scene->closeEventWindowOnEvent();
    EXPECT_EQ(on.scene->testState().eventWindows->windows.menu.mode, 0);
    on.scene->openEventWindow(true);
    // Closes the inventory behind the menu's back. The menu notices it at the next
    // handleEventWindowsMouse, which needs no click for that.
    on.scene->testState().inventory.close();
    Input input;
    UiMouse mouse;
    on.scene->handleEventWindowsMouse(mouse, input);
    EXPECT_EQ(on.scene->testState().eventWindows->windows.menu.mode, 0);
    // The record was last emptied before the two silent closings, so this covers both of them, and
    // the two openings as well.
    EXPECT_TRUE(on.requests().empty());
}

// The first of the four castle numbers is the message's state plus one, as state 4 giving 5 shows;
// the others are the first three message values, 600, 3 and 4. After a reset to {0, -1, -1, -1}
// later messages must not fill them in again.
TEST(CastleEvent, theStateFollowsTheMessagesAndADeathResetOnTheMap)
{
    EventScene on;
    EventNotice state = EventScene::record(NoticeKind::State);
    // The fourth value is the hero's index 7 with the top bit set, 0x8007, which is negative as a
    // 16-bit number and so needs the cast. Because the index is the hero's own, the fifth value,
    // 2, ends up as the hero's mark.
    state.stateValues = {600, 3, 4, static_cast<std::int16_t>(0x8000 | kOwnId), 2};
    on.notice(state);
    using State = std::array<std::int32_t, 4>;
    EXPECT_EQ(on.scene->castleState(), (State{1, 600, 3, 4}));
    EXPECT_EQ(on.scene->testState().hero->carriedQuestWeapon, 2);
    EXPECT_FLOAT_EQ(on.scene->testState().heroMovement.heading, 180.0f);
    // Reading the sounds here also empties the record, so the stop searched for at the end must
    // come from a later message.
    const auto loops = on.sounds();
    EXPECT_TRUE(std::any_of(loops.begin(), loops.end(),
                            [](const Audio::SoundRequest& request)
                            { return request.kind == Audio::SoundRequest::Kind::Loop; }));

    state.state = 4;
    state.stateValues.value5 = 255; // no mark: the mark stays
    on.notice(state);
    EXPECT_EQ(on.scene->castleState(), (State{5, 600, 3, 4}));
    EXPECT_EQ(on.scene->testState().hero->carriedQuestWeapon, 2);

    // A death on a castle map resets the state; the clock and a later gate message keep the reset.
    on.scene->testState().eventMaps->edgeState = {0, -1, -1, -1};
    state.state = 3;
    on.notice(state);
    EXPECT_EQ(on.scene->castleState(), (State{0, -1, -1, -1}));
    EXPECT_EQ(on.scene->testState().eventWindows->windows.clock.state, 0);
    // The gate's countdown is kept apart from the four castle numbers: it reads 20 after state 3
    // although those stay reset.
    EXPECT_EQ(on.scene->testState().castleGate.countdown, 20);

    // Two more states after the reset, since one that came through as state plus one would show up
    // as 2 or 3 in the first number.
    state.state = 1;
    on.notice(state);
    state.state = 2;
    on.notice(state);
    EXPECT_EQ(on.scene->castleState(), (State{0, -1, -1, -1}));
    const auto stops = on.sounds();
    EXPECT_TRUE(std::any_of(stops.begin(), stops.end(),
                            [](const Audio::SoundRequest& request)
                            { return request.kind == Audio::SoundRequest::Kind::StopLoop; }));
}

// Builds a cell notice: the bits to change, whether to clear or set them, and the rectangles as
// first x, first y, last x, last y. With oneByOne the form is 0, which the gate test depends on;
// the other tests use form 1.
EventNotice cells(std::uint8_t bits, bool clear, std::vector<CellRectangle> rectangles, bool oneByOne = false)
{
    EventNotice notice = EventScene::record(NoticeKind::Cells);
    notice.attribute = bits;
    notice.attributeFlag = clear ? 1 : 0;
    notice.rectangleForm = oneByOne ? 0 : 1;
    notice.rectangles = std::move(rectangles);
    return notice;
}

TEST(EventCells, rectanglesSetOrClearTheirCellsAndTheNoGroundBitRebuildsTheTerrainOnce)
{
    EventScene on;
    const int before = on.scene->testState().terrainRebuilds;
    // Both ends belong to a rectangle: the first covers x 10 to 12 and y 10 to 11, six cells, and
    // the second the single cell (20, 30). Two rectangles in one notice still cost one rebuild,
    // not two.
    on.notice(cells(8, false, {{10, 10, 12, 11}, {20, 30, 20, 30}}));
    EXPECT_EQ(on.scene->testState().terrainRebuilds, before + 1);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 10}, {12, 10}, {10, 11}, {12, 11}, {20, 30}})
    {
        EXPECT_NE(on.cell(x, y) & 8, 0) << x << "," << y;
    }
    // The cell just right of the first rectangle, to catch an end taken one too far.
    EXPECT_EQ(on.cell(13, 10) & 8, 0);

    // Clears columns 11 and 12 only, so (10, 10) must keep the bit that the first notice set.
    // Clearing it rebuilds the terrain just as setting it does.
    on.notice(cells(8, true, {{11, 10, 12, 11}}));
    EXPECT_NE(on.cell(10, 10) & 8, 0);
    EXPECT_EQ(on.cell(11, 10) & 8, 0);
    EXPECT_EQ(on.scene->testState().terrainRebuilds, before + 2);

    // Other bits leave the terrain as it is.
    on.notice(cells(4, false, {{40, 40, 41, 41}}));
    EXPECT_NE(on.cell(41, 41) & 4, 0);
    EXPECT_EQ(on.scene->testState().terrainRebuilds, before + 2);
}

TEST(EventCells, aRectangleUpToTheLastColumnEndsAndAReversedOneChangesNothing)
{
    EventScene on;
    // Column 255 is the last of 256 and also the largest value of a byte. A byte-wide counter
    // running up to and including it would wrap to 0 and never end.
    on.notice(cells(4, false, {{250, 5, 255, 5}}));
    for (int x = 250; x <= 255; ++x)
    {
        EXPECT_NE(on.cell(x, 5) & 4, 0) << x;
    }

    // A copy, not a reference, so that it still holds the cells from before the notice.
    const std::vector<std::uint8_t> attributes = on.scene->testState().world->attributes.cells;
    // One rectangle is reversed in x, 30 to 20, the other in y, 9 to 8; each runs forwards in its
    // other direction, so either reversal alone must be enough to change nothing.
    on.notice(cells(4, false, {{30, 5, 20, 6}, {5, 9, 6, 8}}));
    EXPECT_EQ(on.scene->testState().world->attributes.cells, attributes);
}

TEST(EventCells, theGateOpensOnlyForSingleNoGroundCellsOnACastleMap)
{
    struct Case
    {
        int map;
        std::uint8_t bits;
        bool oneByOne;
        int countdown;
    };
    EventScene on;
    // The first case meets all the conditions and sets the countdown to 0. Each of the others
    // breaks one: the rectangle form, the bits 12 = 8 + 4 instead of exactly 8, and a map that is
    // not a castle map.
    for (const Case c : {Case{12, 8, true, 0}, Case{12, 8, false, -1}, Case{12, 12, true, -1}, Case{0, 8, true, -1}})
    {
        // Put back to -1 each time, or the 0 from the first case would remain and hide that the
        // later ones leave it alone.
        on.scene->testState().castleGate.countdown = -1;
        // Only the number is changed; the cells and terrain are still those of the loaded map.
        on.scene->testState().world->mapNumber = c.map;
        on.notice(cells(c.bits, false, {{1, 1, 1, 1}}, c.oneByOne));
        EXPECT_EQ(on.scene->testState().castleGate.countdown, c.countdown) << c.map << " " << int{c.bits} << c.oneByOne;
    }
}

TEST(EventCells, withoutAMapNothingChanges)
{
    SceneKit kit(false);
    std::unique_ptr<WorldScene> empty = makeScene(kit);
    SessionEvent event(Kind::EventNotice, 0, {});
    // Covers the whole map with the bit that would otherwise rebuild the terrain, although this
    // scene has no cells to write to.
    event.notice = cells(8, false, {{0, 0, 255, 255}});
    empty->handleEventMessage(event);
    EXPECT_EQ(empty->testState().terrainRebuilds, 0);
    EXPECT_FALSE(empty->mapLoaded());
}

TEST(CastleEvent, theClockShowsOnACastleMapUntilADeathResetsTheState)
{
    EventScene on;
    on.kit->gameData.texts[865] = "Time left";
    EventNotice state = EventScene::record(NoticeKind::State);
    state.stateValues = {600, 0xFFFF, 0, -1, 0};
    on.notice(state);
    // The character window draws after the clock in the frame's first interface layer.
    on.scene->testState().characterWindow.open = true;
    UiCanvas& canvas = on.kit->canvas;
    canvas.recording = true;
    // Returns the position of every matching text call. The number of positions tells how often
    // the text was drawn, and comparing two of them tells which text came first.
    const auto indexOf = [&canvas](const std::string& text)
    {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < canvas.calls.size(); ++i)
        {
            if (canvas.calls[i].kind == UiCall::Kind::Text && canvas.calls[i].text == text)
            {
                found.push_back(i);
            }
        }
        return found;
    };
    on.kit->drawFrame(*on.scene, on.kit->frame());
    EXPECT_TRUE(indexOf("Time left").empty()); // map 0

    on.scene->testState().world->mapNumber = 12;
    on.kit->drawFrame(*on.scene, on.kit->frame());
    const std::vector<std::size_t> clock = indexOf("Time left");
    const std::vector<std::size_t> name = indexOf("Tester");
    ASSERT_EQ(clock.size(), 1u); // once a frame
    ASSERT_FALSE(name.empty());
    // A smaller index was drawn earlier, so the character window lies over the clock and not
    // beneath it.
    EXPECT_LT(clock[0], name[0]);

    on.scene->testState().eventMaps->edgeState = {0, -1, -1, -1};
    // The reset reaches the clock through this tick, without any further state message.
    on.scene->eventMapTick();
    on.kit->drawFrame(*on.scene, on.kit->frame());
    EXPECT_TRUE(indexOf("Time left").empty());
    canvas.recording = false;
}

TEST(EventMapTick, map9FlashesOnlyInTheFirstSecondOfEveryFour)
{
    struct Case
    {
        int map;
        float clockMs;
        bool flashes;
    };
    EventScene on;
    World& world = *on.scene->testState().world;
    // The test stops here if the loaded map has no full-light object, as the flashing cases below
    // could then not be judged.
    ASSERT_TRUE(std::any_of(world.objects.begin(), world.objects.end(),
                            [](const WorldObject& object) { return object.fullLight; }));
    // The time within four seconds decides: 8500 leaves 500 and 8999 leaves 999, both under 1000,
    // while 9000 leaves exactly 1000 and 11999 leaves 3999. The last case is inside the first
    // second, so there only the map number prevents the flash.
    for (const Case c : {Case{9, 8500.0f, true}, Case{9, 8999.0f, true}, Case{9, 9000.0f, false},
                         Case{9, 11999.0f, false}, Case{0, 500.0f, false}})
    {
        world.mapNumber = c.map;
        on.scene->testState().currentClockMs = c.clockMs;
        // A copy of the light before the ticks, used both to notice a change and to undo it.
        const std::vector<Vec3> light = world.currentLight;
        // One object in a hundred flashes a tick: enough ticks that a flash is all but certain.
        for (int i = 0; i < 300 && world.currentLight == light; ++i)
        {
            on.scene->eventMapTick();
        }
        EXPECT_EQ(world.currentLight != light, c.flashes) << c.map << " " << c.clockMs;
        // Restores the light so that a flash from one case is not carried into the next.
        world.currentLight = light;
    }
}

} // namespace
} // namespace zq::test
