// The world scene's answers to the application's questions of every frame: the window title, quitting, the tray
// notice, text input and the next scene.
#include "app/core/SceneServices.hpp"
#include "app/core/WindowTitle.hpp"
#include "data/GameData.hpp"
#include "net/ServerSession.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "scenes/login/LoginScene.hpp"
#include "scenes/world/WorldScene.hpp"

#include <utility>

namespace zq
{

std::string WorldScene::windowTitle(float fps) const
{
    if (!world)
    {
        return {};
    }
    const ClientInfo& info = services.gameData.clientInfo;
    WindowTitleInfo title;
    title.name = character.name;
    // The session does not report the reset counts yet; they show as 0 unless hidden.
    title.resets = 0;
    title.grandResets = 0;
    title.showResets = !info.hideResets;
    title.showGrandResets = !info.hideGrandResets;
    title.level = heroLevel();
    title.pingMs = services.session.pingMs();
    title.fps = fps;
    return worldWindowTitle(title);
}

std::optional<std::string> WorldScene::takeTrayNotice()
{
    return std::exchange(trayNotice, std::nullopt);
}

bool WorldScene::wantsTextInput() const
{
    return chatInput.open || npcWindow.moneyDialogOpen || socialTextEntryActive() || eventWindows.dialog.box.mode == 3;
}

void WorldScene::selectNextScene(bool toCharacters, bool toServers)
{
    characterSelect = toCharacters;
    serverSelect = toServers;
}

std::unique_ptr<Scene> WorldScene::nextScene()
{
    if (characterSelect)
    {
        return std::make_unique<CharacterScene>(services);
    }
    if (serverSelect)
    {
        return std::make_unique<LoginScene>(services);
    }
    return nullptr;
}

} // namespace zq
