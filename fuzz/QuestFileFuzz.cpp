// Random quest records through the quest-file reader, then through the dialog walk and the answers, which
// follow dialog numbers and step back through earlier quests.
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
    if (size < 4)
    {
        return 0;
    }
    const std::span<const std::uint8_t> input(data + 4, size - 4);
    // Raw input through the size check, then the input repeated over a whole file.
    zq::parseQuestFile(input);
    // The buffer is kept between inputs: a fresh one per input would be mapped and zeroed each time.
    static std::vector<std::uint8_t> file(zq::kQuestCount * zq::kQuestRecordSize);
    if (input.empty())
    {
        std::fill(file.begin(), file.end(), std::uint8_t{0});
    }
    for (std::size_t at = 0; !input.empty() && at < file.size(); at += input.size())
    {
        // memcpy rather than std::copy: the sanitizer's memmove copies byte by byte.
        std::memcpy(file.data() + at, input.data(), std::min(input.size(), file.size() - at));
    }
    auto quests = zq::parseQuestFile(file);
    if (!quests)
    {
        return 0;
    }
    // The dialogs do not depend on the input: built once, copied into each input's log.
    static const std::vector<zq::QuestDialogEntry> dialogs = []
    {
        std::vector<zq::QuestDialogEntry> entries(8);
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            entries[i].answerCount = static_cast<int>(i);
            entries[i].actions.fill(static_cast<int>(i % 4));
            entries[i].next.fill(static_cast<int>(i * 37) - 50);
        }
        return entries;
    }();
    zq::QuestLog log;
    log.setTables(std::move(*quests), dialogs);
    log.setStates(input.first(std::min<std::size_t>(input.size(), 50)), data[0]);
    zq::QuestHero hero;
    hero.level = data[1];
    hero.money = static_cast<std::int64_t>(data[2]) * 1000 - 50000;
    hero.itemsAtLevel = [&](int type, int level) { return (type + level + data[3]) % 3; };
    log.setQuestState(data[3], data[1]);
    log.openDialog(hero, "Close");
    for (int answer = -1; answer <= 10; ++answer)
    {
        log.answerState(answer, hero, "Close");
    }
    for (const int state : {0, 1, 2, 3, 5})
    {
        log.walkDialog(state, hero, 0);
    }
    log.requiredItems(hero);
    return 0;
}
