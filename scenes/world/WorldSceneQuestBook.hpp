// The world scene's quest book: the quests with their states and the progress of the running ones. Only the quests'
// files, the files that draw the quest dialog's items, the construction and the tests that reach them include this
// header, so a change here rebuilds those alone.
#pragma once

#include "data/QuestLog.hpp"
#include "data/QuestProgress.hpp"
#include "scenes/world/WorldSceneState.hpp"

namespace zq
{

struct WorldSceneState::QuestBookState
{
    QuestLog log;
    QuestProgress progress;
};

} // namespace zq
