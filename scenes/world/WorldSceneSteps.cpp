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
void WorldScene::askNpcAmount() {}

bool WorldScene::npcDialogActive() const
{
    return false;
}

// >> Named calls of the social and macro pieces into pieces not built yet
std::optional<std::uint16_t> WorldScene::selectedTarget() const
{
    return std::nullopt;
}

// >> The tick
void WorldScene::townVisualsTick() {}

void WorldScene::stateEffectsTick(float /*clockMs*/) {}

void WorldScene::heroWeaponLights() {}

void WorldScene::spawnDungeonStones(const WorldObjectEvent& /*request*/) {}

void WorldScene::spawnLinkedStep(const WorldObjectEvent& /*request*/) {}

// >> The 3D part of prepare
void WorldScene::cameraTick(const FrameInfo& /*frame*/) {}

std::optional<std::uint16_t> WorldScene::markedCharacter() const
{
    return std::nullopt;
}

void WorldScene::drawSkillEffects(float /*t*/, float /*clockMs*/) {}

void WorldScene::prepareStateEffects(float /*t*/, float /*clockMs*/) {}

void WorldScene::prepareQuestItems(float /*clockMs*/) {}

void WorldScene::pickGroundItem(const WorldRay& /*ray*/) {}

} // namespace zq
