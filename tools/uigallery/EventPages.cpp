// The event windows' gallery pages.
#include "tools/uigallery/EventPages.hpp"

#include "tools/uigallery/UiGallery.hpp"

#include <string>
#include <vector>

namespace zq::uigallery
{

// Fills the event windows with fixed contents and draws them as gallery pages. The constructor
// sets the table, menu mode and clock once; drawEventPage then only reads them, preparing either
// the menu alone or the dialog with the clock over it.
EventPageWidgets::EventPageWidgets(TextureCache& textures) : dialog(textures), menu(textures)
{
    std::vector<EventTableRow> rows{{"Gallery", 5120, 14, 3}};
    const char* names[] = {"Olle", "Tove", "Stig", "Ingrid", "Al", "Bo", "Kari", "Lars", "Maja", "Nils", "Otto"};
    int points = 9800;
    for (const char* name : names)
    {
        // Points fall by 430 a row, from 9800 to 5500 for the eleventh name, so all stay above the
        // first row's 5120.
        rows.push_back({name, points, 20, 4});
        points -= 430;
    }
    dialog.box.showTable(7, rows, false);
    menu.mode = 2;
    clock.state = 1;
    clock.secondsLeft = kEventClockSeconds;
    clock.countA = 4;
    clock.countB = 9;
}

void drawEventPage(int page, UiCanvas& canvas, const EventPageWidgets& widgets, const GameData& gameData,
                   const UiMouse& mouse)
{
    if (page == kEventMenuPage)
    {
        widgets.menu.prepare(canvas, mouse, gameData, widgets.schedule, kEventMenuHero);
        return;
    }
    widgets.dialog.prepare(canvas, mouse, gameData, "Gallery");
    // 12.5 s: the fast digits read 12500 mod 60 = 20.
    widgets.clock.prepare(canvas, gameData, 12.5, true);
}

} // namespace zq::uigallery
