// The world tour's stages with the town's NPCs and the companion the demo server plays: the shop, the vault
// and its PIN, the chaos mix, a quest, the event menu, the teleport window, two trades, a party, a guild and a
// whisper; each waits on what the game shows and keeps a picture checked at pixels.
#pragma once

#include "tools/demoplay/DemoTour.hpp"

#include <vector>

namespace zq::demo
{

class Road;

/// The stages in order, to run after those of `worldTour`; they refer to the road, which must outlive them.
std::vector<TourStep> npcTour(Road& road);

} // namespace zq::demo
