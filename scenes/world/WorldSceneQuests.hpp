// The world scene's kill quests: the kill-quest table, whether one was read, and the quests whose completion the
// chat has told. Only the quests' files, the construction and the tests that reach them include this header, so a
// change here rebuilds those alone.
#pragma once

#include "data/QuestKillTable.hpp"
#include "scenes/world/WorldSceneState.hpp"

#include <cstdint>
#include <vector>

namespace zq
{

struct WorldSceneState::KillQuestState
{
    /// The kill-quest table; without `tableLoaded` the scene has none.
    QuestKillTable table;
    bool tableLoaded = false;
    /// Kill quests whose completion the chat has told, until they leave the completed state.
    std::vector<std::int32_t> announced;
};

} // namespace zq
