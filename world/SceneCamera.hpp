// The slowly drifting camera of the login and character selection screens.
#pragma once

#include "core/Math.hpp"

#include <cstdint>
#include <random>

namespace zq
{

/// Glides or eases between fixed camera points, keeping the previous and the current pose for interpolated
/// drawing. Mode 1 is the character selection's fixed view, mode 0 the login's roaming one. Main thread only.
class SceneCamera
{
public:
    /// `titleShown` (mode 0): the first hop waits 5.12 s instead of 1.6 s. The engine is seeded from the
    /// system's random device.
    SceneCamera(std::int32_t mode, bool titleShown);
    /// The same with a given engine seed.
    SceneCamera(std::int32_t mode, bool titleShown, std::uint32_t seed);

    /// One step of dt seconds.
    void tick(float dt);
    /// The angles (degrees) interpolated from the previous to the current pose by alpha.
    Vec3 angles(float alpha) const;
    /// The interpolated position turned back by the interpolated z angle.
    Vec3 eyePosition(float alpha) const;
    /// The vertical field of view in degrees.
    static float fieldOfView() { return 45.0f; }

    std::int32_t mode = 0;
    std::mt19937 engine;
    Vec3 previousPosition;
    Vec3 previousAngles;
    Vec3 currentPosition;
    Vec3 currentAngles;
    std::int32_t target = 0;
    bool linear = false;
    Vec3 velocity; // units per second
    float timer = 0.0f;
    std::int32_t state = 0; // 0 first hop after 1.6 s, 1 hopping every 5.12 s, 2 first hop after 5.12 s
};

/// The camera point of an index 0..5: position and angles (degrees).
struct ScenePoint
{
    Vec3 position;
    Vec3 angles;
};
ScenePoint scenePoint(std::int32_t index);

} // namespace zq
