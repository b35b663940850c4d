// The quest file "Local/Quest.bmd" and the per-language dialog file "Local/Dialog_<language>.bmd".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zq
{

inline constexpr std::size_t kQuestCount = 200;
inline constexpr std::size_t kQuestRecordSize = 584;
inline constexpr std::size_t kQuestMaxRequirements = 16;
inline constexpr std::size_t kQuestMaxConditions = 16;
inline constexpr std::size_t kQuestRequirementSize = 18;
inline constexpr std::size_t kQuestConditionSize = 16;
inline constexpr std::size_t kDialogCount = 200;
inline constexpr std::size_t kDialogRecordSize = 1024;
inline constexpr std::size_t kDialogTextSize = 300;
inline constexpr std::size_t kDialogMaxAnswers = 10;
inline constexpr std::size_t kDialogAnswerSize = 64;

/// One step of a quest for the classes that have it (18 bytes; byte 0 is not read).
struct QuestRequirement
{
    std::uint8_t kind = 0;                    // 1: 1 = an item to bring
    std::uint8_t group = 0;                   // 2: item group
    std::uint8_t index = 0;                   // 3: item index in the group
    std::uint8_t level = 0;                   // 4: item level
    std::uint8_t conditionKey = 0;            // 5: which conditions apply to this step
    std::array<std::uint8_t, 4> classBytes{}; // 6: one per class 0..3
    std::array<std::int16_t, 4> dialogs{};    // 10: dialog numbers D0..D3

    friend bool operator==(const QuestRequirement&, const QuestRequirement&) = default;
};

/// A level and money condition (16 bytes; bytes 0, 2, 3, 14 and 15 are not read).
struct QuestLevelCondition
{
    std::int8_t classKey = 0;    // 1: -1 (stored 255) = any
    std::uint16_t minLevel = 0;  // 4: 0 = none
    std::uint16_t maxLevel = 0;  // 6: 0 = none
    std::uint32_t money = 0;     // 8: 0 = none
    std::int16_t failDialog = 0; // 12

    friend bool operator==(const QuestLevelCondition&, const QuestLevelCondition&) = default;
};

/// One quest record (584 bytes); its index in the file is the quest's number in the state bits.
struct QuestDefinition
{
    std::uint8_t number = 0;                     // 4: the number shown to the player
    std::string name;                            // 5, 33 bytes, converted to UTF-8
    std::vector<QuestRequirement> requirements;  // 38: up to 16, as many as the clamped count at 0
    std::vector<QuestLevelCondition> conditions; // 328: up to 16, as many as the clamped count at 2

    friend bool operator==(const QuestDefinition&, const QuestDefinition&) = default;
};

/// One dialog record (1024 bytes). Texts stay in Windows-1252; they are converted where they are shown.
struct QuestDialogEntry
{
    std::string text;                                   // 0, 300 bytes
    int answerCount = 0;                                // 300: clamped to 0..10
    std::array<int, kDialogMaxAnswers> next{};          // 304: next dialog per answer
    std::array<int, kDialogMaxAnswers> actions{};       // 344: action per answer
    std::array<std::string, kDialogMaxAnswers> answers; // 384: 64 bytes each

    friend bool operator==(const QuestDialogEntry&, const QuestDialogEntry&) = default;
};

/// The 200 quest definitions in file order; empty when the file is shorter than 200 records. Each record is
/// unscrambled on its own; the requirement and condition counts are clamped to 0..16.
std::optional<std::vector<QuestDefinition>> parseQuestFile(std::span<const std::uint8_t> bytes);
/// The 200 dialogs in file order; empty when the file is shorter than 200 records. Each record is unscrambled
/// on its own; the answer count is clamped to 0..10 (all ten answer slots are read either way).
std::optional<std::vector<QuestDialogEntry>> parseQuestDialogs(std::span<const std::uint8_t> bytes);

} // namespace zq
