// What the world scene does with the event windows, gathered so that the scene makes one call per step: the
// event messages (schedule, entry answers, messages, tables, countdown and clock), the message box's input
// and the event menu's choice. The scene keeps what only it can do (windows of its own, characters, effects).
#pragma once

#include "windows/EventClock.hpp"
#include "windows/EventMenuWindow.hpp"
#include "windows/EventMessageBox.hpp"

#include <cstdint>

namespace zq
{

class Audio;
class GameData;
class ServerSession;
class TextureCache;
struct EventNotice;
struct UiMouse;

/// What is left for the world scene after an event message.
struct EventNoticeOutcome
{
    bool closeInventory = false;  ///< the entry answer closed the event menu: close the inventory too
    bool clearArcherText = false; ///< and clear the archer window's text field
    bool eventStarted = false;    ///< turn the characters to 180 degrees with action 128
    bool markCharacter = false;   ///< mark the character the event state names
    bool startGateEffect = false; ///< start the castle gate effect (gate 20)
};

/// What is left for the world scene after the event menu's input step.
struct EventMenuOutcome
{
    bool consumed = false;       ///< the mouse was over the menu: keep it from the world
    bool closeInventory = false; ///< the menu closed
    EventMenuAction action;
};

/// The event windows of the world scene, owned by value.
struct EventWindows
{
    explicit EventWindows(TextureCache& textures);

    /// One event message. modalBoxOpen: another modal box is shown, so a new box waits.
    EventNoticeOutcome onEvent(const EventNotice& notice, const GameData& gameData, double timeSeconds,
                               bool modalBoxOpen, ServerSession& session, Audio& audio);
    /// The modal box's input step: opens a waiting box unless modalBoxOpen, then, while a box is shown, gives
    /// it the mouse and gives true; the click is left for the caller, which runs the event timer and then
    /// consumes it. The result says how it closed.
    bool handleBox(UiMouse& mouse, bool enterPressed, bool escapePressed, bool modalBoxOpen, Audio& audio,
                   EventMessageBoxResult& result);
    /// Opens the event menu of the first (mode 1) or the second kind (mode 2).
    void openMenu(int kind, Audio& audio);
    /// The event menu's input step; an entry choice sends its request.
    EventMenuOutcome handleMenu(UiMouse& mouse, const EventMenuContext& context, const GameData& gameData,
                                bool modalBoxOpen, ServerSession& session, Audio& audio);

    EventSchedule schedule;
    EventDialog dialog;
    EventMenuWindow menu;
    EventClock clock;
};

/// Text of an event message {a, b}: a = 1 gives 643 + (b != 0), a = 2 gives 850 + (b != 0), else -1.
int eventMessageTextId(int a, int b);

} // namespace zq
