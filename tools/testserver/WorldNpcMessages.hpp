// The server side of the messages of the NPC windows for the loopback game server: the shop, the vault and the
// chaos mix; the quest states, answers and kill progress; the event schedule, entry answers, timers and the
// archer's messages; and the move list. Written from the byte layouts.
#pragma once

#include "tools/testserver/WorldMessages.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zq::testserver
{

using ItemCode = std::array<std::uint8_t, 4>; ///< an item's four packed bytes

/// A C1 frame of an opcode and its fields; its size goes into byte 1.
Bytes c1Frame(std::uint8_t opcode, std::span<const std::uint8_t> fields = {});
/// A C2 frame of an opcode and its fields; its two-byte size is big-endian.
Bytes c2Frame(std::uint8_t opcode, std::span<const std::uint8_t> fields);

/// One item of a box: its slot in the box (column + row x 8) and its bytes.
struct BoxEntry
{
    std::uint8_t slot = 0;
    ItemCode item{};
};

// The NPC windows.
/// The window types of the window-opened message.
inline constexpr std::uint8_t kShopWindow = 0;
inline constexpr std::uint8_t kVaultWindow = 2;
inline constexpr std::uint8_t kChaosMixWindow = 3;
inline constexpr std::uint8_t kEventMenuWindow = 4;
/// The list type of the chaos mix box's contents; the shop and the vault list type 0.
inline constexpr std::uint8_t kMixBoxList = 3;

/// C1 30: the NPC's window opens.
Bytes npcWindowFrame(std::uint8_t type);
/// C2 31: a box's contents (a list type, then slot and item per entry).
Bytes npcItemListFrame(std::uint8_t listType, const std::vector<BoxEntry>& items);
/// One row of the price list: a type at one level (-1: any), the buying and selling price (-1: none).
struct PriceRow
{
    std::int32_t type = 0;
    std::int32_t level = -1;
    std::int32_t buy = -1;
    std::int32_t sell = -1;
};
/// C2 F3 E4: the price list.
Bytes priceListFrame(const std::vector<PriceRow>& rows);
/// C1 32: a purchase answered: the bag slot it went to (255: refused) and the item.
Bytes buyAnswerFrame(std::uint8_t slot, const ItemCode& item);
/// C1 33: a sale answered, with the money after it.
Bytes sellAnswerFrame(bool sold, std::uint32_t money);
/// C1 34: a repair answered, with the money after it (0: nothing changed).
Bytes repairAnswerFrame(std::uint32_t money);
/// C1 81: a vault money move answered, with the vault's money and the hero's after it.
Bytes vaultMoneyFrame(bool done, std::uint32_t vaultMoney, std::uint32_t money);
/// The codes of the vault state message: its lock, and the answers to the number pad.
enum class VaultCode : std::uint8_t
{
    Open = 0,         ///< the vault has no lock
    Locked = 1,       ///< the vault is locked
    WrongPin = 10,    ///< the PIN did not open it
    WrongNumber = 11, ///< the number given with the lock did not match
    PinAccepted = 12, ///< the PIN opened it for this visit
    Refused = 13,     ///< the entry was refused (a lock on a locked vault, no lock to remove)
};
/// C1 83: the vault's state or the answer to a number pad entry.
Bytes vaultStateFrame(VaultCode code);
/// The result codes of the mixing answer.
inline constexpr std::uint8_t kMixSucceeded = 1;
inline constexpr std::uint8_t kMixImpossible = 2;
/// C1 86: a mix answered, with the item it made.
Bytes mixResultFrame(std::uint8_t result, const ItemCode& item);
/// C1 87: the mixing window closed.
Bytes mixClosedFrame();
/// C1 88: the two numbers of a chosen mix.
Bytes mixValuesFrame(std::uint32_t first, std::uint32_t second);

// Quests.
/// C1 A0: the hero's quest states, two bits a quest.
Bytes questStatesFrame(const std::vector<std::uint8_t>& stateBytes);
/// C1 A1: one quest's state byte (the states of the four quests that share it): the quest dialog opens.
Bytes questStateFrame(std::uint8_t quest, std::uint8_t stateByte);
/// C1 A2: a quest answer taken, with the quest's new state byte.
Bytes questAnswerFrame(std::uint8_t quest, std::uint8_t stateByte);
/// A condition of the quest progress list (16 bytes on the wire).
struct QuestConditionRecord
{
    std::uint8_t kind = 0; ///< 1 an item count, 2 money, 3 a kill count
    std::uint8_t first = 0;
    std::uint16_t second = 0; ///< the monster type of a kill count
    std::uint32_t required = 0;
    std::uint32_t current = 0;
    bool target = false; ///< counts as one of the quest's targets
};
/// One entry of the quest progress list.
struct QuestProgressRecord
{
    std::uint8_t quest = 0;
    std::uint8_t state = 0; ///< 0 offered, 1 finished, 2 under way
    bool active = false;
    std::vector<QuestConditionRecord> conditions;
};
/// C2 F3 E8: the kill quests' progress.
Bytes questProgressFrame(const std::vector<QuestProgressRecord>& entries);
/// C1 F3 E7: a kill counted.
Bytes questKillCountFrame(std::uint8_t quest, std::uint16_t target, std::uint32_t current, std::uint32_t required);

// Events.
/// C1 8E: the first event's four level brackets (lowest and highest level).
Bytes eventScheduleFrame(const std::array<std::array<std::uint32_t, 2>, 4>& brackets);
/// C1 90: the first event's entry answered (0 entered, else why not).
Bytes eventEntryFrame(std::uint8_t code);
/// C1 91: an event ticket's query answered: the event kind and the minutes until it opens.
Bytes eventTicketFrame(std::uint8_t kind, std::uint8_t minutes);
/// One row of the event timer: an event's name, its state (0 disabled, 1 counting down, 2 open, 3 started) and
/// the seconds until it opens.
struct TimerRow
{
    std::string name; ///< at most 32 bytes are sent
    std::uint8_t state = 0;
    std::uint32_t seconds = 0;
};
/// C2 F3 E6: the event timer's rows.
Bytes eventTimersFrame(const std::vector<TimerRow>& rows);
/// C1 94: the archer's window opens in a mode (0 to 3), with the registered count and a code.
Bytes archerWindowFrame(std::uint8_t mode, std::uint16_t count, const std::string& code);
/// C1 95: the archer's registered count.
Bytes archerCountFrame(std::uint16_t count);
/// C1 97 00: the archer's eleven values (exchange thresholds and their rewards).
Bytes archerValuesFrame(const std::array<std::uint32_t, 11>& values);
/// C1 97 03: the archer's answer to an exchange (0 to 3).
Bytes archerExchangeFrame(std::uint8_t result);
/// C1 9D: the archer's answer to a typed code (0 to 3).
Bytes archerCodeFrame(std::uint8_t result);

// Moves.
/// A destination of the move list.
struct MoveRow
{
    std::uint8_t map = 0;
    std::string name; ///< as the move command takes it; at most 32 bytes are sent
    std::int16_t minLevel = -1;
    std::int16_t maxLevel = -1;
    std::uint32_t cost = 0;
};
/// C2 F3 E5: the destinations of the move command.
Bytes moveListFrame(const std::vector<MoveRow>& rows);

} // namespace zq::testserver
