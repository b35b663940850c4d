// The world scene's queue of session events: the character events that came before the map, and the events taken
// but not handled yet. Only the events' and the map's files, the construction and the tests that reach them include
// this header, so a change here rebuilds those alone.
#pragma once

#include "net/SessionEvent.hpp"
#include "scenes/world/EventBacklog.hpp"
#include "scenes/world/WorldSceneState.hpp"

#include <cstddef>
#include <vector>

namespace zq
{

struct WorldSceneState::EventQueueState
{
    /// Character events that arrived before the map, replayed in order by the map change, with the records they
    /// count against constants::kMaxEarlyCharacterRecords.
    std::vector<SessionEvent> appearances;
    std::size_t appearanceRecords = 0;
    /// Session events taken but not handled yet (a flood is handled over several frames), oldest first.
    EventBacklog backlog;
};

} // namespace zq
