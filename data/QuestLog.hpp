// The quest model of the world scene: quest and dialog tables, the hero's quest states, and which dialog a
// quest NPC says for the hero's class, items and level.
#pragma once

#include "data/QuestFiles.hpp"
#include "data/QuestHero.hpp"
#include "data/QuestKillTable.hpp"
#include "data/QuestProgress.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

/// An item that the current quest asks the hero to bring.
struct QuestItemNeed
{
    int itemType = 0; // group x 32 + index
    int level = 0;
    bool missing = true;

    friend bool operator==(const QuestItemNeed&, const QuestItemNeed&) = default;
};

/// The results of `QuestLog::answerState`.
inline constexpr int kQuestAnswerNone = 0;
inline constexpr int kQuestAnswerAccept = 1;
inline constexpr int kQuestAnswerClose = 2;

/// The state walked to when a level or money condition fails.
inline constexpr int kQuestStateConditionFailed = 5;

/// Owned by the world scene. Texts of the definitions are UTF-8; dialog and kill-table texts stay in
/// Windows-1252 until `showDialog` prepares the shown lines in UTF-8.
class QuestLog
{
public:
    static constexpr std::size_t kStateBytes = 50;
    /// How far the walk may step back through earlier quests.
    static constexpr int kMaxWalkDepth = 200;
    static constexpr std::size_t kTextLines = 7;
    /// Shown lines hold at most this many bytes.
    static constexpr std::size_t kLineWidth = 38;

    /// Moves both tables in; the dialogs get one spare entry after them for the kill-quest dialogs.
    void setTables(std::vector<QuestDefinition> quests, std::vector<QuestDialogEntry> dialogs);
    /// Stores the kill table and progress (either may be null); they must outlive their use here.
    void attachKillTables(const QuestKillTable* killTable, const QuestProgress* progress);
    /// The server's state list: keeps the first 50 bytes (the rest cleared) and the class byte (class = low 3
    /// bits, class stage = the byte shifted right by 3); marks the states as received.
    void setStates(std::span<const std::uint8_t> states, std::uint8_t classByte);
    /// Makes quest n current and stores `stateByte` whole as state byte (n / 4) mod 50 (it carries the states
    /// of four quests).
    void setQuestState(std::uint8_t quest, std::uint8_t stateByte);

    /// The two state bits of quest n: bits 2 x (n mod 4) and up of byte (n / 4) mod 50.
    int stateOf(int quest) const;
    /// The definition of the current quest, null when it is 200 or more or the tables are missing.
    const QuestDefinition* currentQuest() const;
    /// True when both kill tables are attached, the dialogs are set and both know the current quest.
    bool isKillQuest() const;
    /// The kill entry's shown number for a kill quest, else the definition's number, else 0.
    int questNumber() const;
    /// The kill entry's name for a kill quest, else the definition's name, else empty; in UTF-8.
    std::string currentQuestTitle() const;
    /// The kill entry's name when the kill table has that quest, else the definition's name when the number
    /// is 0..199, else empty; in UTF-8.
    std::string questName(int quest) const;
    /// The current quest's items of kind 1 for the hero's class; missing unless the hero's bag has one.
    std::vector<QuestItemNeed> requiredItems(const QuestHero& hero) const;
    /// The kill-target conditions of the current kill quest's progress entry; empty for other quests.
    std::vector<QuestCondition> killTargets() const;

    /// Walks from the current quest's state and shows the dialog it arrives at.
    void openDialog(const QuestHero& hero, std::string_view defaultAnswer);
    /// Resolves `questState` and `dialogNumber` for the current quest (or `forcedState`); may step back
    /// through earlier quests while `depth` is below 200.
    void walkDialog(std::optional<int> forcedState, const QuestHero& hero, int depth);
    /// Dialog `slot` (0..3) of the first requirement for the hero's class, or the dialog an earlier quest gives.
    int questDialogFor(const QuestDefinition& quest, int slot, const QuestHero& hero, int depth);
    /// Makes dialog `number` current and prepares its lines; a number outside the dialogs shows nothing.
    /// A dialog without answers gets the answer "1) " + `defaultAnswer` (UTF-8).
    void showDialog(int number, std::string_view defaultAnswer);
    /// Writes the spare dialog for the current kill quest and selects it.
    void buildKillQuestDialog(const QuestHero& hero);
    /// The player chose answer `answer` (0..9) of the shown dialog: kQuestAnswerNone, kQuestAnswerAccept or
    /// kQuestAnswerClose. Checks the quest's level and money conditions for an accepting action and shows a
    /// failed condition's dialog; shows the answer's next dialog when it has one.
    int answerState(int answer, const QuestHero& hero, std::string_view defaultAnswer);

    const std::vector<QuestDefinition>& quests() const { return mQuests; }
    const std::vector<QuestDialogEntry>& dialogs() const { return mDialogs; }
    /// Dialogs read from the file (the spare entry's index); -1 until tables are set.
    int dialogCount() const { return mDialogCount; }
    const std::array<std::uint8_t, kStateBytes>& stateBytes() const { return mStateBytes; }
    bool statesReceived() const { return mStatesReceived; }
    int heroClass() const { return mHeroClass; }
    int classStage() const { return mClassStage; }
    int currentQuestNumber() const { return mCurrentQuest; }
    int questState() const { return mQuestState; }
    int dialogNumber() const { return mDialogNumber; }
    int currentDialog() const { return mCurrentDialog; }
    std::int64_t requiredMoney() const { return mRequiredMoney; }
    const std::vector<std::string>& textLines() const { return mTextLines; }
    const std::vector<std::string>& answerLines() const { return mAnswerLines; }
    const QuestKillTable* killTable() const { return mKillTable; }
    const QuestProgress* progress() const { return mProgress; }

private:
    // The requirement's class byte for the hero's class.
    std::uint8_t classByte(const QuestRequirement& requirement) const;
    // The first requirement with a class byte other than 0, or null.
    const QuestRequirement* firstForClass(const QuestDefinition& quest) const;
    // Checks the level conditions (and money too when `checkMoney`) of every requirement of the hero's class
    // stage; the first failing one sets the failed state and its dialog, and the result is false.
    bool conditionsPass(const QuestDefinition& quest, const QuestHero& hero, bool checkMoney);
    // Steps back to the previous quest and walks again; false when the walk cannot go back.
    bool fallBack(const QuestHero& hero, int depth);

    std::vector<QuestDefinition> mQuests;
    std::vector<QuestDialogEntry> mDialogs;
    int mDialogCount = -1;
    const QuestKillTable* mKillTable = nullptr;
    const QuestProgress* mProgress = nullptr;
    std::array<std::uint8_t, kStateBytes> mStateBytes{};
    bool mStatesReceived = false;
    int mHeroClass = 0;
    int mClassStage = 0;
    int mCurrentQuest = 0;
    int mQuestState = 0;
    int mDialogNumber = 0;
    int mCurrentDialog = -1;
    std::int64_t mRequiredMoney = 0;
    std::vector<std::string> mTextLines;
    std::vector<std::string> mAnswerLines;
};

} // namespace zq
