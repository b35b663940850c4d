// Random bytes through the client-information reader: the input as the head of a whole file (the rest of it
// an empty file), and the input as it stands (any length) through the size test.
#include "WholeTable.hpp"
#include "data/ClientInfo.hpp"
#include "tools/testkit/GameDataWriters.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Each input parses a whole file with many small allocations: skip the fill pattern of fresh allocations and
// keep the quarantine small (use-after-free of recent frees is still caught). Options given in ASAN_OPTIONS
// take precedence.
extern "C" const char* __asan_default_options()
{
    return "max_malloc_fill_size=0:quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    // An input of the file's size is parsed below as the whole file; parsing it twice would double its cost.
    if (size != zq::kClientInfoSize)
    {
        zq::parseClientInfo(input);
    }
    static const std::vector<std::uint8_t> empty = zq::testkit::clientInfoFile(zq::ClientInfo{});
    zq::parseClientInfo(zq::fuzz::fileWithHead(input, empty));
    return 0;
}
