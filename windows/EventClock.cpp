// The event countdown line and the event clock.
#include "windows/EventClock.hpp"

#include "data/GameData.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "windows/EventMenuWindow.hpp"

#include <array>
#include <cmath>
#include <cstdio>

namespace zq
{

namespace
{

// Draws two independent event texts: a 30-second countdown line begun by start, and a clock that
// eventClockText builds from the state and the seconds left. prepare handles both on each call,
// and must get its time from the same clock as start, since the countdown is their difference.
constexpr int kNoProgress = 0xFFFF;
constexpr float kClockCentre = 570.0f;
constexpr std::uint32_t kClockColour = 0xff0096ff;

std::string twoDigits(const char* format, int value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

void drawClockCentred(UiCanvas& canvas, float y, const std::string& text)
{
    drawBoldText(canvas, kClockCentre - std::floor(boldTextWidth(canvas, text) / 2.0f), y, text, kClockColour, 0);
}

} // namespace

// A second call replaces the running countdown, which otherwise ends by elapsed time alone.
void EventClock::start(std::uint32_t kind, double timeSeconds)
{
    countdownKind = kind;
    countdownShown = true;
    countdownStart = timeSeconds;
}

int eventCountdownTextId(std::uint32_t kind)
{
    // Kinds 3 to 6 give texts 824 to 827; kind 2 gives 642 and kind 7 gives 647.
    if (kind >= 3 && kind <= 6)
    {
        return 821 + static_cast<int>(kind);
    }
    return 640 + static_cast<int>(kind);
}

EventClockText eventClockText(int state, int secondsLeft, int countA, bool onEventMap, int milliseconds)
{
    EventClockText result;
    result.shown = state != 0 && onEventMap && (state < 3 || state == 5) && secondsLeft >= 1;
    // The -1 makes prepare leave out the count line and move the rest up.
    result.textId = countA == kNoProgress ? -1 : (state == 5 ? 866 : 864);
    const int minutes = secondsLeft / 60;
    // With 125 seconds left and 130 milliseconds the text becomes " 02 : 05: 10", the last field
    // being 130 % 60.
    result.clock = twoDigits(" %.2d :", minutes) + twoDigits(" %.2d", secondsLeft % 60);
    if (minutes < 15)
    {
        result.clock += twoDigits(": %.2d", milliseconds % 60);
    }
    result.red = minutes < 5;
    return result;
}

void EventClock::prepare(UiCanvas& canvas, const GameData& gameData, double timeSeconds, bool onEventMap) const
{
    const double elapsed = timeSeconds - countdownStart;
    if (countdownShown && elapsed <= 30.0)
    {
        // Shows 30 during the first second and 1 during the last.
        const std::array<std::int32_t, 1> left{30 - static_cast<std::int32_t>(std::trunc(elapsed))};
        canvas.drawText(10.0f, 372.0f,
                        fillDecimalPlaceholders(gameData.text(eventCountdownTextId(countdownKind)), left), 0xffff8080,
                        0x80000000);
    }

    // The remainder keeps the value below 1e9, so it fits an int however long the program runs.
    const auto milliseconds = static_cast<int>(std::trunc(std::fmod(timeSeconds * 1000.0, 1e9)));
    const EventClockText clock = eventClockText(state, secondsLeft, countA, onEventMap, milliseconds);
    if (!clock.shown)
    {
        return;
    }
    float next = 345.0f;
    if (clock.textId >= 0)
    {
        const std::array<std::int32_t, 2> counts{countB, countA};
        drawClockCentred(canvas, 345.0f, fillDecimalPlaceholders(gameData.text(clock.textId), counts));
        next = 357.0f;
    }
    drawClockCentred(canvas, next, gameData.text(865));
    canvas.drawLargeText(kClockCentre - std::floor(canvas.largeTextWidth(clock.clock) / 2.0f), next + 10.0f,
                         clock.clock, clock.red ? 0xff2020ff : kClockColour);
}

} // namespace zq
