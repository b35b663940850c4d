// The world scene's trade window: the two boxes, the money and the accept marks of a trade. Only the social files,
// the item keys, the construction and the tests that reach it include this header, so a change here rebuilds those
// alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "windows/TradeWindow.hpp"

namespace zq
{

struct WorldSceneState::TradeWindowState
{
    TradeWindowState(TextureCache& textures, const GameData& gameData) : window(textures, gameData) {}

    TradeWindow window;
};

} // namespace zq
