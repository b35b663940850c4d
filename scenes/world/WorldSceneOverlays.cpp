// Overlays of the world scene that follow the selection and the hero's numbers: the selected character's name
// balloon or target label, the record the HUD bar draws, the low-health heartbeat and the sand layers of the
// desert map.
#include "core/SceneServices.hpp"
#include "core/Settings.hpp"
#include "data/GameData.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/GameplayRules.hpp"
#include "scenes/world/WorldScene.hpp"
#include "ui/HudOverlays.hpp"
#include "ui/UiMouse.hpp"
#include "world/StanceRules.hpp"
#include "world/TimeWaves.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace zq
{

namespace
{

// Turns the scene's selection, the hero's numbers and the session's monster labels into on-screen
// overlays. The selection path looks up the selected id, branches on the character's kind and
// sends only monsters that are not NPCs on to the target label. Health values come from the
// session's label list, matched to characters by id. Two separate option bits switch the target's
// bar and the labels above monsters, while one antilag setting suppresses both.
constexpr std::size_t kDeleteHealthBar = 8;
constexpr std::int32_t kHiddenMonsterType = 200;
constexpr std::int32_t kSummonText = 485;
constexpr std::int32_t kSandMap = 8;
constexpr std::uint32_t kSandColour = 0xFF404D4Du;
constexpr std::int32_t kSandBlend = 2;
constexpr std::uint16_t kPoisonFlag = 1;
// Bits of the client information's first option byte.
constexpr std::uint8_t kHealthLabelBit = 0x01;
constexpr std::uint8_t kTargetBarBit = 0x02;

} // namespace

void WorldScene::heartbeatTick()
{
    const HeroStats& stats = services.session.heroStats();
    // One call queues at most one beat, so the rhythm is that of the caller's ticks.
    if (isLowHealth(stats.life, stats.maxLife))
    {
        queueSound("Sound/pHeartBeat.wav");
    }
}

HudValues WorldScene::hudStatus() const
{
    const HeroStats& stats = services.session.heroStats();
    // Negative values become 0 before the cast: -5 would otherwise turn into 4294967291.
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
    // No entry for the hero's object means no effects, so the life bar keeps its plain colour.
    values.lifeTinted = state != stateEffects.end() && (state->second & kPoisonFlag) != 0;
    values.chatLineOpen = chatInput.open;
    return values;
}

void WorldScene::prepareSelectionLabel(const RenderView& view, float t)
{
    // The selection is only an id. The character is looked up anew, and a null result simply
    // leaves out the label.
    const WorldCharacter* selected = characterSelected ? characters.find(selectedCharacter) : nullptr;
    if (selected != nullptr)
    {
        prepareNameLabel(*selected);
    }
    // Damage numbers do not depend on the selection, so this stands outside the check above.
    if (overlay)
    {
        damageNumbers.draw(*overlay, fontTestTexture, view.view, std::clamp(t, 0.0f, 1.0f));
    }
}

void WorldScene::prepareNameLabel(const WorldCharacter& shown)
{
    const WorldCharacter* selected = &shown;
    const GameData& data = services.gameData;
    if (selected->kind == CharacterPlayer)
    {
        balloons.showName(selected->id, selected->displayName, selected->statusLevel);
    }
    else if (selected->kind == CharacterSummon)
    {
        balloons.showName(selected->id, selected->displayName + data.text(kSummonText) + data.npcName(selected->type),
                          selected->statusLevel);
    }
    else if (selected->kind == CharacterMonster && !selected->modelInfo.isNpc)
    {
        prepareTargetLabel(*selected);
    }
    else
    {
        // What is left, NPCs included, is named by its type and gets status level 0.
        balloons.showName(selected->id, data.npcName(selected->type), 0);
    }
}

void WorldScene::prepareTargetLabel(const WorldCharacter& monster)
{
    // This leaves before either form is drawn, so the setting removes the name as well as the bar.
    if (monster.type == kHiddenMonsterType || services.settings.antilag[kDeleteHealthBar])
    {
        return;
    }
    const std::string& name = services.gameData.npcName(monster.type);
    if ((services.gameData.clientInfo.npcNameFlags & kTargetBarBit) != 0)
    {
        // The session's monster labels carry the health percent in their last byte.
        const std::vector<MonsterLabel>& health = services.session.monsterLabels();
        // A monster without an entry is not an error: it falls through to the plain name below.
        const auto entry = std::find_if(health.begin(), health.end(),
                                        [&monster](const MonsterLabel& e) { return e.id == monster.id; });
        if (entry != health.end())
        {
            drawTargetHealth(services.uiCanvas, name, entry->style);
            return;
        }
    }
    drawTargetName(services.uiCanvas, name);
}

void WorldScene::prepareMonsterHealthLabels(const RenderView& view, float t)
{
    if ((services.gameData.clientInfo.npcNameFlags & kHealthLabelBit) == 0 ||
        services.settings.antilag[kDeleteHealthBar])
    {
        return;
    }
    // The matrix is the same for every label, so it is made once before the loop.
    const Matrix4x4 m = multiply(view.projection, view.view);
    UiMouse mouse;
    mouse.x = interfaceMouseX;
    mouse.y = interfaceMouseY;
    for (const MonsterLabel& entry : services.session.monsterLabels())
    {
        const WorldCharacter* monster = characters.find(entry.id);
        // A label may name an id that the character set does not hold, hence the null check before
        // the kind is read.
        if (monster == nullptr || monster->kind != CharacterMonster || monster->type == kHiddenMonsterType ||
            isTrap(monster->type))
        {
            continue;
        }
        const std::optional<LabelAnchor> anchor = characters.labelAnchor(entry.id, t);
        if (!anchor)
        {
            continue;
        }
        // The label floats 100 units above the anchor's height: with z 50 and height 120 the point
        // lies at z 270.
        const Vec3 point{anchor->position.x, anchor->position.y, anchor->position.z + anchor->height + 100.0f};
        const std::optional<Vec2> at = interfacePoint(point, m, view);
        if (!at)
        {
            continue;
        }
        drawHpBarLabel(services.uiCanvas, at->x, at->y, services.gameData.npcName(monster->type), entry.style, mouse);
    }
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
    // The second layer covers the same area with a larger source rectangle, 3.0 by 2.0 against 0.3
    // by 0.3, and takes its own scroll offset from the same clock.
    canvas.drawImageSkewed(sandTexture2, 0.0f, 0.0f, 640.0f, 435.0f,
                           UiRect{scrollOffset(true, clockMs), 0.0f, 3.0f, 2.0f}, kSandColour, kSandBlend);
}

} // namespace zq
