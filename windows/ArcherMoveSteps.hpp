// What the world scene does with the archer window, the event timer and the move list, gathered so that the
// scene makes one call per step: the archer messages and actions with their requests, the timer list, the H
// and M keys and the chat line of a picked destination. The scene keeps the windows it owns itself (NPC,
// inventory, character, map) and acts on the flags it gets back.
#pragma once

#include "windows/RivaruVadiviWindow.hpp"

#include <functional>
#include <optional>
#include <string>

namespace zq
{

class Audio;
class EventTimerWindow;
class GameData;
class Input;
class Inventory;
class ServerSession;
class TeleportWindow;
struct EventNotice;
struct EventWindows;
struct MoveRequirements;
struct UiMouse;

/// What is left for the world scene after an archer message or action.
struct ArcherOutcome
{
    bool closeNpcWindow = false;
    bool closeInventory = false;
    bool closeCharacter = false;
};

/// Whether the message is one of the archer window's (the named, value, text, value-table, name-list and
/// result messages).
bool isArcherMessage(const EventNotice& notice);

/// One archer message: closes the event menu for an opening, shows a result text in the event box, then
/// copies the session's event values into the window's state and applies the message.
ArcherOutcome applyArcherMessage(RivaruVadiviWindow& window, EventWindows& events, const EventNotice& notice,
                                 const ServerSession& session, const GameData& gameData, bool modalBoxOpen);

/// Sends the request of an archer action, shows the help pages, or closes the NPC dialog.
ArcherOutcome runArcherAction(const RivaruVadiviAction& action, EventWindows& events, const GameData& gameData,
                              bool modalBoxOpen, ServerSession& session, Audio& audio);

/// The bag's event items for the archer window; stacks says how many units an item of an index and level holds
/// (0 when it does not stack).
RivaruVadiviState::Owned archerOwned(const Inventory& inventory, const std::function<int(int, int)>& stacks);

/// The timer list message replaces the event timer's rows, counted from `now` (the game's clock, in seconds);
/// other messages change nothing.
void applyTimerMessage(EventTimerWindow& timer, const EventNotice& notice, double now);

/// What the scene knows when it reads the toggle keys.
struct ToggleKeyContext
{
    bool textEntryActive = false;
    bool sideWindowOpen = false;
    bool moveListAvailable = false; ///< the client information's move-list flag
    bool mapShown = false;
};

/// M toggles the move list, H the event timer; opening one closes the other toggle windows with a click each.
/// Gives true when the scene should hide its map.
bool handleToggleKeys(const Input& input, const ToggleKeyContext& context, TeleportWindow& moveList,
                      EventTimerWindow& timer, Audio& audio);

/// The move list's mouse step; a picked destination comes back as the chat line to send ("/move " and the
/// name's Windows-1252 bytes). used: the window took the mouse.
std::optional<std::string> handleMoveListMouse(TeleportWindow& moveList, UiMouse& mouse, bool forceClose,
                                               const MoveRequirements& requirements, bool& used);

} // namespace zq
