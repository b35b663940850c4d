// The world scene's view: the camera of a frame, the visible ground area and the objects' marks, the world
// objects' pass, the visibility test, the screen anchor of a character, and the width of the 3D view.
#include "core/FrameInfo.hpp"
#include "core/SceneServices.hpp"
#include "core/Settings.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "scenes/SceneHelpers.hpp"
#include "scenes/world/GroundArea.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneCamera.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "world/CharacterTypes.hpp"
#include "world/ObjectExtras.hpp"
#include "world/WorldObjectPass.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Builds the camera for a frame and uses it to decide what can be seen. The open windows set the
// width of the 3D view, which shapes both the viewport and the ground area in which objects are
// active. Positions are blended between ticks with one shared interpolation factor.
// rebuildVisibility has to run before pointVisible is asked in a frame, because it stores the
// frustum and hero position that the test reads.
constexpr float kDefaultYaw = -45.0f;
constexpr float kDefaultPitch = 48.5f;
constexpr float kFieldOfView = 0.6981317f; // 40 degrees
constexpr float kWorldNear = 20.0f;

Matrix4x4 turn(Vec3 axis, float degrees)
{
    return toMatrix4x4(quaternionFromAxisAngle(axis, degrees * kDegrees));
}

using scenes::planarDistance;

} // namespace

// Adds the part of the current step already shown to the time left in the tick accumulator, both
// in seconds, and expresses the sum as a share of one tick. Half a tick gives 0.5; the clamp stops
// movement from running past the tick's end.
float WorldScene::interpolationFactor(const FrameInfo& frame) const
{
    const float ahead =
        frame.alpha * frame.step + static_cast<float>(tickAccumulator) / static_cast<float>(kUnitsPerSecond);
    return std::clamp(ahead / kTickSeconds, 0.0f, 1.0f);
}

int WorldScene::heroLevel() const
{
    const int level = services.session.heroStats().level;
    // A session level of 0 counts as not known yet, so the level from the character data is used.
    return level != 0 ? level : character.level;
}

bool WorldScene::heroInSafeZone() const
{
    if (!world)
    {
        return false;
    }
    // Tests the centre of the cell the hero is heading for, not the present position. Cells are
    // 100 units wide, so cell 12 is tested at 1250.
    const float x = (static_cast<float>(heroMovement.targetCellX) + 0.5f) * 100.0f;
    const float y = (static_cast<float>(heroMovement.targetCellY) + 0.5f) * 100.0f;
    return (world->attributeAt(x, y) & kCellSafeZone) != 0;
}

RenderView WorldScene::camera(const FrameInfo& frame) const
{
    RenderView view;
    const float shown = viewWidth();
    std::int32_t width = std::max<std::int32_t>(1, static_cast<std::int32_t>(frame.width));
    // A narrowed view is given in interface units and scaled to pixels: 450 at scale 2 gives 900.
    // The full view takes the frame width directly.
    if (shown < 640.0f)
    {
        width = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(shown * services.uiCanvas.scaleX)));
    }
    // The view covers 432 of 480 interface rows, so a frame height of 1080 gives 972. The minimum
    // of 1 keeps the aspect ratio below from dividing by zero.
    const std::int32_t height =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(static_cast<float>(frame.height) * 432.0f / 480.0f));
    view.viewportX = 0;
    view.viewportY = 0;
    view.viewportWidth = width;
    view.viewportHeight = height;

    const float t = interpolationFactor(frame);
    const Vec3 target = heroMovement.positionAt(t);
    const Vec3 eye = eyePosition(target);
    const float shakeNow = shake.previous + (shake.current - shake.previous) * t;
    const float yaw = cameraStep->camera3D.valid ? cameraStep->camera3D.yaw : kDefaultYaw;
    const float pitch = cameraStep->camera3D.valid ? cameraStep->camera3D.pitch : kDefaultPitch;
    // The sum is kept in double so that a long-running scene time does not lose its fractions of a
    // millisecond.
    const double clockMs = (static_cast<double>(frame.alpha * frame.step) + sceneTime) * 1000.0;
    const Vec2 sway = swayOffset(world ? world->mapNumber : -1, clockMs);

    // Read from the inside out: the eye is moved to the origin, then come the yaw about z, the
    // pitch about x with shake and sway added, and last the sideways sway about y. Changing the
    // order would tilt the view about the wrong axes.
    view.view = multiply(turn({0.0f, 1.0f, 0.0f}, sway.y),
                         multiply(turn({1.0f, 0.0f, 0.0f}, shakeNow - pitch + sway.x),
                                  multiply(turn({0.0f, 0.0f, 1.0f}, yaw), translationMatrix(-eye))));
    view.projection = perspective(kFieldOfView, static_cast<float>(width) / static_cast<float>(height), kWorldNear,
                                  cameraController.farDistance * 1.4f);
    view.fogColour = {skyColour.x, skyColour.y, skyColour.z, 0.0f};
    // The fog thickens over 700 units and moves back with the zoom distance, so zooming out does
    // not bring it closer to the hero.
    view.fogStart = cameraController.zoomDistance() + 2000.0f;
    view.fogEnd = cameraController.zoomDistance() + 2700.0f;
    return view;
}

// Sets two flags per object: active means inside the ground area, and visible also needs the
// object to be within reach and in the frustum. An object can therefore be active without being
// drawn.
void WorldScene::markWorldObjects(const RenderView& view, float t)
{
    if (!world)
    {
        return;
    }
    const Vec3 centre = heroMovement.positionAt(t);
    const GroundArea area = visibleGroundArea({centre.x, centre.y}, viewWidth(), cameraController.extraDistance);
    const FrustumPlanes planes = frustumPlanes(multiply(view.projection, view.view));
    const Vec3 standing{heroMovement.x, heroMovement.y, heroMovement.z};
    // At zoom distance 1000 the reach is 4700 units; a negative zoom counts as 0.
    const float reach = std::max(cameraController.zoomDistance(), 0.0f) + 3700.0f;
    const bool hidden = services.settings.antilag[kDeleteObjects];
    for (WorldObject& object : world->objects)
    {
        if (hidden)
        {
            object.active = false;
            object.visible = false;
            continue;
        }
        object.active = area.objectVisible(world->mapNumber, object.type, object.position);
        // The bounding radius grows with the scale but never falls below 600: scale 0.5 gives 600
        // and scale 2 gives 1200.
        const float radius = std::max(1.0f, object.scale) * 600.0f;
        // The cheap tests come first, so the frustum is checked only for active objects within
        // reach.
        object.visible = object.active && planarDistance(standing, object.position) < reach + radius &&
                         sphereInFrustum(planes, object.position, radius);
    }
}

void WorldScene::rebuildVisibility(const RenderView& view)
{
    frustum = frustumPlanes(multiply(view.projection, view.view));
    frameHeroPosition = {heroMovement.x, heroMovement.y, heroMovement.z};
    // The callable is made once and reads the members through this, so it sees each new frustum
    // without being rebuilt. It also ties the test to this scene object's lifetime.
    if (!visibilityTest)
    {
        visibilityTest = [this](const Vec3& point) { return pointVisible(point); };
    }
}

bool WorldScene::pointVisible(Vec3 point) const
{
    const float reach = std::max(cameraController.zoomDistance(), 0.0f) + 3700.0f;
    // The point is raised by 100 units and tested as a sphere of radius 300, so something whose
    // origin is just off screen still counts as visible.
    return planarDistance(frameHeroPosition, point) < reach &&
           sphereInFrustum(frustum, point + Vec3{0.0f, 0.0f, 100.0f}, 300.0f);
}

void WorldScene::prepareWorldObjects(const FrameInfo& frame, float clockMs)
{
    if (!world)
    {
        return;
    }
    const int level = heroLevel();
    WorldObjectFrame pass;
    pass.tickFactor = interpolationFactor(frame);
    pass.frameAlpha = frame.alpha;
    pass.clockMs = clockMs;
    // The flag is set from level 80 for everyone and from level 53 for body kind 3. At level 60 a
    // hero of kind 3 has it and one of kind 1 does not.
    pass.levelFlag = level >= 80 || (level >= 53 && hero && hero->bodyKind() == 3);
    const WorldObjectTargets targets{
        services.modelRenderer, services.bodyRenderer, objectGlowTextures, boneScratch, worldBoneScratch, sprites};
    struct Hook
    {
        World& map;
        std::int32_t waterFrame;
        float clockMs;
    };
    // The callable below holds a reference to this local, so it must not be kept beyond the
    // drawWorldObjects call.
    const Hook hook{*world, tickCounter, clockMs};
    // Two pointers of captures fit the callable's own small buffer: a frame allocates nothing for it.
    drawWorldObjects(*world, pass, targets,
                     [this, &hook](BodyRenderer& body, ModelDraw& draw, const ModelDrawOptions& options,
                                   const WorldObject& object, std::span<const Matrix3x4> pose)
                     {
                         // The water meshes first, then the objects with passes of their own.
                         if (waterTextures.bind(body, draw, options, hook.waterFrame, hook.clockMs))
                         {
                             return true;
                         }
                         return drawObjectExtras(services.modelRenderer, body, hook.map.mapNumber, object.type, draw,
                                                 options, pose, draw.position,
                                                 hook.map.heightAt(draw.position.x, draw.position.y), hook.clockMs,
                                                 objectExtrasScratch);
                     });
}

std::optional<Vec3> WorldScene::characterPosition(std::uint16_t id, float t) const
{
    // While the hero has no body, its id falls through to the character list instead of giving the
    // hero's movement.
    if (id == services.session.objectIndex() && hero)
    {
        return heroMovement.positionAt(t);
    }
    if (const WorldCharacter* found = characters.find(id))
    {
        return found->movement.positionAt(t);
    }
    return std::nullopt;
}

// The hero's head is taken as a fixed 120 units above its position; other characters supply their
// own label height.
std::optional<Vec3> WorldScene::headPoint(std::uint16_t id, float t) const
{
    if (id == services.session.objectIndex())
    {
        Vec3 point = heroMovement.positionAt(t);
        point.z += 120.0f;
        return point;
    }
    if (const auto anchor = characters.labelAnchor(id, t))
    {
        Vec3 point = anchor->position;
        point.z += anchor->height;
        return point;
    }
    return std::nullopt;
}

std::optional<std::pair<float, float>> WorldScene::screenAnchor(std::uint16_t id, const RenderView& view, float t) const
{
    std::optional<Vec3> point = headPoint(id, t);
    if (!point)
    {
        return std::nullopt;
    }
    // Another 60 units lift the anchor clear of the head, so the hero's lies 180 above its
    // position. A point that cannot be projected gives no anchor.
    point->z += 60.0f;
    const std::optional<Vec2> at = interfacePoint(*point, view);
    if (!at)
    {
        return std::nullopt;
    }
    return std::pair{at->x, at->y};
}

// Each side panel takes 190 of the 640 interface units: one leaves 450, two leave 260. With the
// inventory open only the windows in the first list count as a second panel; the others matter
// only when it is closed.
float WorldScene::viewWidth() const
{
    if (inventory.isOpen)
    {
        const bool second =
            characterWindow.open || npcWindow.mode() != 0 || tradeWindowOpen() || eventMenuOpen() || chaosMixOpen();
        return second ? 260.0f : 450.0f;
    }
    const bool side = characterWindow.open || questWindows.dialog.open || questWindows.list.open || partyWindow.open ||
                      guildWindow.open || guildWindow.dialogOpen || archerWindowOpen() || acceptBoxOpen();
    return side ? 450.0f : 640.0f;
}

// Uses the same windows as the second-panel test in viewWidth, so it is true exactly when that
// returns 260. A window added to one list belongs in the other too.
bool WorldScene::twoPanelsOpen() const
{
    return inventory.isOpen &&
           (characterWindow.open || tradeWindowOpen() || npcWindow.mode() != 0 || chaosMixOpen() || eventMenuOpen());
}

bool WorldScene::hudHidden() const
{
    return services.settings.antilag[kDeleteInterface];
}

} // namespace zq
