// The event timer overlay: drawing, the "Close" bar and the toggle.
#include "windows/EventTimerWindow.hpp"

#include "core/Audio.hpp"
#include "core/Constants.hpp"
#include "core/Text.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/EventMessages.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "ui/chat/ChatLog.hpp"
#include "windows/ListOverlay.hpp"
#include "windows/WindowSounds.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zq
{

namespace
{

// Shows the server's scheduled events with their remaining time and takes the mouse over them.
// setEntries stores the rows with the moment they came; prepare asks entryAt for each row as it
// stands now, and timerStateText and timerStateColour turn that into what is shown. The stored
// rows are not counted down themselves, so drawing is const and can be repeated freely.
// handleMouse takes its edges from the same height() that prepare draws with.
constexpr float kTimerWidth = EventTimerWindow::kWidth;

std::string timerDigits(const char* format, std::uint32_t value)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(value));
    return buffer;
}

// The name as it fits the room left of the time: a longer one (the server's field holds 32 bytes) ends in "..."
// rather than run under the time and past the panel.
std::string nameWithin(UiCanvas& canvas, std::string_view name, float room)
{
    const ChatTextWidth bold{[&canvas](std::string_view text) { return boldTextWidth(canvas, text); }};
    if (bold(name) <= room)
    {
        return std::string(name);
    }
    constexpr std::string_view kCut = "...";
    // The dots' own width is taken off the room first, so that head and dots together still fit.
    std::string_view head = headOfWidth(name, room - bold(kCut), bold);
    // An empty head or one of spaces alone gives npos, and npos + 1 wraps to 0, which leaves just
    // the dots.
    head = head.substr(0, head.find_last_not_of(' ') + 1); // "Night Market of...", not "of ..."
    return std::string(head) + std::string(kCut);
}

} // namespace

float EventTimerWindow::height() const
{
    return listOverlayHeight(entries.size());
}

void EventTimerWindow::setEntries(std::vector<TimerEntry> list, double now)
{
    // The two belong together: entryAt measures from listTime, so new rows with an old time would
    // lose seconds that passed before they came.
    entries = std::move(list);
    listTime = now;
}

TimerEntry EventTimerWindow::entryAt(std::size_t i, double now) const
{
    TimerEntry entry = entries[i];
    if (entry.state != 1)
    {
        return entry;
    }
    // The seconds are unsigned on the wire; a clock that stands before the list's moment takes nothing off.
    const double elapsed = std::floor(std::max(0.0, now - listTime));
    const auto seconds = static_cast<std::uint32_t>(entry.seconds);
    // Comparing before the cast matters, as a double too large for 32 bits has no defined
    // conversion; it also keeps the subtraction from wrapping below zero. With 90 seconds, a list
    // from 100.0 and now at 130.7, elapsed is 30 and 60 remain.
    const std::uint32_t gone = elapsed >= static_cast<double>(seconds) ? seconds : static_cast<std::uint32_t>(elapsed);
    entry.seconds = static_cast<std::int32_t>(seconds - gone);
    return entry;
}

void EventTimerWindow::prepare(UiCanvas& canvas, const UiMouse& mouse, double now) const
{
    if (!open)
    {
        return;
    }
    drawListOverlayFrame(canvas, kTimerWidth, height(), "Event Timer");
    canvas.drawText(10.0f, 25.0f, "EVENT", 0xffffb27f);
    canvas.drawText(180.0f - canvas.textWidth("TIME"), 25.0f, "TIME", 0xffffb27f);
    if (entries.empty())
    {
        drawListOverlayEmpty(canvas, kTimerWidth, height(), "NO EVENT INFO");
        return;
    }
    // Rows go on below the background when the list is long; only the background stops at 430.
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const TimerEntry entry = entryAt(i, now);
        const float y = kListOverlayRowTop + kListOverlayRowStep * static_cast<float>(i);
        const bool hovered = mouse.inside(10.0f, y, 170.0f, 10.0f);
        const std::string time = timerStateText(entry);
        // The time is placed first, flush right at x 180, because its width decides how much room
        // the name gets from x 10.
        const float timeLeft = 180.0f - canvas.textWidth(time);
        const std::string name = nameWithin(canvas, entry.name, timeLeft - constants::kTimerNameGap - 10.0f);
        drawLabel(canvas, 10.0f, y, name, hovered ? 170.0f : 0.0f, 0, {0xffffffff, hovered ? 0x9919ccccU : 0U, true});
        canvas.drawText(timeLeft, y, time, timerStateColour(entry));
    }
}

bool EventTimerWindow::handleMouse(UiMouse& mouse, bool blocked, bool forceClose, Audio& audio)
{
    if (!open)
    {
        return false;
    }
    // A forced close makes no sound and leaves the click for others.
    if (forceClose)
    {
        open = false;
        return false;
    }
    const float h = height();
    const float mx = std::floor(mouse.x);
    const float my = std::floor(mouse.y);
    if (mx < kListOverlayLeft || mx > kListOverlayLeft + kTimerWidth || my < kListOverlayLeft || my > h + 5.0f)
    {
        return false;
    }
    if (mouse.clicked && mx >= 10.0f && mx <= 180.0f && my >= h - 10.0f && my <= h && !blocked)
    {
        open = false;
        audio.play(kClickSound);
    }
    // blocked disarms the bar alone: the click is used up here all the same.
    mouse.clicked = false;
    return true;
}

bool EventTimerWindow::handleClick(bool blocked, bool forceClose, Audio& audio)
{
    return toggleListOverlay(open, blocked, forceClose, audio);
}

std::vector<TimerEntry> timerEntriesFrom(const std::vector<RankEntry>& rows)
{
    std::vector<TimerEntry> entries;
    entries.reserve(rows.size());
    for (const RankEntry& row : rows)
    {
        entries.push_back({codePageToUtf8(row.name), row.rank, row.points});
    }
    return entries;
}

std::string timerStateText(const TimerEntry& entry)
{
    switch (entry.state)
    {
    case 0:
        return "Disabled";
    case 1:
    {
        const auto seconds = static_cast<std::uint32_t>(entry.seconds);
        const std::uint32_t days = seconds / 86400U;
        // From one day on, whole days alone are shown: 93784 seconds give "01 day's", while 86399
        // still give "23:59:59".
        if (days > 0)
        {
            return timerDigits("%02d day's", days);
        }
        const std::uint32_t rest = seconds % 86400U;
        return timerDigits("%02d", rest / 3600U) + timerDigits(":%02d", (rest % 3600U) / 60U) +
               timerDigits(":%02d", rest % 60U);
    }
    case 2:
        return "Open now";
    case 3:
        return "Started";
    default:
        return {};
    }
}

std::uint32_t timerStateColour(const TimerEntry& entry)
{
    switch (entry.state)
    {
    case 0:
        return 0xff0505e6;
    case 1:
        // Exactly 300 seconds is already red, 301 is not.
        return static_cast<std::uint32_t>(entry.seconds) <= 300U ? 0xff0505e6 : 0xff67bfdf;
    case 2:
        return 0xff00b749;
    case 3:
        return 0xffff9664;
    default:
        return 0xff67bfdf;
    }
}

} // namespace zq
