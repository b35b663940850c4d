// The world scene's hot keys: the auto-click's switch and pace, the pacing of casts and the area casts' serial. Only
// the hot keys' file, the construction and the tests that reach them include this header, so a change here rebuilds
// those alone.
#pragma once

#include "scenes/world/WorldSceneState.hpp"

#include <cstdint>

namespace zq
{

struct WorldSceneState::HotKeyState
{
    bool autoclickOn = false;
    bool autoclickLatch = false;
    bool autoclickFiring = false;
    double autoclickLastStep = 0.0; ///< seconds of frame time
    double lastCastTime = 0.0;
    std::uint8_t areaSkillSerial = 0;
};

} // namespace zq
