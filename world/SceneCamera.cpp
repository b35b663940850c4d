// The slowly drifting camera of the login and character selection screens.
#include "world/SceneCamera.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace zq
{

namespace
{

// Moves a camera between fixed points, either at constant velocity or by exponential easing. Each
// tick saves the old pose, picks a new target when the timer runs out, then advances the current
// pose; the drawing functions only blend the two saved poses.
constexpr std::array<ScenePoint, 6> kPoints{{
    {{0, -1000, 500}, {-80, 0, 0}},
    {{0, -1100, 500}, {-80, 0, 0}},
    {{0, -1100, 500}, {-80, 0, 0}},
    {{0, -1100, 500}, {-80, 0, 0}},
    {{0, -1100, 500}, {-80, 0, 0}},
    {{200, -800, 300}, {-80, 0, -10}},
}};
// A glide reaches its target in 5.12 s.
constexpr float kGlideRate = 0.1953125f;
constexpr float kFirstHop = 1.6f;
// The inverse of kGlideRate (1 / 5.12 = 0.1953125), so a linear glide arrives about when the next
// hop is due; change both together.
constexpr float kHopInterval = 5.12f;

} // namespace

ScenePoint scenePoint(std::int32_t index)
{
    return kPoints[static_cast<std::size_t>(std::clamp(index, 0, 5))];
}

SceneCamera::SceneCamera(std::int32_t cameraMode, bool titleShown)
    : SceneCamera(cameraMode, titleShown, std::random_device{}())
{
}

SceneCamera::SceneCamera(std::int32_t cameraMode, bool titleShown, std::uint32_t seed) : mode(cameraMode), engine(seed)
{
    if (mode == 1)
    {
        target = 5;
        state = 1;
        linear = false;
        currentPosition = kPoints[5].position;
        currentAngles = kPoints[5].angles;
    }
    else
    {
        target = 1;
        currentPosition = kPoints[0].position;
        currentAngles = kPoints[0].angles;
        linear = true;
        velocity = (kPoints[1].position - kPoints[0].position) * kGlideRate;
        state = titleShown ? 2 : 0;
    }
    // Equal poses keep drawing before the first tick from blending with an unset one.
    previousPosition = currentPosition;
    previousAngles = currentAngles;
}

void SceneCamera::tick(float dt)
{
    previousPosition = currentPosition;
    previousAngles = currentAngles;
    timer += dt;
    if (timer >= (state == 0 ? kFirstHop : kHopInterval))
    {
        timer = 0.0f;
        // State 0 keeps target 1, so the first hop only recomputes the velocity from where the
        // camera has got to.
        if (state != 0)
        {
            if (mode == 1)
            {
                target = 5;
                linear = false;
            }
            else
            {
                const std::uint32_t r1 = engine();
                const std::uint32_t r2 = engine();
                // Gives 1 to 4; points 0 and 5 are not drawn here.
                target = static_cast<std::int32_t>(r1 & 3u) + 1;
                linear = (r2 & 1u) != 0;
            }
        }
        state = 1;
        velocity = (scenePoint(target).position - currentPosition) * kGlideRate;
    }
    const ScenePoint& goal = kPoints[static_cast<std::size_t>(target)];
    if (linear)
    {
        // Height and angles stay as they are, which works because points 0 to 4 share them.
        currentPosition.x += dt * velocity.x;
        currentPosition.y += dt * velocity.y;
    }
    else
    {
        // The power makes easing independent of step length: one 0.04 s step keeps 0.8333 of the
        // distance, as do two of 0.02 s.
        const float k = std::pow(0.8333333f, dt * 25.0f);
        currentPosition = goal.position + (currentPosition - goal.position) * k;
        currentAngles = goal.angles + (currentAngles - goal.angles) * k;
    }
}

Vec3 SceneCamera::angles(float alpha) const
{
    return lerp(previousAngles, currentAngles, alpha);
}

Vec3 SceneCamera::eyePosition(float alpha) const
{
    const Vec3 position = lerp(previousPosition, currentPosition, alpha);
    return rotateInverse(rotationFromAngles({0.0f, 0.0f, angles(alpha).z}), position);
}

} // namespace zq
