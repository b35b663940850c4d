// The world scene's character sheet: the hero's values gathered for the character window and the texts made from
// them. Only the character window's file, the construction and the tests that reach them include this header, so a
// change here rebuilds those alone.
#pragma once

#include "scenes/world/CharacterInfoText.hpp"
#include "scenes/world/WorldSceneState.hpp"

namespace zq
{

struct WorldSceneState::CharacterSheetState
{
    CharacterInfo info; ///< refilled before every use
    CharacterInfoTextCache textCache;
};

} // namespace zq
