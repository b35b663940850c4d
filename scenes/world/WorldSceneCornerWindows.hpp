// The world scene's windows at the top left: the move list and the event timer. Only the files that open, fill,
// place and draw them, the construction and the tests that reach them include this header, so a change here
// rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "windows/EventTimerWindow.hpp"
#include "windows/TeleportWindow.hpp"

namespace zq
{

struct WorldSceneState::CornerWindowState
{
    TeleportWindow teleportWindow;
    EventTimerWindow eventTimer;
};

} // namespace zq
