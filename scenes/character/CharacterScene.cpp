// The character scene's construction, its slots, the fixed step, the session events, input and the next scene.
#include "scenes/character/CharacterScene.hpp"

#include "core/Audio.hpp"
#include "core/FrameInfo.hpp"
#include "core/Input.hpp"
#include "core/SceneServices.hpp"
#include "core/Text.hpp"
#include "core/Window.hpp"
#include "data/GameData.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "platform/Log.hpp"
#include "scenes/SceneHelpers.hpp"
#include "scenes/SceneInterface.hpp"
#include "scenes/SceneSounds.hpp"
#include "scenes/SilentServer.hpp"
#include "scenes/login/LoginInterface.hpp"
#include "scenes/login/LoginScene.hpp"
#include "scenes/world/WorldScene.hpp"
#include "ui/UiMouse.hpp"
#include "world/Cloth.hpp"
#include "world/StanceRules.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zq
{

namespace
{

constexpr float kPlatformSpeed = 4.0f;
constexpr float kPreviewSpeed = 7.5000005f;
// One value serves both directions: handleInput sends it with the logout, and handleSessionEvent
// goes back to the login scene only for a ServerClose notice that carries it in byteA. Were the
// two to differ, the answer would be passed over and the logout wait would run out.
constexpr std::uint8_t kLogoutToServerList = 2;
constexpr std::uint8_t kBlockedBit = 0x10;

// The order fixes the indices of interfaceTextures, as the constructor copies position for
// position. That member is declared with 12 entries as well, so both sizes have to change
// together.
constexpr std::array<const char*, 12> kInterfacePaths{
    "Logo/Interface01.tga", "Logo/Interface02.tga",      "Logo/Interface03.tga",
    "Logo/Interface04.tga", "Logo/New_Character201.tga", "Logo/New_Character202.jpg",
    "Logo/Delete01.tga",    "Logo/Delete02.jpg",         "Logo/Ok01.tga",
    "Logo/Ok02.jpg",        "Interface/Cursor.tga",      "Interface/CursorPush.tga",
};

using scenes::systemSeed;

// One tick is 24000 / 600000 = 0.04 s, so 375 ticks give 15 s. The casts come before the division
// because in integers 24000 / 600000 would be 0.
double ticksToSeconds(int ticks)
{
    return static_cast<double>(ticks) * static_cast<double>(CharacterScene::kTickUnits) /
           static_cast<double>(CharacterScene::kUnitsPerSecond);
}

} // namespace

// Members are initialised in the order the header declares them, whatever the order written here.
// seams must therefore stay declared ahead of random, camera and particles, which all draw their
// seeds from it through nextSeed.
CharacterScene::CharacterScene(SceneServices& sceneServices, CharacterSceneSeams sceneSeams)
    : services(sceneServices), seams(sceneSeams), random(nextSeed()), camera(1, false, nextSeed()),
      playerModels(&services.modelLibrary, services.textureCache, &services.gameData), particles(nextSeed()),
      particleTextures(services.textureCache), newCharacterBox(services.textureCache, services.gameData),
      messageBox(services.textureCache),
      menu(services.textureCache, {kMenuQuit, kMenuOtherServer, kMenuOptions, kMenuBack}),
      optionsWindow(services.textureCache),
      chatWindow(services.textureCache, services.uiCanvas, services.audio, services.gameData)
{
    platformModel = services.modelLibrary.load("Logo/Logo05.bmd", "Logo/");
    for (std::size_t k = 0; k < faceModels.size(); ++k)
    {
        // The files are numbered from 1 and the array from 0: previewClass 0 shows the face
        // numbered 1, previewClass 3 the one numbered 4.
        faceModels[k] =
            services.modelLibrary.load(numberedModelPath("Logo/Face", static_cast<unsigned>(k + 1)), "Logo/");
    }
    magicCircleTexture = services.textureCache.get("Effect/Magic_Circle1.jpg", true);
    for (std::size_t i = 0; i < kInterfacePaths.size(); ++i)
    {
        interfaceTextures[i] = services.textureCache.get(kInterfacePaths[i], false);
    }
    for (int i = 0; i < kBlankChatLines; ++i)
    {
        chatWindow.addMessage({}, {}, ChatKind::Whisper); // the kind no view hides
    }
}

CharacterScene::~CharacterScene()
{
    wipeDeleteCode();
}

std::uint32_t CharacterScene::nextSeed()
{
    // The scene's engine first, then the camera's, then the particles': one value fixes all three.
    if (seams.seed)
    {
        // The stored seed is counted up after each use, so the three engines start from different
        // values: a seed of 7 gives 7 to the scene, 8 to the camera and 9 to the particles.
        return (*seams.seed)++;
    }
    return systemSeed();
}

// >>slots

bool CharacterScene::slotOccupied(int slot) const
{
    // The range is tested before the array is touched, so the -1 that stands for "no slot" may be
    // passed in and answers false. nextScene relies on this for selectedSlot.
    return slot >= 0 && slot < kSlotCount && slots[static_cast<std::size_t>(slot)].has_value();
}

bool CharacterScene::anySlotFree() const
{
    return lowestFreeSlot() >= 0;
}

int CharacterScene::lowestFreeSlot() const
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (!slotOccupied(i))
        {
            return i;
        }
    }
    return -1;
}

void CharacterScene::placeCharacter(int slot, const CharacterListEntry& entry, float angle)
{
    if (slot < 0 || slot >= kSlotCount)
    {
        return;
    }
    std::optional<CharacterSlot>& place = slots[static_cast<std::size_t>(slot)];
    // The old character goes before the new one is built, and the slot stays empty until the
    // finished one is moved in at the end.
    place.reset();

    CharacterSlot filled;
    filled.entry = entry;
    const int classCode = entry.classCode;
    // The low three bits of the class code choose the body, with 4 to 7 treated as 3; the bits
    // above them go to the Hero separately. Code 10 gives body kind 2 and an upper part of 1.
    const int bodyKind = std::min(classCode & 7, 3);
    const float x = 100.0f * static_cast<float>(slot);
    // Slots 0 to 4 stand at y = 0, 0, 50, 100 and 150, while x grows by 100 a slot. Without the
    // special case slot 0 would land at -50.
    const float y = slot == 0 ? 0.0f : 50.0f * static_cast<float>(slot) - 50.0f;
    filled.body = std::make_unique<Hero>(playerModels, bodyKind, Vec3{x, y, 0.0f}, Vec3{0.0f, 0.0f, angle},
                                         playerScale(bodyKind), classCode >> 3);
    Hero& body = *filled.body;
    body.equipment = decodeEquipmentLook(entry.appearance, &services.gameData.clientInfo);

    StanceContext stance;
    // The stance is worked out from the decoded equipment, so the look has to be on the body
    // before this point; otherwise the standing action would not fit what the character holds.
    stance.look = body.equipment;
    stance.female = bodyKind == 2;
    stance.isTwoHanded = [&data = services.gameData](int type)
    {
        const ItemDefinition* definition = data.item(type);
        // An item type without a definition counts as not two-handed.
        return definition != nullptr && definition->flag;
    };
    stance.gameData = &services.gameData;
    const int stand = stance.standAction();
    body.setBaseAction(stand, playerActionSpeed(stand));
    place = std::move(filled);
}

// Every list replaces all five slots, but the selection and the panels are set up by the first one
// alone. A later list leaves selectedSlot and the panel phase as they were.
void CharacterScene::setCharacterList(const std::vector<CharacterListEntry>& list)
{
    for (std::optional<CharacterSlot>& slot : slots)
    {
        slot.reset();
    }
    anyBlocked = false;
    for (const CharacterListEntry& entry : list)
    {
        // The bodies turn by 15 degrees a slot, with slot 1 at zero: slots 0 to 4 get -15, 0, 15,
        // 30 and 45.
        placeCharacter(entry.slot, entry, (static_cast<float>(entry.slot) - 1.0f) * 15.0f);
        // placeCharacter ignores a slot number of 5 or more, so such an entry must not set the
        // flag either. One blocked character that has a place is enough to set it.
        if (entry.slot < kSlotCount && (entry.controlCode & kBlockedBit) != 0)
        {
            anyBlocked = true;
        }
    }
    listWait = 0;
    if (listReceived)
    {
        return;
    }
    listReceived = true;
    selectedSlot = -1;
    panelY = -100.0f;
    panelPrevY = -100.0f;
    // With all five slots taken there is nothing to create, and the panels stay idle and silent.
    if (anySlotFree())
    {
        panelPhase = kCreateIn;
        nextPanelPhase = kPanelsIdle;
        services.audio.play(kMoveSound);
    }
}

// >>fixed step

void CharacterScene::simulate(float dt)
{
    elapsed += static_cast<double>(dt);
    camera.tick(dt);
    if (platformModel != nullptr)
    {
        platformAnimation.advance(platformModel->skeleton, dt, kPlatformSpeed);
    }
    for (std::optional<CharacterSlot>& slot : slots)
    {
        if (slot)
        {
            slot->body->tick(dt, random);
        }
    }

    // Time is gathered in whole units, so the remainder carries over without rounding drift. A
    // step of 1/60 s adds 10000 units, and a tick falls due at 24000.
    tickAccumulator += std::llrint(static_cast<double>(dt) * static_cast<double>(kUnitsPerSecond));
    // A long step runs several ticks: 0.1 s is 60000 units, which makes two ticks and leaves 12000
    // for the next call. Camera and bodies move by dt instead, outside this loop.
    while (tickAccumulator >= kTickUnits)
    {
        tickAccumulator -= kTickUnits;
        particlesTick();
        clothWind().tick(random);
        // When this wait runs out, letSilentServerGo clears the other two, so the list and
        // creation waits below return at once in the same tick and the player gets one message,
        // not several.
        tickLogoutWait();
        tickListWait();
        tickCreateWait();
        const auto countdownLine = [this](int n)
        { chatWindow.addMessage({}, replaceNumber(services.gameData.text(kExitCountdownText), n), ChatKind::Notice); };
        if (tickExitCountdown(exitCountdown, countdownLine))
        {
            quit = true;
        }
    }

    const Model* face = previewClass >= 0 && previewClass < static_cast<int>(faceModels.size())
                            ? faceModels[static_cast<std::size_t>(previewClass)]
                            : nullptr;
    // When the clip reports that it is over, one random bit picks action 0 or 1, and play is
    // called just when that differs from the current action. The draw comes from the engine the
    // bodies share, so it shifts their later random values too.
    if (face != nullptr && !previewAnimation.advance(face->skeleton, dt, kPreviewSpeed))
    {
        const int action = static_cast<int>(random() & 1u);
        if (action != previewAnimation.current.action)
        {
            previewAnimation.play(face->skeleton, action, false);
        }
    }

    // Until the first list has come the panels do not move, as it is not yet known whether a slot
    // is free.
    if (listReceived)
    {
        panelStep(dt);
    }
}

void CharacterScene::particlesTick()
{
    // The characters stand on a flat floor at height 0, and light that particles ask for is
    // dropped.
    const auto ground = [](float, float) { return 0.0f; };
    const auto light = [](Vec3, Vec3, std::int32_t) {};
    const auto ownerAction = [this](std::uint16_t owner) -> std::optional<std::int32_t>
    {
        // An owner is a slot number. Its character may have been removed while the particle still
        // lives, hence the empty answer instead of a look into an empty slot.
        if (owner >= kSlotCount || !slots[owner])
        {
            return std::nullopt;
        }
        const Hero& body = *slots[owner]->body;
        return body.timedSpeed() > 0.0f ? body.baseAction() : body.animation().current.action;
    };
    // Living particles move before new ones are made, so a particle spawned below takes its first
    // step in the next tick.
    particles.tick(ground, light, ownerAction);

    const float timeMs = static_cast<float>(elapsed * 1000.0);
    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        if (!slots[i])
        {
            continue;
        }
        // The scratch lists are shared by all slots; left uncleared, one character's requests
        // would be spawned again for the next.
        emitterScratch.particles.clear();
        emitterScratch.joints.clear();
        slots[i]->body->emitItemEffects(-1, random, emitterScratch);
        for (const ParticleRequest& request : emitterScratch.particles)
        {
            Particle* made = particles.spawn(request.type, request.position, request.angles, request.light,
                                             request.subtype, request.scale, timeMs, random, Vec3{});
            // spawn can return null, and then the request is simply lost. An owned particle is
            // given its slot number, by which ownerAction finds the body again.
            if (made != nullptr && request.owned)
            {
                made->owner = static_cast<std::uint16_t>(i);
            }
        }
    }
}

void CharacterScene::tickLogoutWait()
{
    // The order of the tests matters: a wait at 0 is not running and is left alone, a running one
    // is counted down by the second test, and only the step from 1 to 0 gets past it. During the
    // exit countdown the wait still ends, but nothing is said.
    if (logoutWait <= 0 || --logoutWait > 0 || exitCountdown > 0)
    {
        return;
    }
    platform::logWarning("The game server did not answer the logout in %.0f s",
                         ticksToSeconds(WorldScene::kWayBackAnswerTicks));
    letSilentServerGo();
}

void CharacterScene::tickListWait()
{
    // A way back or a quit under way speaks for itself.
    if (listWait <= 0 || --listWait > 0 || logoutWait > 0 || exitCountdown > 0)
    {
        return;
    }
    platform::logWarning("The game server did not send the character list in %.0f s", ticksToSeconds(kListAnswerTicks));
    letSilentServerGo();
}

void CharacterScene::tickCreateWait()
{
    if (createWait <= 0 || --createWait > 0 || logoutWait > 0 || exitCountdown > 0)
    {
        return;
    }
    // The count is put back to 1, so the next tick brings it to 0 and asks again, until the box
    // has been closed.
    if (messageBox.visible)
    {
        createWait = 1; // said once the box in view is closed: a delete prompt and its typed code are not swept away
        return;
    }
    platform::logWarning("The game server did not answer the new character in %.0f s",
                         ticksToSeconds(kCreateAnswerTicks));
    // The dialog has long slid out and waits for the answer: the panel comes back as after one. The player may have
    // chosen a character meanwhile; those panels stay as they are.
    if (panelPhase == kDialogOut)
    {
        createPanelBack();
    }
    showMessage({std::string(kSilentServerText)}, kPlainMessage, 0xffffffff);
}

void CharacterScene::letSilentServerGo()
{
    // A server that keeps the connection open and says nothing must not keep the player waiting for ever.
    services.session.disconnect();
    endWaits();
    // The purpose is what leads back: when this box is closed, handleInput sees kConnectionLost
    // and sets backToLogin.
    showMessage({std::string(kSilentServerText)}, kConnectionLost, 0xffffffff);
}

void CharacterScene::endWaits()
{
    logoutWait = 0;
    listWait = 0;
    createWait = 0;
}

// Both traces of an entering are cleared, the panels on their way out and the flag itself.
// nextScene looks at enterWorld before backToLogin, so a flag left set would win over the way back
// to the login.
void CharacterScene::callOffEntering()
{
    if (panelPhase == kLeaving)
    {
        panelPhase = kButtonsIn;
    }
    enterWorld = false;
}

// >>session events

void CharacterScene::handleSessionEvents()
{
    for (const SessionEvent& event : services.session.takeEvents())
    {
        handleSessionEvent(event);
    }
}

void CharacterScene::handleSessionEvent(const SessionEvent& event)
{
    switch (event.kind)
    {
    case SessionEventKind::GameServerFailed:
    case SessionEventKind::ConnectionLost:
        // The loss is told here: no wait is due any more, and no character enters, as the world would wait for a
        // server that is gone while the box went with this scene.
        endWaits();
        callOffEntering();
        showMessage({services.gameData.text(kTextConnectionLostBox)}, kConnectionLost, 0xffffffff);
        break;
    case SessionEventKind::CharacterList:
        setCharacterList(event.characters);
        break;
    case SessionEventKind::CharacterCreated:
        creationResult(event);
        break;
    case SessionEventKind::CharacterDeleted:
        deletionResult(event.code);
        break;
    case SessionEventKind::NoticeDD:
        deleteLevelLimit = event.code;
        break;
    case SessionEventKind::NoticeDE:
        classLimit = event.code;
        break;
    case SessionEventKind::Notice:
        // Notices of other types are dropped without a trace.
        if (event.noticeType == 1)
        {
            chatWindow.addMessage({}, codePageToUtf8(event.noticeText), ChatKind::Notice);
        }
        break;
    case SessionEventKind::ServerNotice:
        if (event.serverNotice.kind == ServerNoticeKind::ServerClose && event.serverNotice.byteA == kLogoutToServerList)
        {
            logoutWait = 0;
            services.session.disconnect();
            backToLogin = true;
        }
        break;
    default:
        break;
    }
}

// >>input

void CharacterScene::handleInput(const Input& input, const FrameInfo& frame)
{
    // Events come before input, so a box they raise, such as the one for a lost connection,
    // already takes this frame's clicks and keys.
    handleSessionEvents();

    const UiCanvas& canvas = services.uiCanvas;
    UiMouse mouse = UiMouse::fromFrame(frame, canvas.scaleX, canvas.scaleY);
    // This is worked out before any of the early returns below, so the highlight goes out as soon
    // as something covers the scene.
    hoveredSlot = createSlot == -1 && selectionTakesInput() ? pickSlot(mouse, cameraView(frame)) : -1;

    if (messageBox.visible)
    {
        // The box is drawn over the menu and the options, whose buttons would stand beside it answering nothing.
        menu.visible = false;
        optionsWindow.visible = false;
        const int result = messageBox.handleInput(mouse, input, services.audio);
        // Any other result means the box is still waiting for its answer. OK and Cancel both count
        // as closing it: confirmDeletion is told which one it was, while a lost connection leads
        // to the login either way.
        if (result == MessageBox::kOk || result == MessageBox::kCancel)
        {
            if (messagePurpose == kDeleteConfirmation)
            {
                confirmDeletion(result);
            }
            else if (messagePurpose == kConnectionLost)
            {
                services.session.disconnect();
                backToLogin = true;
            }
            // This runs after the branches above, so a purpose set during confirmDeletion would be
            // overwritten here.
            messagePurpose = kPlainMessage;
        }
        return;
    }
    if (input.pressed[keys::kEscape])
    {
        // Escape first closes the options and, at a second press, opens the menu; the two do not
        // change in one press.
        if (optionsWindow.visible)
        {
            optionsWindow.visible = false;
        }
        else
        {
            menu.visible = !menu.visible;
        }
        services.audio.play(kClickSound);
        return;
    }
    if (optionsWindow.visible)
    {
        optionsWindow.handleClick(mouse, services.settings, services.audio, optionSwitches.data(),
                                  services.window.displayRefreshRate());
        return;
    }
    if (menu.visible)
    {
        const int item = menu.clickedItem(mouse);
        // A click beside the items leaves the menu open, and the return below keeps it from
        // reaching the characters behind.
        if (item == -1)
        {
            return;
        }
        services.audio.play(kClickSound);
        // Any chosen item closes the menu, which is all that kMenuBack needs, so it has no branch
        // of its own.
        menu.visible = false;
        if (item == kMenuQuit)
        {
            // The connection goes with the quit: no answer is awaited any more, whatever was asked before.
            services.session.disconnect();
            endWaits();
            exitCountdown = kExitTicks;
        }
        else if (item == kMenuOtherServer)
        {
            // Once the quit is counting down, the connection has already been closed and there is
            // no server left to ask for a logout.
            if (exitCountdown <= 0)
            {
                services.session.logout(kLogoutToServerList);
                // The wait ends in one of two ways: the ServerClose notice clears it, or
                // tickLogoutWait runs it down and gives the server up.
                logoutWait = WorldScene::kWayBackAnswerTicks;
                // No character joins while a way back waits.
                callOffEntering();
            }
        }
        else if (item == kMenuOptions)
        {
            optionsWindow.open();
        }
        return;
    }
    // While a way back waits, no character is chosen, made or entered.
    if (!selectionTakesInput())
    {
        return;
    }
    // The two tests are separate on purpose of order: should handleSelectionInput change
    // createSlot, the second one sees the new value within the same frame.
    if (createSlot == -1)
    {
        handleSelectionInput(input, mouse);
    }
    if (createSlot >= 0)
    {
        handleCreateInput(input, mouse);
    }
}

bool CharacterScene::wantsTextInput() const
{
    return (messageBox.visible && messageBox.prompt) || createSlot >= 0;
}

bool CharacterScene::overlayOpen() const
{
    return messageBox.visible || menu.visible || optionsWindow.visible;
}

bool CharacterScene::selectionTakesInput() const
{
    return listReceived && exitCountdown <= 0 && logoutWait <= 0 && !overlayOpen();
}

bool CharacterScene::waitSaid() const
{
    // The time already waited is total minus left. The list's wait starts at 375, so it is said
    // from 360 ticks left on, after 15 ticks or 0.6 s; a wait at 0 is not running and says
    // nothing.
    const auto runLong = [](int left, int total) { return left > 0 && total - left >= kWaitWordAfterTicks; };
    return runLong(listWait, kListAnswerTicks) || runLong(logoutWait, WorldScene::kWayBackAnswerTicks) ||
           runLong(createWait, kCreateAnswerTicks);
}

std::unique_ptr<Scene> CharacterScene::nextScene()
{
    // A scene that is quitting hands over to nothing: the program ends at the top of the next frame.
    if (exitCountdown > 0 || quit)
    {
        return nullptr;
    }
    // Entering the world goes before the way back to the login. The slot is checked again because
    // its character is read right below, and an empty slot has none to hand over.
    if (enterWorld && slotOccupied(selectedSlot))
    {
        return std::make_unique<WorldScene>(services, slots[static_cast<std::size_t>(selectedSlot)]->entry);
    }
    if (backToLogin)
    {
        return std::make_unique<LoginScene>(services);
    }
    return nullptr;
}

} // namespace zq
