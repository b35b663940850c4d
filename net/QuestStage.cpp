// The quest and hero-value stage: applies what the quest messages carry and builds the quest requests.
#include "net/QuestStage.hpp"

namespace zq
{

namespace
{

// The stat of the add-point numbering: 0 strength, 1 dexterity, 2 vitality, 3 energy.
int* statOf(HeroStats& hero, int stat)
{
    // The add-point answer takes its stat from a whole nibble, so 4 to 15 can arrive here and end
    // in the null that applyAddPointAnswer tests for.
    switch (stat)
    {
    case 0:
        return &hero.strength;
    case 1:
        return &hero.dexterity;
    case 2:
        return &hero.vitality;
    case 3:
        return &hero.energy;
    default:
        return nullptr;
    }
}

// Server-sent values may sit anywhere in the int range; the stat arithmetic wraps instead of overflowing.
void addWrapping(int& value, int delta)
{
    // Unsigned arithmetic is modulo 2^32, so 2147483647 plus 1 becomes -2147483648, and a negative
    // delta subtracts in the same way.
    value = static_cast<int>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(delta));
}

// The number stays 0 and the text empty because quest events carry their content in a payload
// field, which the caller fills before pushing.
SessionEvent questEvent(SessionEventKind kind)
{
    return SessionEvent(kind, 0, {});
}

} // namespace

// The result's stat has to be 0 to 3, since the pointer from statOf is used without a test. Energy
// is 0 in this message and 3 in statOf's numbering, so 3 - 0 picks energy and 3 - 2 = 1 picks
// dexterity.
void applyStatChange(const StatChangeResult& result, HeroStats& hero, QuestSessionValues& values)
{
    // The stat-change result numbers the stats the other way round.
    int* stat = statOf(hero, 3 - result.stat);
    // Only the first counter moves here; the second changes when handleQuestMessages stores a
    // whole pair.
    auto& counter = values.statChangePoints[0];
    if (result.type == 0)
    {
        addWrapping(*stat, result.value);
        // The sum is cut to 16 bits: 65535 plus 2 becomes 1.
        counter = static_cast<std::uint16_t>(counter + result.value);
        // The server's totals overwrite the addition made above, so the value does not count twice
        // in the hero; the counter keeps its own sum either way.
        if (result.points)
        {
            const auto& p = *result.points;
            hero.freePoints = static_cast<int>(p[0]);
            hero.strength = static_cast<int>(p[1]);
            hero.dexterity = static_cast<int>(p[2]);
            hero.vitality = static_cast<int>(p[3]);
            hero.energy = static_cast<int>(p[4]);
        }
    }
    else if (result.type == 2)
    {
        // Totals are not taken for this type, even when the frame carried them.
        addWrapping(*stat, -result.value);
        counter = static_cast<std::uint16_t>(counter - result.value);
    }
}

void applyAddPointAnswer(const AddPointAnswer& answer, HeroStats& hero)
{
    if (!answer.done)
    {
        return;
    }
    // The totals already contain the new point, so this branch must return before the local
    // arithmetic below adds it again.
    if (answer.values)
    {
        const auto& v = *answer.values;
        hero.freePoints = static_cast<int>(v[0]);
        hero.maxLife = static_cast<int>(v[1]);
        hero.maxMana = static_cast<int>(v[2]);
        hero.maxAg = static_cast<int>(v[3]);
        hero.strength = static_cast<int>(v[4]);
        hero.dexterity = static_cast<int>(v[5]);
        hero.vitality = static_cast<int>(v[6]);
        hero.energy = static_cast<int>(v[7]);
        return;
    }
    // With 0 free points the count stays at 0, while the stat still rises because the server has
    // accepted the point.
    if (hero.freePoints != 0)
    {
        addWrapping(hero.freePoints, -1);
    }
    if (int* stat = statOf(hero, answer.stat))
    {
        addWrapping(*stat, 1);
    }
    // For strength and dexterity the first value is ignored; the second is taken as the maximum AG
    // whatever the stat.
    if (answer.stat == 2)
    {
        hero.maxLife = answer.first;
    }
    else if (answer.stat == 3)
    {
        hero.maxMana = answer.first;
    }
    hero.maxAg = answer.second;
}

// The parsers are tried in turn and give no value for a frame that is not theirs, so a frame falls
// through to the branch that fits. The first three store their values without returning, which
// leaves those frames to the later stages.
bool handleQuestMessages(std::span<const std::uint8_t> frame, HeroStats& hero, QuestSessionValues& values,
                         const QuestEventSink& push)
{
    if (const auto e1 = parseHeroValuesE1(frame))
    {
        values.heroValuesE1 = *e1;
    }
    if (const auto counters = parseStatChangeCounters(frame))
    {
        values.statChangePoints = *counters;
    }
    if (const auto e0 = parseHeroValuesE0(frame))
    {
        values.heroValuesE0 = *e0;
    }
    if (const auto progress = parseHudProgress(frame))
    {
        values.hudProgress = *progress;
        return true;
    }
    // This test looks at the sub-code and not at a minimum length for the counters, so a 0x03
    // frame too short for them still clears the progress. A longer one has stored its counters
    // above.
    if (isF3Frame(frame, 0x03) || isF3Frame(frame, 0x04))
    {
        values.hudProgress = 0;
    }
    if (const auto change = parseStatChangeResult(frame))
    {
        // The hero is updated before the event goes out, so a sink that reads the hero sees the
        // new stats.
        applyStatChange(*change, hero, values);
        push(SessionEvent(SessionEventKind::StatChangeResult, change->resultByte, {}));
        return true;
    }
    if (const auto answer = parseAddPointAnswer(frame))
    {
        applyAddPointAnswer(*answer, hero);
        return true;
    }
    if (auto states = parseQuestStates(frame))
    {
        SessionEvent event = questEvent(SessionEventKind::QuestStates);
        event.questStates = std::move(*states);
        push(std::move(event));
        return true;
    }
    if (const auto change = parseQuestStateChange(frame))
    {
        SessionEvent event = questEvent(SessionEventKind::QuestStateChange);
        event.questStateChange = *change;
        push(std::move(event));
        return true;
    }
    if (auto list = parseQuestProgressList(frame))
    {
        SessionEvent event = questEvent(SessionEventKind::QuestProgressList);
        event.questProgress = std::move(*list);
        push(std::move(event));
        return true;
    }
    if (const auto kill = parseQuestKillCount(frame))
    {
        SessionEvent event = questEvent(SessionEventKind::QuestKillCount);
        event.questKill = *kill;
        push(std::move(event));
        return true;
    }
    if (const auto answer = parseQuestAnswer(frame))
    {
        // An accepted answer is reported as the same event as a C1 A1 state change, so receivers
        // need one path for both. Any other result is consumed without an event.
        if (answer->result == 0)
        {
            SessionEvent event = questEvent(SessionEventKind::QuestStateChange);
            event.questStateChange = {answer->quest, answer->state};
            push(std::move(event));
        }
        return true;
    }
    return false;
}

OutgoingPacket questStateRequest()
{
    return RequestFrame(0xA0).packet(true);
}

OutgoingPacket questAnswerRequest(std::uint8_t quest, std::uint8_t answer)
{
    // Before enciphering this is the five-byte frame C1 05 A2, quest, answer.
    return RequestFrame(0xA2).byte(quest).byte(answer).packet(true);
}

OutgoingPacket addStatPointRequest(std::uint8_t stat)
{
    return RequestFrame(0xF3, 0x06).byte(stat).packet(false);
}

} // namespace zq
