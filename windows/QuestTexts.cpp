// Quest texts: names, condition progress and reward lines.
#include "windows/QuestTexts.hpp"

#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "data/GameTables.hpp"
#include "data/ItemRules.hpp"
#include "data/TextFormat.hpp"

#include <algorithm>
#include <string_view>

namespace zq
{

namespace
{

// Reward kinds as the server sends them in the first byte of a reward record.
constexpr std::uint8_t kRewardExperience = 1;
// Kinds 2 and 16 both end in the same fixed line, which shows no value from the record.
constexpr std::uint8_t kRewardSpecial = 2;
constexpr std::uint8_t kRewardSpecialToo = 16;
constexpr std::uint8_t kRewardMoney = 32;
constexpr std::uint8_t kRewardItem = 64;
// Records of this kind are alternatives: those with an equal `second` form one group and are shown
// together.
constexpr std::uint8_t kRewardChoice = 128;

} // namespace

// The lookup tables are put together for this one call. The NPC name callback holds `data` by
// reference, which is fine only because `tables` ends with the function.
std::string itemName(const GameData& data, int itemType, int level)
{
    GameTables tables;
    tables.items = ItemDefinitions(data.items);
    tables.texts = &data.texts;
    tables.npcName = [&data](int type) { return data.npcName(type); };
    return itemDisplayName(itemType, level, tables);
}

// A count of 5 gives "name x 5", while counts of 0 and 1 give the bare name.
std::string itemQuantityText(const GameData& data, const QuestProgressExtra& reward)
{
    std::string text = itemName(data, reward.value16, reward.bytes[0]);
    if (reward.value32 > 1)
    {
        text += " x " + toDecimal(reward.value32);
    }
    return text;
}

std::string questConditionText(const GameData& data, const std::string* questTexts, const QuestCondition& condition,
                               std::uint32_t current)
{
    // The count is capped for display: 12 of 10 required reads " 10 / 10". The leading space
    // separates it from the name it is appended to.
    const std::string progress =
        " " + toDecimal(std::min(current, condition.required)) + " / " + toDecimal(condition.required);
    switch (condition.kind)
    {
    case 1:
        // For items `param2` is the type and `param1` the level; for kills `param2` is the monster
        // type and `param1` is not read.
        return itemName(data, condition.param2, condition.param1) + progress;
    case 3:
        return data.npcName(condition.param2) + progress;
    case 2:
    {
        // The formatter receives only a view, so the amount needs a named string that lives
        // through the call.
        const std::string money = withThousands(condition.required);
        return formatStrings(copyStringAt(questTexts, questText::kMoney), {std::string_view(money)});
    }
    default:
        return {};
    }
}

std::vector<std::string> questRewardLines(const GameData& data, const std::string* questTexts,
                                          const std::vector<QuestProgressExtra>& rewards)
{
    std::vector<std::string> lines;
    std::vector<std::uint8_t> groupsSeen;
    for (const QuestProgressExtra& reward : rewards)
    {
        switch (reward.first)
        {
        case kRewardExperience:
        {
            const std::string amount = toDecimal(reward.value32);
            lines.push_back(
                formatStrings(copyStringAt(questTexts, questText::kExperience), {std::string_view(amount)}));
            break;
        }
        case kRewardSpecial:
        case kRewardSpecialToo:
            lines.push_back(copyStringAt(questTexts, questText::kSpecialReward));
            break;
        case kRewardMoney:
        {
            const std::string amount = withThousands(reward.value32);
            lines.push_back(formatStrings(copyStringAt(questTexts, questText::kMoney), {std::string_view(amount)}));
            break;
        }
        case kRewardItem:
            lines.push_back(itemQuantityText(data, reward));
            break;
        case kRewardChoice:
        {
            // The group's first choice has already written the whole line, so its later records
            // add nothing.
            if (std::find(groupsSeen.begin(), groupsSeen.end(), reward.second) != groupsSeen.end())
            {
                break;
            }
            groupsSeen.push_back(reward.second);
            std::string line = copyStringAt(questTexts, questText::kChoiceHead);
            bool first = true;
            // The scan covers the full list again, so choices of a group are gathered even when
            // other rewards stand between them. Groups 1, 2, 1 give two lines, the first holding
            // both items of group 1.
            for (const QuestProgressExtra& choice : rewards)
            {
                if (choice.first != kRewardChoice || choice.second != reward.second)
                {
                    continue;
                }
                line += first ? " " : ", ";
                line += itemQuantityText(data, choice);
                first = false;
            }
            lines.push_back(std::move(line));
            break;
        }
        default:
            break;
        }
    }
    return lines;
}

// Only a null table is caught here. The index is not checked, so callers must pass one of the
// questText constants or another index within the table.
std::string copyStringAt(const std::string* strings, int index)
{
    if (strings == nullptr)
    {
        return {};
    }
    return codePageToUtf8(strings[index]);
}

} // namespace zq
