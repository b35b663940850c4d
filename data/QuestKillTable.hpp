// The per-language kill-quest file "Local/QuestKill_<language>.bmd": shared names and one entry per quest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

inline constexpr std::string_view kQuestKillMagic = "ZQQK";
inline constexpr std::size_t kQuestKillNameCount = 21;
inline constexpr std::size_t kQuestKillNameSize = 64;
inline constexpr std::size_t kQuestKillMaxEntries = 256;
inline constexpr std::size_t kQuestKillEntrySize = 1568;
inline constexpr std::size_t kQuestKillTextCount = 5;
inline constexpr std::size_t kQuestKillTextSize = 300;
/// Magic, name count and entry count ahead of the names.
inline constexpr std::size_t kQuestKillHeaderSize = 8;

/// One kill quest (1568 bytes). Texts stay in Windows-1252; they are converted where they are shown.
struct QuestKillEntry
{
    std::uint16_t questNumber = 0;                      // 0
    std::uint16_t shownNumber = 0;                      // 2
    std::string name;                                   // 4, 64 bytes
    std::array<std::string, kQuestKillTextCount> texts; // 68, 300 bytes each

    friend bool operator==(const QuestKillEntry&, const QuestKillEntry&) = default;
};

/// The whole file; a rejected file gives `valid` false and nothing else.
struct QuestKillTable
{
    /// 21 texts in Windows-1252; names 6..9 are the answers of the kill-quest dialogs.
    std::vector<std::string> names;
    std::vector<QuestKillEntry> entries;
    bool valid = false;

    /// The first entry of that quest number, null when none.
    const QuestKillEntry* find(int questNumber) const;
};

/// Checks, in order: at least 12 bytes; the trailing u32 checksum of all bytes before it; then, unscrambled
/// as a whole, the magic, a name count of exactly 21, at most 256 entries, and a body of exactly the header,
/// the names and the entries. Any failure gives an invalid, empty table.
QuestKillTable parseQuestKillFile(std::span<const std::uint8_t> bytes);

} // namespace zq
