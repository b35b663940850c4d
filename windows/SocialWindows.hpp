// The world scene's side of the party and guild windows: the party and guild messages of the server,
// opening and closing, the windows' buttons turned into requests, the answers of the party,
// guild and removal boxes, and the invitations of the chat commands. The scene calls it; it
// owns none of the windows.
#pragma once

#include "windows/GuildWindow.hpp"
#include "windows/PartyWindow.hpp"
#include "windows/SocialBoxes.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class Audio;
class GameData;
class GuildRegistry;
class ServerSession;
struct NameRules;
struct SocialEvent;

/// The windows and services a step works on, all owned by the world scene.
struct SocialContext
{
    PartyWindow& party;
    GuildWindow& guild;
    SocialBoxes& boxes;
    GuildRegistry& registry;
    ServerSession& session;
    Audio& audio;
    const GameData& data;
    std::string_view heroName;   ///< Windows-1252 bytes
    std::int32_t heroGuildIndex; ///< the hero's guild slot in the registry, -1 for none
    /// The UTF-8 name of the character with that index, for the invitation boxes.
    std::function<std::string(std::uint16_t)> characterName;
};

/// The guild name test: 3 for a byte other than a letter or digit (unless the rules allow any characters),
/// else 2 for a forbidden word, else 0.
int checkGuildName(std::string_view name, const NameRules& rules);

/// A plain member of the world scene. Main thread only.
class SocialWindows
{
public:
    /// Party and guild messages (kinds 8 to 19 and 23); other kinds are ignored.
    void onSocialEvent(const SocialEvent& event, SocialContext& context);

    /// The party hotkey or HUD button: closes the guild window; an open party window closes, a closed one
    /// asks for the list and opens.
    void toggleParty(SocialContext& context);
    /// The same for the guild window; until its list arrives it shows neither help nor members.
    void toggleGuild(SocialContext& context);

    /// After the guild window's mouse step: removal box, close, the dialog's OK and Cancel.
    void onGuildMouse(const GuildWindow::MouseResult& result, const NameRules& rules, SocialContext& context);
    /// After the party window's mouse step: the kick (or leave) request and close.
    void onPartyMouse(const PartyWindow::KickRequest& kick, bool closeRequest, SocialContext& context);
    /// A request box's answer; true when it belonged here (kinds 1, 2 and 5).
    bool onAnswer(const SocialBoxes::Answer& answer, SocialContext& context);

    /// The party chat command: invites unless the hero is in a party he does not lead (then text 257).
    void inviteToParty(std::uint16_t target, SocialContext& context);
    /// The guild chat command: invites unless the hero's guild list has members (then text 255).
    void inviteToGuild(std::uint16_t target, SocialContext& context);

    /// Game texts the scene shows as system lines, drained by it.
    std::vector<std::int32_t> takeMessages();

    std::vector<std::int32_t> messages;
    std::string removalName; ///< the member the removal box asks about
    /// Set by the master's question: the scene closes its character and inventory windows.
    bool closeCharacterWindows = false;
    /// Character keys whose guild link the scene drops (the server removed them from a guild).
    std::vector<std::uint16_t> droppedGuildLinks;
    /// Set when the hero left his guild for good: the scene drops the hero's own guild link.
    bool heroGuildDropped = false;
};

} // namespace zq
