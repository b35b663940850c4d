// Random bytes through the kill-quest reader: raw (stopped by the checksum), sealed with a right checksum
// (reaching the header checks), and behind a right header for the entry count the length allows.
#include "data/QuestKillTable.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/QuestWriters.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    switch (data[0] % 3)
    {
    case 0:
        zq::parseQuestKillFile(input);
        break;
    case 1:
        zq::parseQuestKillFile(zq::testkit::sealQuestKillBody(input));
        break;
    default:
    {
        zq::testkit::ByteWriter body;
        const std::size_t names = zq::kQuestKillNameCount * zq::kQuestKillNameSize;
        const std::size_t entries = input.size() > names ? (input.size() - names) / zq::kQuestKillEntrySize : 0;
        body.text("ZQQK", 4).u16(static_cast<std::uint16_t>(zq::kQuestKillNameCount));
        body.u16(static_cast<std::uint16_t>(entries)).bytes(input);
        const auto table = zq::parseQuestKillFile(zq::testkit::sealQuestKillBody(body.data()));
        for (const auto& e : table.entries)
        {
            table.find(e.questNumber);
        }
        break;
    }
    }
    return 0;
}
