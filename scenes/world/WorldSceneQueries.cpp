// The world scene's answers to the application's questions of every frame: the window title, quitting, the tray
// notice, text input and the next scene.
#include "core/SceneServices.hpp"
#include "core/WindowTitle.hpp"
#include "data/GameData.hpp"
#include "net/ServerSession.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "scenes/login/LoginScene.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneLeave.hpp"

#include <utility>

namespace zq
{

std::string_view WorldScene::windowTitle(float fps) const
{
    if (!world)
    {
        return {};
    }
    const ClientInfo& info = services.gameData.clientInfo;
    // Asked every frame: the text is made again only when one of its values changed.
    bool changed = titleText.empty();
    const auto update = [&changed](auto& field, const auto& value)
    {
        if (!(field == value))
        {
            field = value;
            changed = true;
        }
    };
    update(titleValues.name, character.name);
    // The session does not report the reset counts yet; they show as 0 unless hidden.
    update(titleValues.resets, 0);
    update(titleValues.grandResets, 0);
    update(titleValues.showResets, !info.hideResets);
    update(titleValues.showGrandResets, !info.hideGrandResets);
    update(titleValues.level, heroLevel());
    update(titleValues.pingMs, services.session.pingMs());
    update(titleValues.fps, fps);
    if (changed)
    {
        worldWindowTitle(titleText, titleValues);
    }
    return titleText;
}

std::optional<std::string> WorldScene::takeTrayNotice()
{
    return std::exchange(trayNotice, std::nullopt);
}

bool WorldScene::wantsTextInput() const
{
    // Text input switched on only once the line is open would lose the letters typed with the opening Enter: the
    // platform makes no text of keys that went down while it was off, and those come in the Enter's frame.
    return world.has_value() || keyboardTyping();
}

bool WorldScene::keyboardTyping() const
{
    // The archer's code page types into its field too: without text input its field would get no letters.
    return chatInput.open || npcWindow.moneyDialogOpen || socialTextEntryActive() || eventTableShown() ||
           archerCodeEntryOpen();
}

void WorldScene::selectNextScene(bool toCharacters, bool toServers)
{
    leaving->characterSelect = toCharacters;
    leaving->serverSelect = toServers;
}

std::unique_ptr<Scene> WorldScene::nextScene()
{
    if (leaving->characterSelect)
    {
        return std::make_unique<CharacterScene>(services);
    }
    if (leaving->serverSelect)
    {
        return std::make_unique<LoginScene>(services);
    }
    return nullptr;
}

} // namespace zq
