// The world scene's camera state: a view that follows the hero from behind and above, a free 3D mode turned
// and tilted by dragging, the wheel zoom, smoothing over time, and keeping the eye above the ground.
#pragma once

#include "core/Math.hpp"

#include <functional>

namespace zq
{

/// The default camera sits 1000 units behind and 760 above the point it looks at.
inline constexpr float kCameraBaseDistance = 1256.0255f;
inline constexpr float kCameraDefaultElevation = 37.2348f; // degrees
inline constexpr float kCameraDefaultViewPitch = 48.5f;    // degrees

/// Where the eye stands this frame.
struct CameraEye
{
    Vec3 position;
    float viewPitch = kCameraDefaultViewPitch; // degrees downwards
    float yaw = 0.0f;                          // degrees
};

/// Terrain height at a world position (x, y).
using GroundHeight = std::function<float(float, float)>;

/// A plain value; main thread only. Angles in degrees. The targets change only through input; the current
/// values follow them in tick.
class CameraController
{
public:
    CameraController();

    /// Sets the yaw, its target and its default.
    void setYaw(float degrees);
    /// Ends any drag and switches the 3D mode; answers the new mode.
    bool toggle3D();
    /// In 3D mode, starts a drag from the mouse position (pixels).
    void beginDrag(float x, float y);
    /// Every frame: while dragging in 3D mode, the horizontal movement turns, the vertical one tilts (0..50).
    void drag(float x, float y);
    /// Back to the default zoom; in 3D mode also to the nearest whole turn of the default yaw and the default
    /// elevation.
    void reset();
    /// The wheel movement of a frame (positive is away from the hero): the zoom target moves by 0.05 a step
    /// within 0.5..1.6. Nothing while dragging.
    void zoom(float wheel);
    /// Smooths the current values towards their targets over dt seconds (at most 0.1).
    void tick(float dt);
    /// Places the eye behind `target` (raised by 90): first raising the elevation, then pulling in, so that it
    /// stays 50 units above the ground; both relax back over later frames.
    CameraEye eyePosition(Vec3 target, const GroundHeight& ground);
    /// (zoom - 1) x the base distance; negative when zoomed in.
    float zoomDistance() const;
    /// Recomputes extraDistance and farDistance from the view pitch and the zoom.
    void updateDistances();

    bool mode3D = false;
    bool dragging = false;
    float lastMouseX = 0.0f;
    float lastMouseY = 0.0f;
    float yaw = 0.0f;
    float yawTarget = 0.0f;
    float yawDefault = 0.0f;
    float pitch = kCameraDefaultElevation;
    float pitchTarget = kCameraDefaultElevation;
    float zoomLevel = 1.0f; // the current zoom (the operation zoom takes the wheel)
    float zoomTarget = 1.0f;
    float lift = 0.0f;           // extra elevation that keeps the eye above the ground
    float distanceFactor = 1.0f; // shortening of the distance that keeps the eye above the ground
    float smoothing = 1.0f;      // the smoothing factor of the last tick
    float viewPitch = kCameraDefaultViewPitch;
    float farDistance = 0.0f;
    float extraDistance = 0.0f;
};

} // namespace zq
