// The world scene's game menu: the column Escape opens, with the ways out and the options. Only the input routing
// that answers it, the construction and the tests and tools that reach it include this header, so a change here
// rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "ui/MenuBox.hpp"

#include <utility>
#include <vector>

namespace zq
{

struct WorldSceneState::GameMenuState
{
    GameMenuState(TextureCache& textures, std::vector<int> items) : menu(textures, std::move(items)) {}

    MenuBox menu;
};

} // namespace zq
