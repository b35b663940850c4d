// The steps of the world scene that the gameplay pieces fill: the frame calls each of them at its place in the
// tick, the frame or the construction, and each does nothing (or the least that the frame needs) until the
// piece that owns it is built.
#include "app/core/FrameInfo.hpp"
#include "app/core/SceneServices.hpp"
#include "app/core/Settings.hpp"
#include "app/core/Window.hpp"
#include "data/GameData.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/WorldScene.hpp"

namespace zq
{
// >> Construction
void WorldScene::loadQuestKillTable() {}

void WorldScene::handleQuestStates(const SessionEvent& /*event*/) {}

void WorldScene::handleQuestProgress(const SessionEvent& /*event*/) {}

void WorldScene::handleEventMessage(const SessionEvent& /*event*/) {}

void WorldScene::handleStatusEvent(const SessionEvent& /*event*/) {}

void WorldScene::announceCompletedKills() {}

void WorldScene::closeEventWindowOnEvent() {}

// The least of the state-effect table: the hero's entry lives through a map load, the others go.
void WorldScene::clearStateEffects()
{
    const std::uint16_t own = services.session.objectIndex();
    std::erase_if(stateEffects, [own](const auto& entry) { return entry.first != own; });
}

void WorldScene::addStateEffect(std::uint16_t id, std::uint16_t flags)
{
    stateEffects[id] |= flags;
}

void WorldScene::removeStateEffect(std::uint16_t id, std::uint16_t flags)
{
    const auto found = stateEffects.find(id);
    if (found != stateEffects.end())
    {
        found->second = static_cast<std::uint16_t>(found->second & ~flags);
    }
}

void WorldScene::syncStateEffects(std::uint16_t id, std::uint16_t state)
{
    if (state != 0)
    {
        stateEffects[id] = state;
    }
    else
    {
        stateEffects.erase(id);
    }
}

// >> The input step
void WorldScene::handleAcceptBoxResult(const AcceptBoxResult& /*result*/) {}

void WorldScene::askNpcAmount() {}

// The macros are saved before any logout request; the request itself belongs to the state-effects piece.
void WorldScene::requestLogout(int /*item*/)
{
    saveMacros();
}

bool WorldScene::handleEventMessageBox(UiMouse& /*mouse*/, const Input& /*input*/)
{
    return false;
}

bool WorldScene::npcDialogActive() const
{
    return false;
}

bool WorldScene::handleEventWindowsMouse(UiMouse& /*mouse*/, const Input& /*input*/)
{
    return false;
}

bool WorldScene::handleSideWindowMouse(UiMouse& /*mouse*/, float /*wheel*/)
{
    return false;
}

// >> Named calls of the social and macro pieces into pieces not built yet
std::optional<std::uint16_t> WorldScene::selectedTarget() const
{
    return std::nullopt;
}

void WorldScene::answerWarRequest(bool /*accept*/) {}

// >> The tick
void WorldScene::townVisualsTick() {}

void WorldScene::eventMapTick() {}

void WorldScene::stateEffectsTick(float /*clockMs*/) {}

void WorldScene::heroWeaponLights() {}

void WorldScene::spawnDungeonStones(const WorldObjectEvent& /*request*/) {}

void WorldScene::spawnLinkedStep(const WorldObjectEvent& /*request*/) {}

void WorldScene::closeEventWindows(double /*time*/) {}

std::optional<bool> WorldScene::warAttackRule(const WorldCharacter& /*target*/) const
{
    return std::nullopt;
}

// >> The 3D part of prepare
void WorldScene::cameraTick(const FrameInfo& /*frame*/) {}

std::optional<std::uint16_t> WorldScene::markedCharacter() const
{
    return std::nullopt;
}

void WorldScene::drawSkillEffects(float /*t*/, float /*clockMs*/) {}

void WorldScene::prepareStateEffects(float /*t*/, float /*clockMs*/) {}

// >> Interface layer 0
void WorldScene::prepareStateLabels(const RenderView& /*view*/, float /*t*/) {}

void WorldScene::prepareQuestProgress() {}

void WorldScene::prepareQuestWindows(const UiMouse& /*mouse*/, const FrameInfo& /*frame*/) {}

void WorldScene::prepareEventWindows(const UiMouse& /*mouse*/, const FrameInfo& /*frame*/) {}

void WorldScene::prepareQuestItems(float /*clockMs*/) {}

void WorldScene::prepareArcherItems(float /*clockMs*/) {}

// >> Interface layer 1 and the cursor
void WorldScene::prepareEventOverlay(const UiMouse& /*mouse*/, const FrameInfo& /*frame*/) {}

// The windows that show with or without a map, each only while open.
void WorldScene::prepareMapAndInfo(const UiMouse& mouse, float /*t*/)
{
    UiCanvas& canvas = services.uiCanvas;
    if (acceptBox.isOpen)
    {
        acceptBox.prepareInput(canvas, mouse);
    }
    if (optionsWindow.visible)
    {
        optionsWindow.draw(canvas, mouse, services.gameData, services.settings, services.audio, optionSwitches.data(),
                           services.window.displayRefreshRate());
    }
    if (infoPanel.state != 0)
    {
        infoPanel.prepare(canvas, services.gameData, inventory.heroStats);
    }
    if (miniMap.visible)
    {
        const int mapSettings[2]{services.settings.miniMapAlpha, services.settings.miniMapZoom};
        miniMap.draw(canvas, mouse, services.gameData, mapSettings, static_cast<float>(heroMovement.cellX()),
                     static_cast<float>(heroMovement.cellY()), mapMarkers);
    }
    if (teleportWindow.open)
    {
        teleportWindow.prepare(canvas, mouse, MoveRequirements{});
    }
    if (eventTimer.open)
    {
        eventTimer.prepare(canvas, mouse);
    }
}

bool WorldScene::questTalkFlag() const
{
    return false;
}

// The hero's emote or gesture action (the state-effects piece).
void WorldScene::heroAction(std::uint32_t /*animation*/, int /*action*/) {}

} // namespace zq
