// Quest texts: condition progress, money, reward counts and the grouped choice lines.
#include "windows/QuestTexts.hpp"

#include "tests/windows/QuestFixture.hpp"
#include "tools/testkit/TableBuilders.hpp"

#include <gtest/gtest.h>

namespace
{

using zq::test::condition;
using zq::test::reward;

// Calls the text functions directly on a small table, without a canvas, a window or a session.
// From the quest fixture it borrows the text list and the two builders.
class QuestTextsTest : public ::testing::Test
{
protected:
    QuestTextsTest()
    {
        // Items 0 to 3 are the types the rewards and conditions refer to; a type such as 99 has no
        // definition here.
        tables.item(0, zq::testkit::itemDefinition("Kris", 1, 3));
        tables.item(1, zq::testkit::itemDefinition("Axe", 1, 3));
        tables.item(2, zq::testkit::itemDefinition("Mace", 1, 3));
        tables.item(3, zq::testkit::itemDefinition("Spear", 1, 3));
        tables.npcName(30, "Spider");
    }

    const zq::GameData& data() const { return tables.gameData(); }

    zq::testkit::GameTablesBuilder tables;
    // The functions receive this as a bare pointer without a length, so the list has to reach up
    // to the highest index they read.
    std::vector<std::string> texts = zq::test::questTexts();
};

TEST_F(QuestTextsTest, conditionsShowTheirProgressCappedAtTheRequiredCount)
{
    struct Case
    {
        zq::QuestCondition condition;
        std::uint32_t current;
        std::string expected;
    };
    // The progress is the separate argument, not the condition's own current field, which
    // condition() leaves at 0. With 9 of 5 the shown count stops at 5, and a kind without a text,
    // here 4, gives an empty string.
    const Case cases[] = {
        {condition(1, 0, 5), 9, "Kris 5 / 5"},
        {condition(1, 0, 5), 0, "Kris 0 / 5"},
        {condition(3, 30, 20), 7, "Spider 7 / 20"},
        {condition(2, 0, 1234567), 0, "1,234,567 zen"}, // the money text alone, whatever the hero owns
        {condition(2, 0, 1234567), 9999999, "1,234,567 zen"},
        {condition(4, 0, 5), 3, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::questConditionText(data(), texts.data(), c.condition, c.current), c.expected)
            << "kind " << int{c.condition.kind} << " at " << c.current;
    }
}

TEST_F(QuestTextsTest, rewardItemsShowACountAboveOne)
{
    // Amounts 0 and 1 both show the bare name; the count is written from 2 upwards.
    EXPECT_EQ(zq::itemQuantityText(data(), reward(64, 1, 1)), "Axe");
    EXPECT_EQ(zq::itemQuantityText(data(), reward(64, 1, 0)), "Axe");
    EXPECT_EQ(zq::itemQuantityText(data(), reward(64, 1, 12)), "Axe x 12");
    EXPECT_EQ(zq::itemQuantityText(data(), reward(64, 1, 3, 0, 2)), "Axe +2 x 3"); // the display name at the level
    EXPECT_EQ(zq::itemQuantityText(data(), reward(64, 99, 2)), " x 2");            // no definition
}

TEST_F(QuestTextsTest, choicesOfAGroupShareTheLineOfTheirFirstChoice)
{
    // Kinds 4 and 8 yield no line. The two choices of group 1 become "Choose Kris, Mace x 4" at
    // the place of the first, although another item stands between them; group 2 starts its own
    // line. Kinds 2 and 16 both show text 14.
    const std::vector<zq::QuestProgressExtra> rewards{
        reward(4, 0, 1),      reward(128, 0, 1, 1), reward(64, 1, 1), reward(8, 0, 1),  reward(128, 2, 4, 1),
        reward(128, 3, 1, 2), reward(1, 0, 1500),   reward(2, 0, 9),  reward(16, 0, 9), reward(32, 0, 25000),
    };
    EXPECT_EQ(zq::questRewardLines(data(), texts.data(), rewards),
              (std::vector<std::string>{"Choose Kris, Mace x 4", "Axe", "Choose Spear", "1500 exp", "Q14", "Q14",
                                        "25,000 zen"}));
    EXPECT_TRUE(zq::questRewardLines(data(), texts.data(), {reward(4, 0, 1), reward(8, 0, 1)}).empty());
}

TEST_F(QuestTextsTest, questTextsAreConvertedFromTheCodePage)
{
    // The single byte e9 has to come out as the two UTF-8 bytes c3 a9. A null list gives an empty
    // string instead of being read.
    texts[3] = "Caf\xe9";
    EXPECT_EQ(zq::copyStringAt(texts.data(), 3), "Caf\xc3\xa9");
    EXPECT_EQ(zq::copyStringAt(nullptr, 3), "");
}

} // namespace
