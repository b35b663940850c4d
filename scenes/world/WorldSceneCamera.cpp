// The camera step of every frame, which advances the camera controller and places the eye behind the hero, and
// the ally teleport, which asks the server to move a party member next to the hero.
#include "scenes/world/WorldSceneCamera.hpp"

#include "core/FrameInfo.hpp"
#include "core/SceneServices.hpp"
#include "data/SkillNumbers.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/GameplayRules.hpp"
#include "scenes/world/SkillRules.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneConstants.hpp"

namespace zq
{

namespace
{

/// The step the controller takes on the first frame, when no earlier frame time is known.
constexpr double kFirstCameraStep = 0.1;
constexpr std::int32_t kTeleportAction = 87;
constexpr float kAllyFadeNeeded = 0.7f; // the ally must have faded in this far

} // namespace

void WorldScene::cameraTick(const FrameInfo& frame)
{
    const double dt = cameraStep->lastTime < 0.0 ? kFirstCameraStep : frame.time - cameraStep->lastTime;
    cameraStep->lastTime = frame.time;
    cameraController.tick(static_cast<float>(dt));
    const float alpha = interpolationFactor(frame);
    const Vec3 focus = heroPositionAt(alpha);
    const GroundHeight ground = [this](float x, float y) { return world ? world->heightAt(x, y) : 0.0f; };
    const CameraEye eye = cameraController.eyePosition(focus, ground);
    cameraStep->camera3D.valid = true;
    cameraStep->camera3D.target = focus;
    cameraStep->camera3D.eye = eye.position;
    cameraStep->camera3D.pitch = eye.viewPitch;
    cameraStep->camera3D.yaw = eye.yaw;
}

void WorldScene::castTeleportAlly(std::uint16_t target)
{
    const WorldCharacter* ally = characters.find(target);
    if (ally == nullptr || ally->kind != CharacterPlayer || !isPartyMember(ally->name) || inventory.waiting)
    {
        return;
    }
    const bool teleporting = ally->body && ally->body->animation().current.action == kTeleportAction;
    if (teleporting || ally->alpha < kAllyFadeNeeded)
    {
        return;
    }
    const CellPoint heroCell{static_cast<std::int32_t>(heroMovement.x / 100.0f),
                             static_cast<std::int32_t>(heroMovement.y / 100.0f)};
    const auto offset = [this] { return static_cast<std::int32_t>(engine() % 3u); };
    const auto free = [this](CellPoint cell)
    {
        if (cell.x < 0 || cell.x > 255 || cell.y < 0 || cell.y > 255 || attributeCopy.size() != 65536)
        {
            return false;
        }
        return (attributeCopy[static_cast<std::size_t>(cell.y * 256 + cell.x)] & ~kAttributeTeleportable) == 0;
    };
    const std::optional<CellPoint> destination = randomNeighbourCell(heroCell, offset, free);
    if (!destination)
    {
        return;
    }
    // The mark works as a toggle: an attempt while a teleport is in flight only clears it.
    if (teleportInFlight)
    {
        teleportInFlight = false;
        return;
    }
    teleportInFlight = true;
    services.session.sendTeleportAlly(target, static_cast<std::uint8_t>(destination->x),
                                      static_cast<std::uint8_t>(destination->y));
    const HeroStats& stats = services.session.heroStats();
    const SkillActionSpeed played =
        skillAction(SkillTeleport, isClass2Body(target), stats.attackSpeed, stats.magicSpeed, 0, false);
    characters.startSkillAction(target, played.action, played.speed * 25.0f, std::nullopt, SkillTeleport, std::nullopt);
}

} // namespace zq
