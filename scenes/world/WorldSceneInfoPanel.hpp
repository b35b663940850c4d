// The world scene's information panel: the item table or hero profile shown beside the windows. Only the files that
// open, cycle and draw it, the construction and the tests that reach them include this header, so a change here
// rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "windows/InfoPanel.hpp"

namespace zq
{

struct WorldSceneState::InfoPanelState
{
    InfoPanel panel;
};

} // namespace zq
