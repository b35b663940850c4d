// Random bytes through every game-data parser. The first byte picks the parser; for checked tables the
// harness appends the right checksum so that the record decoders are reached, not only the checksum test.
#include "app/core/Constants.hpp"
#include "app/core/DataScrambling.hpp"
#include "data/ClientInfo.hpp"
#include "data/DataTables.hpp"
#include "data/SimpleModulusKeys.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace
{

// The input repeated to `size` bytes (so short inputs still fill a whole table), then the checksum. The
// buffer is kept from one input to the next: a fresh table of several hundred kilobytes per input would be
// mapped, zeroed and unmapped each time, which costs more than the parse.
std::span<const std::uint8_t> table(std::span<const std::uint8_t> input, std::size_t size,
                                    const zq::constants::ChecksumValues* check)
{
    static std::vector<std::uint8_t> bytes;
    bytes.resize(size + 4);
    if (input.empty())
    {
        std::fill_n(bytes.begin(), size, std::uint8_t{0});
    }
    else
    {
        // Whole copies of the input, then its head for the rest.
        // memcpy rather than std::copy: the sanitizer's memmove copies byte by byte.
        std::size_t at = 0;
        for (; at + input.size() <= size; at += input.size())
        {
            std::memcpy(bytes.data() + at, input.data(), input.size());
        }
        std::memcpy(bytes.data() + at, input.data(), size - at);
    }
    if (!check)
    {
        return std::span<const std::uint8_t>(bytes).first(size);
    }
    const std::uint32_t sum =
        zq::dataChecksum(std::span<const std::uint8_t>(bytes).first(size), check->seed, check->key, check->mode);
    for (std::size_t i = 0; i < 4; ++i)
    {
        bytes[size + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    }
    return bytes;
}

} // namespace

// Each input parses whole fixed-size tables with many small allocations: skip the fill pattern of fresh
// allocations and keep the quarantine small, which halves the time per input (use-after-free of recent frees
// is still caught). Options given in ASAN_OPTIONS take precedence.
extern "C" const char* __asan_default_options()
{
    return "max_malloc_fill_size=0:quarantine_size_mb=16";
}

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
