// The world scene's archer event window: the event items it registers and exchanges, the code it checks. Only the
// files that open, fill, read and draw it, the construction and the tests that reach it include this header, so a
// change here rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "windows/RivaruVadiviWindow.hpp"

namespace zq
{

struct WorldSceneState::ArcherWindowState
{
    explicit ArcherWindowState(TextureCache& textures) : window(textures) {}

    RivaruVadiviWindow window;
};

} // namespace zq
