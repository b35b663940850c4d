// Writers of the quest files, made from the byte layouts.
#include "tools/testkit/QuestWriters.hpp"

#include "core/Constants.hpp"
#include "core/Text.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/DataScrambler.hpp"

#include <stdexcept>

namespace zq::testkit
{

namespace
{

// Lays quests, dialogs and kill quests out as the bytes of their stored files. A record function
// writes one plain record field by field and checks its final size; the quest and dialog files
// pass that function to a shared helper, which refuses too long a list, pads it with zero records
// to the fixed count and hands the lot to fixedRecordFile. The kill-quest file takes another way:
// its plain body is built first, then scrambled as a whole and followed by a checksum.
template <typename T, typename Write>
std::vector<std::uint8_t> recordsFile(const std::vector<T>& items, std::size_t count, std::size_t size, Write write)
{
    if (items.size() > count)
    {
        throw std::invalid_argument("too many records for a quest file");
    }
    std::vector<std::vector<std::uint8_t>> records;
    for (const auto& item : items)
    {
        records.push_back(write(item));
    }
    records.resize(count, std::vector<std::uint8_t>(size, 0));
    return fixedRecordFile(records, size, nullptr);
}

} // namespace

std::vector<std::uint8_t> questRecord(const QuestDefinition& quest)
{
    // Checked before anything is written, because the padding below subtracts the list sizes from
    // these limits in unsigned arithmetic: 17 requirements would wrap round to a huge number of
    // zeros.
    if (quest.requirements.size() > kQuestMaxRequirements || quest.conditions.size() > kQuestMaxConditions)
    {
        throw std::invalid_argument("a quest holds at most 16 requirements and 16 conditions");
    }
    ByteWriter out;
    out.u16(static_cast<std::uint16_t>(quest.requirements.size()));
    out.u16(static_cast<std::uint16_t>(quest.conditions.size()));
    out.u8(quest.number);
    // Converted before it is laid out, so that the 33 bytes of the field count code-page bytes: an
    // accented letter takes one byte here, not the two of UTF-8.
    out.text(utf8ToCodePage(quest.name), 33);
    for (const auto& r : quest.requirements)
    {
        out.u8(0).u8(r.kind).u8(r.group).u8(r.index).u8(r.level).u8(r.conditionKey);
        for (const auto b : r.classBytes)
        {
            out.u8(b);
        }
        for (const auto d : r.dialogs)
        {
            out.u16(static_cast<std::uint16_t>(d));
        }
    }
    // Keeps the conditions at the same offset however many requirements there are: 3 requirements
    // are followed by 13 empty slots.
    out.zeros((kQuestMaxRequirements - quest.requirements.size()) * kQuestRequirementSize);
    out.zeros(2);
    for (const auto& c : quest.conditions)
    {
        out.u8(0).u8(static_cast<std::uint8_t>(c.classKey)).zeros(2);
        out.u16(c.minLevel).u16(c.maxLevel).u32(c.money).u16(static_cast<std::uint16_t>(c.failDialog)).zeros(2);
    }
    out.zeros((kQuestMaxConditions - quest.conditions.size()) * kQuestConditionSize);
    if (out.size() != kQuestRecordSize)
    {
        throw std::logic_error("quest record of the wrong size");
    }
    return out.take();
}

std::vector<std::uint8_t> questFile(const std::vector<QuestDefinition>& quests)
{
    return recordsFile(quests, kQuestCount, kQuestRecordSize, questRecord);
}

std::vector<std::uint8_t> dialogRecord(const QuestDialogEntry& dialog)
{
    ByteWriter out;
    out.text(dialog.text, kDialogTextSize);
    out.u32(static_cast<std::uint32_t>(dialog.answerCount));
    for (const int n : dialog.next)
    {
        out.u32(static_cast<std::uint32_t>(n));
    }
    for (const int a : dialog.actions)
    {
        out.u32(static_cast<std::uint32_t>(a));
    }
    for (const auto& answer : dialog.answers)
    {
        out.text(answer, kDialogAnswerSize);
    }
    if (out.size() != kDialogRecordSize)
    {
        throw std::logic_error("dialog record of the wrong size");
    }
    return out.take();
}

std::vector<std::uint8_t> dialogFile(const std::vector<QuestDialogEntry>& dialogs)
{
    return recordsFile(dialogs, kDialogCount, kDialogRecordSize, dialogRecord);
}

std::vector<std::uint8_t> questKillBody(const QuestKillTable& table)
{
    // The entry count is stored in 16 bits, so 65536 entries would be written as a count of 0.
    if (table.names.size() > kQuestKillNameCount || table.entries.size() > 0xFFFF)
    {
        throw std::invalid_argument("too many names or entries for a kill-quest file");
    }
    ByteWriter out;
    out.text("ZQQK", 4);
    out.u16(static_cast<std::uint16_t>(kQuestKillNameCount));
    out.u16(static_cast<std::uint16_t>(table.entries.size()));
    for (std::size_t i = 0; i < kQuestKillNameCount; ++i)
    {
        out.text(i < table.names.size() ? table.names[i] : std::string(), kQuestKillNameSize);
    }
    for (const auto& e : table.entries)
    {
        out.u16(e.questNumber).u16(e.shownNumber).text(e.name, kQuestKillNameSize);
        for (const auto& text : e.texts)
        {
            out.text(text, kQuestKillTextSize);
        }
    }
    return out.take();
}

std::vector<std::uint8_t> sealQuestKillBody(std::span<const std::uint8_t> plainBody)
{
    std::vector<std::uint8_t> stored(plainBody.begin(), plainBody.end());
    // Scrambles the copy in place, so the caller's bytes stay as they were. The sum is taken
    // afterwards and appended unscrambled.
    scrambleXor3(stored);
    const std::uint32_t sum = checksum(stored, constants::kKillQuestChecksum);
    ByteWriter tail;
    tail.u32(sum);
    stored.insert(stored.end(), tail.data().begin(), tail.data().end());
    return stored;
}

std::vector<std::uint8_t> questKillFile(const QuestKillTable& table)
{
    return sealQuestKillBody(questKillBody(table));
}

} // namespace zq::testkit
