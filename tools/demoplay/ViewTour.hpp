// The world tour's stages of the views over the world: the map of the map the hero stands on (the corner mini-map
// in town, the large turned map in the vale), and the game menu with the options window, in which a setting that
// shows is changed and changed back, and with its quit.
#pragma once

#include "tools/demoplay/DemoTour.hpp"

#include <string>

namespace zq::demo
{

class Road;

/// Opens the map view with its key and closes it again; `name` is the stage and its picture's stem. The hero
/// first walks to the cell when one is given (x, y >= 0), from where no monster comes for him.
TourStep mapViewStage(Road& road, const std::string& name, int cellX = -1, int cellY = -1);
/// Leaves the game menu once by its last button, opens the options window through it, switches the interface off
/// on the performance page (the picture), on again, and closes the window by its own button.
TourStep optionsStage(Road& road);
/// Quits through the game menu: the game counts down in the chat and ends by itself, with no word of a lost
/// connection. The road's last stage: nothing runs after it.
TourStep quitStage(Road& road);

} // namespace zq::demo
