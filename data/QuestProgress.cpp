// Kill-quest progress: conditions against the hero, kill counts, the shown entry and the open condition.
#include "data/QuestProgress.hpp"

#include <algorithm>
#include <limits>

namespace zq
{

// Holds the quest entries last received and answers how far the hero is against them. Each query
// starts from a condition's current value, which comes from the hero's bag or money or from the
// stored count, and compares it with the requirement. A new list replaces the old one whole, and
// kill records then overwrite counts inside it. The entry lookups return pointers into that list,
// so they must not be kept across a new assignment.
std::uint32_t QuestCondition::currentValue(const QuestHero& hero) const
{
    switch (kind)
    {
    case 1:
        if (!hero.itemsAtLevel)
        {
            return current;
        }
        // A negative answer has to become 0 before the cast, or it would turn into a huge unsigned
        // count and meet the condition.
        return static_cast<std::uint32_t>(std::max(0, hero.itemsAtLevel(param2, param1)));
    case 2:
        // Clamped in 64 bits because a plain cast would wrap: 5,000,000,000 would read as
        // 705,032,704 instead of 4,294,967,295.
        return static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(hero.money, 0, std::numeric_limits<std::uint32_t>::max()));
    case 3:
        return current;
    default:
        return 0;
    }
}

bool QuestCondition::isMet(const QuestHero& hero) const
{
    return currentValue(hero) >= required;
}

int QuestProgressEntry::stage() const
{
    return state == 1 ? 0 : state == 2 ? 1 : -1;
}

bool QuestProgressEntry::allKillsMet(const QuestHero& hero) const
{
    return std::all_of(conditions.begin(), conditions.end(),
                       [&](const QuestCondition& c) { return c.killTarget != 1 || c.isMet(hero); });
}

std::int64_t QuestProgressEntry::stepValue() const
{
    // 64 bits wide, since two 32-bit requirements can already exceed the 32-bit range.
    std::int64_t sum = 0;
    for (const auto& c : conditions)
    {
        if (c.kind == 2 && c.killTarget != 1)
        {
            sum += c.required;
        }
    }
    return sum;
}

void QuestProgress::assign(std::vector<Entry> entries)
{
    mEntries = std::move(entries);
    mReceived = true;
}

const QuestProgress::Entry* QuestProgress::find(int quest) const
{
    for (const auto& e : mEntries)
    {
        if (e.quest == quest)
        {
            return &e;
        }
    }
    return nullptr;
}

void QuestProgress::setKillCount(const QuestKillCount& record)
{
    // Searches from the back, whereas find searches from the front: with two entries of one quest,
    // find returns the earlier and the count lands in the later.
    auto last =
        std::find_if(mEntries.rbegin(), mEntries.rend(), [&](const Entry& e) { return e.quest == record.quest; });
    if (last == mEntries.rend())
    {
        return;
    }
    for (auto& c : last->conditions)
    {
        if (c.kind == 3 && c.param2 == record.target && c.killTarget == 1)
        {
            c.current = record.current;
            c.required = record.required;
        }
    }
}

const QuestProgress::Entry* QuestProgress::activeEntry() const
{
    // State is the outer loop, so it outranks list order: an active entry in state 2 at index 3
    // beats one in state 1 at index 0.
    for (const int state : {2, 1, 0})
    {
        for (const auto& e : mEntries)
        {
            if (e.active && e.state == state)
            {
                return &e;
            }
        }
    }
    return nullptr;
}

QuestStepSummary QuestProgress::stepSummary() const
{
    const Entry* shown = activeEntry();
    QuestStepSummary summary;
    for (const auto& e : mEntries)
    {
        if (!e.active)
        {
            continue;
        }
        ++summary.count;
        // Compared by address, because equal entries may occur twice. Active entries in states 1,
        // 2, 3 give position 2 of 3.
        if (&e == shown)
        {
            summary.position = summary.count;
        }
    }
    if (shown == nullptr)
    {
        summary.position = summary.count;
    }
    return summary;
}

std::optional<QuestOpenCondition> QuestProgress::firstOpenCondition(const QuestHero& hero) const
{
    for (const auto& e : mEntries)
    {
        if (e.state != 2)
        {
            continue;
        }
        const QuestCondition* last = nullptr;
        std::uint32_t lastValue = 0;
        for (const auto& c : e.conditions)
        {
            if (c.killTarget != 1 || (c.kind != 1 && c.kind != 3))
            {
                continue;
            }
            const std::uint32_t value = c.currentValue(hero);
            if (value < c.required)
            {
                return QuestOpenCondition{e.quest, value, c.required};
            }
            last = &c;
            lastValue = value;
        }
        if (last != nullptr)
        {
            // Reached when none is open, so 12 of 10 is reported as 10 of 10. This ends the
            // search: later entries in state 2 are not looked at.
            return QuestOpenCondition{e.quest, std::min(lastValue, last->required), last->required};
        }
    }
    return std::nullopt;
}

} // namespace zq
