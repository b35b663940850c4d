// The world scene's side of the character panels: F1 and the "/" item line for the information panel, the
// NPC answer that opens the accept box and the requests its two results send.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zq
{

class Audio;
class GameData;
class Input;
class ServerSession;
struct AcceptBoxResult;
struct InfoPanel;
struct NpcEvent;

/// F1 went down this frame: steps the panel with a click sound. True when it did. The world scene does the same
/// within its hot keys; the panel's tests step it here.
bool stepInfoPanel(InfoPanel& panel, const Input& input, Audio& audio);
/// A chat line (or fired macro) "/" + an item's name opens that item's level table; true when it did, and
/// the line is then not sent as chat.
bool openItemTable(InfoPanel& panel, std::string_view chatLine, const GameData& data, Audio& audio);
/// The NPC answer that opens the accept box (window kind 5); the scene closes its other side windows first.
bool opensAcceptBox(const NpcEvent& event);

/// What the scene closes after an accept box result.
struct AcceptBoxOutcome
{
    bool closeSideWindows = false; ///< closes the accept box too
    bool closeInventory = false;
    std::optional<std::string> number; ///< to send with ServerSession::sendAcceptNumber after the closing
};

/// Ends the NPC talk for a closed box and for an entered one, whose number the outcome carries.
AcceptBoxOutcome applyAcceptBoxResult(const AcceptBoxResult& result, ServerSession& session);

} // namespace zq
