// The two overlays of a timed event: the 30-second countdown line and, on the event maps, the event clock.
#pragma once

#include <cstdint>
#include <string>

namespace zq
{

class GameData;
class UiCanvas;

/// What one frame of the event clock shows.
struct EventClockText
{
    int textId = -1; ///< the progress line's text, -1 for none
    std::string clock;
    bool red = false; ///< the last five minutes
    bool shown = false;
};

/// Fed by the world scene from the event messages; draws, takes no input. Owned by value.
struct EventClock
{
    /// Starts the countdown line of that kind at the scene time (seconds).
    void start(std::uint32_t kind, double timeSeconds);
    /// Draws the countdown while it runs and the clock while it is due; onEventMap: the hero is on maps 11..16.
    void prepare(UiCanvas& canvas, const GameData& gameData, double timeSeconds, bool onEventMap) const;

    std::uint32_t countdownKind = 0;
    bool countdownShown = false; ///< never cleared: the line stops showing 30 s after its start
    double countdownStart = 0.0;
    std::int32_t state = 0; ///< the clock shows in states 1, 2 and 5
    std::int32_t secondsLeft = -1;
    std::int32_t countA = -1; ///< 0xFFFF: no progress line
    std::int32_t countB = -1;
};

/// 821 + kind for kinds 3..6, otherwise 640 + kind.
int eventCountdownTextId(std::uint32_t kind);
/// The clock of a state: hidden unless on an event map with a state of 1, 2 or 5 and a second left; the
/// minutes and seconds, and below 15 minutes a pair of fast-running digits from the milliseconds.
EventClockText eventClockText(int state, int secondsLeft, int countA, bool onEventMap, int milliseconds);

} // namespace zq
