// The world scene's party window: the members with their health and the links to their characters. Only the social
// files, the construction and the tests that reach it include this header, so a change here rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "windows/PartyWindow.hpp"

namespace zq
{

struct WorldSceneState::PartyWindowState
{
    explicit PartyWindowState(TextureCache& textures) : window(textures) {}

    PartyWindow window;
};

} // namespace zq
