// The world scene's input step: the session's events first, then the keyboard and the mouse offered to the
// modal boxes, the windows, the chat line and the interface bar in a fixed order, and what none of them took
// goes to the world view. A widget that uses the click clears it, so later receivers no longer see it.
#include "app/core/Audio.hpp"
#include "app/core/FrameInfo.hpp"
#include "app/core/Input.hpp"
#include "app/core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "scenes/SceneInterface.hpp"
#include "scenes/SceneSounds.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "ui/UiMouse.hpp"

#include <cmath>
#include <utility>

namespace zq
{

namespace
{

constexpr int kReconnectText = 402;
constexpr int kInventoryButton = 3;
constexpr int kMenuClose = 384;
constexpr int kEventEntryMode = 3;
constexpr int kMixGroupChoice = 1;      // the mix window's first dialog
constexpr float kInterfaceTop = 432.0f; // the HUD bar starts here: nothing below reaches the world
constexpr float kRayStep = 20.0f;
constexpr float kRayReach = 6000.0f;
constexpr int kRayHalvings = 8;

} // namespace

void WorldScene::handleInput(const Input& input, const FrameInfo& frame)
{
    frameClock = frame.time;
    const bool rememberedLeft = leftClickOnWorld;
    const bool rememberedRight = rightClickOnWorld;
    leftClickOnWorld = false;
    rightClickOnWorld = false;
    worldStepReached = false;

    routeInput(input, frame);

    WorldMouseInput mouse;
    mouse.inWorld = worldStepReached;
    mouse.overInterface = pointerOverInterface;
    mouse.leftPressed = frame.leftPressed != 0;
    mouse.leftHeld = frame.leftHeld != 0;
    mouse.rightPressed = input.buttonPressed[kRightButton];
    mouse.rightHeld = input.buttonHeld[kRightButton];
    mouse.worldClick = leftClickOnWorld;
    mouse.worldHeld = leftHeldOnWorld;
    mouse.rightClick = rightClickOnWorld;
    mouse.rightHold = rightHeldOnWorld;
    const WorldMouseResult result = arbitrateWorldMouse(mouse, mouseLatches);
    pointerOverInterface = result.overInterface;
    leftHeldOnWorld = result.worldHeld;
    rightHeldOnWorld = result.rightHold;
    // A world click that the hero step has not taken yet stays while the world keeps the mouse.
    leftClickOnWorld = result.worldClick || (worldStepReached && rememberedLeft);
    rightClickOnWorld = result.rightClick || (worldStepReached && rememberedRight);
    if (result.resetOrders)
    {
        orderCounter = 0;
        orderDelay = 6;
    }

    if (world)
    {
        handleCameraKeys(input, frame);
    }
}

void WorldScene::routeInput(const Input& input, const FrameInfo& frame)
{
    Audio& audio = services.audio;
    ServerSession& session = services.session;

    // 1-2. The session's events, then the pieces that buildings killed or coffins rising left on their bodies.
    handleSessionEvents();
    const bool mapLoaded = world.has_value(); // the events may have loaded the first map
    if (mapLoaded)
    {
        scatterBuildingPieces();
    }

    // 3. While the session reconnects, the box says so and a map change ends the lost state; not while the game
    // counts down to its end (a quit carried out at the loss).
    if (session.reconnect().running() && !messageBox.visible && exitCountdown <= 0)
    {
        messageBox.show({services.gameData.text(kReconnectText)}, 0xFFFFFFFFu, false);
        connectionLost = true;
        connectionRearmed = true;
    }

    // At a low frame rate the Enter that opens or sends the chat line and the letters typed around it arrive in
    // one frame; none of those letters is a hot key.
    const bool enter = input.pressed[keys::kReturn] || input.pressed[keys::kKeypadEnter];
    chatLineHadKeys = chatInput.open || (mapLoaded && enter && !guildTextEntryActive() &&
                                         eventWindows.dialog.box.mode != kEventEntryMode);

    // 4. The toggle keys.
    if (mapLoaded)
    {
        handleToggleKeys(input);
    }

    // 5. The interface mouse.
    UiMouse mouse = UiMouse::fromFrame(frame, services.uiCanvas.scaleX, services.uiCanvas.scaleY);
    const bool overSideWindow = mapLoaded && mouse.x >= viewWidth();

    // 6. The modal chain: the first box that applies takes the whole input. What answers is what the player sees on
    // top: the game menu, opened before the box came, closes, and the views drawn over the boxes stand aside while
    // one holds the input (prepareMapAndInfo).
    boxHoldingInput = routeModalBoxes(mouse, input, mapLoaded);
    if (boxHoldingInput != ModalBox::None)
    {
        gameMenu.visible = false;
        return;
    }

    // 7-8. Escape, which closes what is open in front of the world or opens the game menu, and the chat line. The
    // frame's keys and letters are taken in the order they came, so that a quick burst does what it does typed
    // slowly: letters typed before an Enter go out with the line it sends, those after the Enter that opens the
    // line go into it, an Escape between them closes the line it finds and leaves the next Enter its own, and an
    // arrow that picks the whisper's name (or a page key) acts before an Enter typed after it.
    const bool chatTakesKeys = mapLoaded && !guildTextEntryActive();
    const bool enterToggles = chatTakesKeys && eventWindows.dialog.box.mode != kEventEntryMode;
    const bool typing = chatTakesKeys && (!enter || enterToggles);
    bool escaped = false;
    input.walkPieces(
        [enterToggles, chatTakesKeys](int key)
        {
            return key == keys::kEscape || (enterToggles && (key == keys::kReturn || key == keys::kKeypadEnter)) ||
                   (chatTakesKeys && isChatKey(key));
        },
        [&](const Input& piece)
        {
            if (typing)
            {
                chatInput.handleInput(piece, services.uiCanvas);
            }
        },
        [&](int key)
        {
            if (key == keys::kEscape)
            {
                escapeKey();
                escaped = true;
            }
            else if (isChatKey(key))
            {
                chatKey(key);
            }
            else if (std::optional<OutgoingChat> line = chatInput.toggleOrSubmit())
            {
                submitChatLine(*line);
            }
        });
    // A frame with an Escape ends here, as one with the Escape alone does.
    if (escaped)
    {
        return;
    }
    const bool menuOpen = gameMenu.visible;
    if (mapLoaded)
    {
        fireMacro(input);
    }

    // 9. The chat window, then a right click on a balloon's name fills the whisper field. One on an NPC's balloon
    // fills nothing and stays the balloon's: the world would take the name of the NPC under it instead.
    bool overChat = false;
    bool chatUsedClick = false;
    if (mapLoaded && !menuOpen)
    {
        chatUsedClick = chatWindowMouse(mouse, input, overChat);
        if (!chatUsedClick)
        {
            if (std::optional<std::string> name =
                    balloons.speakerAt(mouse, input.buttonPressed[kRightButton], balloonHero()))
            {
                chatInput.whisperName.setText(*name);
                audio.play(kClickSound);
                chatUsedClick = true;
            }
            else if (input.buttonPressed[kRightButton] && balloons.anyUnder(mouse, balloonHero()))
            {
                chatUsedClick = true;
            }
        }
    }

    // 10-11. Ctrl, and the window keys.
    ctrlHeld = input.ctrlHeld();
    if (mapLoaded)
    {
        if (!menuOpen && !chatLineHadKeys && !chatInput.open && !questWindows.dialog.open && !blockingWindowOpen() &&
            (input.pressed[keys::letter('I')] || input.pressed[keys::letter('V')]))
        {
            inventory.toggle(audio);
            if (inventory.isOpen)
            {
                closeSocialWindows();
            }
        }
        if (!menuOpen)
        {
            handleWindowKeys(input);
            if (!chatLineHadKeys && !chatInput.open)
            {
                toggleRepairMode(input);
                socialWindowKeys(input);
            }
        }
    }

    // 12. The hero's values the inventory checks items against.
    const HeroProfile profile{character.classCode & 7,      character.classCode >> 3,      session.heroStats().level,
                              session.heroStats().strength, session.heroStats().dexterity, session.heroStats().energy};
    inventory.setHeroStats(profile, mapLoaded ? world->mapNumber : 0);

    // 13. The event, side and social windows.
    bool sideTook = false;
    bool itemWindowTook = false;
    bool socialTook = false;
    if (mapLoaded && !menuOpen)
    {
        sideTook = handleEventWindowsMouse(mouse, input);
        sideTook = handleSideWindowMouse(mouse, input.wheel) || sideTook;
        socialTook = socialWindowsInput(mouse, input);
    }

    // 14. What the inventory needs to know of the other windows.
    inventory.otherWindow = archerWindow.state.mode != 0 ? 3 : chaosMix.isOpen ? 4 : npcWindow.mode();
    inventory.archerOpen = archerWindow.state.mode != 0;
    inventory.vaultLocked = npcWindow.mode() == kVaultMode && npcWindow.locked && !npcWindow.unlocked;
    inventory.chaosMixing = chaosMix.isMixing();
    // While the hero fades out for a teleport, nothing is taken off and no scroll is read.
    inventory.equipmentLocked = teleportFadeOut;

    // 15. The item windows.
    if (mapLoaded && !menuOpen)
    {
        itemWindowTook = npcWindow.handleMouse(mouse, inventory, session, audio);
        ChaosMixContext context = chaosMixContext();
        itemWindowTook = handleChaosMixMouse(mouse, context) || itemWindowTook;
        inventory.groundCell = groundCellUnderMouse(frame);
        itemWindowTook = inventory.handleMouse(mouse, session, audio) || itemWindowTook;
        if (input.buttonPressed[kRightButton] && !quickMoveFromBox(mouse))
        {
            itemWindowTook = inventory.handleRightClick({mouse.x, mouse.y}, session, audio) || itemWindowTook;
        }
        // An item dropped out of a locked vault waits in the hand for the PIN.
        if (const std::optional<std::int32_t> slot = std::exchange(inventory.deferredMoveSlot, std::nullopt))
        {
            npcWindow.deferItemWithdrawal(*slot, inventory);
        }
    }

    // 16. The inventory's item request and the ground items. (The NPC window asks for an amount from its own
    // buttons and takes it in its dialog step, so nothing of it is left for here.)
    {
        ItemUseContext context{itemMessageBox, inventory, session, audio, chatWindow, services.gameData};
        takeItemUseRequest(context);
    }
    itemInput(input, frame);

    // 17. Windows that close with the inventory, and what item moves left behind.
    if (npcWindow.mode() != 0 && !inventory.isOpen)
    {
        closeNpcWindow();
    }
    if (chaosMix.isOpen && !inventory.isOpen)
    {
        inventory.open(audio, false);
        closeMixWindow();
    }
    printMixMessages();
    if (inventory.takeEquipmentChanged())
    {
        refreshHeroLook();
    }
    returnTakenItem();

    // 18. The interface bar and the chat line's own click.
    if (mapLoaded && !menuOpen && !sideTook && !socialTook && !itemWindowTook && !questWindows.dialog.open &&
        !blockingWindowOpen())
    {
        // A hidden bar's buttons take no click.
        const int button = hudHidden() ? 0 : hudBar.click(mouse, audio);
        if (button == kInventoryButton)
        {
            inventory.toggle(audio);
            if (inventory.isOpen)
            {
                closeSocialWindows();
            }
        }
        toggleCharacterWindow(button);
        toggleSocialWindow(button);
    }
    if (!menuOpen)
    {
        chatInput.handleClick(mouse, audio);
    }
    // Windows close from events and dialogs too, also while the bar cannot be clicked.
    hudBar.setButtonLit(kInventoryButton, inventory.isOpen);
    hudBar.setButtonLit(kCharacterButton, characterWindow.open);

    // 19. The skill bar.
    bool skillBarTook = false;
    if (mapLoaded && !menuOpen)
    {
        skillBarTook = skillBarInput(mouse, input);
    }

    // 20. What is left reaches the world.
    pointerOverInterface = mouse.y >= kInterfaceTop || menuOpen || skillBarTook || itemWindowTook || sideTook ||
                           socialTook || overSideWindow || overChat;
    worldStepReached = true;
    rightHeldOnWorld = input.buttonHeld[kRightButton] && !menuOpen;
    rightClickOnWorld = rightClickOnWorld || (input.buttonPressed[kRightButton] && !menuOpen && !chatUsedClick);
    acceptBoxPressLatch = acceptBoxPressLatch && frame.leftHeld != 0;
    leftHeldOnWorld = frame.leftHeld != 0 && !menuOpen && !acceptBoxPressLatch;
    leftClickOnWorld = leftClickOnWorld || (mouse.clicked && !pointerOverInterface);
    shiftHeld = input.shiftHeld();
    mouseCell = mapLoaded ? groundCellUnderMouse(frame) : std::nullopt;

    // 21. The target under the mouse.
    if (mapLoaded)
    {
        pickUnderMouse(frame);
    }

    // 22. Where the hero step looks at the mouse.
    interfaceMouseX = frame.mouseX / services.uiCanvas.scaleX;
    interfaceMouseY = frame.mouseY / services.uiCanvas.scaleY;

    // 23. The game menu's items.
    handleGameMenu(mouse);
}

WorldScene::ModalBox WorldScene::routeModalBoxes(UiMouse& mouse, const Input& input, bool mapLoaded)
{
    Audio& audio = services.audio;
    ServerSession& session = services.session;
    const bool escape = input.pressed[keys::kEscape];
    // The message box is drawn over every window; the options, whose buttons would stand beside it answering
    // nothing, close.
    if (messageBox.visible)
    {
        optionsWindow.visible = false;
        const int answer = messageBox.handleInput(mouse, input, audio);
        if ((answer == MessageBox::kOk || answer == MessageBox::kCancel) && connectionLost)
        {
            session.disconnect();
            quitFlag = true;
        }
        return ModalBox::Message;
    }
    if (handleEventMessageBox(mouse, input))
    {
        return ModalBox::Event;
    }
    if (optionsWindow.visible)
    {
        handleOptionsInput(mouse, input);
        return ModalBox::Options;
    }
    // The accept box's confirmation answers Escape itself: it cancels the confirmation.
    const bool confirmationTakesEscape = acceptBox.isOpen && acceptBox.confirming && acceptBox.numberPad.purpose == 0;
    const bool dismissing = (npcWindow.dialogOpen() || acceptBox.modal()) &&
                            (gameMenu.visible || (escape && !inventory.hand.has_value() && !confirmationTakesEscape));
    if (acceptBox.modal() && !dismissing)
    {
        handleAcceptBoxResult(acceptBox.handleInput(mouse, input, session, audio));
        return ModalBox::Accept;
    }
    if (npcWindow.dialogOpen() && !dismissing)
    {
        npcWindow.handleDialogInput(mouse, input, inventory, session, audio);
        if (std::optional<std::string> text = npcWindow.takeMessage())
        {
            messageBox.show({std::move(*text)}, 0xFFFFFFFFu, true);
        }
        return ModalBox::NpcDialog;
    }
    if (itemMessageBox.mode != 0)
    {
        ItemUseContext context{itemMessageBox, inventory, session, audio, chatWindow, services.gameData};
        handleItemMessageBox(mouse, input, npcWindow.mode() == kVaultMode, tradeWindow.isOpen, context);
        return ModalBox::Item;
    }
    // The group choice has no cancel button: Escape there puts the mix window away (step 7), as it does once a
    // group is chosen.
    if (chaosMix.dialog != 0 && !(escape && chaosMix.dialog == kMixGroupChoice))
    {
        ChaosMixContext context = chaosMixContext();
        if (handleChaosMixDialogs(mouse, input, context))
        {
            return ModalBox::MixDialog;
        }
    }
    if (mapLoaded && answerSocialBox(mouse, input))
    {
        return ModalBox::Request;
    }
    return ModalBox::None;
}

void WorldScene::scatterBuildingPieces()
{
    const std::vector<Vec3>& coffins = characters.gatePointsKind60.take();
    const std::vector<Vec3>& gates = characters.gatePoints.take();
    if (coffins.empty() && gates.empty())
    {
        return;
    }
    const SkillEffectWorld effects = effectWorld();
    skillEffects.randomCoffins(coffins, effects);
    skillEffects.scatterGateFragments(gates, effects);
}

ChaosMixContext WorldScene::chaosMixContext()
{
    return {chaosMix, inventory, services.session, services.audio, chatWindow, services.gameData};
}

void WorldScene::printMixMessages()
{
    ChaosMixContext context = chaosMixContext();
    drainChaosMixMessages(context);
}

void WorldScene::closeMixWindow()
{
    ChaosMixContext context = chaosMixContext();
    requestChaosMixClose(context);
    drainChaosMixMessages(context);
}

void WorldScene::handleGameMenu(UiMouse& mouse)
{
    if (!gameMenu.visible)
    {
        return;
    }
    const int item = gameMenu.clickedItem(mouse);
    if (item < 0)
    {
        return;
    }
    services.audio.play(kClickSound);
    gameMenu.visible = false;
    if (item == kMenuOptions)
    {
        optionsWindow.open();
    }
    else if (item != kMenuClose)
    {
        requestLogout(item);
    }
}

std::optional<WorldRay> WorldScene::mouseRay(const FrameInfo& frame) const
{
    const RenderView view = camera(frame);
    const float dx = frame.mouseX - static_cast<float>(view.viewportX);
    const float dy = frame.mouseY - static_cast<float>(view.viewportY);
    const auto width = static_cast<float>(view.viewportWidth);
    const auto height = static_cast<float>(view.viewportHeight);
    if (dx < 0.0f || dy < 0.0f || dx >= width || dy >= height)
    {
        return std::nullopt;
    }
    const float k = std::tan(20.0f * 0.017453292f);
    const float a = (dx / width * 2.0f - 1.0f) * k * width / height;
    const float b = (1.0f - dy / height * 2.0f) * k;
    const auto row = [&view](int i)
    {
        const auto at = [&view](int index) { return view.view.m[static_cast<std::size_t>(index)]; };
        return Vec3{at(i), at(i + 4), at(i + 8)};
    };
    WorldRay ray;
    ray.direction = normalize(a * row(0) + b * row(1) - row(2));
    ray.origin = eyePosition(heroMovement.positionAt(interpolationFactor(frame)));
    return ray;
}

std::optional<GroundCell> WorldScene::groundCellUnderMouse(const FrameInfo& frame) const
{
    if (!world)
    {
        return std::nullopt;
    }
    const std::optional<WorldRay> ray = mouseRay(frame);
    if (!ray)
    {
        return std::nullopt;
    }
    Vec3 above = ray->origin;
    for (float d = kRayStep; d < kRayReach; d += kRayStep)
    {
        Vec3 below = ray->origin + ray->direction * d;
        if (world->heightAt(below.x, below.y) < below.z)
        {
            above = below;
            continue;
        }
        // Narrow the crossing down, keeping the half whose end is still under the ground.
        for (int i = 0; i < kRayHalvings; ++i)
        {
            const Vec3 middle = (above + below) * 0.5f;
            if (world->heightAt(middle.x, middle.y) >= middle.z)
            {
                below = middle;
            }
            else
            {
                above = middle;
            }
        }
        const auto cellX = static_cast<std::int32_t>(below.x / 100.0f);
        const auto cellY = static_cast<std::int32_t>(below.y / 100.0f);
        if (cellX < 0 || cellX > 255 || cellY < 0 || cellY > 255)
        {
            return std::nullopt;
        }
        return GroundCell{cellX, cellY};
    }
    return std::nullopt;
}

} // namespace zq
