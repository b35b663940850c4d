// Random bytes through the small game-data tables (key files, word filters, gates, items, skills). The first
// byte picks the parser; for checked tables the harness appends the right checksum so that the record
// decoders are reached, not only the checksum test.
#include "WholeTable.hpp"
#include "core/Constants.hpp"
#include "data/DataTables.hpp"
#include "data/SimpleModulusKeys.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

// Each input parses a whole table with many small allocations: skip the fill pattern of fresh allocations and
// keep the quarantine small (use-after-free of recent frees is still caught). Options given in ASAN_OPTIONS
// take precedence.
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
    using zq::fuzz::wholeTable;
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    switch (data[0] % 7)
    {
    case 0:
        zq::parseEncryptionKeyFile(input);
        zq::parseDecryptionKeyFile(input);
        break;
    case 1:
        zq::parseFilter(wholeTable(input, zq::kWordCount * zq::kWordRecordSize, &zq::constants::kFilterChecksum));
        break;
    case 2:
        zq::parseFilterName(
            wholeTable(input, zq::kWordCount * zq::kWordRecordSize, &zq::constants::kFilterNameChecksum));
        break;
    case 3:
        zq::parseGates(wholeTable(input, zq::kGateCount * zq::kGateRecordSize));
        break;
    case 4:
        zq::parseItems(wholeTable(input, zq::kItemCount * zq::kItemRecordSize, &zq::constants::kItemChecksum));
        break;
    case 5:
        zq::parseSkills(wholeTable(input, zq::kSkillCount * zq::kSkillRecordSize, &zq::constants::kSkillChecksum));
        break;
    default:
        // Raw input of any length through the size and checksum tests themselves.
        zq::parseItems(input);
        zq::parseSkills(input);
        zq::parseFilter(input);
        zq::parseFilterName(input);
        zq::parseGates(input);
        break;
    }
    return 0;
}
