// A skill hit that waits for its moment: the cast as the skill effects read it, plus the scene's own
// bookkeeping of when it fires and what it does then.
#pragma once

#include "effects/SkillCast.hpp"

#include <cstdint>

namespace zq
{

struct PendingHit
{
    SkillCast cast;
    std::uint8_t variant = 0; ///< never given a meaning by the scene
    std::int32_t delay = 0;   ///< steps until the hit; -1 once fired
    float hitFrame = 0.0f;    ///< animation frame at which the hit fires early; 0 none
    bool soulBarrier = false; ///< the hit starts the soul barrier
    bool hitEffects = false;  ///< sparks, state effects and hit sounds on fire
    bool skillVisual = false; ///< spawn the skill's visual on fire
    bool heroJoint = false;   ///< may release the hit joint of the pending kill-hit target
};

} // namespace zq
