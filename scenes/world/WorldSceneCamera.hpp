// The world scene's camera step: the 3D camera it leaves for the frame and the frame time it last ran at. Only the
// camera's files, the view, the construction and the tests that reach them include this header, so a change here
// rebuilds those alone.
#pragma once

#include "core/Math.hpp"
#include "scenes/world/WorldSceneState.hpp"

namespace zq
{

/// The 3D camera that the camera step leaves for the frame; invalid until that step runs.
struct Camera3DState
{
    bool valid = false;
    Vec3 eye;
    Vec3 target;
    float pitch = 0.0f; ///< degrees
    float yaw = 0.0f;   ///< degrees
};

struct WorldSceneState::CameraStepState
{
    Camera3DState camera3D;
    double lastTime = -1.0; ///< frame time of the last camera step in seconds; negative before the first
};

} // namespace zq
