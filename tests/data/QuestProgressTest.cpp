// Kill-quest progress: condition values against the hero, kill counts, the shown entry and open conditions.
#include "data/QuestProgress.hpp"

#include "tests/data/QuestTestHero.hpp"

#include <gtest/gtest.h>

namespace
{

using zq::QuestCondition;
using zq::QuestProgressEntry;
using zq::test::heroWithBag;

// Checks quest progress without a server or a real inventory: conditions are either evaluated
// directly against a fake hero or loaded through assign() and then queried. These two builders
// keep the tables short, and a condition is a kill target unless its last argument is 0. Stored
// counts and hero answers are deliberately given different numbers, so a value taken from the
// wrong source shows up. Each table case fills a new QuestProgress, so no state passes from one
// case to the next.
QuestCondition condition(std::uint8_t kind, std::uint8_t param1, std::uint16_t param2, std::uint32_t required,
                         std::uint32_t current, std::uint8_t killTarget = 1)
{
    return {kind, param1, param2, required, current, killTarget};
}

QuestProgressEntry entry(std::uint8_t quest, std::uint8_t state, bool active,
                         std::vector<QuestCondition> conditions = {})
{
    // The last member stays empty in every entry built here, so comparisons between entries rest
    // on the four given values.
    return {quest, state, active, std::move(conditions), {}};
}

// For kind 1, param1 is the level and param2 the type. The stored 99 must appear only when the
// hero has no query to ask.
TEST(QuestProgressTest, conditionValuesComeFromTheHeroOrTheServer)
{
    // The bag holds item type 10 at level 3 twice and type 3 at level 10 once: a mixed-up (type, level)
    // order would count the wrong item.
    const zq::QuestHero bag = heroWithBag(50, 1234, {{10, 3}, {10, 3}, {3, 10}});
    struct Case
    {
        const char* what;
        QuestCondition condition;
        zq::QuestHero hero;
        std::uint32_t expected;
    };
    zq::QuestHero negative = bag;
    // Only the count query is replaced, and only in this copy; bag keeps its real answers for the
    // other cases.
    negative.itemsAtLevel = [](int, int) { return -5; };
    const Case cases[] = {
        {"bag count of type 10 at level 3", condition(1, 3, 10, 2, 99), bag, 2},
        {"bag count of type 3 at level 10", condition(1, 10, 3, 2, 99), bag, 1},
        {"no query: the stored count", condition(1, 3, 10, 2, 99), heroWithBag(1, 0, {}, false), 99},
        {"negative answers read 0", condition(1, 3, 10, 2, 99), negative, 0},
        {"money", condition(2, 0, 0, 0, 99), bag, 1234},
        {"negative money reads 0", condition(2, 0, 0, 0, 99), heroWithBag(1, -1, {}), 0},
        {"money above 32 bits is capped", condition(2, 0, 0, 0, 99), heroWithBag(1, 5'000'000'000, {}), 4294967295u},
        {"kill count", condition(3, 3, 10, 2, 7), bag, 7},
        {"other kind", condition(4, 3, 10, 2, 7), bag, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.condition.currentValue(c.hero), c.expected) << c.what;
        // Being met follows from the value: 2 of 2 passes, 1 of 2 fails, and a required 0 is met
        // even with no money.
        EXPECT_EQ(c.condition.isMet(c.hero), c.expected >= c.condition.required) << c.what;
    }
    // Required values beyond 31 bits still compare as unsigned counts.
    EXPECT_FALSE(condition(2, 0, 0, 0x80000000u, 0).isMet(bag));
    // Exactly the required amount is enough. Read as a signed 32-bit number, 0x80000000 would be
    // negative and even the 1234 above would pass.
    EXPECT_TRUE(condition(2, 0, 0, 0x80000000u, 0).isMet(heroWithBag(1, 0x80000000LL, {})));
}

TEST(QuestProgressTest, entryStageStepValueAndKills)
{
    const zq::QuestHero hero = heroWithBag(1, 500, {{10, 3}});
    // Only states 1 and 2 have a stage, which is the state minus one; other states give -1.
    EXPECT_EQ(entry(1, 0, true).stage(), -1);
    EXPECT_EQ(entry(1, 1, true).stage(), 0);
    EXPECT_EQ(entry(1, 2, true).stage(), 1);
    EXPECT_EQ(entry(1, 3, true).stage(), -1);

    // The first two money conditions are not kill targets, so they form the price; the third is a
    // kill target and must be met by the hero's money.
    const QuestProgressEntry e =
        entry(1, 1, true,
              {condition(2, 0, 0, 300, 0, 0), condition(2, 0, 0, 0xFFFFFFFFu, 0, 0), condition(2, 0, 0, 1000, 0, 1),
               condition(3, 0, 5, 10, 10), condition(1, 3, 10, 1, 0)});
    // The sum is 4294967595, which needs more than 32 bits.
    EXPECT_EQ(e.stepValue(), 300 + 0xFFFFFFFFLL); // money kill targets are not part of the step's price
    EXPECT_FALSE(e.allKillsMet(hero));            // the money kill target (1000) is not met with 500
    EXPECT_TRUE(e.allKillsMet(heroWithBag(1, 1000, {{10, 3}})));
    EXPECT_FALSE(e.allKillsMet(heroWithBag(1, 1000, {})));
    // With no kill targets left, nothing can be unmet, so 0 of 5 on a non-target still gives true.
    EXPECT_TRUE(entry(1, 1, true, {condition(3, 0, 5, 10, 0, 0)}).allKillsMet(hero));
}

TEST(QuestProgressTest, killCountUpdatesTheLastEntryOfItsQuest)
{
    zq::QuestProgress progress;
    EXPECT_FALSE(progress.received());
    // Quest 4 appears twice and target 20 also occurs under quest 6, so the update has to choose
    // by quest first and then by position.
    progress.assign({entry(4, 1, true, {condition(3, 0, 20, 5, 0)}),
                     entry(4, 2, true,
                           {condition(3, 0, 20, 5, 0), condition(3, 0, 21, 5, 0), condition(1, 0, 20, 5, 0),
                            condition(3, 0, 20, 5, 0, 0), condition(3, 0, 20, 5, 1)}),
                     entry(6, 1, true, {condition(3, 0, 20, 5, 0)})});
    EXPECT_TRUE(progress.received());
    // This must be a copy: a reference would follow the update and the comparisons below would
    // prove nothing.
    const auto before = progress.entries();

    // The last two numbers are the count and then the requirement, the reverse of condition().
    // Both are overwritten, so 0 of 5 becomes 3 of 8.
    progress.setKillCount({4, 0, 20, 3, 8});
    const auto& after = progress.entries();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    const auto& c = after[1].conditions;
    EXPECT_EQ(c[0], condition(3, 0, 20, 8, 3));
    EXPECT_EQ(c[1], before[1].conditions[1]); // other target
    EXPECT_EQ(c[2], before[1].conditions[2]); // not a kill count
    EXPECT_EQ(c[3], before[1].conditions[3]); // not a kill target
    // A second matching condition changes too, so the update does not stop at the first match.
    EXPECT_EQ(c[4], condition(3, 0, 20, 8, 3));
    // Lookup returns the first entry of a quest, while the kill count above went to the last one.
    EXPECT_EQ(progress.find(4), &after[0]);

    progress.setKillCount({5, 0, 20, 3, 8}); // no entry for quest 5
    EXPECT_EQ(progress.find(5), nullptr);
    EXPECT_EQ(progress.entries().size(), 3u);
}

// State 2 is shown before state 1, and state 1 before state 0, whatever their order in the list;
// state 3 is not shown.
TEST(QuestProgressTest, shownEntryAndStepSummary)
{
    struct Case
    {
        const char* what;
        std::vector<QuestProgressEntry> entries;
        int shownQuest; // -1: none
        // Holds the shown entry's position, counted from 1 among active entries, and the number of
        // active entries. When only finished-looking state 3 entries are active, both numbers
        // equal that count, as in {2, 2}.
        zq::QuestStepSummary summary;
    };
    const Case cases[] = {
        {"empty", {}, -1, {0, 0}},
        {"second of three in state 2", {entry(1, 1, true), entry(2, 2, true), entry(3, 0, true)}, 2, {2, 3}},
        {"state 1 before state 0", {entry(1, 0, true), entry(2, 1, true)}, 2, {2, 2}},
        {"inactive entries do not count",
         {entry(1, 2, false), entry(2, 1, false), entry(3, 0, true), entry(4, 0, true)},
         3,
         {1, 2}},
        {"only state 3", {entry(1, 3, true), entry(2, 3, true)}, -1, {2, 2}},
        {"nothing active", {entry(1, 2, false)}, -1, {0, 0}},
    };
    for (const Case& c : cases)
    {
        zq::QuestProgress progress;
        progress.assign(c.entries);
        // The result is null when no entry qualifies, which the next line turns into -1.
        const auto* shown = progress.activeEntry();
        EXPECT_EQ(shown ? shown->quest : -1, c.shownQuest) << c.what;
        EXPECT_EQ(progress.stepSummary(), c.summary) << c.what;
    }
}

// Only entries in state 2 are searched, and the active flag plays no part: the inactive entry of
// quest 5 still supplies an answer.
TEST(QuestProgressTest, firstOpenConditionOfTheSecondStage)
{
    const zq::QuestHero hero = heroWithBag(1, 100, {{10, 3}});
    struct Case
    {
        const char* what;
        std::vector<QuestProgressEntry> entries;
        std::optional<zq::QuestOpenCondition> expected;
    };
    // Expected values read quest, current, required. The bag case gives {2, 1, 2} because the hero
    // holds one matching item, not the stored 0. In the capped case, 8 kills of 6 are reported as
    // 6.
    const Case cases[] = {
        {"no entries", {}, std::nullopt},
        {"only other states", {entry(1, 1, true, {condition(3, 0, 1, 5, 0)})}, std::nullopt},
        {"first open kill count",
         {entry(1, 2, true, {condition(3, 0, 1, 5, 5), condition(3, 0, 2, 5, 4), condition(3, 0, 3, 5, 0)})},
         zq::QuestOpenCondition{1, 4, 5}},
        {"bag items count too", {entry(2, 2, true, {condition(1, 3, 10, 2, 0)})}, zq::QuestOpenCondition{2, 1, 2}},
        {"all met: the last one, capped",
         {entry(3, 2, true, {condition(3, 0, 1, 5, 9), condition(3, 0, 2, 6, 8)})},
         zq::QuestOpenCondition{3, 6, 6}},
        {"money and non-targets are skipped, then the next entry",
         {entry(4, 2, true, {condition(2, 0, 0, 1000, 0), condition(3, 0, 1, 5, 0, 0)}),
          entry(5, 2, false, {condition(3, 0, 1, 7, 2)})},
         zq::QuestOpenCondition{5, 2, 7}},
    };
    for (const Case& c : cases)
    {
        zq::QuestProgress progress;
        progress.assign(c.entries);
        EXPECT_EQ(progress.firstOpenCondition(hero), c.expected) << c.what;
    }
}

} // namespace
