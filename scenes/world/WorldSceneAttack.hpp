// The world scene's hero attack: the attack mode and the running attack's animation, target and hit. Only the
// files of the attack, the hero control and the skills, the construction and the tests and tools that reach it
// include this header, so a change here rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"

#include <cstdint>

namespace zq
{

struct WorldSceneState::AttackState
{
    std::int32_t mode = 0;  ///< 0 none, 1 melee auto-attack, 2 skill repeat
    std::int32_t ticks = 0; ///< 0: no attack animation runs
    float progress = 0.0f;
    float progressStep = 0.0f;
    std::uint16_t target = 0;
    bool hitPending = false;
    std::int32_t counter = 0;
};

} // namespace zq
