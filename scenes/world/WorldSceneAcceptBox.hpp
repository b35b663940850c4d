// The world scene's accept box: the NPC service panel with its check box, confirmation and number pad. Only the
// files that open, answer and draw it, the construction and the tests that reach it include this header, so a
// change here rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "windows/AcceptBox.hpp"

namespace zq
{

struct WorldSceneState::AcceptBoxState
{
    AcceptBoxState(TextureCache& textures, const GameData& gameData) : box(textures, gameData) {}

    AcceptBox box;
};

} // namespace zq
