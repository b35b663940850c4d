// The world scene's ways out: the logout's wait for its answer, where the answer leads, the quit's countdown and
// the wait for the first map. Only the files that leave or wait, the construction and the tests that reach them
// include this header, so a change here rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"

#include <string>

namespace zq
{

struct WorldSceneState::LeaveState
{
    bool characterSelect = false; ///< the logout answer leads to the character scene
    bool serverSelect = false;    ///< the logout answer leads to the login scene
    bool quitAsked = false;       ///< the menu's quit waits for the server's logout answer
    int exitCountdown = 0;        ///< ticks left before the game ends after that answer; 0 when not counting
    std::string countdownLine;    ///< the countdown's last line in the chat; empty before its first
    int logoutWait = 0;           ///< ticks left to wait for the answer to the menu's logout; 0 when none is due
    /// Ticks left to wait for the first map; 0 once the wait ran out.
    int mapWait = kMapAnswerTicks;
};

} // namespace zq
