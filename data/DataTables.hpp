// The fixed-record tables of the game data (texts, word filters, gates, items, skills) and the NPC names.
#pragma once

#include "core/Constants.hpp"
#include "core/DataScrambling.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

/// Seed, key and mode of one file's checksum (values in Constants.hpp).
using ChecksumParams = constants::ChecksumValues;

/// One record of "Local/item.bmd" (64 bytes); the record's index is the item type (group x 32 + index).
struct ItemDefinition
{
    std::string name;                                // 0, 30 bytes
    bool flag = false;                               // 30
    std::uint8_t dropLevel = 0;                      // 31
    std::uint8_t width = 0;                          // 32: inventory cells
    std::uint8_t height = 0;                         // 33
    std::array<std::uint8_t, 7> stats{};             // 34
    std::uint8_t durability = 0;                     // 41
    std::uint8_t magicDurability = 0;                // 42
    std::uint8_t spareByte = 0;                      // 43
    std::uint16_t strengthRequirement = 0;           // 44
    std::uint16_t dexterityRequirement = 0;          // 46
    std::uint8_t energyRequirement = 0;              // 48
    std::uint8_t levelRequirement = 0;               // 49
    std::uint8_t value = 0;                          // 50; 51 unread
    std::uint32_t money = 0;                         // 52
    std::array<std::uint8_t, 4> classRequirements{}; // 56
    std::array<std::uint8_t, 4> extraBytes{};        // 60

    friend bool operator==(const ItemDefinition&, const ItemDefinition&) = default;
};

/// One record of "Local/skill.bmd" (40 bytes); the record's index is the skill number.
struct SkillDefinition
{
    std::string name;            // 0, 32 bytes
    std::uint8_t spareByte1 = 0; // 32
    std::uint8_t damage = 0;     // 33
    std::uint16_t manaCost = 0;  // 34
    std::uint16_t agCost = 0;    // 36
    std::uint8_t range = 0;      // 38
    std::uint8_t spareByte2 = 0; // 39

    friend bool operator==(const SkillDefinition&, const SkillDefinition&) = default;
};

/// One record of "Gate.bmd" (9 bytes as stored); the record's index is the gate number.
struct GateDefinition
{
    std::uint8_t kind = 0;      // 0: 1 = an entrance
    std::uint8_t map = 0;       // 1
    std::uint8_t x1 = 0;        // 2
    std::uint8_t y1 = 0;        // 3
    std::uint8_t x2 = 0;        // 4: inclusive
    std::uint8_t y2 = 0;        // 5: inclusive
    std::uint8_t target = 0;    // 6: destination gate
    std::uint8_t spareByte = 0; // 7
    std::uint8_t minLevel = 0;  // 8

    friend bool operator==(const GateDefinition&, const GateDefinition&) = default;
};

/// One entry of "Local/NPCName(kor).txt".
struct NpcName
{
    int type = 0;
    std::string name;

    friend bool operator==(const NpcName&, const NpcName&) = default;
};

inline constexpr std::size_t kTextCount = 1000;
inline constexpr std::size_t kTextRecordSize = 300;
inline constexpr std::size_t kWordCount = 1000;
inline constexpr std::size_t kWordRecordSize = 20;
inline constexpr std::size_t kGateCount = 100;
inline constexpr std::size_t kGateRecordSize = 9;
inline constexpr std::size_t kItemCount = 512;
inline constexpr std::size_t kItemRecordSize = 64;
inline constexpr std::size_t kSkillCount = 64;
inline constexpr std::size_t kSkillRecordSize = 40;

/// `count` records of `recordSize` bytes, each copied and unscrambled on its own. Empty when the span is too
/// short (with a check, 4 more bytes are needed) or the checksum of the stored records differs from the u32
/// after them. Bytes after that are ignored.
std::optional<std::vector<std::vector<std::uint8_t>>> readFixedRecords(std::span<const std::uint8_t> bytes,
                                                                       std::size_t count, std::size_t recordSize,
                                                                       const ChecksumParams* check);

/// The size and checksum tests of readFixedRecords alone: true when it would give the records.
bool fixedRecordsAccepted(std::span<const std::uint8_t> bytes, std::size_t count, std::size_t recordSize,
                          const ChecksumParams* check);
/// Why those tests refuse the bytes, in words for a log line ("it is 100 bytes long, the table needs 32772"
/// or "its checksum does not match its records"); empty when they accept them.
std::string fixedRecordsProblem(std::span<const std::uint8_t> bytes, std::size_t count, std::size_t recordSize,
                                const ChecksumParams* check);

/// The records readFixedRecords gives, without its copies (test the bytes with fixedRecordsAccepted first):
/// `read` is called with each of the first `count` records in order, unscrambled into one buffer that the next
/// record reuses, and returns false to skip the records after it. Stops early when the bytes end.
template <std::size_t RecordSize, typename Read>
void forEachFixedRecord(std::span<const std::uint8_t> bytes, std::size_t count, Read&& read)
{
    count = std::min(count, bytes.size() / RecordSize);
    std::array<std::uint8_t, RecordSize> plain;
    for (std::size_t i = 0; i < count; ++i)
    {
        std::memcpy(plain.data(), bytes.data() + i * RecordSize, RecordSize);
        descrambleXor3(plain);
        if (!read(std::span<const std::uint8_t>(plain)))
        {
            break;
        }
    }
}

/// The language's text table: exactly 1000 texts (UTF-8), empty ones included.
std::optional<std::vector<std::string>> parseTextTable(std::span<const std::uint8_t> bytes);
/// A word list: the words up to the first empty record.
std::optional<std::vector<std::string>> parseWordList(std::span<const std::uint8_t> bytes, const ChecksumParams& check);
/// "Local/Filter.bmd": the general forbidden words.
std::optional<std::vector<std::string>> parseFilter(std::span<const std::uint8_t> bytes);
/// "Local/FilterName.bmd": the forbidden words of names.
std::optional<std::vector<std::string>> parseFilterName(std::span<const std::uint8_t> bytes);
/// "Gate.bmd": 100 gates.
std::optional<std::vector<GateDefinition>> parseGates(std::span<const std::uint8_t> bytes);
/// "Local/item.bmd": 512 item definitions.
std::optional<std::vector<ItemDefinition>> parseItems(std::span<const std::uint8_t> bytes);
/// "Local/skill.bmd": 64 skill definitions.
std::optional<std::vector<SkillDefinition>> parseSkills(std::span<const std::uint8_t> bytes);
/// "Local/NPCName(kor).txt": tokens in threes (type, ignored, name) up to a triple starting with "end";
/// "//" comments, quoted tokens keep their spaces. Never fails: damaged text gives fewer or odd entries.
std::vector<NpcName> parseNpcNames(std::string_view text);

} // namespace zq
