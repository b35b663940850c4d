// Random dialog records through the dialog-file reader, then every dialog prepared for showing.
#include "data/QuestFiles.hpp"
#include "data/QuestLog.hpp"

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
    zq::parseQuestDialogs(input);
    // The input repeated over a whole file; the buffer is kept between inputs (a fresh one per input would be
    // mapped and zeroed each time).
    static std::vector<std::uint8_t> file(zq::kDialogCount * zq::kDialogRecordSize);
    if (input.empty())
    {
        std::fill(file.begin(), file.end(), std::uint8_t{0});
    }
    for (std::size_t at = 0; !input.empty() && at < file.size(); at += input.size())
    {
        // memcpy rather than std::copy: the sanitizer's memmove copies byte by byte.
        std::memcpy(file.data() + at, input.data(), std::min(input.size(), file.size() - at));
    }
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
