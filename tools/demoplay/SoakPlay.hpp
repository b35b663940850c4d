// The soak: after the road reached the world, a seeded player does what players do off the tour's path, step
// after step (walks, clicks on monsters, NPCs, the companion and items, skills, potions, every window's key,
// clicks anywhere on the screen and in the bag, chat lines and commands, chat macros, keys and clicks with Ctrl,
// Shift or Alt held, the gate and the map moves, fights it may lose, a return to the character scene), and fails
// when the game ends, leaves the world unasked, loses its server or stops answering. Each step is logged with its
// number before it runs: with the same seed the same steps are tried again.
#pragma once

#include "tools/demoplay/DemoTour.hpp"

#include <cstdint>

namespace zq::demo
{

class Road;

/// The stage "soak": `steps` seeded steps; a picture every 25 steps (soak-NNN.png) to look at.
TourStep soakStage(Road& road, std::uint32_t seed, int steps);

} // namespace zq::demo
