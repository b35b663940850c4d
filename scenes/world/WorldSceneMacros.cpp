// The chat macros: "Macro.txt" read on first use, set by "/<digit> text", fired by Alt and a digit, the cooldown
// bar under the hero, and the save when the player leaves through the game menu or the scene ends otherwise.
#include "scenes/world/WorldSceneMacros.hpp"

#include "core/AppPaths.hpp"
#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "core/SceneServices.hpp"
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "data/ItemStats.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "platform/Log.hpp"
#include "platform/SaveFile.hpp"
#include "scenes/SceneSounds.hpp"
#include "scenes/world/MacroFile.hpp"
#include "scenes/world/SocialRules.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneInfoPanel.hpp"
#include "ui/HudOverlays.hpp"
#include "ui/chat/ChatRules.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>

namespace zq
{

namespace
{

constexpr std::string_view kMacroFileName = "Macro.txt";
/// A macro file is ten short lines; anything far larger is not one and reads as empty.
constexpr std::size_t kMacroFileLimit = 1u << 20;
constexpr std::int32_t kMacroCooldownTicks = 100;
constexpr int kWarWordText = 248;
constexpr int kMatchWordText = 249;

} // namespace

std::string WorldScene::macroPath() const
{
    if (seams.settingsFolder)
    {
        return *seams.settingsFolder + std::string(kMacroFileName);
    }
    try
    {
        return appPaths().settingsFolder + std::string(kMacroFileName);
    }
    catch (const std::exception&)
    {
        return {};
    }
}

const MacroTexts& WorldScene::macros()
{
    if (!chatMacros->loaded)
    {
        const std::string path = macroPath();
        if (!path.empty())
        {
            const platform::SmallFile file = platform::readSmallFile(path, kMacroFileLimit);
            chatMacros->texts = parseMacroFile(file.status == platform::ReadStatus::Read ? file.bytes : std::string());
        }
        chatMacros->loaded = true;
        chatMacros->written = false;
    }
    return chatMacros->texts;
}

bool WorldScene::macroCommand(const OutgoingChat& line)
{
    const std::string text = utf8ToCodePage(line.text);
    if (text.size() < 2 || text[0] != '/')
    {
        return false;
    }
    const int slot = macroOfDigit(text[1]);
    if (slot < 0)
    {
        return false;
    }
    const std::string_view rest = text.size() > 3 ? std::string_view(text).substr(3) : std::string_view();

    // Social commands are not stored: they go on as chat lines.
    const GameData& data = services.gameData;
    for (const int id : {kTradeWordText, kTradeWord2Text, kPartyWordText, kGuildWordText, kWarWordText, kMatchWordText})
    {
        // A text missing from the table blocks nothing (an empty text would otherwise block the empty macro).
        const std::string word = utf8ToCodePage(data.text(id));
        if (!word.empty() && rest == word)
        {
            return false;
        }
    }
    for (const std::string_view word : {"/trade", "/party", "/pt", "/guild", "/GuildWar", "/BattleSoccer"})
    {
        if (sameIgnoringAsciiCase(rest, word))
        {
            return false;
        }
    }

    macros();
    chatMacros->texts[static_cast<std::size_t>(slot)] = std::string(rest.substr(0, std::min(rest.size(), kMacroBytes)));
    chatMacros->written = false;
    services.audio.play(kClickSound, 1.0f);
    return true;
}

void WorldScene::fireMacro(const Input& input)
{
    if (chatMacros->cooldown != 0)
    {
        return;
    }
    // Every digit down with Alt in the frame fires, held or tapped within it; the flood guard then lets the first
    // line through.
    for (int n = 1; n <= 10; ++n)
    {
        if (!input.chordDown(keys::digit(n % 10), Input::kAlt))
        {
            continue;
        }
        const std::string& macro = macros()[static_cast<std::size_t>(n - 1)];
        if (macro.empty())
        {
            // A key with no macro says nothing: an empty line would show everyone the hero's name alone.
            continue;
        }
        const GameData& data = services.gameData;
        if (const std::optional<int> item =
                findItemByCommand(codePageToUtf8(macro), ItemDefinitions(std::span<const ItemDefinition>(data.items))))
        {
            infoPanel->panel.state = 3;
            infoPanel->panel.itemType = *item;
            services.audio.play(kClickSound, 1.0f);
            continue;
        }
        chatLineEmote(macro);
        const bool filtered = containsFilteredWord(macro, data.filterWords);
        sendChatLine(filtered ? utf8ToCodePage(data.text(kFilteredLineText)) : macro);
        chatMacros->cooldown = kMacroCooldownTicks;
    }
}

void WorldScene::tickMacros()
{
    if (chatMacros->cooldown > 0)
    {
        --chatMacros->cooldown;
    }
}

void WorldScene::drawMacroTime(float alpha)
{
    if (chatMacros->cooldown < 1)
    {
        return;
    }
    UiCanvas& canvas = services.uiCanvas;
    const float x = std::floor((viewWidth() - 50.0f) * 0.5f);
    canvas.drawText(x, 392.0f, "Macro Time", 0xffffffffu);
    const float fill = std::max(static_cast<float>(chatMacros->cooldown) - alpha, 0.0f) * 50.0f / 100.0f;
    drawCooldownBar(canvas, &services.textureCache.white(), x, 404.0f, fill);
}

std::string WorldScene::saveMacros()
{
    if (!chatMacros->loaded || chatMacros->written)
    {
        return {};
    }
    const std::string path = macroPath();
    if (path.empty())
    {
        return {};
    }
    // Through a temporary file renamed over the old one: a crash or a full disk keeps the old macros whole.
    const std::string target = platform::saveTarget(path);
    platform::removeStaleTemporaries(target);
    const platform::SaveResult result = platform::saveFile(target, serializeMacros(chatMacros->texts));
    if (result == platform::SaveResult::Saved)
    {
        chatMacros->written = true;
        return {};
    }
    std::string reason = platform::saveFailureText(result, errno);
    platform::logError("The chat macros could not be saved to %s: %s", target.c_str(), reason.c_str());
    return reason;
}

} // namespace zq
