// The world scene's map events: the event state of the map, the castle event's values on the edge maps and the guild
// war board. Only the files that set or show them, the construction and the tests that reach them include this
// header, so a change here rebuilds those alone.
#pragma once

#include "scenes/world/GuildWarBoard.hpp"
#include "scenes/world/WorldSceneState.hpp"

#include <array>
#include <cstdint>

namespace zq
{

struct WorldSceneState::EventMapState
{
    std::int32_t mapState = 0; ///< the event state the server set for the map; 0 none
    /// The castle event's state {0 none, else the event's state + 1; three values}; a death on an edge map resets
    /// it, and the event clock follows it.
    std::array<std::int32_t, 4> edgeState{0, -1, -1, -1};
    GuildWarBoard warBoard;
};

} // namespace zq
