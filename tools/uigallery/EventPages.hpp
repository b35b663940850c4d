// The gallery pages of the event windows: a ranking table in the event message box with the event clock in
// its last five minutes, and the second kind's event menu for a hero that fits one bracket.
#pragma once

#include "windows/EventClock.hpp"
#include "windows/EventMenuWindow.hpp"
#include "windows/EventMessageBox.hpp"

namespace zq
{

class GameData;
class TextureCache;
class UiCanvas;
struct UiMouse;

namespace uigallery
{

/// The hero of the event menu page: level 150 fits only the third bracket of the second kind.
inline constexpr EventMenuContext kEventMenuHero{150, false, false, nullptr};
/// The clock's fixture: 299 seconds left (red), on an event map.
inline constexpr int kEventClockSeconds = 299;

/// The event windows with their fixture contents.
struct EventPageWidgets
{
    explicit EventPageWidgets(TextureCache& textures);

    EventDialog dialog;
    EventMenuWindow menu;
    EventSchedule schedule;
    EventClock clock;
};

/// Draws the event box page (the table and the clock) or the event menu page.
void drawEventPage(int page, UiCanvas& canvas, const EventPageWidgets& widgets, const GameData& gameData,
                   const UiMouse& mouse);

} // namespace uigallery
} // namespace zq
