// The quest dialog on the recording canvas, audio and session: where lines and answers go by mode, which
// clicks choose an answer, accept or close, the requirement rows and the money row.
#include "windows/QuestDialogWindow.hpp"

#include "data/TextWrap.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "tests/windows/QuestFixture.hpp"
#include "tools/demodata/DemoData.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

using zq::UiCall;
using zq::test::heroWithBag;

constexpr int kBroughtLevel = 2;

std::vector<zq::QuestDefinition> dialogQuests()
{
    std::vector<zq::QuestDefinition> quests(200);
    quests[0].number = 7;
    quests[0].name = "Lost blade";
    zq::QuestRequirement need;
    need.kind = 1;
    need.index = zq::test::kSword;
    need.level = kBroughtLevel;
    need.classBytes = {1, 1, 1, 1};
    need.dialogs = {10, 11, 12, 13};
    quests[0].requirements = {need};
    quests[0].conditions = {zq::QuestLevelCondition{-1, 0, 0, 5000, 0}};
    return quests;
}

zq::QuestDialogEntry dialogEntry(std::string text, std::vector<std::string> answers, std::vector<int> actions)
{
    zq::QuestDialogEntry d;
    d.text = std::move(text);
    d.answerCount = static_cast<int>(answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i)
    {
        d.answers[i] = answers[i];
        d.actions[i] = actions[i];
    }
    return d;
}

class QuestDialogTest : public zq::test::QuestTest
{
protected:
    QuestDialogTest()
    {
        std::vector<zq::QuestDialogEntry> dialogs(50);
        dialogs[10] = dialogEntry("Will you help?", {"Yes", "No"}, {1, 2});
        dialogs[11] = dialogEntry("You found it", {"Here"}, {3});
        dialogs[12] = dialogEntry(std::string(38, 'a') + std::string(38, 'b') + std::string(24, 'c'), {"Later", "Bye"},
                                  {0, 2}); // three lines
        dialogs[13] = dialogEntry("Thank you again", {"Bye", "Nothing"}, {2, 0});
        log.setTables(dialogQuests(), std::move(dialogs));
        quests.dialog.killTable = &killTable;
    }

    /// Quest `quest` in `state` talked to.
    void talk(std::uint8_t quest, std::uint8_t state)
    {
        const std::uint8_t states[] = {0};
        log.setStates(states, 0);
        quests.onQuestState(log, quest, state, hero);
    }

    void draw()
    {
        canvas.beginFrame(640, 480);
        quests.dialog.prepare(canvas, mouse, log, hero);
    }

    int click(float x, float y)
    {
        mouse = zq::test::mouseAt(x, y, true);
        bool over = false;
        const bool wasOpen = quests.dialog.open;
        const int result = quests.dialog.handleMouse(mouse, log, hero, audio, over);
        EXPECT_EQ(over, wasOpen && x >= 450 && x < 640 && y < 433);
        return result;
    }

    zq::QuestWindows quests{textures, tables.gameData()};
    zq::UiMouse mouse;
    float noWheel = 0.0f;
};

TEST_F(QuestDialogTest, linesAndAnswersFormOneBlockInModeOneAndSplitElsewhere)
{
    talk(0, 1); // brought nothing yet
    ASSERT_EQ(log.questState(), 1);
    ASSERT_EQ(log.textLines().size(), 3u);
    draw();
    for (int i = 0; i < 3; ++i)
    {
        const std::optional<UiCall> line = textCall(log.textLines()[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->rect.y, 84.0f + 18.0f * static_cast<float>(i));
        EXPECT_EQ(line->rect.x, 550.0f - std::floor(canvas.textWidth(line->text) / 2.0f));
    }
    ASSERT_TRUE(textCall("1) Later") && textCall("2) Bye"));
    EXPECT_EQ(textCall("1) Later")->rect.y, 138.0f);
    EXPECT_EQ(textCall("2) Bye")->rect.y, 156.0f);
    EXPECT_EQ(textCall("1) Later")->face, UiCall::Face::Bold);
    // The heading: the quest's NPC and its title.
    EXPECT_TRUE(textCall("Elder"));
    EXPECT_TRUE(textCall("Lost blade"));

    talk(0, 2);
    ASSERT_EQ(log.questState(), 2);
    mouse = zq::test::mouseAt(560, 270, false); // over the second answer
    draw();
    EXPECT_EQ(textCall("1) Bye")->rect.y, 250.0f);
    EXPECT_EQ(textCall("2) Nothing")->rect.y, 268.0f);
    EXPECT_EQ(textCall("1) Bye")->colour, 0xff67bfdfu);
    EXPECT_EQ(textCall("2) Nothing")->colour, 0xff0000ffu);
    EXPECT_TRUE(imagesOf("Interface/Message_box.jpg").empty()); // no accept button outside mode 1
}

TEST_F(QuestDialogTest, aClickJustAboveTheFirstAnswerChoosesItAndAClosingAnswerCloses)
{
    talk(0, 2);
    mouse = zq::test::mouseAt(560, 240, true);
    EXPECT_TRUE(quests.handleMouse(mouse, noWheel, log, hero, session, audio));
    EXPECT_FALSE(mouse.clicked);
    EXPECT_FALSE(quests.dialog.open);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iCreateWindow.wav"});
    EXPECT_EQ(sent(), (std::vector<zq::test::Frame>{{0xC1, 0x03, 0x31}}));

    // An answer that does nothing keeps the dialog; beyond the answers' column the click is left.
    talk(0, 2);
    EXPECT_EQ(click(560, 270), 0);
    EXPECT_TRUE(quests.dialog.open);
    EXPECT_EQ(click(455, 255), 0);
    EXPECT_TRUE(mouse.clicked);
    // The click area runs from x 460 to 672 (floored), both ends taken, past the panel's right edge.
    playedSounds();
    for (const auto& [x, taken] : {std::pair{459.9f, false}, {460.0f, true}, {672.9f, true}, {673.0f, false}})
    {
        EXPECT_EQ(click(x, 270), 0) << x;
        EXPECT_EQ(mouse.clicked, !taken) << x;
        EXPECT_EQ(playedSounds().size(), taken ? 1u : 0u) << x;
        EXPECT_TRUE(quests.dialog.open) << x;
    }
    EXPECT_EQ(click(300, 255), 0); // outside the panel
    EXPECT_TRUE(mouse.clicked);
    // Its last row is y 285 (floored), the bottom of the second answer's 18 rows from 268; below lies nothing.
    for (const auto& [y, taken] : {std::pair{285.9f, true}, {286.0f, false}, {290.0f, false}})
    {
        EXPECT_EQ(click(560, y), 0) << y;
        EXPECT_EQ(mouse.clicked, !taken) << y;
        EXPECT_EQ(playedSounds().size(), taken ? 1u : 0u) << y;
        EXPECT_TRUE(quests.dialog.open) << y;
    }

    // A new quest state report closes the quest list.
    quests.dialog.open = false;
    quests.list.setOpen(true);
    talk(0, 2);
    EXPECT_FALSE(quests.list.open);
    EXPECT_TRUE(quests.dialog.open);
}

TEST_F(QuestDialogTest, theAcceptAreaAnswersInEveryModeButThree)
{
    talk(0, 1); // mode 1, the sword not brought: the button is dimmed but still accepts
    draw();
    const std::vector<UiCall> button = imagesOf("Interface/Message_box.jpg");
    ASSERT_EQ(button.size(), 1u);
    EXPECT_EQ(button[0].colour, 0xff4c4c4cu);
    mouse = zq::test::mouseAt(545, 365, true);
    EXPECT_TRUE(quests.handleMouse(mouse, noWheel, log, hero, session, audio));
    EXPECT_EQ(sent(), (std::vector<zq::test::Frame>{{0xC1, 0x05, 0xA2, 0x00, 0x01}}));
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iCreateWindow.wav"});
    EXPECT_TRUE(quests.dialog.open);

    talk(0, 2); // no button drawn
    EXPECT_EQ(click(545, 365), 1);
    EXPECT_FALSE(mouse.clicked);

    talk(0, 3);
    ASSERT_EQ(log.questState(), 3);
    EXPECT_EQ(click(545, 365), 0);
    EXPECT_FALSE(mouse.clicked);
    playedSounds();
    EXPECT_EQ(click(480, 400), 2); // close
    EXPECT_FALSE(quests.dialog.open);
    EXPECT_TRUE(playedSounds().empty());
    EXPECT_EQ(click(480, 400), 0); // closed: nothing
    EXPECT_TRUE(mouse.clicked);
}

TEST_F(QuestDialogTest, theMoneyRowShowsUnlessAKillQuestAsksForNoMoney)
{
    talk(0, 3);
    ASSERT_EQ(log.questState(), 3);
    draw();
    EXPECT_EQ(imagesOf("Interface/Item_Money.jpg").size(), 1u);
    ASSERT_TRUE(textCall("T198") && textCall("5,000"));
    EXPECT_EQ(textCall("5,000")->rect.x, 510.0f);
    int backdrops = 0;
    for (const UiCall& fill : callsOf(UiCall::Kind::FillRect))
    {
        backdrops += fill.colour == 0xff282828u ? 1 : 0;
    }
    EXPECT_EQ(backdrops, 2);

    progress.assign({zq::test::progressEntry(kKillQuest, 0, {})});
    talk(kKillQuest, 0);
    ASSERT_TRUE(log.isKillQuest());
    ASSERT_EQ(log.questState(), 3);
    draw();
    EXPECT_TRUE(imagesOf("Interface/Item_Money.jpg").empty());
    EXPECT_FALSE(textCall("T198"));
    EXPECT_TRUE(textCall("Hunter")); // the kill entry's NPC heads the dialog
    EXPECT_TRUE(textCall("Spider hunt"));
}

TEST_F(QuestDialogTest, anItemRowIsMetOnlyAtTheRequiredLevel)
{
    const auto rowColour = [&](int bagLevel)
    {
        hero = heroWithBag(50, 1000, {{zq::test::kSword, bagLevel}});
        talk(0, 1);
        draw();
        const std::optional<UiCall> row = textCall("Kris +2");
        EXPECT_TRUE(row);
        EXPECT_EQ(row ? row->rect.y : 0.0f, 240.0f);
        return row ? row->colour : 0u;
    };
    EXPECT_EQ(rowColour(1), 0xff1e1effu);
    EXPECT_EQ(textCall("T699")->colour, 0xff09094cu); // the last row's colour, dimmed
    EXPECT_EQ(rowColour(kBroughtLevel), 0xff67bfdfu);
    EXPECT_EQ(textCall("T699")->colour, 0xffd2e6ffu);
    EXPECT_EQ(imagesOf("Interface/Message_box.jpg").at(0).colour, 0xffffffffu);
}

TEST_F(QuestDialogTest, killTargetsComeFirstInModeOne)
{
    progress.assign({zq::test::progressEntry(kKillQuest, 1, {zq::test::condition(3, kMonster, 10, 4, 1)})});
    const std::uint8_t states[] = {0};
    log.setStates(states, 0);
    quests.onQuestState(log, kKillQuest, 1, hero); // the kill quest's first stage
    ASSERT_EQ(log.questState(), 1);
    draw();
    ASSERT_TRUE(textCall("Spider 4 / 10"));
    EXPECT_EQ(textCall("Spider 4 / 10")->rect.y, 240.0f);
    EXPECT_EQ(textCall("Spider 4 / 10")->colour, 0xff1e1effu);

    // A new progress list restarts the open kill-quest dialog: the kills are done now.
    quests.onProgressList(
        progress, {zq::test::progressEntry(kKillQuest, 1, {zq::test::condition(3, kMonster, 10, 10, 1)})}, log, hero);
    EXPECT_EQ(log.textLines(), std::vector<std::string>{"Well done"});
    quests.dialog.killTable = nullptr; // without the table the kill rows are left out
    draw();
    EXPECT_FALSE(textCall("Spider 10 / 10"));
}

// Every demo quest text, cut into lines as the quest log cuts them, reads inside the panel's gold edge (three units
// in from x 450 and 640) in the game's face at 640 x 480; the lines are centred on x 550. A line the log cuts at a
// space holds 30 bytes or more, too wide for the panel, so the demo's texts keep to one line; longer ones ran past
// the screen's edges.
TEST(QuestDialogDemoTexts, everyLineStaysInsideThePanel)
{
    std::vector<std::string> texts;
    for (const zq::QuestDialogEntry& dialog : zq::demodata::demoDialogs())
    {
        texts.push_back(dialog.text);
    }
    for (const zq::QuestKillEntry& kill : zq::demodata::demoQuestKills().entries)
    {
        texts.insert(texts.end(), kill.texts.begin(), kill.texts.end());
    }
    const std::unique_ptr<zq::UiCanvas> game = zq::test::defaultGameCanvas();
    for (const std::string& text : texts)
    {
        for (const std::string& line :
             zq::wrapTextByCharacters(text, zq::QuestLog::kTextLines, zq::QuestLog::kLineWidth + 1))
        {
            const float width = game->textWidth(line);
            const float left = 550.0f - std::floor(width / 2.0f);
            EXPECT_GE(left, 453.0f) << line;
            EXPECT_LE(left + width, 637.0f) << line;
        }
    }
}

// The money row's label (text 198, from x 470) ends before the sum, which starts at x 510, in the game's face at
// 640 x 480: the demo's "Reward" ran under the sum's first digit.
TEST(QuestDialogDemoTexts, theMoneyRowsLabelEndsBeforeTheSum)
{
    const std::vector<std::string> texts = zq::demodata::demoTexts();
    const std::unique_ptr<zq::UiCanvas> game = zq::test::defaultGameCanvas();
    EXPECT_LE(470.0f + game->textWidth(texts.at(198)), 508.0f) << texts.at(198);
}

// The heading's second line (the quest's title, at y 22, centred in 150 units from x 472) stands one line high in
// the game's face at 640 x 480, within the title band of the demo's window art, which the inventory, NPC and archer
// windows share: the band's lower gold rule must lie below it, and the band's end ornaments outside it, or the
// gold cuts through the title (the archer window lays its title on a dark box of that size).
TEST(QuestDialogDemoTexts, theTitleLineFitsInsideTheTitleBandsGold)
{
    const zq::demodata::Picture back = zq::demodata::demoInterfacePicture("Interface/Item_Back01.OZJ");
    const std::unique_ptr<zq::UiCanvas> game = zq::test::defaultGameCanvas();
    const int titleBottom = static_cast<int>(std::ceil(22.0f + game->lineHeight()));
    ASSERT_LT(titleBottom, back.height());
    for (int x = 22; x < 172; ++x)
    {
        for (int y = 12; y < titleBottom; ++y)
        {
            const zq::demodata::Rgba c = back.at(x, y);
            EXPECT_LT(c.r - c.b, 40) << "gold at " << x << ", " << y << " above the title's bottom " << titleBottom;
        }
    }
}

} // namespace
