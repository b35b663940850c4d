// The quest and dialog files: fixed records, each unscrambled on its own, with every count clamped.
#include "data/QuestFiles.hpp"

#include "app/core/BinaryReader.hpp"
#include "app/core/Text.hpp"
#include "data/DataTables.hpp"

#include <algorithm>

namespace zq
{

namespace
{

// A stored signed count forced into 0..limit.
std::size_t clampCount(std::int32_t stored, std::size_t limit)
{
    return static_cast<std::size_t>(std::clamp<std::int64_t>(stored, 0, static_cast<std::int64_t>(limit)));
}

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

QuestLevelCondition readCondition(BinaryReader& reader)
{
    QuestLevelCondition c;
    reader.skip(1);
    c.classKey = static_cast<std::int8_t>(reader.readU8());
    reader.skip(2);
    c.minLevel = reader.readU16();
    c.maxLevel = reader.readU16();
    c.money = reader.readU32();
    c.failDialog = static_cast<std::int16_t>(reader.readU16());
    reader.skip(2);
    return c;
}

QuestDefinition readQuest(std::span<const std::uint8_t> record)
{
    BinaryReader reader(record);
    QuestDefinition q;
    const std::size_t requirementCount = clampCount(static_cast<std::int16_t>(reader.readU16()), kQuestMaxRequirements);
    const std::size_t conditionCount = clampCount(static_cast<std::int16_t>(reader.readU16()), kQuestMaxConditions);
    q.number = reader.readU8();
    q.name = codePageToUtf8(reader.readString(33));
    for (std::size_t i = 0; i < requirementCount; ++i)
    {
        reader.seek(38 + i * kQuestRequirementSize);
        q.requirements.push_back(readRequirement(reader));
    }
    for (std::size_t i = 0; i < conditionCount; ++i)
    {
        reader.seek(328 + i * kQuestConditionSize);
        q.conditions.push_back(readCondition(reader));
    }
    return q;
}

QuestDialogEntry readDialog(std::span<const std::uint8_t> record)
{
    BinaryReader reader(record);
    QuestDialogEntry d;
    d.text = reader.readString(kDialogTextSize);
    d.answerCount = static_cast<int>(clampCount(static_cast<std::int32_t>(reader.readU32()), kDialogMaxAnswers));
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
        answer = reader.readString(kDialogAnswerSize);
    }
    return d;
}

} // namespace

std::optional<std::vector<QuestDefinition>> parseQuestFile(std::span<const std::uint8_t> bytes)
{
    const auto records = readFixedRecords(bytes, kQuestCount, kQuestRecordSize, nullptr);
    if (!records)
    {
        return std::nullopt;
    }
    std::vector<QuestDefinition> quests;
    quests.reserve(records->size());
    for (const auto& record : *records)
    {
        quests.push_back(readQuest(record));
    }
    return quests;
}

std::optional<std::vector<QuestDialogEntry>> parseQuestDialogs(std::span<const std::uint8_t> bytes)
{
    const auto records = readFixedRecords(bytes, kDialogCount, kDialogRecordSize, nullptr);
    if (!records)
    {
        return std::nullopt;
    }
    std::vector<QuestDialogEntry> dialogs;
    dialogs.reserve(records->size());
    for (const auto& record : *records)
    {
        dialogs.push_back(readDialog(record));
    }
    return dialogs;
}

} // namespace zq
