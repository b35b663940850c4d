// The world scene's guild window: the member list, the guild notice and the guild master's dialogs. Only the social
// files, the construction and the tests that reach it include this header, so a change here rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "windows/GuildWindow.hpp"

namespace zq
{

struct WorldSceneState::GuildWindowState
{
    explicit GuildWindowState(TextureCache& textures) : window(textures) {}

    GuildWindow window;
};

} // namespace zq
