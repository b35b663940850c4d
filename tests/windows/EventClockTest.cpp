// The event clock: when it shows, its text and colour, where its lines go, and the countdown line's count.
#include "windows/EventClock.hpp"

#include "tests/windows/EventTestFixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using zq::EventClock;
using zq::UiCall;

// Adds two shortcuts to the shared event fixture: one draws a clock and hands back the resulting
// calls, the other builds a clock already in a given state, so no event message is needed to get
// there.
class EventClockTest : public zq::test::EventTest
{
protected:
    // Clears the canvas first, so the list holds the calls of this one prepare. It is returned as
    // a copy and stays valid when the next drawing clears the canvas again.
    std::vector<UiCall> drawn(const EventClock& clock, double time, bool onEventMap)
    {
        canvas.calls.clear();
        clock.prepare(canvas, gameData(), time, onEventMap);
        return canvas.calls;
    }

    // Sets the four fields directly and leaves the countdown unstarted. countB defaults to 3,
    // which is the 3 in the expected "3:7" when countA is 7.
    static EventClock running(int state, int secondsLeft, int countA, int countB = 3)
    {
        EventClock clock;
        clock.state = state;
        clock.secondsLeft = secondsLeft;
        clock.countA = countA;
        clock.countB = countB;
        return clock;
    }
};

TEST(EventClockTextTest, showsOnlyInItsStatesOnTheEventMapsWithTimeLeft)
{
    struct Case
    {
        int state;
        int seconds;
        int countA;
        bool onMap;
        bool shown;
        int textId;
    };
    // The text id is checked on hidden rows too: it follows the state and countA, not visibility.
    // State 5 takes 866 and the other states here 864, while countA 0xFFFF gives -1 yet leaves the
    // clock shown.
    const Case cases[] = {
        {1, 600, 5, true, true, 864},   {2, 600, 5, true, true, 864},     {5, 600, 5, true, true, 866},
        {3, 600, 5, true, false, 864},  {4, 600, 5, true, false, 864},    {0, 600, 5, true, false, 864},
        {-1, 600, 5, true, true, 864},  {1, 0, 5, true, false, 864},      {1, -5, 5, true, false, 864},
        {1, 600, 5, false, false, 864}, {1, 600, 0xFFFF, true, true, -1}, {5, 1, 0xFFFF, true, true, -1},
    };
    for (const Case& c : cases)
    {
        const zq::EventClockText text = zq::eventClockText(c.state, c.seconds, c.countA, c.onMap, 0);
        EXPECT_EQ(text.shown, c.shown) << c.state << " " << c.seconds << " " << c.onMap;
        EXPECT_EQ(text.textId, c.textId) << c.state << " " << c.countA;
    }
}

TEST(EventClockTextTest, fastDigitsBelowFifteenMinutesAndRedBelowFive)
{
    struct Case
    {
        int seconds;
        int milliseconds;
        const char* clock;
        bool red;
    };
    // The third field appears below 900 seconds and matches the milliseconds modulo 60, so 125
    // gives 05 and 61 gives 01. Minutes are not split into hours: 3725 seconds is 62 minutes and 5
    // seconds. 300 seconds is not yet red, 299 is.
    const Case cases[] = {
        {899, 125, " 14 : 59: 05", false}, {900, 125, " 15 : 00", false},   {427, 61, " 07 : 07: 01", false},
        {300, 0, " 05 : 00: 00", false},   {299, 59, " 04 : 59: 59", true}, {3725, 7, " 62 : 05", false},
    };
    for (const Case& c : cases)
    {
        const zq::EventClockText text = zq::eventClockText(1, c.seconds, 5, true, c.milliseconds);
        EXPECT_EQ(text.clock, c.clock) << c.seconds;
        EXPECT_EQ(text.red, c.red) << c.seconds;
    }
    // The ids are not one run: 0 and 2 count from 640, 3 and 6 count from 821, and 7 is back at
    // 640 + 7.
    EXPECT_EQ(zq::eventCountdownTextId(0), 640);
    EXPECT_EQ(zq::eventCountdownTextId(2), 642);
    EXPECT_EQ(zq::eventCountdownTextId(3), 824);
    EXPECT_EQ(zq::eventCountdownTextId(6), 827);
    EXPECT_EQ(zq::eventCountdownTextId(7), 647);
}

TEST_F(EventClockTest, progressLineThenTextThenTheLargeClock)
{
    struct Case
    {
        EventClock clock;
        std::vector<std::pair<std::string, float>> bold;
        float clockTop;
        std::uint32_t clockColour;
    };
    // Without a progress line the others move up: T865 goes from 357 to 345 and the clock stays 10
    // units below it, at 355 instead of 367. Colours keep red in the lowest byte, so 0xff2020ff is
    // the red of the last minutes.
    const Case cases[] = {
        {running(1, 600, 7), {{"T864 3:7", 345}, {"T865", 357}}, 367, 0xff0096ff},
        {running(5, 299, 7), {{"T866 3:7", 345}, {"T865", 357}}, 367, 0xff2020ff},
        {running(2, 300, 0xFFFF), {{"T865", 345}}, 355, 0xff0096ff},
    };
    for (const Case& c : cases)
    {
        const std::vector<UiCall> calls = drawn(c.clock, 10.0, true);
        // One call more than the bold lines, for the large clock drawn last. The assertion ends
        // the test before the loop could index past a shorter list.
        ASSERT_EQ(calls.size(), c.bold.size() + 1);
        for (std::size_t i = 0; i < c.bold.size(); ++i)
        {
            EXPECT_EQ(calls[i].text, c.bold[i].first);
            EXPECT_EQ(calls[i].face, UiCall::Face::Bold);
            EXPECT_FLOAT_EQ(calls[i].rect.y, c.bold[i].second);
            // Lines are centred on x 570, with half the width rounded down.
            EXPECT_FLOAT_EQ(calls[i].rect.x, 570 - std::floor(calls[i].rect.width / 2));
            EXPECT_EQ(calls[i].colour, 0xff0096ffu);
        }
        const UiCall& large = calls.back();
        EXPECT_EQ(large.face, UiCall::Face::Large);
        EXPECT_FLOAT_EQ(large.rect.y, c.clockTop);
        EXPECT_EQ(large.colour, c.clockColour);
    }
    // Each call breaks one condition: no time left, a state that does not show, and a map without
    // the event.
    EXPECT_TRUE(drawn(running(1, 0, 7), 10.0, true).empty());
    EXPECT_TRUE(drawn(running(3, 600, 7), 10.0, true).empty());
    EXPECT_TRUE(drawn(running(1, 600, 7), 10.0, false).empty());
}

TEST_F(EventClockTest, countdownCountsThirtySecondsDownAndShowsOffTheEventMaps)
{
    EventClock clock;
    EXPECT_TRUE(drawn(clock, 0.0, true).empty());
    clock.start(1, 100.0);
    struct Case
    {
        double time;
        const char* text;
    };
    // The number is 30 less the whole seconds passed: at 129.5 that is 30 - 29 = 1. Exactly 30
    // seconds after the start the line still shows 0, and just after that it is gone.
    const Case cases[] = {{100.0, "T641 30"}, {100.99, "T641 30"}, {129.5, "T641 1"},
                          {130.0, "T641 0"},  {130.001, nullptr},  {500.0, nullptr}};
    for (const Case& c : cases)
    {
        const std::vector<UiCall> calls = drawn(clock, c.time, false);
        if (c.text == nullptr)
        {
            EXPECT_TRUE(calls.empty()) << c.time;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << c.time;
        EXPECT_EQ(calls[0].text, c.text);
        EXPECT_FLOAT_EQ(calls[0].rect.x, 10);
        EXPECT_FLOAT_EQ(calls[0].rect.y, 372);
        EXPECT_EQ(calls[0].colour, 0xffff8080u);
        EXPECT_EQ(calls[0].background, 0x80000000u);
    }

    // With a running clock on the map both show; off the map only the countdown.
    EventClock both = running(1, 600, 7);
    // Kind 4 started at 100 has 20 seconds left at 110. On the map that line joins the clock's
    // three, which makes four calls.
    both.start(4, 100.0);
    EXPECT_EQ(drawn(both, 110.0, true).size(), 4u);
    const std::vector<UiCall> offMap = drawn(both, 110.0, false);
    ASSERT_EQ(offMap.size(), 1u);
    EXPECT_EQ(offMap[0].text, "T825 20");
}

} // namespace
