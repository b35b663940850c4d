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
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneLeave.hpp"
#include "ui/UiMouse.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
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
    // 1-2. The session's events, then the pieces that buildings killed or coffins rising left on their bodies.
    handleSessionEvents();
    const bool mapLoaded = world.has_value(); // the events may have loaded the first map
    if (mapLoaded)
    {
        scatterBuildingPieces();
    }

    // 3. While the session reconnects, the box says so and a map change ends the lost state; not while the game
    // counts down to its end (a quit carried out at the loss).
    if (services.session.reconnect().running() && !messageBox.visible && leaving->exitCountdown <= 0)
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
    InputRoute route{input, frame, UiMouse::fromFrame(frame, services.uiCanvas.scaleX, services.uiCanvas.scaleY)};
    route.mapLoaded = mapLoaded;
    route.enter = enter;
    route.escape = input.pressed[keys::kEscape];
    route.overSideWindow = mapLoaded && route.mouse.x >= viewWidth();

    // The modal boxes' Escape: the accept box and the NPC window's dialogs do not answer it (nor anything while the
    // game menu is open); the Escape step closes them instead. The accept box's confirmation answers Escape itself:
    // it cancels the confirmation.
    static constexpr auto dismissing = [](const WorldScene& s, bool escape)
    {
        const bool confirmationTakesEscape =
            s.acceptBox.isOpen && s.acceptBox.confirming && s.acceptBox.numberPad.purpose == 0;
        return (s.npcWindow.dialogOpen() || s.acceptBox.modal()) &&
               (s.gameMenu.visible || (escape && !s.inventory.hand.has_value() && !confirmationTakesEscape));
    };

    // The inventory opened by its key or its bar button puts the social windows away.
    static constexpr auto toggleInventory = [](WorldScene& s)
    {
        s.inventory.toggle(s.services.audio);
        if (s.inventory.isOpen)
        {
            s.closeSocialWindows();
        }
    };

    // Who is offered the frame's input, in order; a row runs when its needs hold (the map as loaded after the
    // events, the game menu as it stands after the Escape step). A window joins the routing here: a modal box as
    // a Box row among the first rows (in the order of ModalBox, which the drawing reads), a window that takes
    // clicks as a Window row, its keys in a Step row beside the other keys.
    static constexpr std::array kRoute{
        // The modal chain: the first box that applies takes the whole input. What answers is what the player sees
        // on top: the game menu, opened before the box came, closes, and the views drawn over the boxes stand aside
        // while one holds the input (prepareMapAndInfo).
        //
        // The message box is drawn over every window; the options, whose buttons would stand beside it answering
        // nothing, close.
        RouteRow{"message box", RouteNeeds::Always, RouteKind::Box, ModalBox::Message,
                 [](WorldScene& s, InputRoute& r)
                 {
                     if (!s.messageBox.visible)
                     {
                         return false;
                     }
                     s.optionsWindow.visible = false;
                     const int answer = s.messageBox.handleInput(r.mouse, r.input, s.services.audio);
                     if ((answer == MessageBox::kOk || answer == MessageBox::kCancel) && s.connectionLost)
                     {
                         s.services.session.disconnect();
                         s.quitFlag = true;
                     }
                     return true;
                 }},
        RouteRow{"event message box", RouteNeeds::Always, RouteKind::Box, ModalBox::Event,
                 [](WorldScene& s, InputRoute& r) { return s.handleEventMessageBox(r.mouse, r.input); }},
        RouteRow{"options", RouteNeeds::Always, RouteKind::Box, ModalBox::Options,
                 [](WorldScene& s, InputRoute& r)
                 {
                     if (!s.optionsWindow.visible)
                     {
                         return false;
                     }
                     s.handleOptionsInput(r.mouse, r.input);
                     return true;
                 }},
        RouteRow{"accept box", RouteNeeds::Always, RouteKind::Box, ModalBox::Accept,
                 [](WorldScene& s, InputRoute& r)
                 {
                     if (!s.acceptBox.modal() || dismissing(s, r.escape))
                     {
                         return false;
                     }
                     s.handleAcceptBoxResult(
                         s.acceptBox.handleInput(r.mouse, r.input, s.services.session, s.services.audio));
                     return true;
                 }},
        RouteRow{"NPC dialog", RouteNeeds::Always, RouteKind::Box, ModalBox::NpcDialog,
                 [](WorldScene& s, InputRoute& r)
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
                 }},
        RouteRow{"item message box", RouteNeeds::Always, RouteKind::Box, ModalBox::Item,
                 [](WorldScene& s, InputRoute& r)
                 {
                     if (s.itemMessageBox.mode == 0)
                     {
                         return false;
                     }
                     ItemUseContext context{s.itemMessageBox, s.inventory,  s.services.session,
                                            s.services.audio, s.chatWindow, s.services.gameData};
                     handleItemMessageBox(r.mouse, r.input, s.npcWindow.mode() == kVaultMode, s.tradeWindow.isOpen,
                                          context);
                     return true;
                 }},
        // The group choice has no cancel button: Escape there puts the mix window away (the Escape step), as it
        // does once a group is chosen. A dialog that did not take the input leaves it to the rows after it.
        RouteRow{"mix dialogs", RouteNeeds::Always, RouteKind::Box, ModalBox::MixDialog,
                 [](WorldScene& s, InputRoute& r)
                 {
                     if (s.chaosMix.dialog == 0 || (r.escape && s.chaosMix.dialog == kMixGroupChoice))
                     {
                         return false;
                     }
                     ChaosMixContext context = s.chaosMixContext();
                     return handleChaosMixDialogs(r.mouse, r.input, context);
                 }},
        RouteRow{"request boxes", RouteNeeds::Map, RouteKind::Box, ModalBox::Request,
                 [](WorldScene& s, InputRoute& r) { return s.answerSocialBox(r.mouse, r.input); }},

        // Escape, which closes what is open in front of the world or opens the game menu, and the chat line. The
        // frame's keys and letters are taken in the order they came, so that a quick burst does what it does typed
        // slowly: letters typed before an Enter go out with the line it sends, those after the Enter that opens
        // the line go into it, an Escape between them closes the line it finds and leaves the next Enter its own,
        // and an arrow that picks the whisper's name (or a page key) acts before an Enter typed after it. A frame
        // with an Escape ends here, as one with the Escape alone does.
        RouteRow{"Escape and the chat line", RouteNeeds::Always, RouteKind::Ends, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 {
                     const bool chatTakesKeys = r.mapLoaded && !s.guildTextEntryActive();
                     const bool enterToggles = chatTakesKeys && s.eventWindows.dialog.box.mode != kEventEntryMode;
                     const bool typing = chatTakesKeys && (!r.enter || enterToggles);
                     bool escaped = false;
                     r.input.walkPieces(
                         [enterToggles, chatTakesKeys](int key)
                         {
                             return key == keys::kEscape ||
                                    (enterToggles && (key == keys::kReturn || key == keys::kKeypadEnter)) ||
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
                 }},
        // From here on the game menu's state is the one the Escape step left.
        RouteRow{"game menu state", RouteNeeds::Always, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 {
                     r.menuOpen = s.gameMenu.visible;
                     return false;
                 }},
        RouteRow{"macros", RouteNeeds::Map, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 {
                     s.fireMacro(r.input);
                     return false;
                 }},
        // The chat window, then a right click on a balloon's name fills the whisper field. One on an NPC's balloon
        // fills nothing and stays the balloon's: the world would take the name of the NPC under it instead.
        RouteRow{"chat window and balloons", RouteNeeds::MapMenuClosed, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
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
                 }},
        RouteRow{"Ctrl", RouteNeeds::Always, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 {
                     s.ctrlHeld = r.input.ctrlHeld();
                     return false;
                 }},
        RouteRow{"inventory key", RouteNeeds::MapMenuClosed, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 {
                     if (!s.chatLineHadKeys && !s.chatInput.open && !s.questWindows.dialog.open &&
                         !s.blockingWindowOpen() &&
                         (r.input.pressed[keys::letter('I')] || r.input.pressed[keys::letter('V')]))
                     {
                         toggleInventory(s);
                     }
                     return false;
                 }},
        RouteRow{"window keys", RouteNeeds::MapMenuClosed, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 {
                     s.handleWindowKeys(r.input);
                     if (!s.chatLineHadKeys && !s.chatInput.open)
                     {
                         s.toggleRepairMode(r.input);
                         s.socialWindowKeys(r.input);
                     }
                     return false;
                 }},
        // The hero's values the inventory checks items against.
        RouteRow{"hero values", RouteNeeds::Always, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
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
                 }},
        RouteRow{"event windows", RouteNeeds::MapMenuClosed, RouteKind::Window, ModalBox::None,
                 [](WorldScene& s, InputRoute& r) { return s.handleEventWindowsMouse(r.mouse, r.input); }},
        RouteRow{"side windows", RouteNeeds::MapMenuClosed, RouteKind::Window, ModalBox::None,
                 [](WorldScene& s, InputRoute& r) { return s.handleSideWindowMouse(r.mouse, r.input.wheel); }},
        RouteRow{"social windows", RouteNeeds::MapMenuClosed, RouteKind::Window, ModalBox::None,
                 [](WorldScene& s, InputRoute& r) { return s.socialWindowsInput(r.mouse, r.input); }},
        // What the inventory needs to know of the other windows.
        RouteRow{"inventory's view of the windows", RouteNeeds::Always, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute&)
                 {
                     s.inventory.otherWindow = s.archerWindow.state.mode != 0 ? 3
                                               : s.chaosMix.isOpen            ? 4
                                                                              : s.npcWindow.mode();
                     s.inventory.archerOpen = s.archerWindow.state.mode != 0;
                     s.inventory.vaultLocked =
                         s.npcWindow.mode() == kVaultMode && s.npcWindow.locked && !s.npcWindow.unlocked;
                     s.inventory.chaosMixing = s.chaosMix.isMixing();
                     // While the hero fades out for a teleport, nothing is taken off and no scroll is read.
                     s.inventory.equipmentLocked = s.teleportFadeOut;
                     return false;
                 }},
        RouteRow{"NPC window", RouteNeeds::MapMenuClosed, RouteKind::Window, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 { return s.npcWindow.handleMouse(r.mouse, s.inventory, s.services.session, s.services.audio); }},
        RouteRow{"mix window", RouteNeeds::MapMenuClosed, RouteKind::Window, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 {
                     ChaosMixContext context = s.chaosMixContext();
                     return handleChaosMixMouse(r.mouse, context);
                 }},
        RouteRow{"inventory", RouteNeeds::MapMenuClosed, RouteKind::Window, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 {
                     s.inventory.groundCell = s.groundCellUnderMouse(r.frame);
                     return s.inventory.handleMouse(r.mouse, s.services.session, s.services.audio);
                 }},
        // The right button: a quick move out of a box, else the inventory's right click.
        RouteRow{"right click", RouteNeeds::MapMenuClosed, RouteKind::Window, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 {
                     return r.input.buttonPressed[kRightButton] && !s.quickMoveFromBox(r.mouse) &&
                            s.inventory.handleRightClick({r.mouse.x, r.mouse.y}, s.services.session, s.services.audio);
                 }},
        // An item dropped out of a locked vault waits in the hand for the PIN.
        RouteRow{"vault withdrawal", RouteNeeds::MapMenuClosed, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute&)
                 {
                     if (const std::optional<std::int32_t> slot =
                             std::exchange(s.inventory.deferredMoveSlot, std::nullopt))
                     {
                         s.npcWindow.deferItemWithdrawal(*slot, s.inventory);
                     }
                     return false;
                 }},
        // The inventory's item request and the ground items. (The NPC window asks for an amount from its own
        // buttons and takes it in its dialog step, so nothing of it is left for here.)
        RouteRow{"item requests", RouteNeeds::Always, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 {
                     ItemUseContext context{s.itemMessageBox, s.inventory,  s.services.session,
                                            s.services.audio, s.chatWindow, s.services.gameData};
                     takeItemUseRequest(context);
                     s.itemInput(r.input, r.frame);
                     return false;
                 }},
        // Windows that close with the inventory, and what item moves left behind.
        RouteRow{"after the item windows", RouteNeeds::Always, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute&)
                 {
                     if (s.npcWindow.mode() != 0 && !s.inventory.isOpen)
                     {
                         s.closeNpcWindow();
                     }
                     if (s.chaosMix.isOpen && !s.inventory.isOpen)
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
                 }},
        // The interface bar, unless a window took the mouse or one holds the player.
        RouteRow{"interface bar", RouteNeeds::MapMenuClosed, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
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
                 }},
        RouteRow{"chat line's click", RouteNeeds::MenuClosed, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 {
                     s.chatInput.handleClick(r.mouse, s.services.audio);
                     return false;
                 }},
        // Windows close from events and dialogs too, also while the bar cannot be clicked.
        RouteRow{"lit bar buttons", RouteNeeds::Always, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute&)
                 {
                     s.hudBar.setButtonLit(kInventoryButton, s.inventory.isOpen);
                     s.hudBar.setButtonLit(kCharacterButton, s.characterWindow.open);
                     return false;
                 }},
        RouteRow{"skill bar", RouteNeeds::MapMenuClosed, RouteKind::Window, ModalBox::None,
                 [](WorldScene& s, InputRoute& r) { return s.skillBarInput(r.mouse, r.input); }},
        // What is left reaches the world.
        RouteRow{"world", RouteNeeds::Always, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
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
                 }},
        RouteRow{"target under the mouse", RouteNeeds::Map, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 {
                     s.pickUnderMouse(r.frame);
                     return false;
                 }},
        // Where the hero step looks at the mouse.
        RouteRow{"hero's mouse", RouteNeeds::Always, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 {
                     s.interfaceMouseX = r.frame.mouseX / s.services.uiCanvas.scaleX;
                     s.interfaceMouseY = r.frame.mouseY / s.services.uiCanvas.scaleY;
                     return false;
                 }},
        RouteRow{"game menu", RouteNeeds::Always, RouteKind::Step, ModalBox::None,
                 [](WorldScene& s, InputRoute& r)
                 {
                     s.handleGameMenu(r.mouse);
                     return false;
                 }},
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
            gameMenu.visible = false;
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
