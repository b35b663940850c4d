// The quest and dialog files: fixed records, each unscrambled on its own, with every count clamped.
#include "data/QuestFiles.hpp"

#include "core/BinaryReader.hpp"
#include "core/Text.hpp"
#include "data/DataTables.hpp"

#include <algorithm>

namespace zq
{

namespace
{

// A stored signed count forced into 0..limit.
std::size_t clampCount(std::int32_t stored, std::size_t limit)
{
    // A stored -1 becomes 0 instead of wrapping to a huge unsigned value, and a stored 20 with
    // limit 16 becomes 16. Comparing in 64 bits keeps the limit signed as well.
    return static_cast<std::size_t>(std::clamp<std::int64_t>(stored, 0, static_cast<std::int64_t>(limit)));
}

// Reads in stored order from the reader's position: 1 skipped byte, 5 single bytes, 4 class bytes
// and 4 two-byte dialog numbers make up the 18 bytes. Reordering the reads would shift every field
// after them.
QuestRequirement readRequirement(BinaryReader& reader)
{
    QuestRequirement r;
    reader.skip(1);
    r.kind = reader.readU8();
    r.group = reader.readU8();
    r.index = reader.readU8();
    r.level = reader.readU8();
    r.conditionKey = reader.readU8();
    for (auto& b : r.classBytes)
    {
        b = reader.readU8();
    }
    for (auto& d : r.dialogs)
    {
        d = static_cast<std::int16_t>(reader.readU16());
    }
    return r;
}

// The skips are part of the layout: 1 + 1 + 2 + 2 + 2 + 4 + 2 + 2 gives the 16 bytes of a
// condition.
QuestLevelCondition readCondition(BinaryReader& reader)
{
    QuestLevelCondition c;
    reader.skip(1);
    // Stored as signed so that 255 reads as -1; `QuestLog::conditionsPass` turns other values back
    // to unsigned before comparing them with a requirement's key.
    c.classKey = static_cast<std::int8_t>(reader.readU8());
    reader.skip(2);
    c.minLevel = reader.readU16();
    c.maxLevel = reader.readU16();
    c.money = reader.readU32();
    c.failDialog = static_cast<std::int16_t>(reader.readU16());
    reader.skip(2);
    return c;
}

// The record is 38 bytes of counts, number and name, then 16 requirement slots up to 326, two
// unread bytes, and 16 condition slots from 328 to 584. Both arrays have a fixed place, however
// many slots are in use.
QuestDefinition readQuest(std::span<const std::uint8_t> record)
{
    BinaryReader reader(record);
    QuestDefinition q;
    // The cast to 16 bits signed must come before the clamp: a stored 65535 then counts as -1 and
    // gives 0, where the unsigned value would give 16.
    const std::size_t requirementCount = clampCount(static_cast<std::int16_t>(reader.readU16()), kQuestMaxRequirements);
    const std::size_t conditionCount = clampCount(static_cast<std::int16_t>(reader.readU16()), kQuestMaxConditions);
    q.number = reader.readU8();
    q.name = codePageToUtf8(reader.readStringView(33));
    q.requirements.reserve(requirementCount);
    for (std::size_t i = 0; i < requirementCount; ++i)
    {
        // Seeking by index keeps each slot independent of how much the previous read consumed;
        // requirement 2 starts at 38 + 2 x 18 = 74.
        reader.seek(38 + i * kQuestRequirementSize);
        q.requirements.push_back(readRequirement(reader));
    }
    q.conditions.reserve(conditionCount);
    for (std::size_t i = 0; i < conditionCount; ++i)
    {
        // The first seek also jumps over the unused requirement slots; condition 1 starts at 328 +
        // 16 = 344.
        reader.seek(328 + i * kQuestConditionSize);
        q.conditions.push_back(readCondition(reader));
    }
    return q;
}

// Fills an existing entry front to back without seeking: 300 + 4 + 40 + 40 + 640 = 1024 bytes.
void readDialog(std::span<const std::uint8_t> record, QuestDialogEntry& d)
{
    BinaryReader reader(record);
    d.text = reader.readStringView(kDialogTextSize);
    d.answerCount = static_cast<int>(clampCount(static_cast<std::int32_t>(reader.readU32()), kDialogMaxAnswers));
    // All ten slots are read whatever the answer count is, because the actions and answer texts
    // behind them are found only by reading on.
    for (auto& n : d.next)
    {
        n = static_cast<int>(static_cast<std::int32_t>(reader.readU32()));
    }
    for (auto& a : d.actions)
    {
        a = static_cast<int>(static_cast<std::int32_t>(reader.readU32()));
    }
    for (auto& answer : d.answers)
    {
        answer = reader.readStringView(kDialogAnswerSize);
    }
}

} // namespace

std::optional<std::vector<QuestDefinition>> parseQuestFile(std::span<const std::uint8_t> bytes)
{
    if (!fixedRecordsAccepted(bytes, kQuestCount, kQuestRecordSize, nullptr))
    {
        return std::nullopt;
    }
    std::vector<QuestDefinition> quests;
    quests.reserve(kQuestCount);
    // The position in the vector is the quest number that `QuestLog` looks up, so records must be
    // neither dropped nor reordered.
    forEachFixedRecord<kQuestRecordSize>(bytes, kQuestCount,
                                         [&](std::span<const std::uint8_t> record)
                                         {
                                             quests.push_back(readQuest(record));
                                             return true;
                                         });
    return quests;
}

std::optional<std::vector<QuestDialogEntry>> parseQuestDialogs(std::span<const std::uint8_t> bytes)
{
    if (!fixedRecordsAccepted(bytes, kDialogCount, kDialogRecordSize, nullptr))
    {
        return std::nullopt;
    }
    std::vector<QuestDialogEntry> dialogs;
    // Room for the spare entry that the quest log appends, so that it does not move all 200 entries.
    dialogs.reserve(kDialogCount + 1);
    forEachFixedRecord<kDialogRecordSize>(bytes, kDialogCount,
                                          [&](std::span<const std::uint8_t> record)
                                          {
                                              // The entry is created in place and then filled,
                                              // which saves moving its eleven strings. Its index
                                              // is the dialog number that quests and answers refer
                                              // to.
                                              readDialog(record, dialogs.emplace_back());
                                              return true;
                                          });
    return dialogs;
}

} // namespace zq
