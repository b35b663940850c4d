// The world scene's social flows: the request boxes they ask their questions in, the guild marks' pictures, the
// party and guild windows' flow and the trade's. Only the social files, the status events (the guild war's question),
// the construction and the tests that reach them include this header, so a change here rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "ui/GuildMarkCache.hpp"
#include "windows/SocialWindows.hpp"
#include "windows/TradeFlow.hpp"

namespace zq
{

struct WorldSceneState::SocialState
{
    explicit SocialState(TextureCache& textures) : boxes(textures) {}

    /// The invitations, the money entry, the member removal and the scene's own questions: one shows, one waits.
    SocialBoxes boxes;
    GuildMarkCache guildMarks;
    SocialWindows windows;
    TradeFlow trade;
};

} // namespace zq
