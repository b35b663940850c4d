// The world scene's input step: the session's events first, then the keyboard and the mouse offered to the
// modal boxes, the windows, the chat line and the interface bar in a fixed order, and what none of them took
// goes to the world view. A widget that uses the click clears it, so later receivers no longer see it.
#include "core/Audio.hpp"
#include "core/FrameInfo.hpp"
#include "core/Input.hpp"
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "scenes/SceneInterface.hpp"
#include "scenes/SceneSounds.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneChaosMix.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneGameMenu.hpp"
#include "scenes/world/WorldSceneLeave.hpp"
#include "ui/UiMouse.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace zq
{

namespace
{

constexpr int kInventoryButton = 3;
constexpr int kMixGroupChoice = 1;      // the mix window's first dialog
constexpr float kInterfaceTop = 432.0f; // the HUD bar starts here: nothing below reaches the world
constexpr float kRayStep = 20.0f;
constexpr float kRayReach = 6000.0f;
constexpr int kRayHalvings = 8;

/// The frame's values the rows of the input routing read and leave for the rows after them.
struct InputRoute
{
    const Input& input;
    const FrameInfo& frame;
    UiMouse mouse;
    bool mapLoaded = false;
    bool enter = false;
    bool escape = false;
    bool overSideWindow = false;
    bool menuOpen = false;      ///< the game menu as the Escape step left it
    bool overChat = false;      ///< the mouse is over the chat window
    bool chatUsedClick = false; ///< the chat window or a balloon used the right click
    bool windowTook = false;    ///< a window took the mouse: the bar and the world see no click
};

/// What a row of the routing needs before it runs.
enum class RouteNeeds : std::uint8_t
{
    Always,
    Map,
    MenuClosed,
    MapMenuClosed,
};

/// What a row's answer means.
enum class RouteKind : std::uint8_t
{
    Box,    ///< a modal box: true when it took the whole input; it holds it, and the routing ends there
    Ends,   ///< true ends the routing
    Window, ///< whether it took the mouse; every later window still runs
    Step,   ///< its answer is not read
};

struct RouteRow
{
    std::string_view name;
    RouteNeeds needs;
    RouteKind kind;
    WorldSceneState::ModalBox box; ///< the box a Box row holds the input with
    bool (*run)(WorldScene&, InputRoute&);

    bool appliesTo(const InputRoute& route) const
    {
        const bool map = route.mapLoaded || needs == RouteNeeds::Always || needs == RouteNeeds::MenuClosed;
        const bool menu = !route.menuOpen || needs == RouteNeeds::Always || needs == RouteNeeds::Map;
        return map && menu;
    }
};

/// The Box rows come in ModalBox's order, the one the drawing's boxBefore reads.
template <std::size_t N> constexpr bool boxesInChainOrder(const std::array<RouteRow, N>& rows)
{
    auto last = WorldSceneState::ModalBox::None;
    for (const RouteRow& row : rows)
    {
        if (row.kind != RouteKind::Box)
        {
            continue;
        }
        if (row.box <= last)
        {
            return false;
        }
        last = row.box;
    }
    return true;
}

} // namespace

void WorldScene::handleInput(const Input& input, const FrameInfo& frame)
{
    frameClock = frame.time;
    const bool rememberedLeft = leftClickOnWorld;
    const bool rememberedRight = rightClickOnWorld;
    leftClickOnWorld = false;
    rightClickOnWorld = false;
    worldStepReached = false;
    wheelTaken = false;

    // At a low frame rate a quick burst comes in one frame: each Enter and Escape in it is routed as a frame of its
    // own, and so are the keys between them, so that a hot key typed before the Enter that opens the line, after the
    // one that sends it or after an Escape acts as it does typed slowly. The click goes with the first part.
    const std::vector<Input> parts = input.typedApart(
        [](int key) { return key == keys::kReturn || key == keys::kKeypadEnter || key == keys::kEscape; });
    if (parts.empty())
    {
        routeInput(input, frame);
    }
    else
    {
        FrameInfo later = frame;
        later.leftPressed = 0;
        later.doubleClick = 0;
        for (std::size_t i = 0; i < parts.size(); ++i)
        {
            routeInput(parts[i], i == 0 ? frame : later);
        }
    }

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

// >> The rows of the routing
// One function a row, in the table's order (routeInput below). Each answers what its kind asks: a Box row whether
// its box took the whole input, the Ends row whether the routing ends, a Window row whether its window took the
// mouse; a Step row's answer is not read.
struct WorldScene::InputRows
{
    // The modal boxes' Escape: the accept box and the NPC window's dialogs do not answer it (nor anything while the
    // game menu is open); the Escape step closes them instead. The accept box's confirmation answers Escape itself:
    // it cancels the confirmation.
    static bool dismissing(const WorldScene& s, bool escape)
    {
        return (s.npcWindow.dialogOpen() || s.acceptBoxModal()) &&
               (s.gameMenu->menu.visible || (escape && !s.inventory.hand.has_value() && !s.acceptBoxTakesEscape()));
    }

    // The inventory opened by its key or its bar button puts the social windows away.
    static void toggleInventory(WorldScene& s)
    {
        s.inventory.toggle(s.services.audio);
        if (s.inventory.isOpen)
        {
            s.closeSocialWindows();
        }
    }

    // The message box is drawn over every window; the options, whose buttons would stand beside it answering
    // nothing, close.
    static bool answerMessageBox(WorldScene& s, InputRoute& r)
    {
        if (!s.messageBox.visible)
        {
            return false;
        }
        s.closeOptionsWindow();
        const int answer = s.messageBox.handleInput(r.mouse, r.input, s.services.audio);
        if ((answer == MessageBox::kOk || answer == MessageBox::kCancel) && s.connectionLost)
        {
            s.services.session.disconnect();
            s.quitFlag = true;
        }
        return true;
    }

    static bool answerEventBox(WorldScene& s, InputRoute& r) { return s.handleEventMessageBox(r.mouse, r.input); }

    static bool answerOptions(WorldScene& s, InputRoute& r)
    {
        if (!s.optionsWindowShown())
        {
            return false;
        }
        s.handleOptionsInput(r.mouse, r.input);
        return true;
    }

    static bool answerAcceptBox(WorldScene& s, InputRoute& r)
    {
        if (!s.acceptBoxModal() || dismissing(s, r.escape))
        {
            return false;
        }
        s.handleAcceptBoxInput(r.mouse, r.input);
        return true;
    }

    static bool answerNpcDialog(WorldScene& s, InputRoute& r)
    {
        if (!s.npcWindow.dialogOpen() || dismissing(s, r.escape))
        {
            return false;
        }
        s.npcWindow.handleDialogInput(r.mouse, r.input, s.inventory, s.services.session, s.services.audio);
        if (std::optional<std::string> text = s.npcWindow.takeMessage())
        {
            s.messageBox.show({std::move(*text)}, 0xFFFFFFFFu, true);
        }
        return true;
    }

    static bool answerItemBox(WorldScene& s, InputRoute& r)
    {
        if (s.chaosMix->itemBox.mode == 0)
        {
            return false;
        }
        ItemUseContext context = s.itemUseContext();
        handleItemMessageBox(r.mouse, r.input, s.npcWindow.mode() == kVaultMode, s.tradeWindowOpen(), context);
        return true;
    }

    // The group choice has no cancel button: Escape there puts the mix window away (the Escape step), as it
    // does once a group is chosen. A dialog that did not take the input leaves it to the rows after it.
    static bool answerMixDialogs(WorldScene& s, InputRoute& r)
    {
        if (s.chaosMix->window.dialog == 0 || (r.escape && s.chaosMix->window.dialog == kMixGroupChoice))
        {
            return false;
        }
        ChaosMixContext context = s.chaosMixContext();
        return handleChaosMixDialogs(r.mouse, r.input, context);
    }

    static bool answerRequestBoxes(WorldScene& s, InputRoute& r) { return s.answerSocialBox(r.mouse, r.input); }

    // Escape, which closes what is open in front of the world or opens the game menu, and the chat line. The
    // frame's keys and letters are taken in the order they came, so that a quick burst does what it does typed
    // slowly: letters typed before an Enter go out with the line it sends, those after the Enter that opens
    // the line go into it, an Escape between them closes the line it finds and leaves the next Enter its own,
    // and an arrow that picks the whisper's name (or a page key) acts before an Enter typed after it. A frame
    // with an Escape ends here, as one with the Escape alone does.
    static bool escapeAndChatLine(WorldScene& s, InputRoute& r)
    {
        const bool chatTakesKeys = r.mapLoaded && !s.guildTextEntryActive();
        const bool enterToggles = chatTakesKeys && !s.eventTableShown();
        const bool typing = chatTakesKeys && (!r.enter || enterToggles);
        bool escaped = false;
        r.input.walkPieces(
            [enterToggles, chatTakesKeys](int key)
            {
                return key == keys::kEscape || (enterToggles && (key == keys::kReturn || key == keys::kKeypadEnter)) ||
                       (chatTakesKeys && isChatKey(key));
            },
            [&](const Input& piece)
            {
                if (typing)
                {
                    s.chatInput.handleInput(piece, s.services.uiCanvas);
                }
            },
            [&](int key)
            {
                if (key == keys::kEscape)
                {
                    s.escapeKey();
                    escaped = true;
                }
                else if (isChatKey(key))
                {
                    s.chatKey(key);
                }
                else if (std::optional<OutgoingChat> line = s.chatInput.toggleOrSubmit())
                {
                    s.submitChatLine(*line);
                }
            });
        return escaped;
    }

    // From here on the game menu's state is the one the Escape step left.
    static bool noteMenuState(WorldScene& s, InputRoute& r)
    {
        r.menuOpen = s.gameMenu->menu.visible;
        return false;
    }

    static bool fireMacros(WorldScene& s, InputRoute& r)
    {
        s.fireMacro(r.input);
        return false;
    }

    // The chat window, then a right click on a balloon's name fills the whisper field. One on an NPC's balloon
    // fills nothing and stays the balloon's: the world would take the name of the NPC under it instead.
    static bool chatWindowAndBalloons(WorldScene& s, InputRoute& r)
    {
        r.chatUsedClick = s.chatWindowMouse(r.mouse, r.input, r.overChat);
        if (r.chatUsedClick)
        {
            return false;
        }
        const bool right = r.input.buttonPressed[kRightButton];
        if (std::optional<std::string> name = s.balloons.speakerAt(r.mouse, right, s.balloonHero()))
        {
            s.chatInput.whisperName.setText(*name);
            s.services.audio.play(kClickSound);
            r.chatUsedClick = true;
        }
        else if (right && s.balloons.anyUnder(r.mouse, s.balloonHero()))
        {
            r.chatUsedClick = true;
        }
        return false;
    }

    static bool noteCtrl(WorldScene& s, InputRoute& r)
    {
        s.ctrlHeld = r.input.ctrlHeld();
        return false;
    }

    static bool inventoryKey(WorldScene& s, InputRoute& r)
    {
        if (!s.chatLineHadKeys && !s.chatInput.open && !s.questWindows.dialog.open && !s.blockingWindowOpen() &&
            (r.input.pressed[keys::letter('I')] || r.input.pressed[keys::letter('V')]))
        {
            toggleInventory(s);
        }
        return false;
    }

    static bool windowKeys(WorldScene& s, InputRoute& r)
    {
        s.handleWindowKeys(r.input);
        if (!s.chatLineHadKeys && !s.chatInput.open)
        {
            s.toggleRepairMode(r.input);
            s.socialWindowKeys(r.input);
        }
        return false;
    }

    // The hero's values the inventory checks items against.
    static bool heroValues(WorldScene& s, InputRoute& r)
    {
        const HeroStats& stats = s.services.session.heroStats();
        const HeroProfile profile{s.character.classCode & 7,
                                  s.character.classCode >> 3,
                                  stats.level,
                                  stats.strength,
                                  stats.dexterity,
                                  stats.energy};
        s.inventory.setHeroStats(profile, r.mapLoaded ? s.world->mapNumber : 0);
        return false;
    }

    static bool eventWindowsMouse(WorldScene& s, InputRoute& r) { return s.handleEventWindowsMouse(r.mouse, r.input); }

    static bool sideWindowsMouse(WorldScene& s, InputRoute& r)
    {
        return s.handleSideWindowMouse(r.mouse, r.input.wheel);
    }

    static bool socialWindowsMouse(WorldScene& s, InputRoute& r) { return s.socialWindowsInput(r.mouse, r.input); }

    // What the inventory needs to know of the other windows.
    static bool inventoryViewOfWindows(WorldScene& s, InputRoute&)
    {
        s.inventory.otherWindow = s.archerWindowOpen() ? 3 : s.chaosMix->window.isOpen ? 4 : s.npcWindow.mode();
        s.inventory.archerOpen = s.archerWindowOpen();
        s.inventory.vaultLocked = s.npcWindow.mode() == kVaultMode && s.npcWindow.locked && !s.npcWindow.unlocked;
        s.inventory.chaosMixing = s.chaosMix->window.isMixing();
        // While the hero fades out for a teleport, nothing is taken off and no scroll is read.
        s.inventory.equipmentLocked = s.teleportFadeOut;
        return false;
    }

    static bool npcWindowMouse(WorldScene& s, InputRoute& r)
    {
        return s.npcWindow.handleMouse(r.mouse, s.inventory, s.services.session, s.services.audio);
    }

    static bool mixWindowMouse(WorldScene& s, InputRoute& r)
    {
        ChaosMixContext context = s.chaosMixContext();
        return handleChaosMixMouse(r.mouse, context);
    }

    static bool inventoryMouse(WorldScene& s, InputRoute& r)
    {
        s.inventory.groundCell = s.groundCellUnderMouse(r.frame);
        return s.inventory.handleMouse(r.mouse, s.services.session, s.services.audio);
    }

    // The right button: a quick move out of a box, else the inventory's right click.
    static bool rightClick(WorldScene& s, InputRoute& r)
    {
        return r.input.buttonPressed[kRightButton] && !s.quickMoveFromBox(r.mouse) &&
               s.inventory.handleRightClick({r.mouse.x, r.mouse.y}, s.services.session, s.services.audio);
    }

    // An item dropped out of a locked vault waits in the hand for the PIN.
    static bool vaultWithdrawal(WorldScene& s, InputRoute&)
    {
        if (const std::optional<std::int32_t> slot = std::exchange(s.inventory.deferredMoveSlot, std::nullopt))
        {
            s.npcWindow.deferItemWithdrawal(*slot, s.inventory);
        }
        return false;
    }

    // The inventory's item request and the ground items. (The NPC window asks for an amount from its own
    // buttons and takes it in its dialog step, so nothing of it is left for here.)
    static bool itemRequests(WorldScene& s, InputRoute& r)
    {
        ItemUseContext context = s.itemUseContext();
        takeItemUseRequest(context);
        s.itemInput(r.input, r.frame);
        return false;
    }

    // Windows that close with the inventory, and what item moves left behind.
    static bool afterItemWindows(WorldScene& s, InputRoute&)
    {
        if (s.npcWindow.mode() != 0 && !s.inventory.isOpen)
        {
            s.closeNpcWindow();
        }
        if (s.chaosMix->window.isOpen && !s.inventory.isOpen)
        {
            s.inventory.open(s.services.audio, false);
            s.closeMixWindow();
        }
        s.printMixMessages();
        if (s.inventory.takeEquipmentChanged())
        {
            s.refreshHeroLook();
        }
        s.returnTakenItem();
        return false;
    }

    // The interface bar, unless a window took the mouse or one holds the player.
    static bool interfaceBar(WorldScene& s, InputRoute& r)
    {
        if (r.windowTook || s.questWindows.dialog.open || s.blockingWindowOpen())
        {
            return false;
        }
        // A hidden bar's buttons take no click.
        const int button = s.hudHidden() ? 0 : s.hudBar.click(r.mouse, s.services.audio);
        if (button == kInventoryButton)
        {
            toggleInventory(s);
        }
        s.toggleCharacterWindow(button);
        s.toggleSocialWindow(button);
        return false;
    }

    static bool chatLineClick(WorldScene& s, InputRoute& r)
    {
        s.chatInput.handleClick(r.mouse, s.services.audio);
        return false;
    }

    // Windows close from events and dialogs too, also while the bar cannot be clicked.
    static bool litBarButtons(WorldScene& s, InputRoute&)
    {
        s.hudBar.setButtonLit(kInventoryButton, s.inventory.isOpen);
        s.hudBar.setButtonLit(kCharacterButton, s.characterWindow.open);
        return false;
    }

    static bool skillBarMouse(WorldScene& s, InputRoute& r) { return s.skillBarInput(r.mouse, r.input); }

    // What is left reaches the world.
    static bool worldMouse(WorldScene& s, InputRoute& r)
    {
        const bool right = r.input.buttonPressed[kRightButton];
        s.pointerOverInterface =
            r.mouse.y >= kInterfaceTop || r.menuOpen || r.windowTook || r.overSideWindow || r.overChat;
        s.worldStepReached = true;
        s.rightHeldOnWorld = r.input.buttonHeld[kRightButton] && !r.menuOpen;
        s.rightClickOnWorld = s.rightClickOnWorld || (right && !r.menuOpen && !r.chatUsedClick);
        s.acceptBoxPressLatch = s.acceptBoxPressLatch && r.frame.leftHeld != 0;
        s.leftHeldOnWorld = r.frame.leftHeld != 0 && !r.menuOpen && !s.acceptBoxPressLatch;
        s.leftClickOnWorld = s.leftClickOnWorld || (r.mouse.clicked && !s.pointerOverInterface);
        s.shiftHeld = r.input.shiftHeld();
        s.mouseCell = r.mapLoaded ? s.groundCellUnderMouse(r.frame) : std::nullopt;
        return false;
    }

    static bool targetUnderMouse(WorldScene& s, InputRoute& r)
    {
        s.pickUnderMouse(r.frame);
        return false;
    }

    // Where the hero step looks at the mouse.
    static bool heroMouse(WorldScene& s, InputRoute& r)
    {
        s.interfaceMouseX = r.frame.mouseX / s.services.uiCanvas.scaleX;
        s.interfaceMouseY = r.frame.mouseY / s.services.uiCanvas.scaleY;
        return false;
    }

    static bool gameMenuClick(WorldScene& s, InputRoute& r)
    {
        s.handleGameMenu(r.mouse);
        return false;
    }
};

void WorldScene::routeInput(const Input& input, const FrameInfo& frame)
{
    // 1-2. The session's events, then the pieces that buildings killed or coffins rising left on their bodies.
    handleSessionEvents();
    const bool mapLoaded = world.has_value(); // the events may have loaded the first map
    if (mapLoaded)
    {
        scatterBuildingPieces();
    }

    // 3. While the session reconnects, the box says so and a map change ends the lost state; not while the game
    // counts down to its end (a quit carried out at the loss). Its OK ends the game, the reconnect beneath with
    // it: the box says that before it is pressed.
    if (services.session.reconnect().running() && !messageBox.visible && leaving->exitCountdown <= 0)
    {
        messageBox.show({services.gameData.text(kTextConnectionLostBox), std::string(kReconnectChoiceText)},
                        0xFFFFFFFFu, false);
        connectionLost = true;
        connectionRearmed = true;
    }

    // The letters of a frame with the Enter that opens or sends the chat line are no hot keys: a typed burst comes
    // here typed apart, each Enter alone, so this holds for a frame with no strokes to cut it by.
    const bool enter = input.pressed[keys::kReturn] || input.pressed[keys::kKeypadEnter];
    chatLineHadKeys = chatInput.open || (mapLoaded && enter && !guildTextEntryActive() && !eventTableShown());

    // 4. The toggle keys.
    if (mapLoaded)
    {
        handleToggleKeys(input);
    }

    // 5. The interface mouse.
    InputRoute route{input, frame, UiMouse::fromFrame(frame, services.uiCanvas.scaleX, services.uiCanvas.scaleY)};
    route.mapLoaded = mapLoaded;
    route.enter = enter;
    route.escape = input.pressed[keys::kEscape];
    route.overSideWindow = mapLoaded && route.mouse.x >= viewWidth();

    // Who is offered the frame's input, in order. Steps 1 to 5 above come first in every frame, whatever holds the
    // input: the session's events, the reconnect notice, and the toggle keys (M, H, Tab, F1 to F4), which act even
    // while a modal box holds the input; they change only views and the chat's switches, none of which answers a
    // box, and the views they open stand aside until the box is answered (prepareMapAndInfo). Then the rows of
    // kRoute, each when its needs hold: the map as loaded after the events (the loading screen skips the rows that
    // need it), the game menu as the Escape step left it (while it is open, the rows that need it closed are
    // skipped: the window keys, the windows, the bars' buttons and the chat take no key or click under it, and the
    // menu's row gets the click; the macros, the item keys and the quick-use slots' right click, which need no
    // closed menu, still act).
    //  - The modal chain, Box rows in ModalBox's order (the drawing's boxBefore reads it): the first box that
    //    applies takes the whole input and the routing ends there. What answers is what the player sees on top: the
    //    game menu, opened before the box came, closes, and the views drawn over the boxes stand aside while one
    //    holds the input (prepareMapAndInfo).
    //  - Escape and the chat line's keys; then the keys, the windows and the items, the interface bar, the skill
    //    bar; a Window row that took the mouse keeps the interface bar and the world from the click, and counts as
    //    over the interface.
    //  - The world's flags, the target under the mouse, the hero's mouse, and the game menu's click.
    // A window joins the routing here: a modal box as a Box row among the first rows (and in modalBoxOpen, so that
    // an event box that comes under it waits), a window that takes clicks as a Window row, its keys in a Step row
    // beside the other keys.
    using enum RouteNeeds;
    using enum RouteKind;
    using R = InputRows;
    static constexpr std::array kRoute{
        RouteRow{"message box", Always, Box, ModalBox::Message, &R::answerMessageBox},
        RouteRow{"event message box", Always, Box, ModalBox::Event, &R::answerEventBox},
        RouteRow{"options", Always, Box, ModalBox::Options, &R::answerOptions},
        RouteRow{"accept box", Always, Box, ModalBox::Accept, &R::answerAcceptBox},
        RouteRow{"NPC dialog", Always, Box, ModalBox::NpcDialog, &R::answerNpcDialog},
        RouteRow{"item message box", Always, Box, ModalBox::Item, &R::answerItemBox},
        RouteRow{"mix dialogs", Always, Box, ModalBox::MixDialog, &R::answerMixDialogs},
        RouteRow{"request boxes", Map, Box, ModalBox::Request, &R::answerRequestBoxes},
        // The Escape step: a frame with an Escape ends here.
        RouteRow{"Escape and the chat line", Always, Ends, ModalBox::None, &R::escapeAndChatLine},
        RouteRow{"game menu state", Always, Step, ModalBox::None, &R::noteMenuState},
        RouteRow{"macros", Map, Step, ModalBox::None, &R::fireMacros},
        RouteRow{"chat window and balloons", MapMenuClosed, Step, ModalBox::None, &R::chatWindowAndBalloons},
        // The keys.
        RouteRow{"Ctrl", Always, Step, ModalBox::None, &R::noteCtrl},
        RouteRow{"inventory key", MapMenuClosed, Step, ModalBox::None, &R::inventoryKey},
        RouteRow{"window keys", MapMenuClosed, Step, ModalBox::None, &R::windowKeys},
        // The windows, then the items, each Window row telling the bar and the world whether it took the mouse.
        RouteRow{"hero values", Always, Step, ModalBox::None, &R::heroValues},
        RouteRow{"event windows", MapMenuClosed, Window, ModalBox::None, &R::eventWindowsMouse},
        RouteRow{"side windows", MapMenuClosed, Window, ModalBox::None, &R::sideWindowsMouse},
        RouteRow{"social windows", MapMenuClosed, Window, ModalBox::None, &R::socialWindowsMouse},
        RouteRow{"inventory's view of the windows", Always, Step, ModalBox::None, &R::inventoryViewOfWindows},
        RouteRow{"NPC window", MapMenuClosed, Window, ModalBox::None, &R::npcWindowMouse},
        RouteRow{"mix window", MapMenuClosed, Window, ModalBox::None, &R::mixWindowMouse},
        RouteRow{"inventory", MapMenuClosed, Window, ModalBox::None, &R::inventoryMouse},
        RouteRow{"right click", MapMenuClosed, Window, ModalBox::None, &R::rightClick},
        RouteRow{"vault withdrawal", MapMenuClosed, Step, ModalBox::None, &R::vaultWithdrawal},
        RouteRow{"item requests", Always, Step, ModalBox::None, &R::itemRequests},
        RouteRow{"after the item windows", Always, Step, ModalBox::None, &R::afterItemWindows},
        // The interface bar and the chat line's click, unless a window took the mouse; the skill bar.
        RouteRow{"interface bar", MapMenuClosed, Step, ModalBox::None, &R::interfaceBar},
        RouteRow{"chat line's click", MenuClosed, Step, ModalBox::None, &R::chatLineClick},
        RouteRow{"lit bar buttons", Always, Step, ModalBox::None, &R::litBarButtons},
        RouteRow{"skill bar", MapMenuClosed, Window, ModalBox::None, &R::skillBarMouse},
        // What is left reaches the world; last, the game menu's click, the only one a row takes while it is open.
        RouteRow{"world", Always, Step, ModalBox::None, &R::worldMouse},
        RouteRow{"target under the mouse", Map, Step, ModalBox::None, &R::targetUnderMouse},
        RouteRow{"hero's mouse", Always, Step, ModalBox::None, &R::heroMouse},
        RouteRow{"game menu", Always, Step, ModalBox::None, &R::gameMenuClick},
    };
    static_assert(boxesInChainOrder(kRoute), "the modal boxes' rows follow ModalBox's order, which the drawing reads");

    boxHoldingInput = ModalBox::None;
    for (const RouteRow& row : kRoute)
    {
        if (!row.appliesTo(route))
        {
            continue;
        }
        const bool answer = row.run(*this, route);
        if (row.kind == RouteKind::Box && answer)
        {
            boxHoldingInput = row.box;
            gameMenu->menu.visible = false;
            return;
        }
        if (row.kind == RouteKind::Ends && answer)
        {
            return;
        }
        if (row.kind == RouteKind::Window)
        {
            route.windowTook = answer || route.windowTook;
        }
    }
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
    return {chaosMix->window, inventory, services.session, services.audio, chatWindow, services.gameData};
}

ItemUseContext WorldScene::itemUseContext()
{
    return {chaosMix->itemBox, inventory, services.session, services.audio, chatWindow, services.gameData};
}

bool WorldScene::chaosMixOpen() const
{
    return chaosMix->window.isOpen;
}

bool WorldScene::mixDialogShown() const
{
    return chaosMix->window.isOpen && chaosMix->window.dialog != 0;
}

bool WorldScene::itemBoxShown() const
{
    return chaosMix->itemBox.mode != 0;
}

void WorldScene::stopMixWait()
{
    if (chaosMix->window.isMixing())
    {
        chaosMix->window.state = 0;
    }
}

void WorldScene::animateMixWindow()
{
    chaosMix->window.animate(engine);
}

void WorldScene::returnToMixBox(const HeldItem& item)
{
    chaosMix->window.takeBack(item);
}

void WorldScene::dropMixWindow()
{
    chaosMix->window.close();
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

bool WorldScene::gameMenuShown() const
{
    return gameMenu->menu.visible;
}

void WorldScene::showGameMenu(bool shown)
{
    gameMenu->menu.visible = shown;
}

void WorldScene::drawGameMenu(UiCanvas& canvas, const UiMouse& mouse)
{
    gameMenu->menu.draw(canvas, mouse, services.gameData);
}

void WorldScene::handleGameMenu(UiMouse& mouse)
{
    if (!gameMenu->menu.visible)
    {
        return;
    }
    const int item = gameMenu->menu.clickedItem(mouse);
    if (item < 0)
    {
        return;
    }
    services.audio.play(kClickSound);
    gameMenu->menu.visible = false;
    if (item == kMenuOptions)
    {
        openOptionsWindow();
    }
    else if (item != kMenuBack)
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
