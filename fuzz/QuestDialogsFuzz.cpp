// Random dialog records through the dialog-file reader, then dialogs picked by the input prepared for showing.
#include "WholeTable.hpp"
#include "data/QuestFiles.hpp"
#include "data/QuestLog.hpp"
#include "tools/testkit/QuestWriters.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

// Each input parses whole fixed-size tables with many small allocations: skip the fill pattern of fresh
// allocations and keep the quarantine small, which halves the time per input (use-after-free of recent frees
// is still caught). Options given in ASAN_OPTIONS take precedence.
extern "C" const char* __asan_default_options()
{
    return "max_malloc_fill_size=0:quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    // An input of the file's size is parsed below as the whole file; parsing it twice would double its cost.
    if (size != zq::kDialogCount * zq::kDialogRecordSize)
    {
        zq::parseQuestDialogs(input);
    }
    // The input is the head of a file whose other records are empty, as in a real file: repeating random
    // bytes over all 200 records gave every one a full text and ten answers, many times a real file's cost.
    static const std::vector<std::uint8_t> empty = zq::testkit::dialogFile({});
    const auto file = zq::fuzz::fileWithHead(input, empty);
    auto dialogs = zq::parseQuestDialogs(file);
    if (!dialogs)
    {
        return 0;
    }
    zq::QuestLog log;
    log.setTables({}, std::move(*dialogs));
    const zq::QuestHero hero;
    // Every dialog takes the same road through the preparation, so a few numbers picked by the input (and the
    // edges) cover it; preparing all of them for every input only made each input slow.
    std::vector<int> numbers = {-1, 0, log.dialogCount() - 1, log.dialogCount()};
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 4); ++i)
    {
        numbers.push_back(data[i] % (log.dialogCount() + 2) - 1);
    }
    for (const int number : numbers)
    {
        log.showDialog(number, "Close");
        log.answerState(number % 10, hero, "Close");
    }
    return 0;
}
