// The quest and hero-value messages of the game server, read from whole plain frames (QuestStage.hpp turns them
// into the session's values and events and builds the three quest and stat-point requests).
#pragma once

#include "data/QuestProgress.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zq
{

/// C1 2C: the result of an item that changes a stat. The result byte is type << 6 | stat << 4 | value; here
/// stat 0 is energy, 1 vitality, 2 dexterity and 3 strength.
struct StatChangeResult
{
    std::uint8_t resultByte = 0; // [3]
    int type = 0;                // bits 7-6
    int stat = 0;                // bits 5-4
    int value = 0;               // bits 3-0
    /// [8-27] on frames of 28 bytes or more: free points, then strength, dexterity, vitality, energy.
    std::optional<std::array<std::uint32_t, 5>> points;

    friend bool operator==(const StatChangeResult&, const StatChangeResult&) = default;
};

/// C1 F3 06: the answer to an add-point request.
struct AddPointAnswer
{
    bool done = false;        // [4] high nibble not 0
    int stat = 0;             // [4] low nibble: 0 strength, 1 dexterity, 2 vitality, 3 energy
    std::uint16_t first = 0;  // [6-7]
    std::uint16_t second = 0; // [8-9]
    /// [12-43] when done on frames of 44 bytes or more: free points, maximum life, mana and AG, strength,
    /// dexterity, vitality, energy.
    std::optional<std::array<std::uint32_t, 8>> values;

    friend bool operator==(const AddPointAnswer&, const AddPointAnswer&) = default;
};

/// C1 A2: the server's answer to a quest answer.
struct QuestAnswerMessage
{
    std::uint8_t quest = 0;  // [3]
    std::uint8_t result = 0; // [4]: 0 = the state below is the quest's new state
    std::uint8_t state = 0;  // [5]

    friend bool operator==(const QuestAnswerMessage&, const QuestAnswerMessage&) = default;
};

/// Each parser gives no value when the frame is not its message or is too short for it; none reads past the
/// frame or throws. Offsets count from the frame's first byte.

/// C1 F3 E1 (72+ bytes): 17 values from [4].
std::optional<std::array<std::uint32_t, 17>> parseHeroValuesE1(std::span<const std::uint8_t> frame);
/// C1 F3 E0 (76+ bytes): the values at [68] and [72].
std::optional<std::array<std::uint32_t, 2>> parseHeroValuesE0(std::span<const std::uint8_t> frame);
/// C1 F3 03 (50+ bytes, counters at [46]) or C1 F3 05 (18+ bytes, counters at [14]): the stat-change counters.
std::optional<std::array<std::uint16_t, 2>> parseStatChangeCounters(std::span<const std::uint8_t> frame);
/// C1 F3 20 (5+ bytes): the progress byte at [4].
std::optional<std::uint8_t> parseHudProgress(std::span<const std::uint8_t> frame);
/// C1 2C (4+ bytes).
std::optional<StatChangeResult> parseStatChangeResult(std::span<const std::uint8_t> frame);
/// C1 F3 06 (10+ bytes).
std::optional<AddPointAnswer> parseAddPointAnswer(std::span<const std::uint8_t> frame);
/// C1 A0 (4+ bytes): min(count, 50, bytes present) state bytes from [4].
std::optional<std::vector<std::uint8_t>> parseQuestStates(std::span<const std::uint8_t> frame);
/// C1 A1 (5+ bytes): quest number and state.
std::optional<std::array<std::uint8_t, 2>> parseQuestStateChange(std::span<const std::uint8_t> frame);
/// C1 A2 (6+ bytes).
std::optional<QuestAnswerMessage> parseQuestAnswer(std::span<const std::uint8_t> frame);
/// C2 F3 E8 (6+ bytes): the progress list. Any entry with a state above 3 or records past the frame fails the
/// whole list; a count of 0 gives an empty list.
std::optional<std::vector<QuestProgressEntry>> parseQuestProgressList(std::span<const std::uint8_t> frame);
/// C1 F3 E7 (16+ bytes): one kill count.
std::optional<QuestKillCount> parseQuestKillCount(std::span<const std::uint8_t> frame);

/// True for a C1 or C2 frame of the F3 family with sub-code `sub`.
bool isF3Frame(std::span<const std::uint8_t> frame, std::uint8_t sub);

} // namespace zq
