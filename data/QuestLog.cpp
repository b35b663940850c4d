// The quest log: quest states, the dialog walk through state, class, items and conditions, and answers.
#include "data/QuestLog.hpp"

#include "core/Text.hpp"
#include "data/TextWrap.hpp"

#include <algorithm>

namespace zq
{

void QuestLog::setTables(std::vector<QuestDefinition> quests, std::vector<QuestDialogEntry> dialogs)
{
    mQuests = std::move(quests);
    mDialogs = std::move(dialogs);
    // Counted before the spare entry is appended, so the count is also the spare's index: with 200
    // dialogs from the file, the spare is dialog 200.
    mDialogCount = static_cast<int>(mDialogs.size());
    mDialogs.emplace_back();
}

void QuestLog::attachKillTables(const QuestKillTable* killTable, const QuestProgress* progress)
{
    mKillTable = killTable;
    mProgress = progress;
}

void QuestLog::setStates(std::span<const std::uint8_t> states, std::uint8_t classByte)
{
    mStatesReceived = true;
    // A class byte of 10 (binary 01010) gives class 2 and class stage 1.
    mHeroClass = classByte & 7;
    mClassStage = classByte >> 3;
    // Clearing first means that a list shorter than 50 bytes leaves the remaining quests in state
    // 0 rather than in their old states.
    mStateBytes.fill(0);
    std::copy_n(states.begin(), std::min(states.size(), kStateBytes), mStateBytes.begin());
}

void QuestLog::setQuestState(std::uint8_t quest, std::uint8_t stateByte)
{
    mCurrentQuest = quest;
    // The modulo keeps any byte-sized quest number inside the array; quest 201 gives 201 / 4 = 50,
    // which lands on byte 0.
    mStateBytes[(quest / 4) % kStateBytes] = stateByte;
}

int QuestLog::stateOf(int quest) const
{
    if (quest < 0)
    {
        return 0;
    }
    const auto index = static_cast<std::size_t>(quest / 4) % kStateBytes;
    // Quest 6 uses byte 1 shifted right by 4, so a byte of 0x30 gives state 3.
    return (mStateBytes[index] >> (2 * (quest % 4))) & 3;
}

const QuestDefinition* QuestLog::currentQuest() const
{
    if (mCurrentQuest < 0 || mCurrentQuest >= static_cast<int>(kQuestCount) ||
        static_cast<std::size_t>(mCurrentQuest) >= mQuests.size())
    {
        return nullptr;
    }
    return &mQuests[static_cast<std::size_t>(mCurrentQuest)];
}

// `questNumber`, `currentQuestTitle` and `killTargets` dereference the results of `find` without a
// check of their own, so both lookups have to stay part of this test.
bool QuestLog::isKillQuest() const
{
    return mKillTable != nullptr && mProgress != nullptr && mDialogCount >= 0 &&
           mKillTable->find(mCurrentQuest) != nullptr && mProgress->find(mCurrentQuest) != nullptr;
}

int QuestLog::questNumber() const
{
    if (isKillQuest())
    {
        return mKillTable->find(mCurrentQuest)->shownNumber;
    }
    const QuestDefinition* quest = currentQuest();
    return quest ? quest->number : 0;
}

std::string QuestLog::currentQuestTitle() const
{
    if (isKillQuest())
    {
        return codePageToUtf8(mKillTable->find(mCurrentQuest)->name);
    }
    const QuestDefinition* quest = currentQuest();
    return quest ? quest->name : std::string();
}

// Unlike `currentQuestTitle`, this needs only the kill table and no progress entry, so it can name
// kill quests that are not under way.
std::string QuestLog::questName(int quest) const
{
    if (mKillTable != nullptr)
    {
        if (const QuestKillEntry* entry = mKillTable->find(quest))
        {
            return codePageToUtf8(entry->name);
        }
    }
    if (quest >= 0 && quest < static_cast<int>(kQuestCount) && static_cast<std::size_t>(quest) < mQuests.size())
    {
        return mQuests[static_cast<std::size_t>(quest)].name;
    }
    return {};
}

std::vector<QuestItemNeed> QuestLog::requiredItems(const QuestHero& hero) const
{
    std::vector<QuestItemNeed> needs;
    const QuestDefinition* quest = currentQuest();
    if (quest == nullptr)
    {
        return needs;
    }
    for (const auto& r : quest->requirements)
    {
        // Here the class byte must be exactly 1, while `firstForClass` accepts any value other
        // than 0.
        if (r.kind != 1 || classByte(r) != 1)
        {
            continue;
        }
        // Group 2, index 5 gives item type 2 x 32 + 5 = 69.
        const int type = r.group * 32 + r.index;
        // Without an item query the hero counts as not owning the item, so the need is listed as
        // missing.
        const bool owned = hero.itemsAtLevel && hero.itemsAtLevel(type, r.level) != 0;
        needs.push_back({type, r.level, !owned});
    }
    return needs;
}

std::vector<QuestCondition> QuestLog::killTargets() const
{
    std::vector<QuestCondition> targets;
    if (!isKillQuest())
    {
        return targets;
    }
    for (const auto& c : mProgress->find(mCurrentQuest)->conditions)
    {
        if (c.killTarget == 1)
        {
            targets.push_back(c);
        }
    }
    return targets;
}

void QuestLog::openDialog(const QuestHero& hero, std::string_view defaultAnswer)
{
    walkDialog(std::nullopt, hero, 0);
    showDialog(mDialogNumber, defaultAnswer);
}

// The result is left in `mDialogNumber` and `mQuestState`; nothing is shown here. The walk can
// recurse through `fallBack`, which also changes `mCurrentQuest`, so the hero's current quest may
// be an earlier one afterwards.
void QuestLog::walkDialog(std::optional<int> forcedState, const QuestHero& hero, int depth)
{
    // A forced state skips the kill-quest branch and always goes through the quest definition.
    if (!forcedState && isKillQuest())
    {
        buildKillQuestDialog(hero);
        return;
    }
    const int state = forcedState ? *forcedState : stateOf(mCurrentQuest);
    mQuestState = state;
    const QuestDefinition* quest = currentQuest();
    if (quest == nullptr)
    {
        return;
    }
    switch (state)
    {
    case 1:
    {
        // The hero brings the quest's items: any one item of the class that the bag holds counts.
        const bool bringsItem =
            hero.itemsAtLevel && std::any_of(quest->requirements.begin(), quest->requirements.end(),
                                             [&](const QuestRequirement& r) {
                                                 return r.kind == 1 && classByte(r) == 1 &&
                                                        hero.itemsAtLevel(r.group * 32 + r.index, r.level) != 0;
                                             });
        if (bringsItem)
        {
            if (const QuestRequirement* r = firstForClass(*quest))
            {
                mDialogNumber = r->dialogs[1];
            }
            else
            {
                fallBack(hero, depth);
            }
        }
        else
        {
            // If no requirement fits the class, this call walks an earlier quest and returns the
            // dialog found there.
            mDialogNumber = questDialogFor(*quest, 2, hero, depth);
            // Set again because such a nested walk may have left another state behind.
            mQuestState = 1;
        }
        break;
    }
    case 2:
        mDialogNumber = questDialogFor(*quest, 3, hero, depth);
        break;
    case 3:
        if (quest->requirements.empty())
        {
            fallBack(hero, depth);
            break;
        }
        // Money is not enforced yet: the offer is shown and its price kept in `mRequiredMoney`,
        // and `answerState` checks it on acceptance. On failure the fail dialog is already
        // selected, so the walk just stops.
        if (!conditionsPass(*quest, hero, false))
        {
            break;
        }
        if (const QuestRequirement* r = firstForClass(*quest))
        {
            mDialogNumber = r->dialogs[0];
        }
        else
        {
            fallBack(hero, depth);
        }
        break;
    // State 0, or a forced state outside 1..3, keeps the dialog number it already had.
    default:
        break;
    }
}

int QuestLog::questDialogFor(const QuestDefinition& quest, int slot, const QuestHero& hero, int depth)
{
    if (slot < 0 || slot > 3)
    {
        return mDialogNumber;
    }
    if (const QuestRequirement* r = firstForClass(quest))
    {
        return r->dialogs[static_cast<std::size_t>(slot)];
    }
    // The nested walk writes `mDialogNumber` itself; returning that value makes the caller's
    // assignment harmless.
    fallBack(hero, depth);
    return mDialogNumber;
}

void QuestLog::showDialog(int number, std::string_view defaultAnswer)
{
    mCurrentDialog = number;
    // Cleared before the range check, so that a bad number leaves an empty dialog and not the
    // lines of the previous one.
    mTextLines.clear();
    mAnswerLines.clear();
    if (number < 0 || static_cast<std::size_t>(number) >= mDialogs.size())
    {
        return;
    }
    const QuestDialogEntry& dialog = mDialogs[static_cast<std::size_t>(number)];
    // Wrapping comes before conversion, while each Windows-1252 character is still one byte; in
    // UTF-8 an accented letter takes more.
    for (const auto& line : wrapTextByCharacters(dialog.text, kTextLines, kLineWidth + 1))
    {
        mTextLines.push_back(codePageToUtf8(line));
    }
    const int answers = std::clamp(dialog.answerCount, 0, static_cast<int>(kDialogMaxAnswers));
    if (answers == 0)
    {
        mAnswerLines.push_back("1) " + std::string(defaultAnswer));
        return;
    }
    for (int i = 0; i < answers; ++i)
    {
        const auto lines = wrapTextByCharacters(dialog.answers[static_cast<std::size_t>(i)], 1, kLineWidth + 1);
        // Shown numbers start at 1 but `answerState` counts from 0, so the line "2) " is answer 1.
        mAnswerLines.push_back(std::to_string(i + 1) + ") " + codePageToUtf8(lines.empty() ? "" : lines.front()));
    }
}

void QuestLog::buildKillQuestDialog(const QuestHero& hero)
{
    if (mDialogCount < 0 || mKillTable == nullptr || mProgress == nullptr)
    {
        return;
    }
    const QuestKillEntry* entry = mKillTable->find(mCurrentQuest);
    const QuestProgress::Entry* progress = mProgress->find(mCurrentQuest);
    if (entry == nullptr || progress == nullptr)
    {
        return;
    }
    mQuestState = stateOf(mCurrentQuest);
    mRequiredMoney = progress->stepValue();

    // Built from a fresh entry, so nothing remains from an earlier kill quest. Its `next` values
    // stay 0, which means no answer here leads on to another dialog.
    QuestDialogEntry spare;
    const auto addAnswer = [&](std::size_t nameIndex, int action)
    {
        // The count before the increment is the slot, which keeps an answer's text and action at
        // the same index.
        const auto slot = static_cast<std::size_t>(spare.answerCount++);
        spare.answers[slot] = nameIndex < mKillTable->names.size() ? mKillTable->names[nameIndex] : std::string();
        spare.actions[slot] = action;
    };
    switch (mQuestState)
    {
    case 1:
        if (progress->allKillsMet(hero))
        {
            spare.text = entry->texts[2];
            addAnswer(8, 3);
        }
        else
        {
            spare.text = entry->texts[1];
            addAnswer(9, 2);
        }
        break;
    case 2:
        spare.text = entry->texts[3];
        addAnswer(9, 2);
        break;
    // States 0 and 3 both end up as 3; the progress entry's `active` flag then decides between the
    // offer with two answers and a text that can only be closed.
    default:
        mQuestState = 3;
        if (progress->active)
        {
            spare.text = entry->texts[0];
            addAnswer(6, 1);
            addAnswer(7, 2);
        }
        else
        {
            spare.text = entry->texts[4];
            addAnswer(9, 2);
        }
        break;
    }
    // Overwrites the one entry that `setTables` added behind the file's dialogs, leaving those
    // untouched.
    mDialogs[static_cast<std::size_t>(mDialogCount)] = std::move(spare);
    mDialogNumber = mDialogCount;
}

int QuestLog::answerState(int answer, const QuestHero& hero, std::string_view defaultAnswer)
{
    if (answer < 0 || answer > 9 || mCurrentDialog < 0 || static_cast<std::size_t>(mCurrentDialog) >= mDialogs.size())
    {
        return kQuestAnswerNone;
    }
    const QuestDialogEntry& dialog = mDialogs[static_cast<std::size_t>(mCurrentDialog)];
    const int action = dialog.actions[static_cast<std::size_t>(answer)];
    const int next = dialog.next[static_cast<std::size_t>(answer)];
    int result = kQuestAnswerNone;
    switch (action)
    {
    case 1:
        // Without a definition there are no conditions to test, and the answer is accepted.
        if (const QuestDefinition* quest = currentQuest(); quest != nullptr && !conditionsPass(*quest, hero, true))
        {
            // `conditionsPass` has just put the fail dialog into `mDialogNumber`. Returning here
            // keeps the answer's own next dialog from replacing it.
            showDialog(mDialogNumber, defaultAnswer);
            return kQuestAnswerNone;
        }
        result = kQuestAnswerAccept;
        break;
    case 2:
        result = kQuestAnswerClose;
        break;
    // Accepts without testing conditions; `buildKillQuestDialog` uses this action once all kills
    // are met.
    case 3:
        result = kQuestAnswerAccept;
        break;
    default:
        break;
    }
    // 0 means that no dialog follows, so an answer cannot lead to dialog 0.
    if (next > 0)
    {
        showDialog(next, defaultAnswer);
    }
    return result;
}

std::uint8_t QuestLog::classByte(const QuestRequirement& requirement) const
{
    // The class comes from three bits and can reach 7, but there are four class bytes; classes 4
    // to 7 use the last one.
    return requirement.classBytes[static_cast<std::size_t>(std::clamp(mHeroClass, 0, 3))];
}

const QuestRequirement* QuestLog::firstForClass(const QuestDefinition& quest) const
{
    for (const auto& r : quest.requirements)
    {
        if (classByte(r) != 0)
        {
            return &r;
        }
    }
    return nullptr;
}

bool QuestLog::conditionsPass(const QuestDefinition& quest, const QuestHero& hero, bool checkMoney)
{
    for (const auto& r : quest.requirements)
    {
        // Stage 0 matches class byte 1, stage 1 matches 2, and so on. If no requirement matches,
        // nothing is tested and the result is true.
        if (classByte(r) != mClassStage + 1)
        {
            continue;
        }
        for (const auto& c : quest.conditions)
        {
            // The cast undoes the signed storage: a key stored as 200 is held as -56 and would
            // otherwise never equal a requirement's 200.
            if (c.classKey != -1 && static_cast<std::uint8_t>(c.classKey) != r.conditionKey)
            {
                continue;
            }
            // Both limits are inclusive: with 150 and 220, levels 150 and 220 pass while 149 and
            // 221 fail.
            const bool levelFails =
                (c.minLevel != 0 && hero.level < c.minLevel) || (c.maxLevel != 0 && hero.level > c.maxLevel);
            bool fails = levelFails;
            if (!levelFails && c.money != 0)
            {
                // Recorded even when money is not checked, so the price is known beforehand; with
                // several matching conditions the last one examined stays.
                mRequiredMoney = c.money;
                fails = checkMoney && hero.money < static_cast<std::int64_t>(c.money);
            }
            if (fails)
            {
                mDialogNumber = c.failDialog;
                mQuestState = kQuestStateConditionFailed;
                return false;
            }
        }
    }
    return true;
}

bool QuestLog::fallBack(const QuestHero& hero, int depth)
{
    if (mCurrentQuest <= 0 || depth >= kMaxWalkDepth)
    {
        return false;
    }
    // The earlier quest is walked with its own stored state, and the step back is not undone
    // afterwards. Stopping at quest 0 and at the depth limit bounds the recursion.
    --mCurrentQuest;
    walkDialog(std::nullopt, hero, depth + 1);
    return true;
}

} // namespace zq
