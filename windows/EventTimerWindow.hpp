// The event timer: a small overlay in the top left corner listing the server's scheduled events with their
// state. The client does not count down itself; it shows the seconds of the last list until the next replaces it.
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
    /// Replaces the whole list; opening and closing keep it.
    void setEntries(std::vector<TimerEntry> list);
    void prepare(UiCanvas& canvas, const UiMouse& mouse) const;
    /// True when the window took the mouse; a click anywhere on it is used up. forceClose: a window that shares
    /// the screen is open.
    bool handleMouse(UiMouse& mouse, bool blocked, bool forceClose, Audio& audio);
    /// The toggle; true when toggled. blocked is tested before forceClose.
    bool handleClick(bool blocked, bool forceClose, Audio& audio);

    bool open = false;
    std::vector<TimerEntry> entries;
};

/// The rows of the timer message (name in Windows-1252, the state in the rank, the seconds in the points) as
/// timer entries with UTF-8 names.
std::vector<TimerEntry> timerEntriesFrom(const std::vector<RankEntry>& rows);

/// "Disabled", "%02d day's", "hh:mm:ss", "Open now", "Started", or empty for other states.
std::string timerStateText(const TimerEntry& entry);
/// 0xAABBGGRR colour of the state text; state 1 is red for the last five minutes.
std::uint32_t timerStateColour(const TimerEntry& entry);

} // namespace zq
