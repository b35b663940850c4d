// The world scene's hero death: the dying timer and the fall from an edge map's border (the dying counter itself is
// heroDeathState, which most of the scene reads). Only the death's files, the construction and the tests that reach
// it include this header, so a change here rebuilds those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"
#include "world/FallMotion.hpp"

namespace zq
{

struct WorldSceneState::DeathState
{
    float timer = 0.0f;
    bool falling = false;
    FallMotion fall;
};

} // namespace zq
