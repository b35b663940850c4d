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

void WorldScene::heroWeaponLights() {}

void WorldScene::spawnDungeonStones(const WorldObjectEvent& /*request*/) {}

void WorldScene::spawnLinkedStep(const WorldObjectEvent& /*request*/) {}

std::optional<std::uint16_t> WorldScene::markedCharacter() const
{
    return std::nullopt;
}

void WorldScene::drawSkillEffects(float /*t*/, float /*clockMs*/) {}

void WorldScene::prepareQuestItems(float /*clockMs*/) {}

} // namespace zq
