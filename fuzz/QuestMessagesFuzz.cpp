// Random frames through every quest and hero-value message reader and the stage that applies them, as they
// come and behind a progress-list head.
#include "net/QuestMessages.hpp"
#include "net/QuestStage.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace
{

void readAll(std::span<const std::uint8_t> frame)
{
    zq::parseHeroValuesE1(frame);
    zq::parseHeroValuesE0(frame);
    zq::parseStatChangeCounters(frame);
    zq::parseHudProgress(frame);
    zq::parseStatChangeResult(frame);
    zq::parseAddPointAnswer(frame);
    zq::parseQuestStates(frame);
    zq::parseQuestStateChange(frame);
    zq::parseQuestAnswer(frame);
    zq::parseQuestProgressList(frame);
    zq::parseQuestKillCount(frame);
    zq::HeroStats hero;
    zq::QuestSessionValues values;
    std::vector<zq::SessionEvent> events;
    zq::handleQuestMessages(frame, hero, values,
                            [&events](zq::SessionEvent event) { events.push_back(std::move(event)); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    readAll(input);
    // The same bytes behind a C2 F3 E8 head, so the progress-list reader sees deep entries.
    std::vector<std::uint8_t> list{0xC2, 0, 0, 0xF3, 0xE8};
    list.insert(list.end(), input.begin(), input.end());
    readAll(list);
    return 0;
}
