// The character window's sheet: the hero's values gathered from the scene, the session, the game data and the
// inventory each time the window is drawn or gets the mouse, and made into texts only when they changed.
#include "scenes/world/WorldSceneCharacterInfo.hpp"

#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "net/ServerSession.hpp"
#include "scenes/world/WorldScene.hpp"

namespace zq
{

namespace
{

std::uint32_t asValue(int value)
{
    return static_cast<std::uint32_t>(value);
}

} // namespace

void WorldScene::refillCharacterInfo()
{
    const ServerSession& session = services.session;
    const HeroStats& stats = session.heroStats();
    CharacterInfo& info = characterSheet->info;
    info.name = heroDisplayName;
    info.heroClass = character.classCode & 7;
    info.classStage = character.classCode >> 3;
    info.serverName = session.serverName();
    info.level = heroLevel();
    // The session does not keep the second number of the level line or the reset count: they read as 0.
    info.heroValue = 0;
    info.resetsShown = !services.gameData.clientInfo.hideResets;

    CharacterStatsA a;
    a.a = {asValue(stats.experience), asValue(stats.nextExperience), asValue(stats.freePoints), asValue(stats.strength),
           asValue(stats.dexterity),  asValue(stats.vitality),       asValue(stats.energy)};
    // The two 16-bit values are the stat-change counters that the character data and the level-up report.
    a.a7 = session.statChangePoints()[0];
    a.a8 = session.statChangePoints()[1];
    info.statsA = a;
    // The second block is the hero's life, mana and AG, each with its maximum, as the session last heard them.
    CharacterStatsB b;
    b.b = {asValue(stats.life), asValue(stats.maxLife), asValue(stats.mana), asValue(stats.maxMana)};
    b.unread = {asValue(stats.ag), asValue(stats.maxAg)};
    info.statsB = b;
    info.statsC = CharacterStatsC{session.heroValuesE1()};

    for (std::size_t i = 0; i < info.equipment.size(); ++i)
    {
        const ItemSlot& slot = inventory.inventory.slots[i];
        info.equipment[i] = slot.present ? std::optional<ItemBytes>(slot.bytes) : std::nullopt;
    }
}

const CharacterSheet& WorldScene::characterInfoText()
{
    refillCharacterInfo();
    return characterSheet->textCache.update(services.gameData.texts, characterSheet->info);
}

void WorldScene::prepareCharacterWindow(const UiMouse& mouse)
{
    if (characterWindow.open)
    {
        characterWindow.prepare(services.uiCanvas, mouse, characterInfoText(), pkLevel, sceneTime);
    }
}

bool WorldScene::handleCharacterWindowMouse(UiMouse& mouse)
{
    if (!characterWindow.open)
    {
        return false;
    }
    return characterWindow.handleMouse(mouse, characterInfoText(), services.session, services.audio);
}

} // namespace zq
