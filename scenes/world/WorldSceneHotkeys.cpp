// The world scene's hot keys and window keys: auto-click and the camera keys, the toggle windows, the
// character window and the quest list with the room they make, the options window's world toggles, the window
// tests, and the small actions the hero control and the skills call (cast pacing, the weapon swap, the targets
// of an area skill, the whisper name).
#include "scenes/world/WorldSceneHotkeys.hpp"

#include "core/Audio.hpp"
#include "core/FrameInfo.hpp"
#include "core/Input.hpp"
#include "core/SceneServices.hpp"
#include "core/Window.hpp"
#include "data/GameData.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "net/SocialRequests.hpp"
#include "scenes/SceneSounds.hpp"
#include "scenes/world/GameplayRules.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneAcceptBox.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneCornerWindows.hpp"
#include "scenes/world/WorldSceneHelpers.hpp"
#include "scenes/world/WorldSceneInfoPanel.hpp"
#include "scenes/world/WorldSceneMapWindow.hpp"
#include "scenes/world/WorldSceneOptionsWindow.hpp"
#include "windows/ChaosMixWindow.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

constexpr std::size_t kMiddleButton = 1;

constexpr double kAutoclickStep = 0.1;
constexpr int kCharacterMode = 2;
constexpr float kGuildCreationHeading = 112.5f;
// Counts the clicked character too, so at most five others join it.
constexpr std::size_t kMaxAreaTargets = 6;
constexpr float kAreaTargetRadius = 100.0f;

// Which toggle window is about to toggle: the others close first.
constexpr int kTeleportWindow = 0;
constexpr int kEventTimer = 1;
constexpr int kMapWindow = 2;

using scenes::slotType;

} // namespace

// >> Window tests
bool WorldScene::textEntryActive() const
{
    return chatInput.open || socialTextEntryActive();
}

// Any of these being open stops M, H and Tab from closing the other toggle windows; the windows
// themselves get the result as well.
bool WorldScene::sideWindowOpen() const
{
    return inventory.isOpen || characterWindow.open || guildWindowOpen() || partyWindowOpen() || archerWindowOpen() ||
           guildDialogOpen() || eventMenuOpen() || questWindows.dialog.open || questWindows.list.open;
}

// While one of these is open, handleWindowKeys ignores C and T.
bool WorldScene::blockingWindowOpen() const
{
    return tradeWindowOpen() || guildDialogOpen() || archerWindowOpen() || acceptBoxOpen();
}

std::array<bool, 8> WorldScene::openInteractionWindows() const
{
    return {tradeWindowOpen(),
            npcWindow.mode() == kVaultMode,
            chaosMixOpen(),
            archerWindowOpen(),
            npcWindow.mode() == kShopMode,
            eventMenuOpen(),
            questWindows.dialog.open,
            acceptBoxOpen()};
}

std::array<bool, 3> WorldScene::optionToggles() const
{
    // handleOptionsInput relies on this order: index 1 is the auto-attack and index 2 the whisper
    // beep, and only these two reach the stored option byte.
    return {optionSwitches[0], skillList.autoAttackOn(), skillList.whisperBeepOn()};
}

// >> Camera keys and auto-click
void WorldScene::handleCameraKeys(const Input& input, const FrameInfo& frame)
{
    // 1-2. The function keys act on their release.
    if (input.released[keys::function(9)])
    {
        const bool wasOn = hotKeys->autoclickOn;
        hotKeys->autoclickOn = !hotKeys->autoclickOn;
        // Starts the steps from now, so the time the clicking spent switched off is not caught up
        // in step 5.
        hotKeys->autoclickLastStep = frame.time;
        hotKeys->autoclickLatch = false;
        hotKeys->autoclickFiring = false;
        rightClickOnWorld = false;
        // A right button already down at the toggle is ignored until it is let go or pressed anew.
        mouseLatches.right = true;
        noticeBoard.add(wasOn ? "Autoclick Disabled" : "Autoclick Enabled", false);
    }
    if (input.released[keys::function(10)])
    {
        const bool on = cameraController.toggle3D();
        noticeBoard.add(on ? "Camera 3D Enabled" : "Camera 3D Disabled", false);
    }
    if (input.released[keys::function(11)])
    {
        cameraController.reset();
        noticeBoard.add(cameraController.mode3D ? "Camera 3D Restored" : "Camera Zoom Restored", false);
    }

    // 3. The middle button turns the 3D camera, the wheel zooms unless a window took it.
    if (input.buttonPressed[kMiddleButton])
    {
        cameraController.beginDrag(frame.mouseX, frame.mouseY);
    }
    cameraController.drag(frame.mouseX, frame.mouseY);
    if (input.buttonReleased[kMiddleButton])
    {
        cameraController.dragging = false;
        // Step 6 drops this latch in the same frame unless the right button is being held, so it
        // matters only for a right button held through the drag.
        mouseLatches.right = true;
    }
    if (!wheelTaken)
    {
        cameraController.zoom(input.wheel);
    }

    // 4. A left press stops the clicking.
    if (frame.leftPressed != 0 && hotKeys->autoclickFiring)
    {
        // The auto-click itself stays on: the next free step in step 5 starts the clicking again
        // with a fresh click.
        hotKeys->autoclickLatch = false;
        hotKeys->autoclickFiring = false;
        rightClickOnWorld = false;
    }

    // 5. Steps of exactly 0.1 s; the first free step after a busy one gives one fresh right click.
    if (hotKeys->autoclickOn)
    {
        // A slow frame catches up: 0.35 s after the last step it runs three steps and keeps about
        // 0.05 s for the next frame. All of them see the same input, so they give one fresh click
        // at most.
        while (frame.time - hotKeys->autoclickLastStep >= kAutoclickStep)
        {
            // Adding the step instead of storing the frame time keeps the remainder, so the rate
            // does not drift with the frame length.
            hotKeys->autoclickLastStep += kAutoclickStep;
            const bool free = !pointerOverInterface && frame.leftHeld == 0 && frame.leftPressed == 0;
            if (free)
            {
                hotKeys->autoclickFiring = true;
                // The latch lets only the first free step raise a click; later ones just keep the
                // button counted as held through autoclickFiring.
                if (!hotKeys->autoclickLatch)
                {
                    hotKeys->autoclickLatch = true;
                    rightClickOnWorld = true;
                }
            }
            else
            {
                // Clearing the latch is what earns the next free step its fresh click.
                hotKeys->autoclickLatch = false;
                hotKeys->autoclickFiring = false;
                rightClickOnWorld = false;
                mouseLatches.right = true;
            }
        }
    }

    // 6. A right button still held from before a toggle does not count; the clicking stands in for it.
    mouseLatches.right = mouseLatches.right && !input.buttonPressed[kRightButton] && input.buttonHeld[kRightButton];
    // While latched, the real button is left out and only the clicking counts as a hold. Otherwise
    // either of the two is enough.
    if (mouseLatches.right)
    {
        rightHeldOnWorld = hotKeys->autoclickFiring;
    }
    else
    {
        rightHeldOnWorld = rightHeldOnWorld || hotKeys->autoclickFiring;
    }
}

// >> Toggle keys
void WorldScene::closeOtherToggleWindows(int keep)
{
    Audio& audio = services.audio;
    // A window that is already closed stays silent; each one closed here plays its own click.
    if (keep != kTeleportWindow && cornerWindows->teleportWindow.open)
    {
        cornerWindows->teleportWindow.open = false;
        audio.play(kClickSound);
    }
    if (keep != kEventTimer && cornerWindows->eventTimer.open)
    {
        cornerWindows->eventTimer.open = false;
        audio.play(kClickSound);
    }
    if (keep != kMapWindow && mapWindow->miniMap.visible)
    {
        mapWindow->miniMap.visible = false;
        audio.play(kClickSound);
    }
}

void WorldScene::handleToggleKeys(const Input& input)
{
    Audio& audio = services.audio;
    // Refreshed on each call, before the M key below reads it.
    cornerWindows->teleportWindow.enabled = services.gameData.clientInfo.teleportWindowEnabled;
    // Both tests are made once, before the keys, so a window toggled by one key does not change
    // the answer for another key in the same frame. chatLineHadKeys blocks the letters even if the
    // chat line is no longer open.
    const bool entry = textEntryActive() || chatLineHadKeys;
    const bool side = sideWindowOpen();
    const bool free = !entry && !side;

    if (input.pressed[keys::letter('M')])
    {
        // The others close only when this window is free to toggle; otherwise a refused key would
        // still close them.
        if (free && cornerWindows->teleportWindow.enabled)
        {
            closeOtherToggleWindows(kTeleportWindow);
        }
        cornerWindows->teleportWindow.handleClick(entry, side, audio);
    }
    if (input.pressed[keys::letter('H')])
    {
        if (free)
        {
            closeOtherToggleWindows(kEventTimer);
        }
        cornerWindows->eventTimer.handleClick(entry, side, audio);
    }
    if (input.pressed[keys::kTab])
    {
        // In mode 0 the other windows stay open, though the key still reaches toggle.
        if (free && mapWindow->miniMap.mode != 0)
        {
            closeOtherToggleWindows(kMapWindow);
        }
        mapWindow->miniMap.toggle(entry, side, audio);
    }
    // F1 to F4 do not look at the text entry or the side windows, so they work while the player
    // types.
    if (input.pressed[keys::function(1)])
    {
        infoPanel->panel.cycle();
        audio.play(kClickSound);
    }
    if (input.pressed[keys::function(2)])
    {
        chatWindow.toggleNormalChat();
    }
    if (input.pressed[keys::function(3)])
    {
        chatInput.whisperOn = !chatInput.whisperOn;
        audio.play(kClickSound);
    }
    if (input.pressed[keys::function(4)])
    {
        chatWindow.cycleHeight();
        // The changed height needs a new placement, which also depends on whether two panels are
        // open.
        chatWindow.place(twoPanelsOpen());
    }
}

// >> The character window and the quest list
void WorldScene::handleWindowKeys(const Input& input)
{
    // Keys the chat line had in this frame must not open windows as well, so a typed C or T stays
    // text.
    if (chatLineHadKeys || chatInput.open || questWindows.dialog.open || blockingWindowOpen())
    {
        return;
    }
    Audio& audio = services.audio;
    if (input.pressed[keys::letter('C')])
    {
        if (!characterWindow.open)
        {
            // Marked open before room is made and taken back if that is refused, for instance by a
            // vault that is still waiting.
            characterWindow.open = true;
            if (!makeRoomFor(kCharacterMode))
            {
                characterWindow.open = false;
            }
        }
        else
        {
            characterWindow.open = false;
            // Only the closing plays its sounds here. On opening, closeNpcLinkedWindows plays them
            // from within makeRoomFor when no vault or mix window was in the way.
            audio.play(kClickSound);
            audio.play(kWindowSound);
        }
    }
    if (input.pressed[keys::letter('T')])
    {
        questWindows.toggleList(audio,
                                [this]
                                {
                                    hidePartyAndGuildWindows();
                                    // Mode 0 asks for room for the quest list itself: makeRoomFor
                                    // then leaves the list alone and closes the inventory and the
                                    // character window instead.
                                    return makeRoomFor(0);
                                });
    }
}

void WorldScene::toggleCharacterWindow(int button)
{
    if (button == kCharacterButton)
    {
        characterWindow.open = !characterWindow.open;
        if (characterWindow.open)
        {
            // The bar's button opens the window even when nothing could make room for it.
            makeRoomFor(kCharacterMode);
        }
    }
    // Done for any button, so a click on another one still brings the light and the inventory's
    // left panel into line with the window.
    hudBar.setButtonLit(kCharacterButton, characterWindow.open);
    inventory.leftPanel = characterWindow.open;
}

// Clears the space for the character window (kCharacterMode) or the quest list (0). An open vault
// or mix window is dealt with first, and when one closes, the remaining windows are left alone in
// this call. Returns false only when the vault or the mix refuses; the caller must then not open
// its window.
bool WorldScene::makeRoomFor(int mode)
{
    enum class Outcome
    {
        NothingToClose,
        Closed,
        Refused,
    };
    const auto lightBar = [this]
    {
        hudBar.setButtonLit(kPartyButton, partyWindowOpen());
        hudBar.setButtonLit(kGuildButton, guildWindowOpen());
    };
    const auto closeQuestList = [this, mode]
    {
        if (mode != 0)
        {
            questWindows.list.setOpen(false);
        }
    };

    Outcome outcome = Outcome::NothingToClose;
    if (npcWindow.mode() == kVaultMode)
    {
        // A vault still waiting must not be closed. The refusal comes before anything has changed,
        // so only the bar's lights are refreshed.
        if (inventory.waiting)
        {
            lightBar();
            return false;
        }
        closeNpcWindow();
        outcome = Outcome::Closed;
        closeQuestList();
    }
    else if (chaosMixOpen())
    {
        ChaosMixContext context = chaosMixContext();
        // The mix window may refuse to close; the quest list then stays open too, since nothing
        // will take its place.
        if (requestChaosMixClose(context))
        {
            outcome = Outcome::Closed;
            closeQuestList();
        }
        else
        {
            outcome = Outcome::Refused;
        }
    }
    else
    {
        closeQuestList();
    }

    // Reached with this outcome only when neither a vault nor a mix window was open.
    if (outcome == Outcome::NothingToClose)
    {
        if (mode == kCharacterMode)
        {
            hidePartyAndGuildWindows();
        }
        else
        {
            inventory.close();
            characterWindow.open = false;
        }
        closeNpcLinkedWindows();
    }
    lightBar();
    return outcome != Outcome::Refused;
}

// Puts away what belongs to an NPC talk: shop, repair mode, event menu and accept box. It plays
// both window sounds on every call, even when nothing was open.
void WorldScene::closeNpcLinkedWindows()
{
    if (npcWindow.mode() == kShopMode)
    {
        // Only an open shop is reported to the server here; a caller closing another kind of talk
        // sends its own message, as case 6 of closeInteractionWindow does.
        services.session.closeNpcDialog();
        npcWindow.close();
    }
    inventory.repairMode = false;
    closeEventMenu();
    acceptBox->box.close();
    inventory.otherWindow = 0;
    // Restarts the pacing, so a click still held waits out orderDelay before it becomes an order.
    orderCounter = 0;
    services.audio.play(kClickSound);
    services.audio.play(kWindowSound);
}

void WorldScene::openAcceptBox()
{
    // Must come before the open call at the end, because it closes the accept box as well.
    closeNpcLinkedWindows();
    inventory.close();
    characterWindow.open = false;
    hidePartyAndGuildWindows();
    questWindows.list.setOpen(false);
    hudBar.setButtonLit(kPartyButton, false);
    hudBar.setButtonLit(kGuildButton, false);
    acceptBox->box.open();
}

// The action picks what to close, and a value outside 1 to 7 closes nothing. The flag, set when a
// walk caused the closing, also holds back the player's next orders.
void WorldScene::closeInteractionWindow(int action, bool flag, double time)
{
    switch (action)
    {
    case 1:
        // Only the cancel request goes out; this case changes no window itself.
        services.session.send(buildTradeCancel());
        break;
    case 2:
        closeNpcWindow();
        break;
    case 3:
        closeMixWindow();
        break;
    case 4:
        closeEventWindows(time);
        break;
    case 5:
        closeNpcWindow();
        closeEventWindows(0.0);
        break;
    case 6:
        questWindows.dialog.open = false;
        closeNpcLinkedWindows();
        services.session.closeNpcDialog();
        break;
    case 7:
        acceptBox->box.close();
        closeNpcLinkedWindows();
        break;
    default:
        break;
    }
    if (flag)
    {
        // Six ticks pass before the next order, and the left button must be let go first, so the
        // hold that began the walk does not plan another one.
        orderDelay = 6;
        leftHeldOnWorld = false;
        mouseLatches.left = true;
    }
}

void WorldScene::escapeKey()
{
    // The chat line and the menu hold the keyboard, the skill bar's open row waits for a choice, and a window of
    // an NPC talk or a trade is what the player looks at: Escape puts those away before it offers the way out of
    // the game. (The windows' own closing plays their sounds.) The line goes first: an Enter opens it over the
    // menu, and an Escape that closed the menu instead would leave the line to go out with the next Enter.
    const std::int32_t action = firstFlagIndex(openInteractionWindows());
    if (chatInput.open)
    {
        chatInput.close();
    }
    else if (gameMenuShown())
    {
        showGameMenu(false);
    }
    else if (skillBarRowShown())
    {
        // Only a row the player sees: with the interface switched off the first Escape opens the menu.
        closeSkillBarRow();
    }
    else if (action != 0)
    {
        // The flag is false here, so unlike a walk, Escape leaves the order pacing and the held
        // button as they are.
        closeInteractionWindow(action, false, sceneTime);
        return;
    }
    else if (guildDialogOpen())
    {
        // The guild master's dialog stays open while walking, but it is the NPC talk in front of the player.
        cancelGuildDialog();
        return;
    }
    else
    {
        showGameMenu(true);
    }
    services.audio.play(kClickSound);
}

// >> The options window
bool WorldScene::optionsWindowShown() const
{
    return optionsWindow->window.visible;
}

void WorldScene::openOptionsWindow()
{
    optionsWindow->window.open();
}

void WorldScene::closeOptionsWindow()
{
    optionsWindow->window.visible = false;
}

void WorldScene::drawOptionsWindow(UiCanvas& canvas, const UiMouse& mouse)
{
    optionsWindow->window.draw(canvas, mouse, services.gameData, services.settings, services.audio,
                               optionSwitches.data(), services.window.displayRefreshRate());
}

void WorldScene::handleOptionsInput(UiMouse& mouse, const Input& input)
{
    if (input.pressed[keys::kEscape])
    {
        optionsWindow->window.visible = false;
        services.audio.play(kClickSound);
        return;
    }
    const std::array<bool, 3> before = optionToggles();
    // The window edits a copy that starts from the live settings, so comparing it with the first
    // copy shows what the click changed.
    std::array<bool, 3> toggles = before;
    optionsWindow->window.handleClick(mouse, services.settings, services.audio, toggles.data(),
                                      services.window.displayRefreshRate());
    optionSwitches = toggles;
    // A change of the first toggle alone is kept in optionSwitches and stores no option byte.
    if (toggles[1] != before[1] || toggles[2] != before[2])
    {
        // Each setting has one bit for on and another for off: beep 4 or 8, auto-attack 1 or 2.
        // Both on gives 5, both off gives 10, and beep on with auto-attack off gives 6.
        storeOptionByte(static_cast<std::uint8_t>((toggles[2] ? 4 : 8) | (toggles[1] ? 1 : 2)));
    }
}

// >> Per tick
void WorldScene::tradeAndGuildTick()
{
    tickTradeWindow();
    if (guildTextEntryActive())
    {
        // Set again on each tick while guild text is being entered, so a heading changed elsewhere
        // does not last.
        heroMovement.heading = kGuildCreationHeading;
    }
}

// >> Actions for the hero control and the skills
bool WorldScene::castReady(double interval)
{
    // The absolute difference lets a cast through even if sceneTime has jumped back by more than
    // the interval. A gap of exactly the interval is still too short.
    if (std::abs(sceneTime - hotKeys->lastCastTime) > interval)
    {
        // A true answer uses up the interval, so ask once per cast; a second call in the same tick
        // returns false for any interval of zero or more.
        hotKeys->lastCastTime = sceneTime;
        return true;
    }
    return false;
}

// Moves a melee weapon from slot 1 to an empty slot 0. Returns true only when the move went
// through, and false both when none was needed and when it failed.
bool WorldScene::swapWeaponBeforeAttack()
{
    const Inventory& items = inventory.inventory;
    if (!emptyRightMeleeLeft(slotType(items, 0), slotType(items, 1)))
    {
        return false;
    }
    if (!inventory.equipFromBag(1, 0, services.session))
    {
        return false;
    }
    // executeOrders judges the hands by heroLook, not by the inventory, so without this refresh it
    // would ask for the swap again.
    refreshHeroLook();
    return true;
}

// Casts the current skill towards a character: the clicked id leads the list, then come those
// found around two points taken between the hero and the target. An id that is no longer known
// sends nothing.
void WorldScene::castAreaSkillAt(std::uint16_t id)
{
    const WorldCharacter* target = characters.find(id);
    if (target == nullptr)
    {
        return;
    }
    const Vec3 from{heroMovement.x, heroMovement.y, heroMovement.z};
    const Vec3 to{target->movement.x, target->movement.y, target->movement.z};
    const std::array<Vec3, 2> points = pointsTowards(from, to);
    const std::uint16_t player = heroTargetPlayerOrNone();
    std::vector<std::uint16_t> targets{id};
    for (const Vec3& point : points)
    {
        for (const std::uint16_t near : characters.findInRadius(point, kAreaTargetRadius, player, kMaxAreaTargets))
        {
            // Both circles can find the same character, and also the clicked one, so each id is
            // checked before it is added. The search limit holds per point, hence the size test
            // for the whole list.
            if (targets.size() < kMaxAreaTargets && std::find(targets.begin(), targets.end(), near) == targets.end())
            {
                targets.push_back(near);
            }
        }
    }
    const Vec3& far = points[1];
    // A cell is 100 units wide and the fraction is cut off: 12350 gives cell 123.
    const auto cellX = static_cast<std::uint8_t>(static_cast<std::int32_t>(far.x / 100.0f));
    const auto cellY = static_cast<std::uint8_t>(static_cast<std::int32_t>(far.y / 100.0f));
    services.session.castAreaSkill(static_cast<std::uint8_t>(currentSkill()), cellX, cellY, hotKeys->areaSkillSerial++,
                                   targets);
}

// With the chat line open, a right click on a selected character in a safe zone puts its name in
// the whisper field.
void WorldScene::takeWhisperName()
{
    if (!chatInput.open || !heroInSafeZone() || !characterSelected || !rightClickOnWorld)
    {
        return;
    }
    // The click is used up before the lookup, so it is gone even when the character is not found.
    // heroStep calls this ahead of the attack step, which therefore no longer sees it.
    rightClickOnWorld = false;
    const WorldCharacter* clicked = characters.find(selectedCharacter);
    if (clicked == nullptr)
    {
        return;
    }
    // Only a player brings its own display name; for the other kinds the name is looked up by type
    // in the game data.
    chatInput.whisperName.setText(clicked->kind == CharacterPlayer ? clicked->displayName
                                                                   : services.gameData.npcName(clicked->type));
    services.audio.play(kClickSound);
}

float WorldScene::boldTextWidthUi(std::string_view text) const
{
    // The canvas measures in interface units already.
    return services.uiCanvas.boldTextWidth(text);
}

} // namespace zq
