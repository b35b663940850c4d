// The world scene's social flows: the guild marks' pictures, the party and guild windows' flow and the trade's.
// Only the social files, the construction and the tests that reach them include this header, so a change here
// rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "ui/GuildMarkCache.hpp"
#include "windows/SocialWindows.hpp"
#include "windows/TradeFlow.hpp"

namespace zq
{

struct WorldSceneState::SocialState
{
    GuildMarkCache guildMarks;
    SocialWindows windows;
    TradeFlow trade;
};

} // namespace zq
