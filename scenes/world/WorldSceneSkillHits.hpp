// The world scene's skill hits waiting for their moment, and the hit joint a kill waits to show on the hero's next
// hit. Only the skill events' files, the construction and the tests and fuzz targets that reach them include this
// header, so a change here rebuilds those alone.
#pragma once

#include "scenes/world/PendingHit.hpp"
#include "scenes/world/WorldSceneState.hpp"

#include <cstdint>
#include <vector>

namespace zq
{

struct WorldSceneState::SkillHitState
{
    std::uint16_t killHitTarget = 0;
    bool killHitPending = false;
    std::vector<PendingHit> pending; ///< in arrival order
    std::vector<PendingHit> fired;   ///< the hits of the running step, kept so that a step allocates nothing
};

} // namespace zq
