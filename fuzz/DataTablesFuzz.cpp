// Random bytes through every game-data parser. The first byte picks the parser; for checked tables the
// harness appends the right checksum so that the record decoders are reached, not only the checksum test.
#include "app/core/Constants.hpp"
#include "app/core/DataScrambling.hpp"
#include "data/ClientInfo.hpp"
#include "data/DataTables.hpp"
#include "data/SimpleModulusKeys.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace
{

// The input repeated to `size` bytes (so short inputs still fill a whole table), then the checksum.
std::vector<std::uint8_t> table(std::span<const std::uint8_t> input, std::size_t size,
                                const zq::constants::ChecksumValues* check)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size && !input.empty(); ++i)
    {
        bytes[i] = input[i % input.size()];
    }
    if (check)
    {
        const std::uint32_t sum = zq::dataChecksum(bytes, check->seed, check->key, check->mode);
        for (int shift = 0; shift < 32; shift += 8)
        {
            bytes.push_back(static_cast<std::uint8_t>(sum >> shift));
        }
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    switch (data[0] % 9)
    {
    case 0:
        zq::parseClientInfo(table(input, zq::kClientInfoSize, nullptr));
        break;
    case 1:
        zq::parseEncryptionKeyFile(input);
        zq::parseDecryptionKeyFile(input);
        break;
    case 2:
        zq::parseTextTable(table(input, zq::kTextCount * zq::kTextRecordSize, nullptr));
        break;
    case 3:
        zq::parseFilter(table(input, zq::kWordCount * zq::kWordRecordSize, &zq::constants::kFilterChecksum));
        break;
    case 4:
        zq::parseFilterName(table(input, zq::kWordCount * zq::kWordRecordSize, &zq::constants::kFilterNameChecksum));
        break;
    case 5:
        zq::parseGates(table(input, zq::kGateCount * zq::kGateRecordSize, nullptr));
        break;
    case 6:
        zq::parseItems(table(input, zq::kItemCount * zq::kItemRecordSize, &zq::constants::kItemChecksum));
        break;
    case 7:
        zq::parseSkills(table(input, zq::kSkillCount * zq::kSkillRecordSize, &zq::constants::kSkillChecksum));
        break;
    default:
        // Raw input of any length through the size and checksum tests themselves.
        zq::parseItems(input);
        zq::parseSkills(input);
        zq::parseFilter(input);
        zq::parseGates(input);
        zq::parseTextTable(input);
        zq::parseClientInfo(input);
        break;
    }
    return 0;
}
