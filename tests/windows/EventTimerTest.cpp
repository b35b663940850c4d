// The event timer: height, state texts and colours, the list message, the "Close" bar and the toggle rules,
// on the recording canvas and audio.
#include "core/Constants.hpp"
#include "net/EventMessages.hpp"
#include "tests/windows/EventTestFixture.hpp"
#include "ui/UiDrawing.hpp"
#include "windows/EventTimerWindow.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using zq::EventTimerWindow;
using zq::TimerEntry;
using zq::UiCall;
using zq::test::mouseAt;

const std::string kClick = "Sound/iButtonClick.wav";

std::vector<TimerEntry> rows(int count, int state = 0, int seconds = 0)
{
    std::vector<TimerEntry> list;
    for (int i = 0; i < count; ++i)
    {
        list.push_back({"Event " + std::to_string(i), state, seconds});
    }
    return list;
}

class EventTimerTest : public zq::test::EventTest
{
};

TEST(EventTimerTexts, StatesGiveTheirTextAndColour)
{
    struct Case
    {
        int state;
        int seconds;
        std::string text;
        std::uint32_t colour;
    };
    const std::vector<Case> cases{
        {0, 0, "Disabled", 0xff0505e6},
        {1, 86400, "01 day's", 0xff67bfdf},
        {1, 3 * 86400 + 5, "03 day's", 0xff67bfdf},
        {1, 86399, "23:59:59", 0xff67bfdf},
        {1, 3725, "01:02:05", 0xff67bfdf},
        {1, 300, "00:05:00", 0xff0505e6},
        {1, 301, "00:05:01", 0xff67bfdf},
        {1, 0, "00:00:00", 0xff0505e6},
        // Seconds are unsigned: -1 is about 49710 days, not red.
        {1, -1, "49710 day's", 0xff67bfdf},
        {2, 0, "Open now", 0xff00b749},
        {3, 0, "Started", 0xffff9664},
        {7, 0, "", 0xff67bfdf},
    };
    for (const Case& c : cases)
    {
        const TimerEntry entry{"x", c.state, c.seconds};
        EXPECT_EQ(zq::timerStateText(entry), c.text) << c.state << " " << c.seconds;
        EXPECT_EQ(zq::timerStateColour(entry), c.colour) << c.state << " " << c.seconds;
    }
}

TEST(EventTimerTexts, ListMessageGivesUtf8Rows)
{
    zq::EventNotice notice;
    notice.kind = zq::EventNoticeKind::RankingTable;
    notice.ranking = {{"Caf\xe9", 1, 3725}, {"Arena", 3, 0}};
    const std::vector<TimerEntry> entries = zq::timerEntriesFrom(notice.ranking);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (TimerEntry{"Caf\xc3\xa9", 1, 3725}));
    EXPECT_EQ(entries[1], (TimerEntry{"Arena", 3, 0}));
}

TEST_F(EventTimerTest, AWaitingEventCountsDownByTheGameClockFromItsListUntilANewListReplacesIt)
{
    // The list comes at 100 s of the game's clock: a waiting event, one started, one disabled, and one whose
    // seconds read as unsigned are about 49710 days.
    EventTimerWindow window;
    window.open = true;
    window.setEntries({{"Hunt", 1, 156}, {"Race", 3, 0}, {"Market", 0, 0}, {"Far", 1, -1}}, 100.0);
    struct Case
    {
        double now;
        std::vector<std::string> texts; // the four rows' times
        std::uint32_t huntColour;
    };
    const std::vector<Case> cases{
        {100.0, {"00:02:36", "Started", "Disabled", "49710 day's"}, 0xff0505e6},
        // Whole seconds only: 0.99 s later nothing has gone yet.
        {100.99, {"00:02:36", "Started", "Disabled", "49710 day's"}, 0xff0505e6},
        {101.0, {"00:02:35", "Started", "Disabled", "49710 day's"}, 0xff0505e6},
        {255.0, {"00:00:01", "Started", "Disabled", "49710 day's"}, 0xff0505e6},
        {256.0, {"00:00:00", "Started", "Disabled", "49710 day's"}, 0xff0505e6},
        // Never below zero, however long no new list comes.
        {340.0, {"00:00:00", "Started", "Disabled", "49710 day's"}, 0xff0505e6},
        // A clock before the list's moment takes nothing off.
        {50.0, {"00:02:36", "Started", "Disabled", "49710 day's"}, 0xff0505e6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.now);
        canvas.calls.clear();
        window.prepare(canvas, mouseAt(300, 300), c.now);
        for (const std::string& text : c.texts)
        {
            EXPECT_EQ(textCalls(text).size(), 1u) << text;
        }
        EXPECT_EQ(zq::timerStateColour(window.entryAt(0, c.now)), c.huntColour);
    }
    // The next list replaces the count: 1800 s from 340 s reads 29 minutes at 400 s, gold above five minutes.
    window.setEntries({{"Hunt", 1, 1800}}, 340.0);
    canvas.calls.clear();
    window.prepare(canvas, mouseAt(300, 300), 400.0);
    EXPECT_EQ(textCalls("00:29:00").size(), 1u);
    EXPECT_EQ(zq::timerStateColour(window.entryAt(0, 400.0)), 0xff67bfdfu);
    // It turns red as the count passes five minutes.
    EXPECT_EQ(zq::timerStateColour(window.entryAt(0, 340.0 + 1500.0)), 0xff0505e6u);
    EXPECT_EQ(zq::timerStateColour(window.entryAt(0, 340.0 + 1499.0)), 0xff67bfdfu);
}

TEST_F(EventTimerTest, EmptyWindowShowsNoInfoAndCloseBarAtFifty)
{
    EventTimerWindow window;
    window.open = true;
    EXPECT_FLOAT_EQ(window.height(), 60.0f);
    window.prepare(canvas, mouseAt(300, 300), 0.0);
    const auto fills = callsOf(UiCall::Kind::FillRect);
    ASSERT_FALSE(fills.empty());
    EXPECT_TRUE(zq::test::sameRect(fills[0].rect, {5, 5, 180, 60}));
    EXPECT_EQ(fills[0].colour, 0xff000000u) << "opaque over the chat's corner";
    // The red "Close" bar spans y 50 to 60.
    bool bar = false;
    for (const UiCall& fill : fills)
    {
        bar = bar || (fill.colour == 0xff0000ffu && fill.rect.y == 50.0f);
    }
    EXPECT_TRUE(bar);
    const auto none = textCalls("NO EVENT INFO");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_GE(none[0].rect.y, 32.0f);
    // In whichever face fits the 180-wide panel above its bar.
    EXPECT_LE(none[0].rect.x + none[0].rect.width, 185.0f);
    EXPECT_LE(none[0].rect.y + none[0].rect.height, 50.0f);
    EXPECT_EQ(textCalls("Close").size(), 1u);

    // A click on the bar closes; one just below the window is left alone.
    zq::UiMouse below = mouseAt(100, 66, true);
    EXPECT_FALSE(window.handleMouse(below, false, false, audio));
    EXPECT_TRUE(below.clicked);
    zq::UiMouse onBar = mouseAt(100, 55, true);
    EXPECT_TRUE(window.handleMouse(onBar, false, false, audio));
    EXPECT_FALSE(window.open);
    EXPECT_FALSE(onBar.clicked);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kClick});
}

TEST_F(EventTimerTest, LongListStopsTheBackgroundButNotTheRows)
{
    EventTimerWindow window;
    window.open = true;
    window.setEntries(rows(40, 1, 300), 0.0);
    EXPECT_FLOAT_EQ(window.height(), 430.0f);
    window.prepare(canvas, mouseAt(20, 44), 0.0);
    const auto fills = callsOf(UiCall::Kind::FillRect);
    EXPECT_TRUE(zq::test::sameRect(fills[0].rect, {5, 5, 180, 430}));
    const auto last = textCalls("Event 39");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_FLOAT_EQ(last[0].rect.y, 40.0f + 12.0f * 39.0f); // 508
    // The hovered first row gets its highlight bar across the row.
    int highlights = 0;
    for (const UiCall& fill : fills)
    {
        if (fill.colour == 0x9919ccccu)
        {
            ++highlights;
            EXPECT_FLOAT_EQ(fill.rect.y, 40.0f);
            EXPECT_FLOAT_EQ(fill.rect.width, 170.0f);
        }
    }
    EXPECT_EQ(highlights, 1);
    const auto times = textCalls("00:05:00");
    ASSERT_EQ(times.size(), 40u);
    EXPECT_EQ(times[0].colour, 0xff0505e6u);
    // Right-aligned on x 180.
    EXPECT_NEAR(times[0].rect.x + times[0].rect.width, 180.0f, 0.01f);
}

TEST_F(EventTimerTest, CloseBarWhileBlockedIsUsedUpWithoutClosing)
{
    EventTimerWindow window;
    window.open = true;
    zq::UiMouse mouse = mouseAt(100, 55, true);
    EXPECT_TRUE(window.handleMouse(mouse, true, false, audio));
    EXPECT_TRUE(window.open);
    EXPECT_FALSE(mouse.clicked);
    EXPECT_TRUE(playedSounds().empty());

    // forceClose shuts it without taking the mouse.
    zq::UiMouse other = mouseAt(100, 30, true);
    EXPECT_FALSE(window.handleMouse(other, false, true, audio));
    EXPECT_FALSE(window.open);
    EXPECT_TRUE(other.clicked);
    // Closed: nothing is drawn and nothing taken.
    window.prepare(canvas, mouseAt(0, 0), 0.0);
    EXPECT_TRUE(canvas.calls.empty());
}

// The "Close" bar answers on all its rows and columns, its bottom row and right column included (the mouse floored);
// a click on the window beside it is used up without closing. With no entries the window is 60 high.
TEST_F(EventTimerTest, TheCloseBarAnswersToItsLastRowAndColumn)
{
    struct Case
    {
        float x;
        float y;
        bool closes;
    };
    const Case cases[] = {
        {100.0f, 50.0f, true},  {100.0f, 60.9f, true},  {10.0f, 55.0f, true}, {180.9f, 55.0f, true},
        {100.0f, 49.9f, false}, {100.0f, 61.0f, false}, {9.9f, 55.0f, false}, {181.0f, 55.0f, false},
    };
    for (const Case& c : cases)
    {
        EventTimerWindow window;
        window.open = true;
        zq::UiMouse mouse = mouseAt(c.x, c.y, true);
        EXPECT_TRUE(window.handleMouse(mouse, false, false, audio)) << c.x << ", " << c.y;
        EXPECT_FALSE(mouse.clicked);
        EXPECT_EQ(window.open, !c.closes) << c.x << ", " << c.y;
    }
}

// A name as long as the server's field (32 bytes) ran under its time and past the panel: it is cut, with "...", at
// the longest head that ends the gap short of the time. A name that fits stays whole.
TEST_F(EventTimerTest, ALongNameEndsShortOfItsTime)
{
    const std::string longName = "Festival of the Crimson Moonrise";
    ASSERT_EQ(longName.size(), 32u);
    EventTimerWindow window;
    window.open = true;
    window.setEntries({{longName, 1, 3725}, {"Hunt", 2, 0}}, 0.0);
    window.prepare(canvas, mouseAt(300, 300), 0.0);
    EXPECT_EQ(textCalls("Hunt").size(), 1u);
    const auto time = textCalls("01:02:05");
    ASSERT_EQ(time.size(), 1u);
    const float room = time[0].rect.x - zq::constants::kTimerNameGap - 10.0f;
    const zq::UiCall* cut = nullptr;
    for (const zq::UiCall& call : canvas.calls)
    {
        cut = call.kind == zq::UiCall::Kind::Text && call.rect.y == 40.0f && call.text.ends_with("...") ? &call : cut;
    }
    ASSERT_NE(cut, nullptr);
    EXPECT_FLOAT_EQ(cut->rect.x, 10.0f);
    EXPECT_LE(cut->rect.x + cut->rect.width, time[0].rect.x - zq::constants::kTimerNameGap);
    const std::string head = cut->text.substr(0, cut->text.size() - 3);
    ASSERT_TRUE(longName.starts_with(head));
    ASSERT_LT(head.size(), longName.size());
    EXPECT_NE(head.back(), ' ') << "no blank before the dots";
    // One letter more would not have fitted.
    const std::size_t next = longName.find_first_not_of(' ', head.size());
    EXPECT_GT(zq::boldTextWidth(canvas, longName.substr(0, next + 1) + "..."), room) << cut->text;
}

TEST_F(EventTimerTest, ToggleTestsBlockedFirst)
{
    EventTimerWindow window;
    window.setEntries(rows(2), 0.0);
    EXPECT_FALSE(window.handleClick(true, true, audio));
    EXPECT_FALSE(window.open);
    EXPECT_TRUE(window.handleClick(false, false, audio));
    EXPECT_TRUE(window.open);
    window.open = true;
    EXPECT_FALSE(window.handleClick(true, true, audio));
    EXPECT_TRUE(window.open) << "blocked changes nothing, even with forceClose";
    EXPECT_FALSE(window.handleClick(false, true, audio));
    EXPECT_FALSE(window.open);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kClick});
    EXPECT_EQ(window.entries.size(), 2u) << "opening and closing keep the list";
}

} // namespace
