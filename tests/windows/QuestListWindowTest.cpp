// The quest list on the recording canvas, audio and session: lines of the shown entry, wrapping with and
// without the scroll bar, the wheel and the thumb, the step button and its latch, and the reward prefix.
#include "windows/QuestListWindow.hpp"

#include "data/TextWrap.hpp"
#include "tests/windows/QuestFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using zq::QuestListWindow;
using zq::UiCall;
using zq::test::condition;
using zq::test::progressEntry;
using zq::test::reward;

class QuestListTest : public zq::test::QuestTest
{
protected:
    QuestListTest() { quests.list.setOpen(true); }

    QuestListWindow& list() { return quests.list; }

    /// A started kill quest with `kills` kill targets, each one short line; `description` goes under the name.
    void showKills(int kills, std::string description = {}, std::uint32_t killed = 0)
    {
        killTable.entries[0].texts[0] = std::move(description);
        std::vector<zq::QuestCondition> conditions;
        for (int i = 0; i < kills; ++i)
        {
            conditions.push_back(condition(3, kMonster, 100, killed + static_cast<std::uint32_t>(i), 1));
        }
        progress.assign({progressEntry(kKillQuest, 2, std::move(conditions))});
    }

    void draw()
    {
        canvas.beginFrame(640, 480);
        list().prepare(canvas, mouse, progress, &killTable, log, hero);
    }

    /// One frame of the list's mouse; what it left of the wheel in `wheelLeft`.
    bool press(float x, float y, bool clicked = true, bool held = false, float wheel = 0.0f)
    {
        mouse = zq::test::mouseAt(x, y, clicked);
        mouse.held = held;
        wheelLeft = wheel;
        return list().handleMouse(mouse, wheelLeft, audio);
    }

    /// Words whose regular width fits the text column without the scroll bar but not with it.
    std::string wordsBetweenBarWidths()
    {
        std::string text = "ab";
        while (canvas.textWidth(text + " ab") <= 134.0f)
        {
            text += " ab";
        }
        text += " ab";
        EXPECT_LE(canvas.textWidth(text), 144.0f);
        return text;
    }

    zq::QuestWindows quests{textures, tables.gameData()};
    zq::UiMouse mouse;
    float wheelLeft = 0.0f;
};

TEST_F(QuestListTest, linesOfTheShownEntryFollowItsState)
{
    using Line = QuestListWindow::Line;
    const auto texts = [&]
    {
        std::vector<std::pair<std::string, int>> out;
        for (const Line& line : QuestListWindow::buildLines(tables.gameData(), progress, killTable, log, hero))
        {
            out.emplace_back(line.text, line.kind);
        }
        return out;
    };
    using Expected = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(texts(), (Expected{{"Q12", 2}}));
    progress.assign({[]
                     {
                         auto e = progressEntry(kKillQuest, 1, {});
                         e.active = false;
                         return e;
                     }()});
    EXPECT_EQ(texts(), (Expected{{"Q12", 2}}));
    progress.assign({progressEntry(kKillQuest, 3, {})}); // active, but in no state the list shows
    EXPECT_EQ(texts(), (Expected{{"Q19", 2}}));

    progress.assign({progressEntry(kKillQuest, 0, {})});
    EXPECT_EQ(texts(), (Expected{{"Spider hunt", 1}, {"Q4", 2}, {"Come back later", 3}}));

    // Stage 0 lists the other conditions with their prefix; stage 1 only the kill targets.
    const std::vector<zq::QuestCondition> conditions{condition(3, kMonster, 5, 5, 1), condition(2, 0, 500)};
    progress.assign({progressEntry(kKillQuest, 1, conditions)});
    EXPECT_EQ(
        texts(),
        (Expected{{"Spider hunt", 0}, {"Kill the spiders", 3}, {"", 7}, {"Spider 5 / 5", 4}, {"Q15 500 zen", 4}}));
    hero.money = 10;
    progress.assign({progressEntry(kKillQuest, 2, conditions)});
    EXPECT_EQ(texts(), (Expected{{"Spider hunt", 0}, {"Kill the spiders", 3}, {"", 7}, {"Spider 5 / 5", 4}}));
    progress.assign({progressEntry(kKillQuest, 1, conditions)});
    EXPECT_EQ(texts().back(), (std::pair<std::string, int>{"Q15 500 zen", 5}));
}

TEST_F(QuestListTest, moreThanAPageIsWrappedAgainBesideTheScrollBar)
{
    const std::string words = wordsBetweenBarWidths();
    // Name and its spacer row, the description, the spacer, then the kills.
    showKills(21, words);
    draw();
    EXPECT_EQ(list().lineCount, 25);
    EXPECT_TRUE(imagesOf("Interface/nis_bar.jpg").empty());

    showKills(22, words);
    draw();
    EXPECT_EQ(list().lineCount, 27); // 26 at the full width; the description takes two rows beside the bar
    const std::vector<UiCall> thumb = imagesOf("Interface/nis_bar.jpg");
    ASSERT_EQ(thumb.size(), 1u);
    EXPECT_EQ(thumb[0].rect.x, 615.0f);
    EXPECT_EQ(thumb[0].rect.width, 11.0f);
    const std::vector<UiCall> arrows = imagesOf("Interface/nis_btnarrow.jpg");
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[1].rect.height, -13.0f); // the down arrow is the up arrow mirrored
    // 25 rows from y 56 in steps of 12.
    ASSERT_TRUE(textCall("Spider 0 / 100"));
    EXPECT_EQ(textCall("Spider 0 / 100")->rect.y, 56.0f + 12.0f * 5);
    EXPECT_TRUE(textCall("Spider 19 / 100"));
    EXPECT_FALSE(textCall("Spider 20 / 100")); // the 26th line is below the page
}

TEST_F(QuestListTest, wheelArrowsPagesAndTheThumbScrollWithinTheLines)
{
    showKills(40); // name and its spacer row, the spacer, 40 kills
    draw();
    ASSERT_EQ(list().lineCount, 43);
    list().scrollOffset = 2;
    EXPECT_TRUE(press(500, 200, false, false, 1.0f));
    EXPECT_EQ(list().scrollOffset, 0);
    EXPECT_TRUE(press(500, 200, false, false, -2.0f));
    EXPECT_EQ(list().scrollOffset, 6);
    // The wheel it scrolls with is the list's, also at the end of the lines; one beside the panel is left alone.
    EXPECT_EQ(wheelLeft, 0.0f);
    EXPECT_TRUE(press(500, 200, false, false, 1.0f));
    EXPECT_TRUE(press(500, 200, false, false, 1.0f));
    EXPECT_EQ(list().scrollOffset, 0);
    EXPECT_EQ(wheelLeft, 0.0f);
    EXPECT_FALSE(press(400, 200, false, false, 1.0f));
    EXPECT_EQ(wheelLeft, 1.0f);
    list().scrollOffset = 6;

    EXPECT_TRUE(press(620, 350)); // down arrow
    EXPECT_EQ(list().scrollOffset, 7);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});
    EXPECT_FALSE(mouse.clicked);

    // Drag the thumb far below the track: the last page.
    const zq::ScrollThumb thumb = zq::scrollThumb(list().scrollOffset, 43, 25, 71, 345, 10);
    EXPECT_TRUE(press(620, thumb.top + 2));
    EXPECT_TRUE(list().dragging);
    EXPECT_TRUE(press(300, 470, false, true));
    EXPECT_EQ(list().scrollOffset, 43 - 25);
    EXPECT_FALSE(press(300, 470, false, false)); // released: the drag ends, the mouse is outside the panel
    EXPECT_FALSE(list().dragging);
    draw();
    ASSERT_TRUE(textCall("Spider 39 / 100"));
    EXPECT_EQ(textCall("Spider 39 / 100")->rect.y, 56.0f + 12.0f * 24);
    EXPECT_TRUE(textCall("Spider 15 / 100"));
    EXPECT_FALSE(textCall("Spider 14 / 100"));
    EXPECT_TRUE(playedSounds().empty());

    // Opening an open window keeps the offset; the track above the thumb pages up, silently.
    list().setOpen(true);
    draw();
    EXPECT_EQ(list().scrollOffset, 18);
    EXPECT_TRUE(press(620, 80));
    EXPECT_EQ(list().scrollOffset, 0);
    EXPECT_TRUE(playedSounds().empty());
    // Closing keeps it too; reopening starts at the top.
    list().scrollOffset = 10;
    list().setOpen(false);
    draw();
    EXPECT_EQ(list().scrollOffset, 10);
    list().setOpen(true);
    draw();
    EXPECT_EQ(list().scrollOffset, 0);

    // A list no longer than a page takes the wheel over it too, and stays where it is.
    showKills(2);
    draw();
    EXPECT_TRUE(press(500, 200, false, false, -1.0f));
    EXPECT_EQ(list().scrollOffset, 0);
    EXPECT_EQ(wheelLeft, 0.0f);
}

TEST_F(QuestListTest, theStepButtonSendsOneRequestUntilTheNextProgressList)
{
    // Not ready: the button swallows the click without a sound or a request.
    showKills(1);
    draw();
    EXPECT_EQ(list().shownStage, 1);
    EXPECT_FALSE(list().ready);
    const auto click = [&](float x, float y)
    {
        mouse = zq::test::mouseAt(x, y, true);
        float noWheel = 0.0f;
        return quests.handleMouse(mouse, noWheel, log, hero, session, audio);
    };
    EXPECT_TRUE(click(560, 400));
    EXPECT_FALSE(mouse.clicked);
    EXPECT_TRUE(playedSounds().empty());
    EXPECT_TRUE(sent().empty());

    showKills(1, {}, 100);
    draw();
    EXPECT_TRUE(list().ready);
    EXPECT_TRUE(click(560, 400));
    EXPECT_TRUE(click(560, 400));
    const zq::test::Frame step{0xC1, 0x06, 0xF3, 0xE9, kKillQuest, 0x01};
    EXPECT_EQ(sent(), std::vector<zq::test::Frame>{step});
    EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});
    draw();
    const std::vector<UiCall> button = imagesOf("Interface/Message_box.jpg");
    ASSERT_EQ(button.size(), 1u);
    EXPECT_EQ(button[0].colour, 0xff4c4c4cu); // dimmed while the request waits

    std::vector<zq::QuestProgressEntry> again = progress.entries();
    quests.onProgressList(progress, again, log, hero);
    draw();
    EXPECT_TRUE(click(560, 400));
    EXPECT_EQ(sent(), std::vector<zq::test::Frame>{step});

    // Outside the panel the click is left for the world.
    EXPECT_FALSE(click(300, 200));
    EXPECT_TRUE(mouse.clicked);
}

TEST_F(QuestListTest, theRewardPrefixIsDrawnOnceAndLaterRewardsAreIndented)
{
    progress.assign({progressEntry(
        kKillQuest, 2, {}, {reward(64, zq::test::kSword, 1), reward(64, zq::test::kShield, 2), reward(32, 0, 5000)})});
    draw();
    const std::optional<UiCall> prefix = textCall("Reward:");
    ASSERT_TRUE(prefix);
    EXPECT_EQ(prefix->rect.x, 476.0f);
    EXPECT_EQ(prefix->colour, 0xffffdcc8u);
    int prefixes = 0;
    for (const UiCall& call : canvas.calls)
    {
        prefixes += call.text == "Reward:" ? 1 : 0;
    }
    EXPECT_EQ(prefixes, 1);
    const float indent = 476.0f + canvas.textWidth("Reward: ");
    for (const char* text : {"Kris", "Buckler x 2", "5,000 zen"})
    {
        ASSERT_TRUE(textCall(text)) << text;
        EXPECT_FLOAT_EQ(textCall(text)->rect.x, indent) << text;
        EXPECT_EQ(textCall(text)->colour, 0xff67bfdfu) << text;
    }
    EXPECT_EQ(textCall("Buckler x 2")->rect.y, textCall("Kris")->rect.y + 12.0f);
}

TEST_F(QuestListTest, withoutAKillTableOnlyTheFrameIsDrawn)
{
    showKills(3, {}, 100);
    canvas.beginFrame(640, 480);
    list().prepare(canvas, mouse, progress, nullptr, log, hero);
    EXPECT_EQ(list().lineCount, 0);
    EXPECT_EQ(list().shownStage, -1);
    EXPECT_TRUE(callsOf(UiCall::Kind::Text).empty());
    EXPECT_EQ(callsOf(UiCall::Kind::Image).size(), 5u); // two backs, two lines, the close button
    EXPECT_TRUE(press(560, 400));                       // the panel still takes the click, but there is nothing to step
    EXPECT_FALSE(list().takeRequest());
    EXPECT_TRUE(press(480, 400)); // close
    EXPECT_FALSE(list().open);
}

TEST_F(QuestListTest, theTKeyTogglesTheListUnlessTheDialogIsOpen)
{
    int asked = 0;
    bool othersClose = false;
    const auto closeOthers = [&]
    {
        ++asked;
        return othersClose;
    };
    quests.toggleList(audio, closeOthers); // open: closes with both sounds
    EXPECT_FALSE(list().open);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{"Sound/iButtonClick.wav", "Sound/iCreateWindow.wav"}));
    quests.toggleList(audio, closeOthers); // another side window refuses to close
    EXPECT_FALSE(list().open);
    EXPECT_EQ(asked, 1);
    othersClose = true;
    quests.toggleList(audio, closeOthers);
    EXPECT_TRUE(list().open);
    EXPECT_TRUE(list().resetScroll);

    quests.dialog.open = true;
    quests.toggleList(audio, closeOthers);
    EXPECT_TRUE(list().open);
    EXPECT_EQ(asked, 2);
}

} // namespace
