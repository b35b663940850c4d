// The world scene's chaos mix window and the item message box beside it. Only the files that route their input,
// move items into and out of the mix box and draw them, the construction and the tests that reach them include
// this header, so a change here rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "windows/ChaosMixWindow.hpp"
#include "windows/ItemMessageBox.hpp"

namespace zq
{

struct WorldSceneState::ChaosMixState
{
    ChaosMixState(TextureCache& textures, const GameData& gameData, const ItemPrices& prices)
        : window(textures, gameData, prices), itemBox(textures, gameData)
    {
    }

    ChaosMixWindow window;
    ItemMessageBox itemBox;
};

} // namespace zq
