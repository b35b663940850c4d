// The kill-quest progress the server reports: entries per quest with their conditions, kill counts, and the
// rules that ask how far the hero is.
#pragma once

#include "data/QuestHero.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zq
{

/// One condition of a progress entry, as received in a 16-byte record (3 trailing bytes not kept).
/// The counts are unsigned as on the wire, so large values compare as the server meant them.
struct QuestCondition
{
    std::uint8_t kind = 0;       // 0: 1 counted through the hero's bag, 2 the hero's money, 3 a server kill count
    std::uint8_t param1 = 0;     // 1: for kind 1 the item level
    std::uint16_t param2 = 0;    // 2: for kind 1 the item type, for kind 3 the kill target
    std::uint32_t required = 0;  // 4
    std::uint32_t current = 0;   // 8: the stored count
    std::uint8_t killTarget = 0; // 12: 1 for the conditions the quest counts as targets

    /// Kind 1: the bag count of (type param2, level param1), negative answers as 0, or `current` when the hero
    /// cannot be asked; kind 2: the hero's money clamped to 0..4,294,967,295; kind 3: `current`; else 0.
    std::uint32_t currentValue(const QuestHero& hero) const;
    /// True when the current value is at least `required`.
    bool isMet(const QuestHero& hero) const;

    friend bool operator==(const QuestCondition&, const QuestCondition&) = default;
};

/// A second record kind of a progress entry (16 bytes, 3 trailing bytes not kept); kept, never interpreted.
struct QuestProgressExtra
{
    std::uint8_t first = 0;              // 0
    std::uint8_t second = 0;             // 1
    std::uint16_t value16 = 0;           // 2
    std::uint32_t value32 = 0;           // 4
    std::array<std::uint8_t, 5> bytes{}; // 8

    friend bool operator==(const QuestProgressExtra&, const QuestProgressExtra&) = default;
};

/// One quest of the server's progress list.
struct QuestProgressEntry
{
    std::uint8_t quest = 0;
    std::uint8_t state = 0; // 0..3
    bool active = false;
    std::vector<QuestCondition> conditions;
    std::vector<QuestProgressExtra> extras;

    /// 0 for state 1, 1 for state 2, -1 otherwise.
    int stage() const;
    /// True when every kill-target condition is met (true when there is none).
    bool allKillsMet(const QuestHero& hero) const;
    /// The money the step asks for: the sum of `required` over the money conditions that are no kill targets.
    std::int64_t stepValue() const;

    friend bool operator==(const QuestProgressEntry&, const QuestProgressEntry&) = default;
};

/// A kill count from the server (F3 E7), fields in message order.
struct QuestKillCount
{
    std::uint8_t quest = 0;
    std::uint8_t second = 0; // not interpreted
    std::uint16_t target = 0;
    std::uint32_t current = 0;
    std::uint32_t required = 0;

    friend bool operator==(const QuestKillCount&, const QuestKillCount&) = default;
};

/// The first open kill condition of a quest in its second stage (for the progress bar).
struct QuestOpenCondition
{
    int quest = 0;
    std::uint32_t current = 0; // capped at `required`
    std::uint32_t required = 0;

    friend bool operator==(const QuestOpenCondition&, const QuestOpenCondition&) = default;
};

/// Position of the shown entry among the active ones, and their number.
struct QuestStepSummary
{
    std::size_t position = 0; // 1-based
    std::size_t count = 0;

    friend bool operator==(const QuestStepSummary&, const QuestStepSummary&) = default;
};

/// The progress list as last received, with the kill counts applied since.
class QuestProgress
{
public:
    using Entry = QuestProgressEntry;

    /// Replaces the entries and marks the list as received.
    void assign(std::vector<Entry> entries);
    /// The first entry of that quest, null when none.
    const Entry* find(int quest) const;
    /// Updates the kill-target conditions of kind 3 for the record's target in the LAST entry of its quest
    /// (the server counts against its newest entry); nothing when the quest has no entry.
    void setKillCount(const QuestKillCount& record);
    /// The entry to show: the first active one in state 2, else in state 1, else in state 0; null when none.
    const Entry* activeEntry() const;
    /// {1-based rank of the shown entry among the active ones, number of active entries}; the position is
    /// the count when nothing is shown.
    QuestStepSummary stepSummary() const;
    /// In the entries of state 2 in order, the first kill-target condition of kind 1 or 3 below its
    /// requirement; an entry whose such conditions are all met gives its last one, capped. Entries without
    /// such conditions are skipped.
    std::optional<QuestOpenCondition> firstOpenCondition(const QuestHero& hero) const;

    const std::vector<Entry>& entries() const { return mEntries; }
    bool received() const { return mReceived; }

private:
    std::vector<Entry> mEntries;
    bool mReceived = false;
};

} // namespace zq
