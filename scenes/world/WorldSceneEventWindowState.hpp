// The world scene's event windows: the event menu, the event message box, the event schedule and the event clock.
// Only the files that open, fill, read and draw them, the construction and the tests that reach them include this
// header, so a change here rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "windows/EventWindows.hpp"

namespace zq
{

struct WorldSceneState::EventWindowState
{
    explicit EventWindowState(TextureCache& textures) : windows(textures) {}

    EventWindows windows;
};

} // namespace zq
