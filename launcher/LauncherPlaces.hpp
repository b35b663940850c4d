// The launcher's background world apart from the scene: the three places with their camera keys and
// characters, where in the cycle a time lies, the camera path through the keys, the orbit of a transition, the
// frame's view and the wanderers' walk.
#pragma once

#include "core/Math.hpp"
#include "graphics/RenderView.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string_view>
#include <vector>

namespace zq
{

class World;
struct WalkRecord;

/// One camera key of a place as written: a pivot (a monster type's home cell, or -1 for the place's default
/// pivot), the eye's angle around it (degrees, added to the pivot's yaw), its distance and the two heights.
struct PlaceCameraKey
{
    float time = 0.0f; ///< seconds from the start of the place
    std::int32_t subject = -1;
    float angle = 0.0f;
    float distance = 0.0f;
    float eyeHeight = 0.0f;
    float targetHeight = 0.0f;
};

struct LauncherPlace
{
    std::int32_t map = 0;
    std::string_view name; ///< as the interface shows it
    std::span<const PlaceCameraKey> keys;
};

/// The places in the order they are shown.
extern const std::array<LauncherPlace, 3> launcherPlaces;

/// A character that stands (range 0) or wanders within `range` cells of its home cell.
struct PlaceCharacter
{
    std::int32_t type = 0; ///< monster type
    std::int32_t map = 0;
    std::int32_t range = 0;
    std::int32_t x = 0; ///< home cell
    std::int32_t y = 0;
    std::int32_t direction = 0; ///< 0..7; yaw (code - 1) x 45 degrees
};

extern const std::array<PlaceCharacter, 37> placeCharacters;

/// A camera key in world space.
struct CameraKey
{
    float time = 0.0f;
    Vec3 eye;
    Vec3 target;
};

struct CameraPose
{
    Vec3 eye;
    Vec3 target;
};

/// Where in the cycle of places a time lies.
struct PlacePhase
{
    unsigned place = 0;
    float time = 0.0f; ///< within the place's path
    bool inTransition = false;
    float fraction = 0.0f; ///< of the transition, 0..1
};

/// A character that walks now and then to a random cell near home.
struct Wanderer
{
    std::uint16_t id = 0;
    std::int32_t homeX = 0;
    std::int32_t homeY = 0;
    std::int32_t range = 0;     ///< cells
    std::int32_t countdown = 0; ///< ticks until the next walk
};

/// Each place is followed by a transition this long.
inline constexpr double kPlaceTransitionSeconds = 3.5;
/// The cycle of the three places with their transitions: 85.5 s.
double placeCycleSeconds();
/// The place, its time and the transition at a time; a negative time counts as 0.
PlacePhase placePhase(double time);
/// The place shown at a time: the next one from the middle of a transition on.
unsigned wantedPlace(const PlacePhase& phase);

/// The tangent of the eye (component 0) or the target (component 1) at key `index` for a segment of `span`
/// seconds: the neighbours' slope, 0 at the first and the last key.
Vec3 keyPathTangent(std::span<const CameraKey> keys, std::size_t index, int component, float span);
/// The spline through the keys at a time, holding the end poses outside them.
CameraPose sampleKeyPath(std::span<const CameraKey> keys, float time);
/// The eye turned `turns` times counter-clockwise around the target and raised by `rise`.
CameraPose rotateAroundPivot(const CameraPose& pose, float turns, float rise);

/// The pivot of keys without a subject: the first object of type 105, else the middle of the map.
Vec2 defaultCameraPivot(const World& world);
/// The keys of a place in world space: subjects pivot on the home cell of their first row on the map.
std::vector<CameraKey> buildCameraKeys(std::span<const PlaceCameraKey> keys, std::int32_t map, const World& world);
/// The camera at a time for the keys of the place now loaded: the path, or the orbit of a transition.
CameraPose cameraPoseAt(std::span<const CameraKey> keys, unsigned currentPlace, double time);
/// The frame's pose: the eye at least 120 above the ground (with a world), and a target that is not on the eye.
CameraPose groundedPose(CameraPose pose, const World* world);
/// The view of a pose over a drawable of that size, fogged in the sky colour.
RenderView launcherView(const CameraPose& pose, std::uint32_t width, std::uint32_t height, Vec3 skyColour);
/// The darkness of a transition at a time, 0..1; 1 from fraction 0.42 to 0.58.
float transitionVeilAt(double time);

/// One tick of the wanderers: those whose countdown runs out draw a new one (100..224) and a target cell
/// within their range; a target that is neither blocked nor without ground is walked to through `walk`.
void stepWanderers(std::span<Wanderer> wanderers, std::span<const std::uint8_t> attributes, std::mt19937& engine,
                   const std::function<void(const WalkRecord&)>& walk);

} // namespace zq
