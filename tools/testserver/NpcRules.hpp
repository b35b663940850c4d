// The chosen values of the demo world's NPCs and of its companion: which NPC does what and where it stands, the
// shop's goods and prices, the vault, the mix, the quests, the events, the archer and the companion.
// tools/testserver/README.md lists them.
#pragma once

#include "data/ItemPrices.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testserver/NpcWorld.hpp"
#include "tools/testserver/WorldRules.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zq::testserver::rules
{

/// The NPC types of the town and what talking to each opens.
inline constexpr std::uint8_t kMerchant = 251;
inline constexpr std::uint8_t kVaultKeeper = 240;
inline constexpr std::uint8_t kAlchemist = 238;
inline constexpr std::uint8_t kQuestGiver = 241;
inline constexpr std::uint8_t kHerald = 235;
inline constexpr std::uint8_t kArcher = 236;
inline constexpr std::uint8_t kGatekeeper = 245;
inline constexpr std::uint8_t kGuildMaster = 254;
NpcRole npcRole(std::uint8_t type);
/// Where the town's NPCs besides the smith stand (the smith is among the world's spawns).
std::span<const MonsterSpawn> townNpcSpawns();
/// How far from an NPC a hero may talk to it, in cells.
inline constexpr int kTalkReach = 5;
/// A talk request to the NPC a connection asked this short a time before is the held button's repetition: the
/// client repeats it every few ticks while the button stays down, and a player's next click comes later.
inline constexpr Millis kTalkRepeatMs = 1000;

/// The item types the NPCs deal in besides those of the world's rules.
inline constexpr int kShortSword = 0;
inline constexpr int kRoundShield = 6 * 32 + 0;
inline constexpr int kLeatherCap = 7 * 32 + 0;
inline constexpr int kChaosStone = 12 * 32 + 15;
inline constexpr int kEventTicket = 14 * 32 + 19;
inline constexpr int kArcherToken = 14 * 32 + 21;
inline constexpr int kSpiritShard = 14 * 32 + 22;

/// The shop's goods, by slot of its 8 x 15 box.
std::vector<BoxEntry> shopGoods();
/// What the shop asks for an item and pays for one: the client's own price rule over the shop's price list, so
/// that the shop deals at the price the client quoted (a stack of potions at the price of its units: the client
/// multiplies a potion's price by its count); 0: it does not deal in it (no price in the item table).
std::uint32_t buyPrice(const ItemCode& item);
std::uint32_t sellPrice(const ItemCode& item);
/// The shop's price list, as it sends it with its goods: the goods priced by the item table's money. A potion is
/// priced by its value byte and left out, since the client counts a stack's units only when no list prices it.
std::vector<PriceEntry> shopPrices();
/// What the shop asks for repairing the item: the client's own rule over the shop's price list, so that the
/// shop charges what the client quoted (`selfRepair`: the client's higher price for a hero's own repair). 0 for
/// an item that is whole or does not wear (a stack, whose durability byte is its count).
std::uint32_t repairCost(const ItemCode& item, bool selfRepair);
/// A hero repairs by himself, away from a shop, from this level on: the client offers its repair button then.
inline constexpr std::uint32_t kSelfRepairLevel = 50;

/// What taking an item out of the vault costs: the fee the client's vault window shows for the hero's level and
/// the lock, by the client's own rule.
std::uint32_t vaultFee(std::uint32_t level, bool locked);

/// The digits of the number that takes a vault's lock off.
inline constexpr std::size_t kLockNumberDigits = 7;
/// What a hero's vault holds before its first visit: a cap +3 in its first cell and 1000 coins.
Vault startingVault();

/// The boxes' sizes, in cells: the vault, the trade and the mixing box.
inline constexpr int kBoxColumns = 8;
inline constexpr int kVaultRows = 15;
inline constexpr int kTradeRows = 4;
inline constexpr int kMixRows = 4;

/// The mix the alchemist knows (a Chaos Stone and a Spirit Shard), the item it makes (an Event Ticket), and the
/// two numbers the mixing window shows for it: the chance in percent and the fee. A mix succeeds when its roll
/// (0 to 99) lies below the chance; a failed one spends the stone and leaves the shard in the box.
inline constexpr std::uint32_t kTicketMix = 6;
inline constexpr std::uint32_t kTicketMixChance = 60;
inline constexpr std::uint32_t kTicketMixFee = 0;

/// The quests: their numbers in the quest files, the order the quest giver offers them in, and what each asks
/// and gives.
inline constexpr std::uint8_t kItemQuest = 0; ///< from level 2, for 100 coins, bring a Short Sword
inline constexpr std::uint8_t kKillQuest = 1; ///< drive off one of the weak monsters east of the town
inline constexpr std::uint8_t kTalkQuest = 2; ///< hear the elder out
inline constexpr std::array<std::uint8_t, 3> kQuestOrder{kKillQuest, kTalkQuest, kItemQuest};
/// The quest states, two bits each.
inline constexpr std::uint8_t kQuestUnderWay = 1;
inline constexpr std::uint8_t kQuestDone = 2;
inline constexpr std::uint8_t kQuestNotBegun = 3;
inline constexpr std::uint16_t kKillQuestTarget = 4;
inline constexpr std::uint32_t kKillQuestCount = 1;
/// Enough experience to take a new hero past level 5, so that it may trade.
inline constexpr std::uint32_t kKillQuestExperience = demodata::kDemoKillQuestExperience;
/// The item quest begins from this level and takes its price then; the talk quest asks nothing.
inline constexpr std::uint32_t kItemQuestLevel = demodata::kDemoItemQuestLevel;
inline constexpr std::uint32_t kItemQuestPrice = demodata::kDemoItemQuestPrice;
inline constexpr std::uint32_t kItemQuestReward = demodata::kDemoItemQuestReward;
inline constexpr std::uint32_t kTalkQuestReward = demodata::kDemoTalkQuestReward;

/// The first event's level brackets, the minutes between its openings, and the event timer's rows.
inline constexpr std::array<std::array<std::uint32_t, 2>, 4> kEventBrackets{
    {{1, 9}, {10, 49}, {50, 149}, {150, 99999}}};
inline constexpr std::uint32_t kEventEverySeconds = 30 * 60;
/// The first event's name.
inline constexpr const char* kEventName = "Goblin Hunt";
/// The answers to an entry: entered, no fitting ticket, the level above or below the bracket, entered already
/// in this round.
inline constexpr std::uint8_t kEntryAccepted = 0;
inline constexpr std::uint8_t kEntryNoTicket = 1;
inline constexpr std::uint8_t kEntryTooHigh = 3;
inline constexpr std::uint8_t kEntryTooLow = 4;
inline constexpr std::uint8_t kEntryRefused = 5;
/// The event timer as of a time: the first event counting down to its next opening, the others fixed.
std::vector<TimerRow> eventTimers(Millis now);
/// The seconds until the first event opens next (1 to the seconds between openings). Its timer row, the ticket
/// and the entry's notice all say this one figure.
std::uint32_t secondsToEvent(Millis now);
/// The same in whole minutes, rounded up, as the ticket and the entry's notice word it.
std::uint32_t minutesToEvent(Millis now);
/// The event's round a time falls in: a hero enters each round once, and a new round sends the timers again.
std::uint32_t eventRound(Millis now);

/// The archer's values: four thresholds of registered tokens (level 0) with their money rewards, three of
/// level 1, one more, and three periods.
std::array<std::uint32_t, 11> archerValues();
inline constexpr std::uint32_t kArcherRewardPerToken = 100;
/// The code the archer takes, and the money it gives for it, once a hero.
inline constexpr const char* kArcherCode = "DEMOCODE2024";
inline constexpr std::uint32_t kArcherCodeReward = 1000;
/// The names the archer and the gatekeeper speak under in the chat (a chat line's name has ten bytes at most).
inline constexpr const char* kArcherSpeaker = "Archer";
inline constexpr const char* kGatekeeperSpeaker = "Gatekeeper";

/// The gatekeeper's move list: every map of the world with no bounds and no cost.
std::vector<MoveRow> moveList();

/// The companion: the player the server plays, its name, where it stands, its guild, its level and money, what
/// it wears and carries, and how long it thinks before it answers.
inline constexpr std::uint16_t kCompanionId = 0x01C0;
inline constexpr const char* kCompanionName = "Tamsin";
inline constexpr std::uint8_t kCompanionClass = 0x20;
inline constexpr int kCompanionX = 133;
inline constexpr int kCompanionY = 128;
inline constexpr std::uint8_t kCompanionDirection = 3;
inline constexpr std::uint32_t kCompanionLevel = 40;
inline constexpr std::uint32_t kCompanionMoney = 20000;
inline constexpr std::uint64_t kCompanionThinkMs = 400;
/// The money it offers in a fair trade.
inline constexpr std::uint32_t kCompanionTradeMoney = 250;
/// Its guild: number, name and mark (an 8 x 8 picture of colour indices, two a byte).
inline constexpr std::uint16_t kCompanionGuildId = 1;
inline constexpr const char* kCompanionGuild = "Wayfarer";
std::array<std::uint8_t, 32> companionGuildMark();
/// Its equipment and bag (slot and item).
std::vector<std::pair<int, ItemCode>> companionItems();
/// What it whispers back.
std::string companionWhisper(const std::string& to);

/// Founding a guild at the guild master: the least level, and the number of the first guild a hero founds (the
/// companion's comes before).
inline constexpr std::uint32_t kGuildFoundingLevel = 6;
inline constexpr std::uint16_t kFirstFoundedGuildId = 2;
/// Whether a founded guild may take the name: 2 to 8 letters and digits. (Whether another guild has it, without
/// regard to case, is the founding's own check.)
bool validGuildName(const std::string& name);

/// Every how long the party members' life is sent when it changed.
inline constexpr std::uint64_t kPartyLifeMs = 500;

} // namespace zq::testserver::rules
