// The quest log: state bits, the dialog walk with its step back to earlier quests, shown lines, answers with
// level and money conditions, kill-quest dialogs, and the demo quests read from written files.
#include "data/QuestLog.hpp"

#include "core/DataFolder.hpp"
#include "tests/data/QuestTestHero.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoGameData.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace
{

using zq::QuestLog;
using zq::test::heroWithBag;

// An item type is group * 32 + index, here 34.
constexpr int kItemType = 1 * 32 + 2; // group 1, index 2
constexpr int kItemLevel = 5;

// The parameters are ordered by how often the tests set them, not by the order of the fields. The
// defaults describe one item of kItemType at kItemLevel.
zq::QuestRequirement requirement(std::array<std::uint8_t, 4> classBytes, std::array<std::int16_t, 4> dialogs,
                                 std::uint8_t conditionKey = 0, std::uint8_t kind = 1, std::uint8_t group = 1,
                                 std::uint8_t index = 2, std::uint8_t level = kItemLevel)
{
    return {kind, group, index, level, conditionKey, classBytes, dialogs};
}

// Quest 0: every class, dialogs 10..13. Quest 1: no class has it. Quest 2: class 1 only, dialogs 20..23,
// with a level condition for its key, one for another key, and a money condition for any key.
std::vector<zq::QuestDefinition> sampleQuests()
{
    std::vector<zq::QuestDefinition> quests(200);
    quests[0].number = 100;
    quests[0].name = "First";
    quests[0].requirements = {requirement({1, 1, 1, 1}, {10, 11, 12, 13})};
    // Lies between quests 2 and 0, so a step back has to pass over it and go on.
    quests[1].requirements = {requirement({0, 0, 0, 0}, {30, 31, 32, 33})};
    quests[2].number = 102;
    quests[2].name = "Third";
    // The first requirement has no class byte set and must be skipped for the second one. Its
    // dialogs 40 to 43 appear in no expected result, so picking it would be noticed.
    quests[2].requirements = {requirement({0, 0, 0, 0}, {40, 41, 42, 43}, 4, 2),
                              requirement({0, 1, 0, 0}, {20, 21, 22, 23}, 4)};
    // Key 4 matches the requirement and wants levels 10 to 20, else dialog 25. Key 7 belongs to no
    // requirement here and must not be tested. Key -1 applies to any and asks for 500 money, else
    // dialog 27; its maximum of 0 sets no upper limit, as a level 15 hero passes.
    quests[2].conditions = {{4, 10, 20, 0, 25}, {7, 90, 0, 0, 26}, {-1, 0, 0, 500, 27}};
    return quests;
}

// The answer count comes from the answers alone. Shorter action and next lists leave the remaining
// places at their defaults. No list may exceed ten, because the places are written without a
// check.
zq::QuestDialogEntry dialog(std::string text, std::vector<std::string> answers, std::vector<int> actions = {},
                            std::vector<int> next = {})
{
    zq::QuestDialogEntry d;
    d.text = std::move(text);
    d.answerCount = static_cast<int>(answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i)
    {
        d.answers[i] = answers[i];
    }
    for (std::size_t i = 0; i < actions.size(); ++i)
    {
        d.actions[i] = actions[i];
    }
    for (std::size_t i = 0; i < next.size(); ++i)
    {
        d.next[i] = next[i];
    }
    return d;
}

std::vector<zq::QuestDialogEntry> sampleDialogs()
{
    // The texts carry their own index. The fifty entries also fix the place of the log's spare
    // entry for kill quests, which is number 50.
    std::vector<zq::QuestDialogEntry> dialogs(50);
    for (std::size_t i = 0; i < dialogs.size(); ++i)
    {
        dialogs[i].text = "Dialog " + std::to_string(i);
    }
    // One answer for each action: 1 accepts after the checks, 2 closes, 3 accepts without checks,
    // and 0 only moves on. The next numbers include -1, which means stay.
    dialogs[3] = dialog("Choose", {"Accept", "Close", "Fine", "Nothing"}, {1, 2, 3, 0}, {4, 0, -1, 5});
    return dialogs;
}

// One state byte covers quests 0 to 3; the states of the others are cleared.
QuestLog sampleLog(std::uint8_t stateByte, std::uint8_t classByte)
{
    QuestLog log;
    log.setTables(sampleQuests(), sampleDialogs());
    const std::uint8_t states[] = {stateByte};
    log.setStates(states, classByte);
    return log;
}

// State byte 0 with quest 0 in state 2, quest 1 in state 3 and quest 2 in `state2`.
std::uint8_t stateByte(int state2)
{
    // Two bits for each quest, the lowest quest in the lowest bits. With state2 = 3 this is 2 + 12
    // + 48 = 62. Quest 3 stays in state 0.
    return static_cast<std::uint8_t>(2 | 3 << 2 | state2 << 4);
}

TEST(QuestLogTest, stateBitsAndClassByte)
{
    QuestLog log;
    EXPECT_FALSE(log.statesReceived());
    // More than the log keeps: 200 quests at four to a byte need 50 bytes. The comparison below
    // runs over the log's own length, so the surplus is dropped.
    std::vector<std::uint8_t> states(60);
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        states[i] = static_cast<std::uint8_t>(i + 1);
    }
    // 0x1A is binary 11010: the low three bits give class 2, the bits above them give stage 3.
    log.setStates(states, 0x1A);
    EXPECT_TRUE(log.statesReceived());
    EXPECT_EQ(log.heroClass(), 2);
    EXPECT_EQ(log.classStage(), 3);
    EXPECT_TRUE(std::equal(log.stateBytes().begin(), log.stateBytes().end(), states.begin()));

    const std::uint8_t few[] = {0xC0, 0xC0};
    log.setStates(few, 0);
    EXPECT_EQ(log.stateBytes()[1], 0xC0);
    EXPECT_EQ(log.stateBytes()[2], 0); // the rest is cleared
    EXPECT_EQ(log.stateOf(7), 3);      // bits 6..7 of byte 1
    EXPECT_EQ(log.stateOf(4), 0);
    EXPECT_EQ(log.stateOf(3), 3); // bits 6..7 of byte 0

    // Besides replacing the byte, this makes quest 7 the current one. The three other quests in
    // that byte change with it.
    log.setQuestState(7, 0x41); // the whole byte: quest 4 in state 1, quest 7 in state 1
    EXPECT_EQ(log.currentQuestNumber(), 7);
    EXPECT_EQ(log.stateBytes()[1], 0x41);
    EXPECT_EQ(log.stateOf(7), 1);
    EXPECT_EQ(log.stateOf(4), 1);

    log.setQuestState(203, 0x80); // 203 / 4 = 50, which wraps to byte 0
    EXPECT_EQ(log.currentQuestNumber(), 203);
    EXPECT_EQ(log.stateBytes()[0], 0x80);
    EXPECT_EQ(log.stateOf(203), 2);
    // Quest 3 shares these bits with 203 after the wrap, so both read as state 2.
    EXPECT_EQ(log.stateOf(3), 2);
    // The number is kept even when no quest stands behind it, so callers have to expect null.
    EXPECT_EQ(log.currentQuest(), nullptr);
}

// Each case opens quest 2 and follows the walk: the state picks the dialog slot, the class picks
// the requirement, and a quest with no requirement for the class hands over to the one before it.
TEST(QuestLogTest, walkResolvesTheDialogForStateClassItemsAndLevel)
{
    struct Case
    {
        const char* what;
        int state2;             // quest 2's state
        std::uint8_t classByte; // class in the low 3 bits, stage above
        zq::QuestHero hero;
        int dialog;
        int questState;
        int questAfter;
        std::int64_t requiredMoney;
    };
    const auto bag = [](int level, std::vector<zq::test::BagItem> items) { return heroWithBag(level, 0, items); };
    // Quest 2 offers dialog 20, shows 21 once the item is there and 22 until then, and ends with
    // 23. A failed level gives the condition's dialog and state 5. In the stage 1 case the
    // conditions are skipped: level 9 is not turned down and no money is noted. Class 5 reads the
    // fourth class byte, which is 0 in quest 2, so the walk ends at quest 0.
    const Case cases[] = {
        {"offer: conditions pass, money only noted", 3, 1, bag(15, {}), 20, 3, 2, 500},
        {"offer: below the minimum level", 3, 1, bag(9, {}), 25, 5, 2, 0},
        {"offer: above the maximum level", 3, 1, bag(21, {}), 25, 5, 2, 0},
        {"offer: stage 1 has no requirement of class byte 2", 3, 1 | 1 << 3, bag(9, {}), 20, 3, 2, 0},
        {"running: the item is in the bag", 1, 1, bag(1, {{kItemType, kItemLevel}}), 21, 1, 2, 0},
        {"running: the item at another level", 1, 1, bag(1, {{kItemType, kItemLevel + 1}}), 22, 1, 2, 0},
        {"running: type and level swapped", 1, 1, bag(1, {{kItemLevel, kItemType}}), 22, 1, 2, 0},
        {"running: the hero cannot be asked", 1, 1, heroWithBag(1, 0, {{kItemType, kItemLevel}}, false), 22, 1, 2, 0},
        // Class 0 has no requirement here: quest 0 (state 2) gives the dialog, yet the state stays the running one.
        {"running: no requirement for the class", 1, 0, bag(1, {}), 13, 1, 0, 0},
        {"done", 2, 1, bag(1, {}), 23, 2, 2, 0},
        // Class 0 has no requirement in quests 2 and 1: quest 0 (state 2) answers.
        {"no requirement for the class", 2, 0, bag(1, {}), 13, 2, 0, 0},
        {"no requirement for the class, offer", 3, 0, bag(1, {}), 13, 2, 0, 0},
        {"class 5 reads the last class byte", 2, 5, bag(1, {}), 13, 2, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A new log for each case, because the walk changes the current quest, the state and the
        // noted money.
        QuestLog log = sampleLog(stateByte(c.state2), c.classByte);
        // The same byte again: the states stay as they are, but quest 2 becomes the current quest,
        // where the walk starts.
        log.setQuestState(2, stateByte(c.state2));
        log.openDialog(c.hero, "Close");
        EXPECT_EQ(log.dialogNumber(), c.dialog) << c.what;
        // The walk's result and the dialog on show are separate values; opening must leave them
        // equal.
        EXPECT_EQ(log.currentDialog(), c.dialog) << c.what;
        EXPECT_EQ(log.questState(), c.questState) << c.what;
        EXPECT_EQ(log.currentQuestNumber(), c.questAfter) << c.what;
        EXPECT_EQ(log.requiredMoney(), c.requiredMoney) << c.what;
    }

    // State 0 leaves the dialog as it was; a forced state overrides the bits.
    QuestLog log = sampleLog(stateByte(2), 1);
    log.setQuestState(2, stateByte(2));
    log.openDialog(bag(1, {}), "Close");
    // Quest 2 goes to state 0 after a walk that had ended on 23, so the 23 expected below is the
    // number left from that walk.
    log.setQuestState(2, stateByte(0));
    log.openDialog(bag(1, {}), "Close");
    EXPECT_EQ(log.dialogNumber(), 23);
    EXPECT_EQ(log.questState(), 0);
    // The bits still say 0, so only the forced state 3 can lead to the offer, dialog 20.
    log.walkDialog(3, bag(15, {}), 0);
    EXPECT_EQ(log.dialogNumber(), 20);
}

TEST(QuestLogTest, stepBackThroughEarlierQuestsIsBounded)
{
    std::vector<zq::QuestDefinition> quests(200);
    // The one quest that has a requirement for the class. In state 2 it gives its fourth dialog,
    // 10.
    quests[0].requirements = {requirement({1, 1, 1, 1}, {7, 8, 9, 10})};
    for (std::size_t i = 1; i < quests.size(); ++i)
    {
        quests[i].requirements = {requirement({0, 0, 0, 0}, {1, 1, 1, 1})};
    }
    QuestLog log;
    log.setTables(std::move(quests), {});
    const std::vector<std::uint8_t> allDone(50, 0xAA); // every quest in state 2
    log.setStates(allDone, 0);
    const zq::QuestHero hero = heroWithBag(1, 0, {});

    // The walk has to step back 199 times to reach quest 0, which is still within the bound.
    log.setQuestState(199, 0xAA);
    log.openDialog(hero, "Close");
    EXPECT_EQ(log.currentQuestNumber(), 0);
    EXPECT_EQ(log.dialogNumber(), 10);

    // Started at depth 150, the walk may step back 50 more times.
    log.setQuestState(199, 0xAA);
    log.walkDialog(std::nullopt, hero, 150);
    // 150 + 50 reaches the limit of 200, and 199 - 50 = 149 is where the walk gives up. It finds
    // no requirement there, so the dialog number from the walk before stays.
    EXPECT_EQ(log.currentQuestNumber(), 149);
    EXPECT_EQ(log.dialogNumber(), 10); // unchanged

    // Quest 0 itself cannot step back.
    std::vector<zq::QuestDefinition> lone(200);
    // Going back from here would lead to quest -1. The walk must stop instead and keep both the
    // quest and the dialog number.
    lone[0].requirements = {requirement({0, 0, 0, 0}, {1, 1, 1, 1})};
    log.setTables(std::move(lone), {});
    log.setQuestState(0, 0xAA);
    log.openDialog(hero, "Close");
    EXPECT_EQ(log.currentQuestNumber(), 0);
    EXPECT_EQ(log.dialogNumber(), 10);
}

TEST(QuestLogTest, shownDialogLines)
{
    QuestLog log;
    std::vector<zq::QuestDialogEntry> dialogs = {
        dialog("Caf\xE9 ", {"Yes", "No \xE9"}),
        dialog(std::string(300, 'w'), {std::string(64, 'a')}),
        dialog("Short", {}),
        dialog("", {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}),
    };
    // An entry has room for ten answers, so the log needs a limit of its own or it would read past
    // the last one.
    dialogs[3].answerCount = 12; // a count the file reader would have clamped
    log.setTables({}, std::move(dialogs));
    EXPECT_EQ(log.dialogCount(), 4);
    // The log adds one spare entry behind the given dialogs, which the dialog count leaves out.
    // Kill quests build their dialog in it.
    EXPECT_EQ(log.dialogs().size(), 5u);

    log.showDialog(0, "Close");
    EXPECT_EQ(log.currentDialog(), 0);
    // Dialog texts are held in Windows-1252 and turned into UTF-8 for showing. The blank at the
    // end is kept.
    EXPECT_EQ(log.textLines(), (std::vector<std::string>{"Caf\xC3\xA9 "}));
    EXPECT_EQ(log.answerLines(), (std::vector<std::string>{"1) Yes", "2) No \xC3\xA9"}));

    log.showDialog(1, "Close");
    // A line takes 38 characters and at most seven lines are shown, so 266 of the 300 characters
    // appear. The 64-character answer gets a single line and is cut at 38.
    ASSERT_EQ(log.textLines().size(), 7u);
    for (const auto& line : log.textLines())
    {
        EXPECT_EQ(line, std::string(38, 'w'));
    }
    EXPECT_EQ(log.answerLines(), (std::vector<std::string>{"1) " + std::string(38, 'a')}));

    log.showDialog(2, "Close \xC3\xA9");
    // With no answers the caller's default stands in as answer 1. It is UTF-8 already and must not
    // be converted a second time.
    EXPECT_EQ(log.answerLines(), (std::vector<std::string>{"1) Close \xC3\xA9"}));

    log.showDialog(3, "Close");
    EXPECT_EQ(log.answerLines().size(), 10u);
    EXPECT_EQ(log.answerLines().back(), "10) J");

    // Number 4 is the spare entry, so 5 is the first one outside. The number is remembered, but no
    // lines are left over from the dialog shown before.
    for (const int outside : {-1, 5, 1000})
    {
        log.showDialog(outside, "Close");
        EXPECT_EQ(log.currentDialog(), outside);
        EXPECT_TRUE(log.textLines().empty() && log.answerLines().empty());
        EXPECT_EQ(log.answerState(0, heroWithBag(1, 0, {}), "Close"), zq::kQuestAnswerNone);
    }
}

TEST(QuestLogTest, answersCheckLevelAndMoneyAndMoveOn)
{
    struct Case
    {
        const char* what;
        int answer;
        zq::QuestHero hero;
        int result;
        int dialogAfter;
        int questState;
    };
    // Exactly 500 money is enough; 499 leads to the money condition's dialog 27, and level 9 to
    // dialog 25. Closing stays on dialog 3 although its next number is 0. Action 3 accepts a level
    // 1 hero without money, and its next number of -1 keeps the dialog. Answer numbers outside the
    // list change nothing.
    const Case cases[] = {
        {"accept with level and money", 0, heroWithBag(15, 500, {}), zq::kQuestAnswerAccept, 4, 3},
        {"accept without the money", 0, heroWithBag(15, 499, {}), zq::kQuestAnswerNone, 27, 5},
        {"accept below the level", 0, heroWithBag(9, 500, {}), zq::kQuestAnswerNone, 25, 5},
        {"close", 1, heroWithBag(1, 0, {}), zq::kQuestAnswerClose, 3, 3},
        {"accept without checks, negative next stays", 2, heroWithBag(1, 0, {}), zq::kQuestAnswerAccept, 3, 3},
        {"no action moves on", 3, heroWithBag(1, 0, {}), zq::kQuestAnswerNone, 5, 3},
        {"answer 10", 10, heroWithBag(15, 500, {}), zq::kQuestAnswerNone, 3, 3},
        {"answer -1", -1, heroWithBag(15, 500, {}), zq::kQuestAnswerNone, 3, 3},
    };
    for (const Case& c : cases)
    {
        QuestLog log = sampleLog(stateByte(3), 1);
        log.setQuestState(2, stateByte(3));
        // Walks with a level 15 hero so that the quest state is 3 before any answer. The walk does
        // not turn the missing money down, so this works with none.
        log.walkDialog(std::nullopt, heroWithBag(15, 0, {}), 0);
        // Replaces the dialog on show but leaves the quest and its state from the walk, which the
        // answer's checks use.
        log.showDialog(3, "Close");
        EXPECT_EQ(log.answerState(c.answer, c.hero, "Close"), c.result) << c.what;
        EXPECT_EQ(log.currentDialog(), c.dialogAfter) << c.what;
        EXPECT_EQ(log.questState(), c.questState) << c.what;
    }

    // Without tables or states an answer must still return quietly.
    QuestLog fresh;
    EXPECT_EQ(fresh.answerState(0, heroWithBag(1, 0, {}), "Close"), zq::kQuestAnswerNone);
}

TEST(QuestLogTest, requiredItemsOfTheHerosClass)
{
    std::vector<zq::QuestDefinition> quests(200);
    // Two of the four requirements count for a class 1 hero: the item has to be of kind 1 and the
    // class byte has to be 1.
    quests[4].requirements = {requirement({0, 1, 0, 0}, {}, 0, 1, 1, 2, 5),  // type 34, level 5
                              requirement({0, 2, 0, 0}, {}, 0, 1, 1, 8, 0),  // class byte 2: not an item to bring
                              requirement({0, 1, 0, 0}, {}, 0, 2, 1, 9, 0),  // kind 2
                              requirement({1, 1, 1, 1}, {}, 0, 1, 1, 3, 1)}; // type 35, level 1
    QuestLog log;
    log.setTables(std::move(quests), {});
    const std::uint8_t none[] = {0};
    log.setStates(none, 1);
    log.setQuestState(4, 0);
    // The last value says that the item is missing. Type 34 is there at level 5. Type 35 is in the
    // bag at level 2 while level 1 is asked for, and a higher level does not count.
    EXPECT_EQ(log.requiredItems(heroWithBag(1, 0, {{34, 5}, {35, 2}})),
              (std::vector<zq::QuestItemNeed>{{34, 5, false}, {35, 1, true}}));
    // A hero whose bag cannot be asked has every item reported as missing, even the one that lies
    // in it.
    EXPECT_EQ(log.requiredItems(heroWithBag(1, 0, {{34, 5}}, false)),
              (std::vector<zq::QuestItemNeed>{{34, 5, true}, {35, 1, true}}));
    // Quest 200 is one past the end of the table and needs nothing.
    log.setQuestState(200, 0);
    EXPECT_TRUE(log.requiredItems(heroWithBag(1, 0, {})).empty());
}

// Sets up quest 5 as a kill quest beside the sample dialogs. The log works on the fixture's own
// table and progress through pointers, so a test can change the progress and the log sees it
// without being attached again.
class QuestLogKillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mTable.valid = true;
        mTable.names.assign(21, "");
        // Names 6 to 9 are the captions of the kill dialog's answers, so the expected answer lines
        // below depend on these places.
        mTable.names[6] = "Accept";
        mTable.names[7] = "Decline";
        mTable.names[8] = "Complete";
        mTable.names[9] = "Close";
        mTable.entries.push_back({5, 55, "Spid\xE9rs", {"t0", "t1", "t2", "t3", "t4"}});
        mLog.setTables(sampleQuests(), sampleDialogs());
        mLog.attachKillTables(&mTable, &mProgress);
    }

    // The first condition wants 10 kills of 17 and carries the kills done so far. The second is
    // the 250 money. The third, for 18, ends in 0 and must be left out: it has no kills, yet the
    // quest can be complete and lists one target.
    void setProgress(std::uint8_t state, bool active, std::uint32_t kills)
    {
        mProgress.assign(
            {{5, state, active, {{3, 0, 17, 10, kills, 1}, {2, 0, 0, 250, 0, 0}, {3, 0, 18, 1, 0, 0}}, {}}});
    }

    // The table and the progress stand before the log that points to them, so they are destroyed
    // after it.
    zq::QuestKillTable mTable;
    zq::QuestProgress mProgress;
    QuestLog mLog;
};

TEST_F(QuestLogKillTest, killQuestDialogFollowsStateAndProgress)
{
    struct Case
    {
        const char* what;
        int state;
        bool active;
        std::uint32_t kills;
        const char* text;
        std::vector<std::string> answers;
        std::vector<int> actions;
        int questState;
    };
    // Each text is named after its place, which shows the one chosen: 0 offer, 1 running, 2 all
    // killed, 3 done, 4 not active. Nine kills of ten are not enough. States 0 and 3 are both
    // treated as an offer and reported as 3.
    const Case cases[] = {
        {"running, all killed", 1, true, 10, "t2", {"1) Complete"}, {3}, 1},
        {"running, kills missing", 1, true, 9, "t1", {"1) Close"}, {2}, 1},
        {"done", 2, true, 0, "t3", {"1) Close"}, {2}, 2},
        {"offered", 0, true, 0, "t0", {"1) Accept", "2) Decline"}, {1, 2}, 3},
        {"offered again", 3, true, 0, "t0", {"1) Accept", "2) Decline"}, {1, 2}, 3},
        {"not active", 0, false, 0, "t4", {"1) Close"}, {2}, 3},
    };
    const zq::QuestHero hero = heroWithBag(1, 0, {});
    for (const Case& c : cases)
    {
        // The progress entry's own state stays 0 in every case, so the dialog must follow the
        // state bits set below.
        setProgress(0, c.active, c.kills);
        const std::uint8_t states[] = {0, static_cast<std::uint8_t>(c.state << 2)}; // quest 5: byte 1, bits 2..3
        mLog.setStates(states, 0);
        mLog.setQuestState(5, states[1]);
        ASSERT_TRUE(mLog.isKillQuest());
        mLog.openDialog(hero, "Close");
        // The sample has dialogs 0 to 49, so 50 is the spare entry, filled anew each time a kill
        // quest opens.
        EXPECT_EQ(mLog.dialogNumber(), 50) << c.what;
        EXPECT_EQ(mLog.textLines(), std::vector<std::string>{c.text}) << c.what;
        EXPECT_EQ(mLog.answerLines(), c.answers) << c.what;
        const auto& spare = mLog.dialogs()[50];
        EXPECT_EQ(std::vector<int>(spare.actions.begin(), spare.actions.begin() + spare.answerCount), c.actions)
            << c.what;
        EXPECT_EQ(mLog.questState(), c.questState) << c.what;
        EXPECT_EQ(mLog.requiredMoney(), 250) << c.what;
    }
    // The completing answer of the kill dialog accepts.
    setProgress(1, true, 10);
    const std::uint8_t running[] = {0, 1 << 2};
    mLog.setStates(running, 0);
    mLog.setQuestState(5, running[1]);
    mLog.openDialog(hero, "Close");
    // Action 3 accepts without checks: the hero has no money although the quest notes 250.
    EXPECT_EQ(mLog.answerState(0, hero, "Close"), zq::kQuestAnswerAccept);
}

TEST_F(QuestLogKillTest, namesNumbersAndTargets)
{
    setProgress(1, true, 3);
    mLog.setQuestState(5, 0);
    EXPECT_TRUE(mLog.isKillQuest());
    EXPECT_EQ(mLog.questNumber(), 55);
    EXPECT_EQ(mLog.currentQuestTitle(), "Spid\xC3\xA9rs");
    // Of the three conditions one remains. The money is no target, and neither is the kill
    // condition that ends in 0.
    ASSERT_EQ(mLog.killTargets().size(), 1u);
    EXPECT_EQ(mLog.killTargets()[0].param2, 17);

    // Quest 5 has no name in the quest table, so this one comes from the kill table, converted to
    // UTF-8. Quest 2 has no kill entry and uses the quest table.
    EXPECT_EQ(mLog.questName(5), "Spid\xC3\xA9rs");
    EXPECT_EQ(mLog.questName(2), "Third");
    EXPECT_EQ(mLog.questName(200), "");
    EXPECT_EQ(mLog.questName(-1), "");

    mLog.setQuestState(2, 0); // a dialog quest
    EXPECT_FALSE(mLog.isKillQuest());
    EXPECT_EQ(mLog.questNumber(), 102);
    EXPECT_EQ(mLog.currentQuestTitle(), "Third");
    EXPECT_TRUE(mLog.killTargets().empty());

    // Outside every table the number falls back to 0 and the title to an empty text.
    mLog.setQuestState(250, 0);
    EXPECT_EQ(mLog.questNumber(), 0);
    EXPECT_EQ(mLog.currentQuestTitle(), "");

    // Without the server's progress entry, or before the tables are set, it is no kill quest.
    mProgress.assign({});
    mLog.setQuestState(5, 0);
    EXPECT_FALSE(mLog.isKillQuest());
    setProgress(1, true, 3);
    QuestLog bare;
    bare.attachKillTables(&mTable, &mProgress);
    bare.setQuestState(5, 0);
    EXPECT_FALSE(bare.isKillQuest());
    bare.openDialog(heroWithBag(1, 0, {}), "Close"); // no tables: nothing to show, nothing breaks
    EXPECT_TRUE(bare.textLines().empty());
}

TEST(QuestLogDemoTest, demoQuestsLoadFromWrittenFilesAndTalk)
{
    const auto root = zq::test::outputFolder() / "QuestLogDemoTest";
    // Clears what an earlier run left, so the files read below are those written now.
    std::filesystem::remove_all(root);
    zq::demodata::writeDemoQuests(root);
    const zq::DataFolder folder(root);
    // A file that cannot be read becomes an empty one, which gives no table, so the check below
    // reports it before anything is dereferenced.
    auto quests = zq::parseQuestFile(folder.read("Local/Quest.bmd").value_or(std::vector<std::uint8_t>{}));
    auto dialogs = zq::parseQuestDialogs(folder.read("Local/Dialog_Eng.bmd").value_or(std::vector<std::uint8_t>{}));
    const zq::QuestKillTable kills =
        zq::parseQuestKillFile(folder.read("Local/QuestKill_Eng.bmd").value_or(std::vector<std::uint8_t>{}));
    ASSERT_TRUE(quests && dialogs && kills.valid);
    EXPECT_EQ(kills.entries, zq::demodata::demoQuestKills().entries);

    zq::QuestProgress progress;
    // Without this entry quest 1 would not count as a kill quest. It is active and wants 5 kills
    // of 12.
    progress.assign({{1, 0, true, {{3, 0, 12, 5, 0, 1}}, {}}});
    QuestLog log;
    log.setTables(std::move(*quests), std::move(*dialogs));
    // The log points to both objects, so they are declared before it and outlive it.
    log.attachKillTables(&kills, &progress);
    const std::uint8_t states[] = {3}; // quest 0 offered, quest 1 not started
    log.setStates(states, 0);

    // Level 1 is below the quest's minimum: the walk already lands on the condition's dialog.
    log.setQuestState(0, 3);
    log.openDialog(heroWithBag(1, 0, {}), "Close");
    EXPECT_EQ(log.currentQuestTitle(), "The Lost Sword");
    EXPECT_EQ(log.questState(), zq::kQuestStateConditionFailed);
    // The default passed in is "Close", so this answer is the dialog's own.
    EXPECT_EQ(log.answerLines(), (std::vector<std::string>{"1) Goodbye."}));

    // At level 2 the offer shows; accepting needs the 100 coins.
    log.setQuestState(0, 3);
    log.openDialog(heroWithBag(2, 0, {}), "Close");
    ASSERT_FALSE(log.answerLines().empty());
    EXPECT_EQ(log.answerLines()[0], "1) I will find it.");
    // One coin short: the answer is turned down and the log moves to the condition's dialog.
    EXPECT_EQ(log.answerState(0, heroWithBag(2, 99, {}), "Close"), zq::kQuestAnswerNone);
    EXPECT_EQ(log.requiredMoney(), 100);
    // The refused answer left the offer, so it has to be opened again before the next try.
    log.setQuestState(0, 3);
    log.openDialog(heroWithBag(2, 100, {}), "Close");
    EXPECT_EQ(log.answerState(0, heroWithBag(2, 100, {}), "Close"), zq::kQuestAnswerAccept);

    // Bringing the sword.
    log.setQuestState(0, 1);
    // The asked item is type 0 at level 0. With it in the bag the running quest shows the dialog
    // for a finished errand.
    log.openDialog(heroWithBag(2, 0, {{0, 0}}), "Close");
    EXPECT_EQ(log.answerLines(), (std::vector<std::string>{"1) Glad to help."}));

    // The byte 3 leaves quest 1 in state 0, which an active kill quest shows as an offer.
    log.setQuestState(1, 3);
    log.openDialog(heroWithBag(2, 100, {}), "Close");
    EXPECT_EQ(log.answerLines(), (std::vector<std::string>{"1) Accept", "2) Decline"}));

    // Each quest's dialog is headed by the NPC its number names: the elder who gives them all. The numbers named a
    // monster of the field or nothing.
    const std::vector<zq::NpcName> names = zq::demodata::demoNpcNames();
    // A number without a name gives an empty text, so the comparison fails with a readable message
    // instead of reading past the list.
    const auto nameOf = [&names](int type)
    {
        const auto found =
            std::find_if(names.begin(), names.end(), [type](const zq::NpcName& n) { return n.type == type; });
        return found != names.end() ? found->name : std::string();
    };
    for (const int quest : {0, 1, 2})
    {
        log.setQuestState(quest, 3);
        EXPECT_EQ(log.isKillQuest(), quest == 1) << quest;
        EXPECT_EQ(nameOf(log.questNumber()), "Elder Maren") << quest;
    }
}

// A dialog of the demo with no answer of its own shows the default "1) Goodbye." that does nothing when clicked: each
// one gives its answers an action, so that the first always moves on or closes.
TEST(QuestLogDemoTest, everyDemoDialogsFirstAnswerMovesOnOrCloses)
{
    const std::vector<zq::QuestDialogEntry> dialogs = zq::demodata::demoDialogs();
    for (std::size_t number = 0; number < dialogs.size(); ++number)
    {
        SCOPED_TRACE(dialogs[number].text);
        // With no answers the default line would take their place and the check below would no
        // longer test the dialog itself.
        ASSERT_GT(dialogs[number].answerCount, 0);
        QuestLog log;
        // No quests are set, so the dialogs are tried on their own, apart from any quest's level
        // or money conditions.
        log.setTables({}, dialogs);
        log.showDialog(static_cast<int>(number), "Goodbye.");
        // Action 0 returns kQuestAnswerNone even when it leads to another dialog, so the first
        // answer has to accept or close to pass.
        EXPECT_NE(log.answerState(0, heroWithBag(2, 1000, {}), "Goodbye."), zq::kQuestAnswerNone);
    }
}

} // namespace
