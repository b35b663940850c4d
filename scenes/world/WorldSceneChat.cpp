// The world scene's chat: the typed line (social, macro, filter and item commands, whispers, public lines with
// their flood guard and local commands), the chat events of the session, the screenshot notice, the chat keys
// and the chat window's glue, and the hero's emote for a public line.
#include "scenes/world/WorldSceneChat.hpp"

#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "core/SceneServices.hpp"
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "data/ItemStats.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "scenes/SceneSounds.hpp"
#include "scenes/world/ChatNumbers.hpp"
#include "scenes/world/HeroRules.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneCornerWindows.hpp"
#include "scenes/world/WorldSceneInfoPanel.hpp"
#include "windows/CharacterPanels.hpp"

#include <algorithm>

namespace zq
{
namespace
{

constexpr std::string_view kWhisperSound = "Sound/iWhisper.wav";

constexpr int kWhisperRefusedText = 479;
constexpr int kDeadLineText = 260;
constexpr int kRefusalOnCommand = 264;
constexpr int kRefusalOffCommand = 265;
constexpr int kRefusalOnText = 267;
constexpr int kRefusalOffText = 268;
constexpr int kWhisperFailedText = 482;
constexpr int kGuildNoticeText = 483;
constexpr int kScreenshotText = 459;

constexpr std::int32_t kFloodTicks = 70;     ///< 2.8 s: the same line again
constexpr std::int32_t kFloodHoldTicks = 50; ///< above this (0.8 s) no line at all

} // namespace

void WorldScene::submitChatLine(const OutgoingChat& line)
{
    // Social commands, setting a macro and the item table are answered here and send no chat line (a social
    // command sends a request of its own), so the flood guard, which only spaces the public lines, never holds
    // them; whispers skip it too. The filter command goes on as a public line. The whisper refusal commands are
    // told apart behind the guard (chatCommand), so they start its wait like a line sent.
    chatWindow.log.scroll(100);
    if (socialCommand(line.text) || macroCommand(line))
    {
        return;
    }
    chatWindow.filterCommand(line.text);
    if (openItemTable(infoPanel->panel, line.text, services.gameData, services.audio))
    {
        return;
    }

    std::string text = utf8ToCodePage(line.text);
    if (containsFilteredWord(text, services.gameData.filterWords))
    {
        text = utf8ToCodePage(services.gameData.text(kFilteredLineText));
    }

    if (!line.whisperTarget.empty())
    {
        const std::string target = utf8ToCodePage(line.whisperTarget);
        if (!chatLine->recentWhisperers.mayWhisper(heroLevel(), target))
        {
            chatWindow.addMessage({}, services.gameData.text(kWhisperRefusedText), ChatKind::Notice);
            return;
        }
        if (!hasPublisherWord(character.name))
        {
            services.session.whisper(target, text);
        }
        chatWindow.addMessage(heroDisplayName, codePageToUtf8(text), ChatKind::Whisper);
        return;
    }

    chatLineEmote(text);
    sendChatLine(text);
}

void WorldScene::sendChatLine(const std::string& line)
{
    // A held-back line says so: gone without a word, the player takes it for sent.
    if (chatLine->floodGuard > kFloodHoldTicks)
    {
        chatWindow.addMessage({}, std::string(kChatLineTooSoon), ChatKind::System);
        return;
    }
    if (chatLine->floodGuard > 0 && line == chatLine->lastLine)
    {
        chatWindow.addMessage({}, std::string(kChatLineRepeated), ChatKind::System);
        return;
    }
    chatLine->lastLine = line;
    chatLine->floodGuard = kFloodTicks;
    if (chatCommand(line))
    {
        services.session.chat(character.name, line);
    }
}

void WorldScene::tickChatLine()
{
    if (chatLine->floodGuard > 0)
    {
        --chatLine->floodGuard;
    }
}

bool WorldScene::chatCommand(const std::string& line)
{
    if (isBlockedChatLine(character.name, line))
    {
        return false;
    }
    // A text missing from the table matches nothing: as an empty prefix it would match every line.
    const auto startsWithText = [this, &line](int id)
    {
        const std::string word = utf8ToCodePage(services.gameData.text(id));
        return !word.empty() && line.starts_with(word);
    };
    if (heroDeathState != 0)
    {
        return !startsWithText(kDeadLineText);
    }
    if (line.empty())
    {
        return true;
    }
    if (line.front() == '/')
    {
        if (startsWithText(kRefusalOnCommand))
        {
            chatLine->whisperRefusal = true;
            chatWindow.addMessage({}, services.gameData.text(kRefusalOnText), ChatKind::Notice);
            return false;
        }
        if (startsWithText(kRefusalOffCommand))
        {
            chatLine->whisperRefusal = false;
            chatWindow.addMessage({}, services.gameData.text(kRefusalOffText), ChatKind::Notice);
            return false;
        }
    }
    return true;
}

void WorldScene::handleChatEvent(const SessionEvent& event)
{
    switch (event.kind)
    {
    case SessionEventKind::Chat:
    {
        const std::string name = codePageToUtf8(event.chatName);
        std::string text = codePageToUtf8(event.chatText);
        if (text.starts_with('~') || text.starts_with('@'))
        {
            const ChatKind kind = text.front() == '~' ? ChatKind::Party : ChatKind::Guild;
            text.erase(0, text.size() > 1 && text[1] == '>' ? 2 : 1);
            chatWindow.addMessage(name, std::move(text), kind);
            return;
        }
        const bool balloonOnly = text.starts_with('#');
        if (balloonOnly)
        {
            text.erase(0, 1);
        }
        bool shown = false;
        if (event.chatName == character.name)
        {
            shown = balloons.say(services.session.objectIndex(), name, pkLevel, text, balloonOnly);
        }
        else if (const std::optional<NameMatch> speaker = characters.findByName(event.chatName))
        {
            shown = balloons.say(speaker->id, name, speaker->statusLevel, text, balloonOnly);
        }
        if (!balloonOnly || shown)
        {
            chatWindow.addMessage(name, std::move(text), ChatKind::Normal);
        }
        return;
    }
    case SessionEventKind::Whisper:
        if (chatLine->whisperRefusal)
        {
            return;
        }
        chatLine->recentWhisperers.remember(heroLevel(), event.chatName);
        if (whisperBeepOn())
        {
            services.audio.play(kWhisperSound);
        }
        chatWindow.addMessage(codePageToUtf8(event.chatName), codePageToUtf8(event.chatText), ChatKind::Whisper);
        return;
    case SessionEventKind::WhisperFailed:
        chatWindow.addMessage({}, services.gameData.text(kWhisperFailedText), ChatKind::System);
        return;
    case SessionEventKind::Notice:
    {
        std::string text = codePageToUtf8(event.noticeText);
        switch (event.noticeType)
        {
        case 0:
            noticeBoard.add(std::move(text), true);
            return;
        case 1:
            chatWindow.addMessage({}, std::move(text), ChatKind::Notice);
            return;
        case 2:
            noticeBoard.add(fillFirstPlaceholder(services.gameData.text(kGuildNoticeText), text), false);
            setGuildNotice(event.noticeText);
            return;
        case 3:
            chatWindow.addMessage({},
                                  fillFirstPlaceholder(services.gameData.text(kExperienceText),
                                                       std::to_string(readNoticeNumber(event.noticeText))),
                                  ChatKind::Notice);
            return;
        default:
            return;
        }
    }
    default:
        return;
    }
}

void WorldScene::screenshotTaken(const std::string& fileName)
{
    chatWindow.addMessage({},
                          services.gameData.formatText(kScreenshotText, fileName) + " [" +
                              services.session.serverName() + " / " + heroDisplayName + "]",
                          ChatKind::Notice);
}

void WorldScene::screenshotFailed(const std::string& /*fileName*/, const std::string& reason)
{
    // No game text says this; the player learns that the picture is missing, and why. The name of a picture that
    // does not exist would only push the reason past the message's two chat lines.
    chatWindow.addMessage({}, "Screenshot not saved: " + reason, ChatKind::Notice);
}

bool WorldScene::isChatKey(int key)
{
    return key == keys::kPageUp || key == keys::kPageDown || key == keys::kUp || key == keys::kDown;
}

void WorldScene::chatKey(int key)
{
    if (key == keys::kPageUp || key == keys::kPageDown)
    {
        const int step = key == keys::kPageUp ? -1 : 1;
        if (guildWindowOpen())
        {
            scrollGuildWindow(step);
        }
        else
        {
            chatWindow.scroll(step);
        }
    }
    else if (chatInput.cycleWhisperTarget(key == keys::kUp ? -1 : 1))
    {
        services.audio.play(kClickSound);
    }
}

void WorldScene::placeChatWindow()
{
    chatWindow.place(twoPanelsOpen());
    // The view buttons stand on the interface bar and go with it.
    chatWindow.buttonsHidden = hudHidden();
    // The rows that meet a list window at the top left would show on both of its sides.
    chatWindow.listBand = topLeftListBand();
}

std::optional<UiRect> WorldScene::topLeftListBand() const
{
    // The move list and the event timer stand at (5, 5): the band reaches from the screen's edge to their right and
    // bottom edges.
    std::optional<UiRect> band;
    const auto widen = [&band](float width, float height)
    {
        const UiRect list{0.0f, 0.0f, 5.0f + width, 5.0f + height};
        band = band ? UiRect{0.0f, 0.0f, std::max(band->width, list.width), std::max(band->height, list.height)} : list;
    };
    if (cornerWindows->teleportWindow.enabled && cornerWindows->teleportWindow.open && !viewsStandAside())
    {
        widen(TeleportWindow::kWidth, cornerWindows->teleportWindow.height);
    }
    if (eventTimerShown())
    {
        widen(EventTimerWindow::kWidth, cornerWindows->eventTimer.height());
    }
    return band;
}

bool WorldScene::chatWindowMouse(UiMouse& mouse, const Input& input, bool& overChat)
{
    placeChatWindow();
    const ChatWindowInput result = chatWindow.handleInput(mouse, input.buttonHeld[kRightButton],
                                                          input.buttonPressed[kRightButton], balloonHero(), chatInput);
    overChat = result.consumed;
    return result.picked;
}

void WorldScene::prepareChatWindow(const UiMouse& mouse, float t)
{
    placeChatWindow();
    chatWindow.draw(services.uiCanvas, mouse, balloonHero(), t);
}

void WorldScene::preparePinnedChatLines()
{
    if (chatWindow.log.framed)
    {
        chatWindow.drawPinnedLines(services.uiCanvas, balloonHero());
    }
}

ChatBalloons::Hero WorldScene::balloonHero() const
{
    return {chatInput.open, heroInSafeZone(), heroDisplayName};
}

void WorldScene::chatLineEmote(const std::string& line)
{
    if ((heroLook.helperType == kMount418 || heroLook.helperType == kMount419) && !heroInSafeZone())
    {
        return;
    }
    const std::optional<Emote> emote =
        findEmote(codePageToUtf8(line), [this](int id) { return services.gameData.text(id); });
    if (emote)
    {
        heroAction(emote->animation, static_cast<int>(emote->action));
    }
}

} // namespace zq
