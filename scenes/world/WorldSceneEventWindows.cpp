// The world scene's event NPCs and event windows: the server's event messages (schedule, entry answers,
// messages and tables, the castle event, map cells, the timer list, the archer event), the event message box
// with its wait behind other modal boxes, the event menu, timer and archer windows' input and drawing, and the
// event maps' tick (castle gates, the flashes of light on map 9).
#include "core/Audio.hpp"
#include "core/FrameInfo.hpp"
#include "core/Input.hpp"
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/EventMessages.hpp"
#include "net/ServerSession.hpp"
#include "scenes/SceneSounds.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneArcherWindow.hpp"
#include "scenes/world/WorldSceneCornerWindows.hpp"
#include "scenes/world/WorldSceneEventMaps.hpp"
#include "scenes/world/WorldSceneEventWindowState.hpp"
#include "ui/UiMouse.hpp"
#include "windows/ArcherMoveSteps.hpp"

#include <cstdint>
#include <string_view>

namespace zq
{

namespace
{

constexpr float kInterfaceBarTop = 432.0f;
// In this mode the Enter that closes the event box does not also go to the chat line.
constexpr int kArcherTextMode = 3;
constexpr std::int32_t kEventAction = 128;
constexpr float kEventHeading = 180.0f;
// Cell attributes that include this bit change the ground mesh, so whoever changes them must
// rebuild the terrain.
constexpr std::uint8_t kNoGroundBit = 8;
constexpr int kFlashMap = 9;

// Built anew for each use, so it shows the level and hand of that moment. It keeps a pointer to
// the scene's inventory and must not outlive the scene.
EventMenuContext eventMenuContext(const WorldSceneState& scene, int level)
{
    EventMenuContext context;
    context.level = level;
    // Only the low three bits of the class code are compared, so 3 and 11 both count as class
    // three.
    context.classThree = (scene.character.classCode & 7) == 3;
    context.holdingItem = scene.inventory.hand.has_value();
    context.inventory = &scene.inventory.inventory;
    return context;
}

/// The click that walks: the hero's orders start their pacing again.
void restartOrderPacing(std::int32_t& counter, std::int32_t& delay)
{
    // Both values go together: the count starts at zero against a delay of 6, whatever the order
    // before had reached.
    counter = 0;
    delay = 6;
}

/// The bag's event items the archer window counts.
RivaruVadiviState::Owned archerOwnedBy(const WorldSceneState& scene)
{
    return archerOwned(scene.inventory.inventory,
                       [&scene](int type, int level) { return scene.itemPrices.stackValue(type, level); });
}

} // namespace

// >> Queries
bool WorldScene::modalBoxOpen() const
{
    // The event message box is left out on purpose of this list: the result is handed to that box
    // as the reason to wait, and it must not wait for itself.
    return messageBox.visible || gameMenuShown() || optionsWindowShown() || npcWindow.dialogOpen() || itemBoxShown() ||
           socialBoxShown() || mixDialogShown();
}

bool WorldScene::archerWindowOpen() const
{
    return archerWindow->window.state.mode != 0;
}

bool WorldScene::archerCodeEntryOpen() const
{
    return archerWindow->window.state.mode == kArcherCodeEntry;
}

void WorldScene::clearArcherWindow()
{
    archerWindow->window.clearInput();
}

bool WorldScene::eventMenuOpen() const
{
    return eventWindows->windows.menu.mode != 0;
}

void WorldScene::closeEventMenu()
{
    eventWindows->windows.menu.mode = 0;
}

bool WorldScene::eventBoxShown() const
{
    return eventWindows->windows.dialog.box.mode != EventMessageBox::kClosed;
}

bool WorldScene::eventTextShown() const
{
    return eventWindows->windows.dialog.box.mode == EventMessageBox::kText;
}

bool WorldScene::eventTableShown() const
{
    return eventWindows->windows.dialog.box.mode == EventMessageBox::kTable;
}

// The clock draws what eventMapTick and the last event message copied into it; nothing is read
// from the castle values here.
void WorldScene::prepareEventClock(UiCanvas& canvas)
{
    eventWindows->windows.clock.prepare(canvas, services.gameData, sceneTime, inEventCastle());
}

// A negative id means there is no text to show and leaves the box as it is. With another modal box
// open, the text is handed over together with that fact, so the box can wait its turn.
void WorldScene::showEventText(int textId)
{
    if (textId >= 0)
    {
        eventWindows->windows.dialog.box.showText(services.gameData.text(textId), modalBoxOpen());
    }
}

// Gives the live array, not a copy: a caller that keeps the reference sees later messages and
// resets.
const std::array<std::int32_t, 4>& WorldScene::castleState() const
{
    return eventMaps->edgeState;
}

// Needed after each change of the no-ground bit, since the mesh is built from the world's cells
// and does not follow them by itself. Without a map it does nothing and the count stays.
void WorldScene::rebuildTerrain()
{
    if (world)
    {
        terrain.build(world->terrainSource());
        ++terrainRebuilds;
    }
}

// >> Event 55
void WorldScene::handleEventMessage(const SessionEvent& event)
{
    const EventNotice& notice = event.notice;
    GameData& gameData = services.gameData;
    ServerSession& session = services.session;
    Audio& audio = services.audio;

    if (notice.kind == EventNoticeKind::Cells)
    {
        if (!world)
        {
            return;
        }
        // The message's first byte is set when the cells came one by one.
        if (notice.rectangleForm == 0 && inEventCastle() && notice.attribute == kNoGroundBit)
        {
            castleGate.start(0);
        }
        // The flag is inverted: 0 sets the bits on the cells, any other value clears them.
        const bool set = notice.attributeFlag == 0;
        for (const CellRectangle& cells : notice.rectangles)
        {
            // Whole ints, so that a rectangle reaching column 255 ends; x1 > x2 gives no cells.
            for (int y = cells.y1; y <= cells.y2; ++y)
            {
                // Both ends belong to the rectangle: x1 = 3 and x2 = 5 change the three columns 3,
                // 4 and 5.
                for (int x = cells.x1; x <= cells.x2; ++x)
                {
                    world->setAttributeBits(x, y, notice.attribute, set);
                }
            }
        }
        // One rebuild after all rectangles is enough. An attribute of 12 holds bit 8 and rebuilds;
        // an attribute of 4 does not touch the ground and skips the cost.
        if ((notice.attribute & kNoGroundBit) != 0)
        {
            rebuildTerrain();
        }
        // The path finding of walking characters is given this copy, so without the refresh they
        // would still be led by the old cells.
        refreshAttributeCopy();
        return;
    }
    if (notice.kind == EventNoticeKind::RankingTable)
    {
        applyTimerMessage(cornerWindows->eventTimer, notice, frameClock);
        return;
    }
    if (isArcherMessage(notice))
    {
        // The helper changes only the archer and event windows it is given; the NPC window, the
        // inventory and the character window belong to the scene, which closes them as the outcome
        // asks.
        const ArcherOutcome outcome =
            applyArcherMessage(archerWindow->window, eventWindows->windows, notice, session, gameData, modalBoxOpen());
        if (outcome.closeNpcWindow)
        {
            closeNpcWindow();
        }
        if (outcome.closeInventory)
        {
            inventory.close();
        }
        if (outcome.closeCharacter)
        {
            characterWindow.open = false;
        }
        return;
    }

    // The clock keeps its own copy of the castle values: start it from the scene's, which a death may have reset.
    EventClock& clock = eventWindows->windows.clock;
    clock.state = eventMaps->edgeState[0];
    clock.secondsLeft = eventMaps->edgeState[1];
    clock.countA = eventMaps->edgeState[2];
    clock.countB = eventMaps->edgeState[3];
    const EventNoticeOutcome outcome =
        eventWindows->windows.onEvent(notice, gameData, sceneTime, modalBoxOpen(), session, audio);
    // Written back at once, because eventMapTick copies the scene's values over the clock's on
    // each tick and would otherwise undo what this message set.
    eventMaps->edgeState = {clock.state, clock.secondsLeft, clock.countA, clock.countB};
    if (outcome.closeInventory)
    {
        inventory.close();
    }
    if (outcome.clearArcherText)
    {
        archerWindow->window.clearInput();
    }
    if (outcome.eventStarted)
    {
        // The hero is not answered from the character list, so he is turned and started separately
        // below, and only while he is not in a death state.
        characters.startActionForAllPlayers(kEventAction);
        if (hero && heroDeathState == 0)
        {
            heroMovement.heading = kEventHeading;
            hero->startAction(kEventAction);
        }
    }
    if (outcome.markCharacter)
    {
        const std::int16_t id = notice.stateValues.value4;
        const std::uint8_t mark = notice.stateValues.value5;
        // The id is compared with -1 before its top bit is cleared; afterwards -1 would have
        // become the ordinary key 0x7FFF. Marks 0 and 255 change nobody.
        if (id != -1 && mark != 0 && mark != 255)
        {
            // Clears the top bit and keeps the key: 0x8005 becomes 5.
            const auto key = static_cast<std::uint16_t>(id & 0x7FFF);
            characters.setMarked(key, mark);
            if (hero)
            {
                // A mark given to another character takes the hero's away, so at most one of them
                // is shown carrying it.
                hero->carriedQuestWeapon = key == session.objectIndex() ? mark : 0;
            }
        }
    }
    if (outcome.startGateEffect)
    {
        castleGate.start(20);
    }
}

// >> The event message box
bool WorldScene::handleEventMessageBox(UiMouse& mouse, const Input& input)
{
    const bool enter = input.pressed[keys::kReturn] || input.pressed[keys::kKeypadEnter];
    EventMessageBoxResult result;
    // False means the box took nothing, and the caller's other input goes on untouched. True leads
    // to the end of this method, where the press is swallowed.
    if (!eventWindows->windows.handleBox(mouse, enter, input.pressed[keys::kEscape], modalBoxOpen(), services.audio,
                                         result))
    {
        return false;
    }
    if (result.closed)
    {
        restartOrderPacing(orderCounter, orderDelay);
        // Only a close by the mouse drops the held left button and latches it, so that the same
        // press does not go on as a walk; a close by key leaves the button's state alone.
        if (result.closedByButton)
        {
            leftHeldOnWorld = false;
            mouseLatches.left = true;
        }
        // Enter that closed a list or an entry box also opens (or sends) the chat line.
        if (result.closedByKeyInListOrEntry && !guildDialogOpen() && archerWindow->window.state.mode != kArcherTextMode)
        {
            // Yields a line only when the chat entry was open with something to send; otherwise
            // there is nothing to submit.
            if (std::optional<OutgoingChat> line = chatInput.toggleOrSubmit())
            {
                submitChatLine(*line);
            }
        }
    }
    // The timer stays usable under the box. It must get the mouse before the click is cleared
    // below, or it would never see one.
    handleEventTimerMouse(mouse);
    // The box is modal: nothing of this press reaches the world.
    mouse.clicked = false;
    pointerOverInterface = true;
    leftClickOnWorld = false;
    rightClickOnWorld = false;
    rightHeldOnWorld = false;
    return true;
}

// >> The event windows' input
bool WorldScene::handleEventTimerMouse(UiMouse& mouse)
{
    const bool pending = mouse.clicked;
    const bool used = cornerWindows->eventTimer.handleMouse(mouse, textEntryActive(), sideWindowOpen(), services.audio);
    // A window that takes a click clears it in the mouse, so a click that was there before and is
    // gone now was used by the timer.
    if (pending && !mouse.clicked)
    {
        restartOrderPacing(orderCounter, orderDelay);
    }
    return used;
}

bool WorldScene::handleEventWindowsMouse(UiMouse& mouse, const Input& input)
{
    GameData& gameData = services.gameData;
    Audio& audio = services.audio;
    const bool timerUsed = handleEventTimerMouse(mouse);

    // The menu lives only beside the inventory: once the inventory is closed by whatever way, the
    // menu goes too, here without the session call and the sounds of closeEventWindows.
    if (eventWindows->windows.menu.mode != 0 && !inventory.isOpen)
    {
        eventWindows->windows.menu.mode = 0;
    }
    const EventMenuOutcome menu = eventWindows->windows.handleMenu(mouse, eventMenuContext(*this, heroLevel()),
                                                                   gameData, modalBoxOpen(), services.session, audio);
    if (menu.closeInventory)
    {
        inventory.close();
    }

    // Read again after the timer and the menu, so that a click one of them took is not counted as
    // the archer window's.
    const bool pending = mouse.clicked;
    bool archerUsed = false;
    const RivaruVadiviAction action = archerWindow->window.handleMouse(
        mouse, input, mouse.y >= kInterfaceBarTop, archerOwnedBy(*this), gameData, audio, archerUsed);
    handleArcherAction(action);
    if (pending && !mouse.clicked)
    {
        restartOrderPacing(orderCounter, orderDelay);
    }
    return timerUsed || menu.consumed || archerUsed;
}

// Carries out what the archer window's input asked for. The window itself only returns the action;
// the session calls and the event windows are reached from here.
void WorldScene::handleArcherAction(const RivaruVadiviAction& action)
{
    const ArcherOutcome outcome = runArcherAction(action, eventWindows->windows, services.gameData, modalBoxOpen(),
                                                  services.session, services.audio);
    if (outcome.closeInventory)
    {
        inventory.close();
    }
    if (outcome.closeCharacter)
    {
        characterWindow.open = false;
    }
}

// >> Opening and closing
void WorldScene::openEventWindow(bool firstKind)
{
    closeNpcWindow();
    archerWindow->window.clearInput();
    characterWindow.open = false;
    closeSocialWindows();
    // The inventory has to be open along with the menu, since handleEventWindowsMouse drops the
    // menu as soon as it finds the inventory closed.
    inventory.open(services.audio, false);
    eventWindows->windows.openMenu(firstKind ? 1 : 2, services.audio);
}

// Closes by the player's wish: the session is told and the sounds play. Nothing happens for a
// window that is already closed, so it may be called at any time.
void WorldScene::closeEventWindows(double /*time*/)
{
    Audio& audio = services.audio;
    if (eventWindows->windows.menu.mode != 0)
    {
        services.session.closeNpcDialog();
        eventWindows->windows.menu.mode = 0;
        inventory.close();
        audio.play(kClickSound);
        audio.play(kWindowSound);
        orderDelay = 6;
        leftHeldOnWorld = false;
        mouseLatches.left = true;
    }
    if (archerWindow->window.state.mode != 0)
    {
        archerWindow->window.clearInput();
        inventory.close();
        characterWindow.open = false;
        services.session.closeNpcDialog();
        audio.play(kClickSound);
        audio.play(kWindowSound);
        restartOrderPacing(orderCounter, orderDelay);
    }
}

// The quiet close, used when a teleport changes the map: no message to the session and no sound.
// The archer window is left as it is.
void WorldScene::closeEventWindowOnEvent()
{
    if (eventWindows->windows.menu.mode != 0)
    {
        eventWindows->windows.menu.mode = 0;
        inventory.close();
    }
}

// >> The tick
void WorldScene::eventMapTick()
{
    if (!world)
    {
        return;
    }
    // The clock shows the castle values; a death on a castle map may have reset them since the last message.
    EventClock& clock = eventWindows->windows.clock;
    clock.state = eventMaps->edgeState[0];
    clock.secondsLeft = eventMaps->edgeState[1];
    clock.countA = eventMaps->edgeState[2];
    clock.countB = eventMaps->edgeState[3];

    // A true result means the gate's step changed the ground, so the mesh must follow.
    if (castleGate.tick(*world, particles, engine, currentClockMs, worldSounds))
    {
        rebuildTerrain();
    }
    queueSounds(worldSounds);
    // Cleared once queued, or the next tick would queue the same sounds again.
    worldSounds.clear();

    if (world->mapNumber != kFlashMap)
    {
        return;
    }
    const auto ms = static_cast<std::int64_t>(currentClockMs);
    // Lets flashes through only in the first second of every four: 8600 ms leaves 600 and goes on,
    // 9500 ms leaves 1500 and returns. Adding 4000 before the second remainder keeps a negative
    // clock in range: -500 becomes 3500.
    if (((ms % 4000) + 4000) % 4000 >= 1000)
    {
        return;
    }
    const Vec3 heroPosition{heroMovement.x, heroMovement.y, heroMovement.z};
    // Lights added while walking the list do not change it.
    for (const WorldObject& object : world->objects)
    {
        // The random number is drawn only for full-light objects, and each of them has a chance of
        // 1 in 100 per tick. The object only decides whether a flash comes; its place is taken
        // from the hero.
        if (!object.fullLight || engine() % 100 != 0)
        {
            continue;
        }
        // Brightness from 0.4 to 1.5 in steps of 0.1; at 1.5 the light's colour is 0.3, 0.45,
        // 0.75, always strongest in blue.
        const float h = static_cast<float>(engine() % 12 + 4) * 0.1f;
        // Offsets run from -600 to 599, six cells of 100 units to either side. The remainder is
        // made a signed int before the subtraction, so that 100 gives -500 instead of wrapping
        // round.
        const float dx = static_cast<float>(static_cast<int>(engine() % 1200) - 600);
        const float dy = static_cast<float>(static_cast<int>(engine() % 1200) - 600);
        world->addLight({heroPosition.x + dx, heroPosition.y + dy, heroPosition.z}, {0.2f * h, 0.3f * h, 0.5f * h}, 12);
    }
}

// >> Drawing
void WorldScene::prepareEventWindows(const UiMouse& mouse, const FrameInfo& /*frame*/)
{
    UiCanvas& canvas = services.uiCanvas;
    eventWindows->windows.menu.prepare(canvas, mouse, services.gameData, eventWindows->windows.schedule,
                                       eventMenuContext(*this, heroLevel()));
    archerWindow->window.prepare(canvas, mouse, archerOwnedBy(*this), services.gameData, sceneTime);
}

void WorldScene::prepareArcherItems(float clockMs)
{
    // Only the pointer's position is filled in, from the place the interface last stored; no click
    // reaches the items by this way.
    UiMouse mouse;
    mouse.x = interfaceMouseX;
    mouse.y = interfaceMouseY;
    archerWindow->window.prepareItems(services.modelRenderer, services.bodyRenderer, inventory, mouse, clockMs);
}

void WorldScene::prepareEventOverlay(const UiMouse& mouse, const FrameInfo& /*frame*/)
{
    // The archer window's overlay is prepared first and the event message box after it, the order
    // in which they reach the canvas.
    archerWindow->window.prepareOverlay(services.uiCanvas, mouse, inventory);
    eventWindows->windows.dialog.prepare(services.uiCanvas, mouse, services.gameData, character.name);
}

} // namespace zq
