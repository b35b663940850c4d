// The kill-quest file: checksum, unscrambling, header checks and the exact length before anything is read.
#include "data/QuestKillTable.hpp"

#include "core/BinaryReader.hpp"
#include "core/Constants.hpp"
#include "core/DataScrambling.hpp"

#include <vector>

namespace zq
{

// A linear scan over at most 256 parsed entries. The pointer refers into `entries`, so it is valid
// only while that vector stays unchanged. A negative number finds nothing, since stored numbers
// are unsigned.
const QuestKillEntry* QuestKillTable::find(int questNumber) const
{
    for (const auto& e : entries)
    {
        if (e.questNumber == questNumber)
        {
            return &e;
        }
    }
    return nullptr;
}

QuestKillTable parseQuestKillFile(std::span<const std::uint8_t> bytes)
{
    // This must come first: it keeps the subtraction below from wrapping on a very short input.
    if (bytes.size() < kQuestKillHeaderSize + 4)
    {
        return {};
    }
    const std::size_t bodySize = bytes.size() - 4;
    const auto stored = bytes.first(bodySize);
    BinaryReader tail(bytes.subspan(bodySize));
    const auto& check = constants::kKillQuestChecksum;
    // The checksum covers the bytes as stored, so it is compared before unscrambling.
    if (dataChecksum(stored, check.seed, check.key, check.mode) != tail.readU32())
    {
        return {};
    }
    // Unscrambling works in place, so it needs its own copy of the read-only input.
    std::vector<std::uint8_t> body(stored.begin(), stored.end());
    descrambleXor3(body);

    BinaryReader reader(body);
    const auto magic = reader.take(kQuestKillMagic.size());
    if (std::string_view(reinterpret_cast<const char*>(magic.data()), magic.size()) != kQuestKillMagic)
    {
        return {};
    }
    const auto nameCount = static_cast<std::int16_t>(reader.readU16());
    const std::size_t entryCount = reader.readU16();
    if (reader.failed || nameCount != static_cast<std::int16_t>(kQuestKillNameCount) ||
        entryCount > kQuestKillMaxEntries)
    {
        return {};
    }
    // Two entries, for example, need 21 x 64 + 2 x 1568 = 4480 bytes after the header. An exact
    // match rules out both truncated and trailing data before the loops run.
    if (reader.remaining() != kQuestKillNameCount * kQuestKillNameSize + entryCount * kQuestKillEntrySize)
    {
        return {};
    }

    QuestKillTable table;
    table.names.reserve(kQuestKillNameCount);
    for (std::size_t i = 0; i < kQuestKillNameCount; ++i)
    {
        table.names.push_back(reader.readString(kQuestKillNameSize));
    }
    table.entries.reserve(entryCount);
    for (std::size_t i = 0; i < entryCount; ++i)
    {
        // The reads follow the stored order and add up to one entry: 2 + 2 + 64 + 5 x 300 = 1568
        // bytes.
        QuestKillEntry e;
        e.questNumber = reader.readU16();
        e.shownNumber = reader.readU16();
        e.name = reader.readString(kQuestKillNameSize);
        for (auto& text : e.texts)
        {
            text = reader.readString(kQuestKillTextSize);
        }
        table.entries.push_back(std::move(e));
    }
    table.valid = !reader.failed;
    if (!table.valid)
    {
        return {};
    }
    return table;
}

} // namespace zq
