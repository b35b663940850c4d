// What the areas of the NPCs and of the dealings between players share, and what the world calls of them: the
// hero's dealings, the NPC talk, the boxes of 8 columns, the trade's changes, the quest, event, archer and move
// talks, and the hooks of the world (a player leaving, the tick, characters coming into view, a kill).
#pragma once

#include "tools/testserver/GameWorld.hpp"
#include "tools/testserver/WorldRequests.hpp"
#include "tools/testserver/WorldSocialMessages.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace zq::testserver
{

// The hooks of the world.
/// The player leaves: its talk ends, its trade is cancelled, it leaves its party.
void npcsLeave(GameWorld& world, std::uint16_t id);
/// The timed part: the companion's moves, the party members' life and the event's new rounds.
void npcsStep(GameWorld& world);
/// A new round of the event: every player in the world gets the timers again (where the herald stands).
void eventsStep(GameWorld& world);
/// Players came into the player's view: it learns their guilds (and, the first time, its own).
void showGuildsInView(GameWorld& world, WorldPlayer& player, const std::vector<std::uint16_t>& players);
/// The player entered the world: where quests are given, it learns its kill quest's progress.
void questsOnEntering(GameWorld& world, WorldPlayer& player);
/// The player entered the world: it learns the move list and, where the herald stands, the events' schedule and
/// timers, which its windows show before it talks to anyone.
void eventsOnEntering(GameWorld& world, WorldPlayer& player);
/// The player killed a monster: its kill quest counts it.
void countKill(GameWorld& world, WorldPlayer& player, const Monster& monster);

// What the areas share.
/// The hero's dealings, made on first use.
HeroDealings& dealingsOf(GameWorld& world, const HeroState& hero);
/// Whether an NPC of the role stands in the world.
bool npcStands(const GameWorld& world, NpcRole role);
/// The player's talk when it is with an NPC of the role; null otherwise.
NpcTalk* talkWith(GameWorld& world, const WorldPlayer& player, NpcRole role);
/// The talk ends (what is left in the mixing box goes back into the bag).
void endNpcTalk(GameWorld& world, WorldPlayer& player);
/// The NPC of a talk request when the player may talk to it: near, on its map, the hero alive.
const Monster* npcToTalkTo(GameWorld& world, const WorldPlayer& player, std::uint16_t npc);
/// C1 81 with its done flag set: the hero's money and vault money, which the client stores without a word.
/// Money that the hero did not pick up from the ground (a sale, a trade, a prize) travels this way: the pick-up
/// answer's money total makes the client announce the rise as money picked up.
Bytes moneyUpdateFrame(GameWorld& world, const HeroState& hero);
/// A move of an item between the bag and one of the boxes (trade, vault, mixing box).
Handled moveBoxItem(GameWorld& world, WorldPlayer& player, const Request& request);
/// The first bag slot holding an item of the type (and of the level, when given).
std::optional<int> bagSlotOf(const HeroState& hero, int type, std::optional<int> level = std::nullopt);
/// Puts the items back into the hero's bag where they fit; what does not fit stays in `items`.
void returnToBag(HeroState& hero, ItemBox& items);

// The talks of the quest giver, the herald, the archer, the gatekeeper and the guild master. `repeated`: the
// talk repeats the connection's last one to that NPC within a second, as a button held on it does.
void talkQuests(GameWorld& world, WorldPlayer& player);
void talkEvents(GameWorld& world, WorldPlayer& player);
void talkArcher(GameWorld& world, WorldPlayer& player, bool repeated);
void talkGatekeeper(GameWorld& world, WorldPlayer& player, bool repeated);
void talkGuildMaster(GameWorld& world, WorldPlayer& player);

// The trade, party and guild.
/// The player's trade, open or asked for, and its side in it (0 or 1).
Trade* tradeOf(GameWorld& world, std::uint16_t player, int* side = nullptr);
/// The player's own offer changed (an item in or out of its box, its money): the other side sees it, and both
/// accepts are withdrawn.
void tradeItemChanged(GameWorld& world, WorldPlayer& player, int slot, std::optional<ItemCode> item);
/// The player's party, or null.
Party* partyOf(GameWorld& world, std::uint16_t player);
/// The guild a hero belongs to, or null.
Guild* guildOf(GameWorld& world, const std::string& hero);

/// The town's NPCs besides the smith take their places (townNpcSpawns), with ids after the world's monsters.
void addTownNpcs(GameWorld& world);

// The companion.
/// The companion enters the world where it stands, with its items, its money and its guild.
void addCompanion(GameWorld& world, Millis now);
/// It reads what it was sent and sends what it has planned for now.
void companionStep(GameWorld& world);

} // namespace zq::testserver
