// The world scene's hero orders: the attack, cast, pick-up, talk and rest that wait for the hero's walk to end, the
// run and idle counters and the last click's unwalkable cell. Only the hero control's files, the construction and
// the tests, fuzz targets and tools that reach them include this header, so a change here rebuilds those alone.
#pragma once

#include "data/RestSpots.hpp"
#include "scenes/world/WorldSceneState.hpp"

#include <cstdint>
#include <optional>

namespace zq
{

struct WorldSceneState::HeroOrderState
{
    bool attackPending = false;
    std::uint16_t attackTarget = 0;
    PendingCast cast;
    bool pickUpPending = false;
    std::uint16_t pickUp = 0;
    bool npcTalkPending = false;
    std::uint16_t npcTalk = 0;
    std::optional<RestSpotInfo> rest;
    std::int32_t runCounter = 0;      ///< 0 to 40: the hero runs from 40 on
    std::int32_t idleTurnCounter = 0; ///< ticks standing still
    double lastIdleTime = 0.0;        ///< the scene time of the last tick without a pending click
    bool clickedCellUnwalkable = false;
};

} // namespace zq
