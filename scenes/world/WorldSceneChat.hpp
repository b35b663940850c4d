// The world scene's chat line: what the sending and the whisper rules keep between lines. Only the chat's files,
// the construction and the tests that reach it include this header, so a change here rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "ui/chat/ChatRules.hpp"

#include <cstdint>
#include <string>

namespace zq
{

struct WorldSceneState::ChatLineState
{
    std::int32_t floodGuard = 0; ///< ticks the flood guard still holds the line sent last
    std::string lastLine;
    bool whisperRefusal = false; ///< while set, incoming whispers are dropped
    RecentWhisperers recentWhisperers;
};

} // namespace zq
