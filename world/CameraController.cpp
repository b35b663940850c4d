// The world scene's camera state: input, smoothing and ground avoidance.
#include "world/CameraController.hpp"

#include "world/WorldConstants.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

using worldconstants::kRadiansPerDegree;
constexpr float kMaxElevation = 50.0f;
constexpr float kLookAtHeight = 90.0f;
constexpr float kGroundClearance = 50.0f;
constexpr float kMinDistanceFactor = 0.15f;

// Moves value towards target by k and snaps to it once closer than epsilon.
float approach(float value, float target, float k, float epsilon)
{
    value += (target - value) * k;
    return std::fabs(value - target) < epsilon ? target : value;
}

} // namespace

CameraController::CameraController()
{
    updateDistances();
}

void CameraController::setYaw(float degrees)
{
    yaw = degrees;
    yawTarget = degrees;
    yawDefault = degrees;
}

bool CameraController::toggle3D()
{
    dragging = false;
    mode3D = !mode3D;
    return mode3D;
}

void CameraController::beginDrag(float x, float y)
{
    if (!mode3D)
    {
        return;
    }
    lastMouseX = x;
    lastMouseY = y;
    dragging = true;
}

void CameraController::drag(float x, float y)
{
    if (!mode3D || !dragging)
    {
        return;
    }
    yawTarget += (x - lastMouseX) * 0.2f;
    pitchTarget = std::clamp(pitchTarget + (y - lastMouseY) * 0.12f, 0.0f, kMaxElevation);
    lastMouseX = x;
    lastMouseY = y;
}

void CameraController::reset()
{
    zoomTarget = 1.0f;
    if (mode3D)
    {
        // The nearest whole turn of the default, so the camera swings back the short way.
        yawTarget = yawDefault + 360.0f * std::floor((yaw - yawDefault) / 360.0f + 0.5f);
        pitchTarget = kCameraDefaultElevation;
    }
}

void CameraController::zoom(float wheel)
{
    if (dragging || wheel == 0.0f)
    {
        return;
    }
    zoomTarget = std::clamp(zoomTarget - wheel * 0.05f, 0.5f, 1.6f);
}

void CameraController::tick(float dt)
{
    dt = std::clamp(dt, 0.0f, 0.1f);
    if (std::fabs(yawTarget) > 3600.0f)
    {
        const float turns = 360.0f * std::floor(yawTarget / 360.0f);
        yawTarget -= turns;
        yaw -= turns;
    }
    const float k = 1.0f - std::exp(-15.0f * dt);
    smoothing = k;
    yaw = approach(yaw, yawTarget, k, 0.001f);
    pitch = approach(pitch, pitchTarget, k, 0.001f);
    const float before = zoomLevel;
    zoomLevel = approach(zoomLevel, zoomTarget, k, 0.0001f);
    if (zoomLevel != before)
    {
        updateDistances();
    }
}

CameraEye CameraController::eyePosition(Vec3 target, const GroundHeight& ground)
{
    const float u = kCameraBaseDistance * zoomLevel;
    // The eye stands at (-sin yaw, -cos yaw) from the target, the sense in which the world view turns by the yaw
    // (yaw -45 puts it at (707, -707) x distance, the view the scene shows before its first camera step).
    const Vec3 direction = rotate(rotationFromAngles({0.0f, 0.0f, -yaw}), {0.0f, -1.0f, 0.0f});
    const float hz = target.z + kLookAtHeight;
    const auto clear = [&](float elevation, float factor)
    {
        const float a = elevation * kRadiansPerDegree;
        const float reach = std::cos(a) * u * factor;
        const float x = target.x + reach * direction.x;
        const float y = target.y + reach * direction.y;
        return std::sin(a) * u * factor + hz >= ground(x, y) + kGroundClearance;
    };

    float t = 0.0f;
    while (pitch + t < kMaxElevation && !clear(pitch + t, 1.0f))
    {
        t += 0.5f;
    }
    // Rise at once, sink back slowly.
    lift = t > lift ? t : approach(lift, t, smoothing, 0.001f);
    const float elevation = std::clamp(lift + pitch, 0.0f, kMaxElevation);

    float f = 1.0f;
    while (!clear(elevation, f))
    {
        f -= 0.02f;
        if (f <= kMinDistanceFactor)
        {
            break;
        }
    }
    // Pull in at once, move back out slowly.
    distanceFactor = distanceFactor > f ? f : approach(distanceFactor, f, smoothing, 0.0001f);

    const float a = elevation * kRadiansPerDegree;
    const float reach = distanceFactor * std::cos(a) * u;
    CameraEye eye;
    eye.position = {target.x + reach * direction.x, target.y + reach * direction.y,
                    hz + distanceFactor * std::sin(a) * u};
    eye.viewPitch = 90.0f - (41.5f - kCameraDefaultElevation + elevation);
    eye.yaw = yaw;
    if (std::fabs(eye.viewPitch - viewPitch) > 0.001f)
    {
        viewPitch = eye.viewPitch;
        updateDistances();
    }
    return eye;
}

float CameraController::zoomDistance() const
{
    return (zoomLevel - 1.0f) * kCameraBaseDistance;
}

void CameraController::updateDistances()
{
    extraDistance = std::fabs(viewPitch - kCameraDefaultViewPitch) * 18.181818f * 3.0f +
                    (zoomLevel > 1.0f ? kCameraBaseDistance * (zoomLevel - 1.0f) : 0.0f);
    farDistance = extraDistance + 2000.0f + 1500.0f;
}

} // namespace zq
