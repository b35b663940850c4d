// The launcher's places, the cycle, the camera path and the wanderers.
#include "launcher/LauncherPlaces.hpp"

#include "net/ActionRequests.hpp"
#include "net/ViewMessages.hpp"
#include "world/World.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zq
{

namespace
{

// Turns one running time into the launcher's moving background. `placePhase` splits the time into
// a place and either a point on its path or a fraction of the transition after it, and the camera,
// the veil and the choice of place all derive from that, so they stay in step. `buildCameraKeys`
// must first turn a place's written keys into world positions, and `cameraPoseAt` then samples
// those until another place is loaded. Nothing here keeps state between calls: the caller holds
// the loaded keys, the current place, the wanderers and the random engine.
constexpr float kDegrees = 0.017453292f;
constexpr std::int32_t kPivotObjectType = 105;
constexpr float kMapMiddle = 12800.0f;

// Times must rise from row to row, and the last one is also the length of the place, here 35 s. A
// subject needs a row in `placeCharacters` on the same map, or the key falls back to the default
// pivot.
constexpr PlaceCameraKey kRizodidiKeys[] = {
    {0.0f, -1, 200.0f, 2600.0f, 1700.0f, 100.0f},  {8.0f, -1, 235.0f, 1300.0f, 800.0f, 150.0f},
    {15.0f, -1, 265.0f, 550.0f, 330.0f, 150.0f},   {18.0f, 255, 0.0f, 900.0f, 1300.0f, 120.0f},
    {20.5f, 255, 0.0f, 260.0f, 420.0f, 120.0f},    {24.0f, 255, 35.0f, 240.0f, 380.0f, 120.0f},
    {26.5f, 233, -40.0f, 1100.0f, 700.0f, 120.0f}, {29.0f, 233, 0.0f, 420.0f, 210.0f, 120.0f},
    {32.0f, 237, 20.0f, 420.0f, 210.0f, 120.0f},   {35.0f, 237, 60.0f, 750.0f, 480.0f, 120.0f},
};

// Type 238 also stands on map 0, so these keys find the right cell only because the lookup
// compares the map too.
constexpr PlaceCameraKey kZudirKeys[] = {
    {0.0f, 242, 0.0f, 1800.0f, 1300.0f, 120.0f}, {6.0f, 242, 0.0f, 450.0f, 230.0f, 120.0f},
    {10.0f, 242, 35.0f, 380.0f, 200.0f, 120.0f}, {12.5f, 238, 0.0f, 160.0f, 1100.0f, 60.0f},
    {15.5f, 238, 0.0f, 380.0f, 190.0f, 100.0f},  {19.0f, 238, 50.0f, 480.0f, 260.0f, 100.0f},
};

constexpr PlaceCameraKey kZezoduKeys[] = {
    {0.0f, 245, 0.0f, 1600.0f, 1200.0f, 120.0f},  {6.0f, 245, 0.0f, 420.0f, 220.0f, 120.0f},
    {10.0f, 244, -30.0f, 900.0f, 600.0f, 120.0f}, {13.0f, 244, 0.0f, 260.0f, 420.0f, 120.0f},
    {17.0f, 241, 20.0f, 450.0f, 240.0f, 120.0f},  {21.0f, 241, 60.0f, 2200.0f, 1500.0f, 120.0f},
};

// Eases 0..1 with no slope at either end, e.g. 0.25 gives 2.5 x 0.0625 = 0.156. It does not clamp,
// so callers pass values already within 0..1.
float smoothstep(float x)
{
    return (3.0f - 2.0f * x) * x * x;
}

double placeDuration(const LauncherPlace& place)
{
    return place.keys.empty() ? 0.0 : static_cast<double>(place.keys.back().time);
}

// The eye or the target of a key.
Vec3 keyPoint(const CameraKey& key, int component)
{
    return component == 0 ? key.eye : key.target;
}

} // namespace

// The order decides which place follows which, and the index here, not the map number, is what
// `PlacePhase::place` holds. The spans point into the key tables above, which live as long as the
// program.
const std::array<LauncherPlace, 3> launcherPlaces{{
    {0, "Rizodidi", kRizodidiKeys},
    {3, "Zudir", kZudirKeys},
    {2, "Zezodu", kZezoduKeys},
}};

// Row order matters where a type occurs more than once on a map: the camera pivots on the first
// such row. For type 240 on map 0 that is cell 146, 110.
const std::array<PlaceCharacter, 37> placeCharacters{{
    {255, 0, 0, 123, 135, 1},  {233, 0, 0, 145, 139, 1},  {237, 0, 0, 140, 139, 1}, {254, 0, 0, 118, 113, 3},
    {251, 0, 0, 116, 141, 3},  {248, 0, 0, 6, 145, 2},    {250, 0, 0, 183, 137, 2}, {238, 0, 0, 130, 127, 3},
    {236, 0, 0, 129, 118, 3},  {240, 0, 0, 146, 110, 3},  {240, 0, 0, 147, 145, 1}, {240, 0, 0, 122, 122, 3},
    {249, 0, 10, 131, 88, 1},  {249, 0, 20, 173, 125, 3}, {249, 0, 20, 94, 125, 7}, {249, 0, 20, 94, 130, 7},
    {249, 0, 30, 131, 148, 1}, {244, 2, 0, 226, 25, 3},   {245, 2, 0, 225, 41, 3},  {246, 2, 0, 186, 47, 3},
    {235, 2, 0, 183, 32, 3},   {241, 2, 0, 214, 47, 2},   {236, 2, 0, 226, 66, 1},  {233, 2, 0, 208, 30, 1},
    {240, 2, 0, 218, 63, 2},   {242, 3, 0, 173, 125, 1},  {243, 3, 0, 195, 124, 2}, {238, 3, 0, 180, 103, 1},
    {236, 3, 0, 169, 109, 3},  {237, 3, 0, 171, 105, 3},  {240, 3, 0, 172, 96, 3},  {249, 3, 8, 176, 110, 1},
    {247, 3, 8, 188, 118, 3},  {249, 3, 6, 168, 100, 5},  {249, 2, 10, 205, 40, 3}, {247, 2, 8, 215, 55, 1},
    {249, 2, 8, 195, 45, 7},
}};

// 35 + 19 + 21 s of paths and three transitions of 3.5 s. The transitions keep the sum above zero
// even for places without keys, which the `fmod` in `placePhase` relies on.
double placeCycleSeconds()
{
    double cycle = 0.0;
    for (const LauncherPlace& place : launcherPlaces)
    {
        cycle += placeDuration(place) + kPlaceTransitionSeconds;
    }
    return cycle;
}

PlacePhase placePhase(double time)
{
    // `e` is what remains of the time as paths and transitions are taken off in turn. At 36 s,
    // place 0 takes 35 and leaves 1, a transition at 1 / 3.5 = 0.29; at 40 s, 1.5 s remain for the
    // path of place 1.
    double e = std::fmod(std::max(time, 0.0), placeCycleSeconds());
    for (unsigned i = 0; i < launcherPlaces.size(); ++i)
    {
        const double duration = placeDuration(launcherPlaces[i]);
        if (e < duration)
        {
            return {i, static_cast<float>(e), false, 0.0f};
        }
        e -= duration;
        if (e < kPlaceTransitionSeconds)
        {
            return {i, static_cast<float>(duration), true, static_cast<float>(e / kPlaceTransitionSeconds)};
        }
        e -= kPlaceTransitionSeconds;
    }
    // Only rounding reaches past the last place.
    return {2, static_cast<float>(placeDuration(launcherPlaces[2])), false, 0.0f};
}

unsigned wantedPlace(const PlacePhase& phase)
{
    if (phase.inTransition && phase.fraction >= 0.5f)
    {
        // The remainder leads from the last place back to the first.
        return (phase.place + 1) % static_cast<unsigned>(launcherPlaces.size());
    }
    return phase.place;
}

Vec3 keyPathTangent(std::span<const CameraKey> keys, std::size_t index, int component, float span)
{
    if (index == 0 || index + 1 >= keys.size())
    {
        return {};
    }
    const float across = keys[index + 1].time - keys[index - 1].time;
    if (across <= 0.0f)
    {
        return {};
    }
    // The slope is taken across both neighbours and scaled to this segment, so the speed stays
    // continuous where segments differ in length. For keys at 8, 15 and 18 s, the middle one uses
    // 7/10 of the difference for the segment before it and 3/10 for the one after.
    return (keyPoint(keys[index + 1], component) - keyPoint(keys[index - 1], component)) * (span / across);
}

CameraPose sampleKeyPath(std::span<const CameraKey> keys, float time)
{
    if (keys.empty())
    {
        return {};
    }
    if (keys.size() == 1 || time <= keys.front().time)
    {
        return {keys.front().eye, keys.front().target};
    }
    if (time >= keys.back().time)
    {
        return {keys.back().eye, keys.back().target};
    }
    std::size_t i = 0;
    // Stops at the last segment at the latest, so that key `i + 1` exists below.
    while (i + 2 < keys.size() && time >= keys[i + 1].time)
    {
        ++i;
    }
    const float span = keys[i + 1].time - keys[i].time;
    // Two keys at the same time would divide by zero; the later one wins.
    if (span <= 0.0f)
    {
        return {keys[i + 1].eye, keys[i + 1].target};
    }
    const float u = (time - keys[i].time) / span;
    const float u2 = u * u;
    const float u3 = u2 * u;
    // Cubic Hermite weights: `h00` and `h01` blend the two keys and always add up to 1, `h10` and
    // `h11` weigh their tangents. Halfway they are 0.5, 0.5, 0.125 and -0.125.
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h01 = 3.0f * u2 - 2.0f * u3;
    const float h11 = u3 - u2;
    const auto blend = [&](int component)
    {
        return keyPoint(keys[i], component) * h00 + keyPathTangent(keys, i, component, span) * h10 +
               keyPoint(keys[i + 1], component) * h01 + keyPathTangent(keys, i + 1, component, span) * h11;
    };
    return {blend(0), blend(1)};
}

// Turns in the ground plane only, keeping the horizontal distance to the target. A whole turn ends
// where it began, apart from the rise.
CameraPose rotateAroundPivot(const CameraPose& pose, float turns, float rise)
{
    const float r = turns * 2.0f * std::numbers::pi_v<float>;
    const float dx = pose.eye.x - pose.target.x;
    const float dy = pose.eye.y - pose.target.y;
    const float c = std::cos(r);
    const float s = std::sin(r);
    CameraPose turned = pose;
    turned.eye.x = pose.target.x + dx * c - dy * s;
    turned.eye.y = pose.target.y + dx * s + dy * c;
    turned.eye.z = pose.eye.z + rise;
    return turned;
}

Vec2 defaultCameraPivot(const World& world)
{
    for (const WorldObject& object : world.objects)
    {
        if (object.type == kPivotObjectType)
        {
            return {object.position.x, object.position.y};
        }
    }
    return {kMapMiddle, kMapMiddle};
}

std::vector<CameraKey> buildCameraKeys(std::span<const PlaceCameraKey> keys, std::int32_t map, const World& world)
{
    const Vec2 defaultPivot = defaultCameraPivot(world);
    std::vector<CameraKey> built;
    built.reserve(keys.size());
    for (const PlaceCameraKey& key : keys)
    {
        Vec2 pivot = defaultPivot;
        float baseYaw = 0.0f;
        if (key.subject != -1)
        {
            const auto row =
                std::find_if(placeCharacters.begin(), placeCharacters.end(),
                             [&](const PlaceCharacter& c) { return c.map == map && c.type == key.subject; });
            if (row != placeCharacters.end())
            {
                // Cells are 100 units wide and the half aims at the middle: cell 123, 135 gives
                // 12350, 13550.
                pivot = {(static_cast<float>(row->x) + 0.5f) * 100.0f, (static_cast<float>(row->y) + 0.5f) * 100.0f};
                baseYaw = directionToAngle(row->direction);
            }
        }
        // Both heights count from the ground under the pivot, not under the eye, so an eye over a
        // hill can end up too low until `groundedPose` lifts it.
        const float h = world.heightAt(pivot.x, pivot.y);
        // Angle 0 at yaw 0 puts the eye on the negative y side of the pivot, and adding the yaw
        // makes the angle relative to the way the character faces.
        const float a = (baseYaw + key.angle) * kDegrees;
        built.push_back(
            {key.time,
             {pivot.x + std::sin(a) * key.distance, pivot.y - std::cos(a) * key.distance, h + key.eyeHeight},
             {pivot.x, pivot.y, h + key.targetHeight}});
    }
    return built;
}

CameraPose cameraPoseAt(std::span<const CameraKey> keys, unsigned currentPlace, double time)
{
    const PlacePhase phase = placePhase(time);
    if (keys.empty())
    {
        return {};
    }
    // False either after the switch in mid-transition or when the caller has not loaded the place
    // yet; the two cases are told apart below.
    const bool shown = phase.place == currentPlace;
    if (!phase.inTransition)
    {
        // A place not switched to yet holds the end of the path that is loaded.
        return sampleKeyPath(keys, shown ? phase.time : std::numeric_limits<float>::max());
    }
    // Before the switch the old place's last key, after it the new place's first key.
    const CameraKey& key = shown ? keys.back() : keys.front();
    const float f = std::clamp(phase.fraction, 0.0f, 1.0f);
    // One whole turn spans both halves of the transition. It starts exactly on the old last key
    // and ends exactly on the new first key, with the rise back at 0, so the camera joins both
    // paths without a jump. The rise peaks at 450 halfway.
    return rotateAroundPivot({key.eye, key.target}, smoothstep(f),
                             450.0f * std::sin(phase.fraction * std::numbers::pi_v<float>));
}

CameraPose groundedPose(CameraPose pose, const World* world)
{
    if (world != nullptr)
    {
        pose.eye.z = std::max(pose.eye.z, world->heightAt(pose.eye.x, pose.eye.y) + 120.0f);
    }
    // Checked after the lift, since raising the eye can bring it onto the target.
    if (length(pose.target - pose.eye) < 1.0f)
    {
        // lookAt needs a direction: look ahead and down.
        pose.target = pose.eye + Vec3{0.0f, 100.0f, -100.0f};
    }
    return pose;
}

RenderView launcherView(const CameraPose& pose, std::uint32_t width, std::uint32_t height, Vec3 skyColour)
{
    RenderView view;
    view.viewportX = 0;
    view.viewportY = 0;
    // At least 1 pixel each way, so that a window of no size does not divide by zero in the aspect
    // ratio.
    view.viewportWidth = static_cast<std::int32_t>(std::max<std::uint32_t>(1, width));
    view.viewportHeight = static_cast<std::int32_t>(std::max<std::uint32_t>(1, height));
    view.view = lookAt(pose.eye, pose.target, {0.0f, 0.0f, 1.0f});
    view.projection =
        perspective(std::numbers::pi_v<float> / 4.0f,
                    static_cast<float>(view.viewportWidth) / static_cast<float>(view.viewportHeight), 20.0f, 7000.0f);
    view.fogColour = {skyColour.x, skyColour.y, skyColour.z, 0.0f};
    // The fog is complete at 4200, well before the far distance of 7000, so the ground has faded
    // into the sky colour before it is cut off.
    view.fogStart = 2400.0f;
    view.fogEnd = 4200.0f;
    return view;
}

float transitionVeilAt(double time)
{
    const PlacePhase phase = placePhase(time);
    if (!phase.inTransition)
    {
        return 0.0f;
    }
    const float f = phase.fraction;
    if (f < 0.5f)
    {
        // Darkens from fraction 0.12 to 0.42 and clears from 0.58 to 0.88. The full darkness
        // between them covers 0.5, where `wantedPlace` changes.
        return smoothstep(std::clamp((f - 0.12f) / 0.3f, 0.0f, 1.0f));
    }
    return 1.0f - smoothstep(std::clamp((f - 0.58f) / 0.3f, 0.0f, 1.0f));
}

void stepWanderers(std::span<Wanderer> wanderers, std::span<const std::uint8_t> attributes, std::mt19937& engine,
                   const std::function<void(const WalkRecord&)>& walk)
{
    for (Wanderer& wanderer : wanderers)
    {
        wanderer.countdown -= 1;
        if (wanderer.countdown >= 1)
        {
            continue;
        }
        wanderer.countdown = static_cast<std::int32_t>(engine() % 125u) + 100;
        // Range 8 gives 17 choices, from 8 cells below home to 8 above. The range must not be
        // negative; 0 leaves only the home cell.
        const auto across = static_cast<std::uint32_t>(2 * wanderer.range + 1);
        const std::int32_t tx =
            std::clamp(wanderer.homeX - wanderer.range + static_cast<std::int32_t>(engine() % across), 0, 255);
        const std::int32_t ty =
            std::clamp(wanderer.homeY - wanderer.range + static_cast<std::int32_t>(engine() % across), 0, 255);
        const std::size_t cell = static_cast<std::size_t>(ty) * 256 + static_cast<std::size_t>(tx);
        // The size is tested before the cell is read, so with an empty attribute table nobody
        // walks.
        if (cell >= attributes.size() || (attributes[cell] & (kCellBlocked | kCellNoGround)) != 0)
        {
            continue; // drawn again at the next countdown
        }
        WalkRecord order;
        order.id = wanderer.id;
        order.x = static_cast<std::uint8_t>(tx);
        order.y = static_cast<std::uint8_t>(ty);
        // Drawn only for an accepted target, so a refused one uses fewer numbers from the engine
        // and shifts what a fixed seed yields afterwards.
        order.direction = static_cast<std::uint8_t>(engine() & 7u);
        walk(order);
    }
}

} // namespace zq
