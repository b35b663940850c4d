// Overlays of the world scene that follow the selection and the hero's numbers: the selected character's name
// balloon or target label, the record the HUD bar draws, the low-health heartbeat and the sand layers of the
// desert map.
#include "app/core/SceneServices.hpp"
#include "app/core/Settings.hpp"
#include "app/core/Text.hpp"
#include "data/GameData.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/GameplayRules.hpp"
#include "scenes/world/WorldScene.hpp"
#include "ui/HudOverlays.hpp"
#include "world/TimeWaves.hpp"

#include <string>

namespace zq
{

namespace
{

constexpr std::size_t kDeleteHealthBar = 8;
constexpr std::int32_t kHiddenMonsterType = 200;
constexpr std::int32_t kSummonText = 485;
constexpr std::int32_t kSandMap = 8;
constexpr std::uint32_t kSandColour = 0xFF404D4Du;
constexpr std::int32_t kSandBlend = 2;
constexpr std::uint16_t kPoisonFlag = 1;

} // namespace

void WorldScene::heartbeatTick()
{
    const HeroStats& stats = services.session.heroStats();
    if (isLowHealth(stats.life, stats.maxLife))
    {
        queueSound("Sound/pHeartBeat.wav");
    }
}

HudValues WorldScene::hudStatus() const
{
    const HeroStats& stats = services.session.heroStats();
    const auto unsignedOf = [](int value) { return static_cast<std::uint32_t>(std::max(0, value)); };
    HudValues values;
    values.life = unsignedOf(stats.life);
    values.maxLife = unsignedOf(stats.maxLife);
    values.mana = unsignedOf(stats.mana);
    values.maxMana = unsignedOf(stats.maxMana);
    values.ag = unsignedOf(stats.ag);
    values.maxAg = unsignedOf(stats.maxAg);
    values.experience = unsignedOf(stats.experience);
    values.nextExperience = unsignedOf(stats.nextExperience);
    values.level = unsignedOf(stats.level);
    values.heroX = heroMovement.cellX();
    values.heroY = heroMovement.cellY();
    const auto state = stateEffects.find(services.session.objectIndex());
    values.lifeTinted = state != stateEffects.end() && (state->second & kPoisonFlag) != 0;
    return values;
}

void WorldScene::prepareSelectionLabel(const RenderView& /*view*/, float /*t*/)
{
    if (!characterSelected)
    {
        return;
    }
    const WorldCharacter* selected = characters.find(selectedCharacter);
    if (selected == nullptr)
    {
        return;
    }
    const GameData& data = services.gameData;
    if (selected->kind == CharacterPlayer)
    {
        balloons.showName(selected->id, codePageToUtf8(selected->name), selected->statusLevel);
    }
    else if (selected->kind == CharacterSummon)
    {
        balloons.showName(selected->id,
                          codePageToUtf8(selected->name) + data.text(kSummonText) +
                              codePageToUtf8(data.npcName(selected->type)),
                          selected->statusLevel);
    }
    else if (selected->kind == CharacterMonster && !selected->modelInfo.isNpc)
    {
        prepareTargetLabel(*selected);
    }
    else
    {
        balloons.showName(selected->id, codePageToUtf8(data.npcName(selected->type)), 0);
    }
}

void WorldScene::prepareTargetLabel(const WorldCharacter& monster)
{
    if (monster.type == kHiddenMonsterType || services.settings.antilag[kDeleteHealthBar])
    {
        return;
    }
    // The health bar of the selected monster waits for the session's monster-health list; the name shows.
    drawTargetName(services.uiCanvas, codePageToUtf8(services.gameData.npcName(monster.type)));
}

void WorldScene::drawSandLayers(float clockMs)
{
    if (!world || world->mapNumber != kSandMap)
    {
        return;
    }
    UiCanvas& canvas = services.uiCanvas;
    canvas.drawImageSkewed(sandTexture1, 0.0f, 0.0f, 640.0f, 435.0f,
                           UiRect{scrollOffset(false, clockMs), 0.0f, 0.3f, 0.3f}, kSandColour, kSandBlend);
    canvas.drawImageSkewed(sandTexture2, 0.0f, 0.0f, 640.0f, 435.0f,
                           UiRect{scrollOffset(true, clockMs), 0.0f, 3.0f, 2.0f}, kSandColour, kSandBlend);
}

} // namespace zq
