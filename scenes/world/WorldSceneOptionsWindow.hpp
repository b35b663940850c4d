// The world scene's options window. Only the file that opens, answers and draws it, the construction and the tests
// that reach it include this header, so a change here rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "ui/OptionsWindow.hpp"

namespace zq
{

struct WorldSceneState::OptionsWindowState
{
    explicit OptionsWindowState(TextureCache& textures) : window(textures) {}

    OptionsWindow window;
};

} // namespace zq
