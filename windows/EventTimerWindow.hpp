// The event timer: a small overlay in the top left corner listing the server's scheduled events with their
// state. A waiting event's seconds count down by the game's clock from the moment its list came, until the next
// list replaces it, so that the window keeps step with what the server says of the same event elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zq
{

class Audio;
class UiCanvas;
struct RankEntry;
struct UiMouse;

/// One scheduled event. States: 0 disabled, 1 counting down, 2 open now, 3 started; others show no time.
struct TimerEntry
{
    std::string name; ///< UTF-8
    std::int32_t state = 0;
    std::int32_t seconds = 0; ///< read as unsigned: the seconds until the event opens, for state 1

    friend bool operator==(const TimerEntry&, const TimerEntry&) = default;
};

/// Owned by value by the world scene; toggled with its timer key, closed by the "Close" bar.
class EventTimerWindow
{
public:
    /// The backdrop's width; it stands at (5, 5).
    static constexpr float kWidth = 180.0f;

    /// min(430, 12 x entries + 60).
    float height() const;
    /// Replaces the whole list, which came at `now` (the game's clock, in seconds); opening and closing keep it.
    void setEntries(std::vector<TimerEntry> list, double now);
    /// Entry i as it stands at `now`: a waiting event (state 1) has lost the whole seconds since its list came,
    /// down to zero at the least; the other states stay as they came.
    TimerEntry entryAt(std::size_t i, double now) const;
    void prepare(UiCanvas& canvas, const UiMouse& mouse, double now) const;
    /// True when the window took the mouse; a click anywhere on it is used up. forceClose: a window that shares
    /// the screen is open.
    bool handleMouse(UiMouse& mouse, bool blocked, bool forceClose, Audio& audio);
    /// The toggle; true when toggled. blocked is tested before forceClose.
    bool handleClick(bool blocked, bool forceClose, Audio& audio);

    bool open = false;
    std::vector<TimerEntry> entries;
    double listTime = 0.0; ///< the game's clock when the list came
};

/// The rows of the timer message (name in Windows-1252, the state in the rank, the seconds in the points) as
/// timer entries with UTF-8 names.
std::vector<TimerEntry> timerEntriesFrom(const std::vector<RankEntry>& rows);

/// "Disabled", "%02d day's", "hh:mm:ss", "Open now", "Started", or empty for other states.
std::string timerStateText(const TimerEntry& entry);
/// 0xAABBGGRR colour of the state text; state 1 is red for the last five minutes.
std::uint32_t timerStateColour(const TimerEntry& entry);

} // namespace zq
