// What the world keeps for its NPCs and for the dealings between players: what a hero keeps with the NPCs (its
// vault, its quests, the mixing box, the archer's count), the NPC each connection talks to, the trades, parties
// and guilds, and the companion the server plays. Plain state: the areas that answer the requests
// (WorldNpcs.cpp, WorldQuests.cpp, WorldEvents.cpp, WorldSocial.cpp, WorldCompanion.cpp) change it.
#pragma once

#include "tools/testserver/WorldNpcMessages.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zq::testserver
{

using Millis = std::uint64_t;

/// What talking to an NPC opens.
enum class NpcRole
{
    None,
    Shop,
    Vault,
    ChaosMix,
    Quests,
    Events,
    Archer,
    Teleport,
    GuildMaster,
};

/// Items by slot (column + row x 8) in one of the boxes of 8 columns.
using ItemBox = std::map<int, ItemCode>;

struct Vault
{
    ItemBox items; ///< 8 x 15
    std::uint32_t money = 0;
    std::optional<std::uint16_t> pin; ///< set: the vault is locked
    std::string lockNumber;           ///< the seven digits that take the lock off
};

/// The quests' states as the quest messages carry them: two bits a quest, four quests a byte.
inline constexpr std::size_t kQuestStateBytes = 50;

/// What a hero keeps of its dealings with the NPCs, by name like the hero itself.
struct HeroDealings
{
    HeroDealings() { questStates.fill(0xFF); }

    Vault vault;
    std::array<std::uint8_t, kQuestStateBytes> questStates{}; ///< every quest starts not begun (3)
    std::map<int, std::uint32_t> kills;                       ///< a kill quest's kills since it began
    ItemBox mixBox;                                           ///< 8 x 4
    std::uint16_t archerCount = 0;                            ///< items the archer has registered
    bool archerCodePage = false;                              ///< the archer's next talk opens the code page
    bool archerCodeTaken = false;                             ///< the archer paid for its code
    std::optional<std::uint32_t> eventRound;                  ///< the event's round the hero entered last
    /// The ticket of the last entry, held until its event opens: the hunt is not held here, so it goes back then.
    std::optional<ItemCode> eventTicket;
    bool ticketWaitSaid = false; ///< the hero was told that the ticket waits for room in the bag
};

/// The NPC a connection talks to, and what the talk has opened.
struct NpcTalk
{
    std::uint16_t npc = 0;
    NpcRole role = NpcRole::None;
    bool vaultOpened = false; ///< the PIN opened the locked vault for this visit
};

/// One side of a trade: the player, its offer (items by box slot, 8 x 4, and money) and its accept.
struct TradeSide
{
    std::uint16_t player = 0;
    ItemBox box;
    std::uint32_t money = 0;
    bool accepted = false;
};

/// A trade: asked for by the first side; open once the second said yes.
struct Trade
{
    std::array<TradeSide, 2> sides;
    bool open = false;
};

/// A party: its members, the leader first, and the life tenths last sent to them.
struct Party
{
    std::vector<std::uint16_t> members;
    std::vector<std::uint8_t> lifeSent;
};

/// A guild: its number, name and mark, its members by name (the master first) and its score.
struct Guild
{
    std::uint16_t id = 0;
    std::string name;
    std::array<std::uint8_t, 32> mark{};
    std::vector<std::string> members;
    std::uint32_t score = 0;
};

/// A request the companion sends later, as a player would after a moment's thought.
struct CompanionMove
{
    Millis at = 0;
    Bytes request;
};

/// The player the server plays: who it is and what it does next.
struct Companion
{
    std::uint16_t id = 0;
    std::vector<CompanionMove> plan;
    int trades = 0;         ///< trades opened so far: the odd ones it plays fair, the even ones it switches
    bool switching = false; ///< the current trade is one to switch its offer in
    bool switched = false;  ///< the offer was switched after the other side's accept
};

/// A connection's last talk request: which NPC, and when.
struct TalkRequest
{
    std::uint16_t npc = 0;
    Millis at = 0;
};

/// Everything of the NPCs and of the dealings between players.
struct NpcWorld
{
    std::map<std::string, HeroDealings> dealings;
    std::map<std::uint16_t, NpcTalk> talks;
    /// By connection: its last talk request. A button held on an NPC repeats the request every few ticks.
    std::map<std::uint16_t, TalkRequest> lastTalks;
    /// By connection: the quest giver whose dialog it was sent last. Its answers are taken after the talk ended
    /// too, while the hero stands within reach: a client closes the dialog of the talk before with the close
    /// request of a walk, and the next talk's dialog, whose opening crossed that close, is open on its side.
    std::map<std::uint16_t, std::uint16_t> questDialogs;
    std::vector<Trade> trades;
    std::map<std::uint16_t, std::uint16_t> partyInvites;  ///< the invited player and who invited it
    std::map<std::uint16_t, std::uint16_t> guildRequests; ///< the guild master asked and who asked
    std::vector<Party> parties;
    std::vector<Guild> guilds;
    std::set<std::uint16_t> guildsShown; ///< players told their own guild since they entered
    std::optional<Companion> companion;
    Millis nextPartyLife = 0;
    std::optional<std::uint32_t> timerRound; ///< the event's round at the last tick
};

} // namespace zq::testserver
