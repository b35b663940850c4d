// The status events of the world scene (session event 56): speech balloons, the map's event state, a state
// ending, the guild war and its board, PK levels, fireworks and event texts, the class change, the level-up and
// the logout answer; with the hero's emote action and the logout request from the game menu.
#include "core/Audio.hpp"
#include "core/SceneServices.hpp"
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "data/TextIds.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ActionRequests.hpp"
#include "net/ServerSession.hpp"
#include "platform/Log.hpp"
#include "scenes/ExitCountdown.hpp"
#include "scenes/SilentServer.hpp"
#include "scenes/world/StateEffects.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneEventMaps.hpp"
#include "scenes/world/WorldSceneLeave.hpp"
#include "scenes/world/WorldSceneSocial.hpp"
#include "ui/UiDrawing.hpp"
#include "world/PlayerModels.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zq
{
namespace
{

using Sub = ServerNoticeKind;

// Routes each server notice by its kind to a handler that changes scene state, shows a text or
// starts an effect. The war notices edit one shared board, which the marked guild, the attack rule
// and the drawing are all derived from. Leaving the game runs over several ticks: requestLogout
// sends the request and arms a wait in the leaving state, then either logoutAnswer or the expiry
// in tickLogoutWait settles it. The hero is held apart from the other characters, so handlers
// compare an id with the session's own object index before they look it up.
constexpr int kClassChangeAction = 124;
constexpr int kFirstStatusLevelText = 487; ///< levels 2 to 6 in order
constexpr int kFirstWarResultText = 519;   ///< results 0 to 6 in order
constexpr int kWarRequestText = 430;
constexpr int kWarRequestToOthersText = 431;
constexpr int kWarRequestToUsText = 432;
constexpr int kCloseMixFirstText = 592;
constexpr std::uint32_t kWarRowColour = 0xFFFF9600u;
constexpr std::uint32_t kWarOtherRowColour = 0xFF003CFFu;
constexpr std::uint32_t kWarTimeColour = 0xFF96C8FFu;
constexpr std::uint32_t kWarLabelBackground = 0x80000000u;

} // namespace

// The ready flag means that a map is present. Removing a state effect, fireworks, the level-up
// burst and the class change are skipped without one, while speech, texts, sounds and the war
// board are handled either way.
void WorldScene::handleStatusEvent(const SessionEvent& event)
{
    const ServerNotice& notice = event.serverNotice;
    const bool ready = world.has_value();
    switch (notice.kind)
    {
    case Sub::ObjectText:
        speechEvent(notice);
        return;
    case Sub::Flag0B:
        eventStateEvent(notice);
        return;
    case Sub::Object1B:
        // A flag of 0 means the state in byteA maps to no effect, so nothing is removed for it.
        if (const std::uint16_t flag = stateEffectFlag(notice.byteA); flag != 0 && ready)
        {
            removeStateEffect(notice.id, flag);
        }
        return;
    case Sub::Value60:
    case Sub::NameAnnounce:
    case Sub::NameAnnounce2:
    case Sub::Text63:
    case Sub::Values64:
    case Sub::ValueF322:
    case Sub::NamesF323:
        warBoardEvent(notice);
        return;
    case Sub::ObjectF308:
        pkLevelEvent(notice);
        return;
    case Sub::ValuesF340:
        // byteA selects the meaning: 0 launches fireworks, 2 plays a sound, and other values are
        // looked up together with byteB as a text. The map test is nested inside the first branch
        // so that a 0 without a map ends here and does not fall through to the text lookup.
        if (notice.byteA == 0)
        {
            if (ready)
            {
                fireworks.launch(notice.byteB, notice.byteC);
            }
        }
        else if (notice.byteA == 2)
        {
            services.audio.play("Sound/eMedal.wav");
        }
        else if (const std::optional<int> id = eventTextId(notice.byteA, notice.byteB))
        {
            showEventText(*id);
        }
        return;
    case Sub::Points:
        if (ready)
        {
            classChangeEvent(notice);
        }
        return;
    case Sub::LevelUp:
        if (ready)
        {
            levelUpBurst(services.session.objectIndex(), false);
        }
        // The sound stands outside the map test, so it plays even when the burst had no world to
        // appear in.
        services.audio.play("Sound/pLevelUp.wav");
        return;
    case Sub::ServerClose:
        logoutAnswer(notice.byteA);
        return;
    case Sub::SlowDown:
    default:
        return;
    }
}

// Speech from an id that is not in the character list is dropped, because both the name and the
// colour come from that entry.
void WorldScene::speechEvent(const ServerNotice& notice)
{
    const WorldCharacter* speaker = characters.find(notice.id);
    if (speaker == nullptr)
    {
        return;
    }
    // Anything that is not a player is named by its type from the game data; a player carries its
    // own display name.
    const std::string& name =
        speaker->kind != CharacterPlayer ? services.gameData.npcName(speaker->type) : speaker->displayName;
    // NPC models use colour index 0; others are coloured by their status level.
    const int colour = speaker->modelInfo.isNpc ? 0 : speaker->statusLevel;
    balloons.say(notice.id, name, colour, codePageToUtf8(notice.text), false);
}

// Only states 1 and 3 change the stored map state, and byteB decides between setting and clearing
// it. For example, byteA 3 with byteB 1 stores 3, byteA 3 with byteB 0 stores 0, and byteA 2
// leaves the old value.
void WorldScene::eventStateEvent(const ServerNotice& notice)
{
    const int state = notice.byteA;
    if (state == 1 || state == 3)
    {
        eventMaps->mapState = notice.byteB != 0 ? state : 0;
    }
    // All three users are set again even if the state did not change. The monsters receive the
    // state number itself, the creatures and map effects only whether one is on.
    eventMonsters.setMode(eventMaps->mapState);
    ambientCreatures.reset(eventMaps->mapState != 0);
    mapEffects.setEventState(eventMaps->mapState != 0);
}

// The hero's level is kept in the scene's own pkLevel and everyone else's in the character list.
// An unknown id returns early, so no message appears without a name.
void WorldScene::pkLevelEvent(const ServerNotice& notice)
{
    const int level = notice.byteA;
    std::string name;
    if (notice.id == services.session.objectIndex())
    {
        pkLevel = level;
        name = heroDisplayName;
    }
    else
    {
        const WorldCharacter* found = characters.find(notice.id);
        if (found == nullptr)
        {
            return;
        }
        characters.setStatusLevel(notice.id, level);
        name = found->displayName;
    }
    // Only levels 2 to 6 have a text: level 2 gives 487 + 0 = 487 and level 6 gives 491. Levels 4
    // to 6 use the system style, 2 and 3 the notice style.
    if (level >= 2 && level <= 6)
    {
        chatWindow.addMessage(std::move(name), services.gameData.text(kFirstStatusLevelText + level - 2),
                              level >= 4 ? ChatKind::System : ChatKind::Notice);
    }
}

void WorldScene::logoutAnswer(std::uint8_t result)
{
    // The answer to the player's own quit ends the game as the character scene's quit does; the same answer that
    // nobody asked for means the server dropped the hero, and says so.
    const bool quitting = std::exchange(leaving->quitAsked, false) && result == 0;
    // Any answer ends the wait; otherwise tickLogoutWait would later report a silent server for a
    // request already settled.
    leaving->logoutWait = 0;
    // Result 1 returns before the disconnect because the character list is requested over the same
    // session. The results below all give up the connection first.
    if (result == 1)
    {
        services.session.requestCharacterList();
        leaving->characterSelect = true;
        return;
    }
    services.session.disconnect();
    if (result == 2)
    {
        leaving->serverSelect = true;
    }
    else if (quitting)
    {
        leaving->exitCountdown = kExitCountdownTicks;
    }
    else
    {
        showConnectionLost();
    }
}

// Counts one tick per call and acts once, on the step from 1 to 0. At 0 the first test returns
// before the decrement, so an idle counter never goes negative.
void WorldScene::tickLogoutWait()
{
    if (leaving->logoutWait <= 0 || --leaving->logoutWait > 0)
    {
        return;
    }
    // A server that keeps the connection open and says nothing must not keep the player waiting for ever.
    const int waited = leaving->quitAsked ? kQuitAnswerTicks : kWayBackAnswerTicks;
    platform::logWarning("The game server did not answer the logout in %.0f s",
                         static_cast<double>(static_cast<float>(waited) * kTickSeconds));
    // An unanswered quit is treated as if the server had sent result 0. The quitAsked flag must
    // still be set at this point, since logoutAnswer reads it to choose the exit countdown over
    // the lost-connection message.
    if (leaving->quitAsked)
    {
        logoutAnswer(0);
        return;
    }
    if (leaving->exitCountdown > 0)
    {
        return; // the game ends anyway
    }
    services.session.disconnect();
    showConnectionLost(std::string(kSilentServerText), std::string(kSilentServerText));
}

void WorldScene::tickMapWait()
{
    // The order of these tests matters: while a world exists or a map change is pending,
    // evaluation stops before the decrement and the wait keeps its remaining ticks.
    if (world || mapChangePending || leaving->mapWait <= 0 || --leaving->mapWait > 0)
    {
        return;
    }
    // A server that joined and then never puts the hero into the world must not leave the loading screen up for
    // ever. What else is under way speaks for itself: a quit or a way back waits for its own answer, and a lost
    // connection or a failed map load has said so already.
    if (leaving->quitAsked || leaving->logoutWait > 0 || leaving->exitCountdown > 0 || connectionLost)
    {
        return;
    }
    platform::logWarning("The game server did not put the hero into the world in %.0f s",
                         static_cast<double>(static_cast<float>(kMapAnswerTicks) * kTickSeconds));
    services.session.disconnect();
    showConnectionLost(std::string(kSilentServerText), std::string(kSilentServerText));
}

// >> The guild war board
std::string WorldScene::ownGuildName() const
{
    // The slot is checked at both ends before it is used as an index. Without a valid slot the
    // result is an empty name, which drawWarBoard then compares with the row names.
    const int slot = guildRegistry.slotOfCharacter(services.session.objectIndex());
    return slot >= 0 && slot < GuildRegistry::kSlotCount ? guildRegistry.slot(slot).name : std::string();
}

// A request stores the opponent without making the board active; the start notice or a score makes
// it active, and the end notice clears it. Handled kinds leave the switch with break so that the
// marked guild is refreshed below; a return would leave the old mark standing.
void WorldScene::warBoardEvent(const ServerNotice& notice)
{
    GuildWarBoard& board = eventMaps->warBoard;
    const GameData& data = services.gameData;
    switch (notice.kind)
    {
    case Sub::Value60:
    {
        const int result = notice.byteA;
        // Results 0 to 6 map to texts 519 to 525. Larger values show no message but still reach
        // the test below.
        if (result <= 6)
        {
            chatWindow.addMessage({}, data.text(kFirstWarResultText + result), ChatKind::System);
        }
        // A result other than 1 forgets the guild named by the request. A running war keeps its
        // opponent, because the mark and the board still depend on that name.
        if (result != 1 && !board.active)
        {
            board.opponent.clear();
        }
        break;
    }
    case Sub::NameAnnounce:
    {
        // The name is stored in the server's code page, and only the displayed copy is converted
        // to UTF-8.
        board.opponent = notice.text;
        board.involvesUs = notice.byteA == 1;
        SocialBox box;
        box.kind = kWarRequestBox;
        box.texts = {data.formatText(kWarRequestText, codePageToUtf8(board.opponent)),
                     data.text(board.involvesUs ? kWarRequestToUsText : kWarRequestToOthersText)};
        socialFlows->boxes.push(std::move(box));
        break;
    }
    case Sub::NameAnnounce2:
        board.active = true;
        board.opponent = notice.text;
        // The flag is only ever raised here. When byteA is not 1, the value set by the earlier
        // request stays in force.
        if (notice.byteA == 1)
        {
            board.involvesUs = true;
        }
        board.warType = notice.byteB;
        noticeBoard.add(data.formatText(notice.byteA == 1 ? 533 : 526, codePageToUtf8(board.opponent)), false);
        heroAction(128, 128);
        break;
    case Sub::Text63:
    {
        const int result = notice.byteA;
        const std::optional<int> text = warEndTextId(result);
        noticeBoard.add(text ? data.text(*text) : std::string(), false);
        board.active = false;
        board.involvesUs = false;
        board.opponent.clear();
        // Results 1, 2 and 4 play one emote, 6 plays none, and the remaining values play the other
        // one.
        if (result == 1 || result == 2 || result == 4)
        {
            heroAction(113, 121);
        }
        else if (result != 6)
        {
            heroAction(107, 117);
        }
        break;
    }
    case Sub::Values64:
        board.scoreA = notice.byteD;
        board.scoreB = notice.byteE;
        // A score alone is enough to turn the board on; the opponent's name is left as it was.
        board.active = true;
        break;
    case Sub::ValueF322:
        board.secondsLeft = notice.value16;
        break;
    case Sub::NamesF323:
        board.sideA = notice.text;
        board.sideB = notice.text2;
        board.scoreA = notice.byteD;
        board.scoreB = notice.byteE;
        // byteD is both a score and a marker: 255 switches the explicit sides off, and any other
        // value means the two names just stored count.
        board.explicitSides = notice.byteD != 255;
        break;
    default:
        return;
    }
    refreshWarBoard();
}

// The mark is derived from the board, so this must follow every change of the active flag or the
// opponent. Unless a war is active and has a name, an empty optional is passed on in place of a
// guild.
void WorldScene::refreshWarBoard()
{
    std::optional<std::string> marked;
    if (eventMaps->warBoard.active && !eventMaps->warBoard.opponent.empty())
    {
        marked = eventMaps->warBoard.opponent;
    }
    guildRegistry.setMarkedGuild(std::move(marked), services.session.objectIndex());
}

// Accepting only sends the answer; the board becomes active later, through the server's own
// notices. Refusing clears the board at once and refreshes the mark with it.
void WorldScene::answerWarRequest(bool accept)
{
    services.session.answerRequest61(accept ? 1 : 0);
    if (!accept)
    {
        eventMaps->warBoard.active = false;
        eventMaps->warBoard.opponent.clear();
        refreshWarBoard();
    }
}

// An empty result means no war is active and this rule decides nothing; true or false settles
// whether the target may be attacked. Relation 2 is tested first and so wins over the status
// level.
std::optional<bool> WorldScene::warAttackRule(const WorldCharacter& target) const
{
    if (!eventMaps->warBoard.active)
    {
        return std::nullopt;
    }
    if (guildRegistry.relationOf(target.id) == 2)
    {
        return true;
    }
    const std::int32_t level = target.statusLevel;
    if (level >= 1 && level <= 5)
    {
        return true;
    }
    // Levels 1 to 5 have already returned, so this catches 0 and below. What remains is level 6
    // and up.
    if (level < 6)
    {
        return false;
    }
    const int ownSlot = guildRegistry.slotOfCharacter(services.session.objectIndex());
    // A target of level 6 or more may be attacked unless it shares the hero's guild slot. With own
    // slot 3, a target in slot 3 gives false and one in slot 5 gives true; without a guild slot
    // the result is true.
    return !(ownSlot >= 0 && guildRegistry.slotOfCharacter(target.id) == ownSlot);
}

void WorldScene::drawWarBoard()
{
    const std::string own = ownGuildName();
    const std::vector<WarBoardRow> rows = eventMaps->warBoard.rows(own);
    const std::optional<std::string> time = eventMaps->warBoard.timeText();
    if (rows.empty() && !time)
    {
        return;
    }
    UiCanvas& canvas = services.uiCanvas;
    // The board follows the centre of the visible 3D area, so it moves when windows open: width
    // 640 gives x 300, width 450 gives 205.
    const float x0 = std::round(viewWidth() / 2.0f - 20.0f);
    const int ownSlot = guildRegistry.slotOfCharacter(services.session.objectIndex());
    for (std::size_t i = 0; i < std::min<std::size_t>(rows.size(), 2); ++i)
    {
        const WarBoardRow& row = rows[i];
        const float y = i == 0 ? 4.0f : 19.0f;
        // The hero's own guild is found through the hero's character id, any other through its
        // name.
        const int found = row.name == own ? ownSlot : guildRegistry.slotByName(row.name);
        // The mark lookup gets a slot that is never negative, while found keeps the raw result for
        // the name test further down.
        const int slot = std::max(found, 0);
        if (const Texture* mark = socialFlows->guildMarks.get(guildRegistry, slot, 1))
        {
            UiRect whole;
            canvas.drawImage(mark, x0, y, 8.0f, 8.0f, 0xFFFFFFFFu, whole, 1);
        }
        const TextStyle style{row.flag ? kWarRowColour : kWarOtherRowColour, kWarLabelBackground, true};
        drawLabel(canvas, x0 + 13.0f, y, std::to_string(row.score), 0.0f, 0, style);
        // A guild of the registry has its name in UTF-8 there; a side the registry does not know is converted here.
        const bool registered = found >= 0 && found < GuildRegistry::kSlotCount;
        drawLabel(canvas, x0 + 30.0f, y, registered ? guildRegistry.slot(found).displayName : codePageToUtf8(row.name),
                  0.0f, 0, style);
    }
    if (time)
    {
        const TextStyle style{kWarTimeColour, 0, !rows.empty()};
        drawLabel(canvas, x0 + 100.0f, 4.0f, "Time", 0.0f, 0, style);
        drawLabel(canvas, x0 + 100.0f, 17.0f, *time, 0.0f, 0, style);
    }
}

// The labels layer's part of the status: the war board with its clock.
void WorldScene::prepareStateLabels(const RenderView& /*view*/, float /*t*/)
{
    drawWarBoard();
}

// >> Level-up and class change
void WorldScene::levelUpBurst(std::uint16_t id, bool secondRing)
{
    // Uses the position at the end of the tick (factor 1). An id without a known position gets no
    // burst at all.
    const std::optional<Vec3> at = characterPosition(id, 1.0f);
    if (!at)
    {
        return;
    }
    const Vec3 p = *at;
    // Only the hero's heading is used; for other characters the burst faces 0.
    const float heading = id == services.session.objectIndex() ? heroMovement.heading : 0.0f;
    const Vec3 facing{0.0f, 0.0f, heading};
    const JointLink owner{id, true, 0, false};
    const Vec3 raised{p.x, p.y, p.z + 200.0f};
    // Spawns 15 risers at the character's position. A class change asks for the second ring as
    // well, which adds 15 sinkers starting 200 units higher, 30 sparks in all.
    for (int i = 0; i < 15; ++i)
    {
        joints.spawn(JointKind::FlareSpark, FlareRiser, p, facing, owner, p, 40.0f, engine);
        if (secondRing)
        {
            joints.spawn(JointKind::FlareSpark, FlareSinker, raised, facing, owner, raised, 40.0f, engine);
        }
    }
    skillEffects.spawnLinked(p, facing);
}

void WorldScene::classChangeEvent(const ServerNotice& notice)
{
    const std::uint16_t id = notice.id;
    const bool isHero = id == services.session.objectIndex();
    // The hero's body is in its own pointer and the others are in the character list, so each
    // needs its own existence test.
    if (isHero ? !hero : characters.find(id) == nullptr)
    {
        return;
    }
    // A byteA of 200 shows the burst alone, 201 to 203 also change the class, and the rest are
    // ignored.
    if (notice.byteA == 200)
    {
        levelUpBurst(id, false);
        return;
    }
    if (notice.byteA < 201 || notice.byteA > 203)
    {
        return;
    }
    const std::uint8_t code = classCodeFromStatus(notice.byteB);
    levelUpBurst(id, true);
    if (!isHero)
    {
        characters.rebuildBody(id, code);
        characters.startSkillAction(id, kClassChangeAction, playerActionSpeed(kClassChangeAction), std::nullopt, 0,
                                    std::nullopt);
        return;
    }
    character.classCode = code;
    // The low three bits of the code select the body kind, capped at 3, and the bits above them
    // are passed on separately. Code 10 gives kind 2 and 1; code 13 gives 5, capped to 3, and 1.
    const std::int32_t kind = std::min(code & 7, 3);
    // The hero is built anew at the same place and heading, so colour and equipment have to be set
    // again. The stand action comes before the class-change action so that the latter is the last
    // one started.
    hero = std::make_unique<Hero>(playerModels, kind, Vec3{heroMovement.x, heroMovement.y, heroMovement.z},
                                  Vec3{0.0f, 0.0f, heroMovement.heading}, playerScale(kind), code >> 3);
    hero->colour = {1.0f, 1.0f, 1.0f};
    hero->equipment = heroLook;
    setStandAction();
    hero->startAction(kClassChangeAction);
}

// >> The hero's emote and the logout
void WorldScene::heroAction(std::uint32_t animation, int action)
{
    const std::uint8_t direction = angleToDirection(heroMovement.heading);
    const auto argument = static_cast<std::uint8_t>(action);
    const std::int32_t current = heroCurrentAction();
    // The emote plays only when a hero exists, nothing locks its action and the current action is
    // one of 1 to 12.
    if (hero && !actionLock && current >= 1 && current <= 12)
    {
        const auto n = static_cast<std::int32_t>(animation);
        const bool ownAction = n >= 123 && n <= 128;
        // Class 2 bodies play the animation one number higher, except for 123 to 128, which are
        // used as they are: 113 becomes 114, but 128 stays 128.
        hero->startAction(isClass2Body(services.session.objectIndex()) && !ownAction ? n + 1 : n);
        services.session.sendAction(direction, argument);
    }
    // Sent again in every case: a server written for this client may count on the second one.
    services.session.sendAction(direction, argument);
}

// The skill bar and macros are saved before anything else, so they are kept even if the mix window
// then stops the logout.
void WorldScene::requestLogout(int item)
{
    saveSkillBar();
    // The world stays on screen a while yet (the quit's countdown, the server's answer): long enough to read why.
    if (const std::string failed = saveMacros(); !failed.empty())
    {
        const std::string line = "Chat macros not saved: " + failed;
        chatWindow.addMessage({}, line, ChatKind::Notice);
        // The countdown's lines push it out of the chat within two seconds; the centred notices keep it in view.
        noticeBoard.add(line, false);
    }
    // An open mix window blocks leaving: the player is told to close it and no request is sent.
    if (chaosMixOpen())
    {
        chatWindow.addMessage({}, services.gameData.text(kCloseMixFirstText), ChatKind::System);
        return;
    }
    switch (item)
    {
    case kMenuQuit:
        // The number sent is the one logoutAnswer tells apart in the reply: 0 for quitting, 1 for
        // the character list, 2 for the server list. Only the quit raises quitAsked, which
        // separates it from a drop by the server.
        services.session.logout(0);
        leaving->quitAsked = true;
        leaving->logoutWait = kQuitAnswerTicks;
        break;
    case kMenuOtherServer:
        services.session.logout(2);
        leaving->logoutWait = kWayBackAnswerTicks;
        break;
    case kMenuOtherCharacter:
        services.session.logout(1);
        leaving->logoutWait = kWayBackAnswerTicks;
        break;
    default:
        break;
    }
}

} // namespace zq
