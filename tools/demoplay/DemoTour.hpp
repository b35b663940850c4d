// The world tour: the demo road's stages after the world came, each doing what a player does (walk, fight,
// cast, pick up, equip, drink, chat, level up, change maps) against the demo game server, waiting on what the
// game shows and keeping a picture checked at pixels.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zq::demo
{

class Road;

/// One stage of the tour: its name (also the picture's stem) and its body, which gives an empty text when the
/// stage holds, else why not.
struct TourStep
{
    std::string name;
    std::function<std::string()> body;
};

/// The tour's stages in order; they refer to the road, which must outlive them.
std::vector<TourStep> worldTour(Road& road);
/// The stage after the tour when the demo script stops and restarts the game server: the world shows the
/// reconnect message, the game reconnects and re-enters the world.
TourStep reconnectStage(Road& road);

} // namespace zq::demo
