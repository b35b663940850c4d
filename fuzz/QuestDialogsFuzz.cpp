// Random dialog records through the dialog-file reader, then every dialog prepared for showing.
#include "data/QuestFiles.hpp"
#include "data/QuestLog.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    zq::parseQuestDialogs(input);
    std::vector<std::uint8_t> file(zq::kDialogCount * zq::kDialogRecordSize);
    for (std::size_t i = 0; i < file.size() && !input.empty(); ++i)
    {
        file[i] = input[i % input.size()];
    }
    auto dialogs = zq::parseQuestDialogs(file);
    if (!dialogs)
    {
        return 0;
    }
    zq::QuestLog log;
    log.setTables({}, std::move(*dialogs));
    const zq::QuestHero hero;
    for (int number = -1; number <= log.dialogCount(); ++number)
    {
        log.showDialog(number, "Close");
        log.answerState(number % 10, hero, "Close");
    }
    return 0;
}
