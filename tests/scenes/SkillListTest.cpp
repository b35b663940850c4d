// The skill list with its selection and hot keys, the casting rule tables and the tooltip rows of each class:
// plain values, no scene.
#include "scenes/world/SkillList.hpp"

#include "data/GameData.hpp"
#include "net/HeroStats.hpp"
#include "scenes/world/SkillRules.hpp"
#include "scenes/world/SkillTooltip.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq::test
{
namespace
{

// Checks the skill code through plain calls with hand-worked expectations, one group of cases per
// rule. The SkillList tests feed SkillListUpdate values to apply, then drive select and the hot
// key calls, so their order matters: later expectations build on the slots, selection and option
// block left by earlier steps. The SkillRules tests run tables through free functions that take
// all their inputs as arguments. The SkillTooltip test builds a small GameData and HeroStats and
// compares the returned rows one by one.
SkillListUpdate update(int mode, std::vector<SkillEntry> entries)
{
    return SkillListUpdate{mode, std::move(entries)};
}

/// Skills 11, 12 and 13 in slots 0, 1 and 2.
SkillList threeSkills()
{
    SkillList list;
    list.apply(update(kSkillListWhole, {{0, 11, 0}, {1, 12, 0}, {2, 13, 0}}));
    return list;
}

TEST(SkillList, aWholeListReplacesTheSlotsAndSkipsSlotsFrom64)
{
    SkillList list;
    // Slot 30 is filled first so that the second whole list has something to clear; an apply that
    // only overwrote the slots it names would leave the 9 behind.
    list.apply(update(kSkillListWhole, {{30, 9, 0}}));
    list.apply(update(kSkillListWhole, {{0, 1, 7}, {5, 2, 0}, {70, 3, 0}, {255, 4, 0}}));
    EXPECT_EQ(list.count(), 2);
    // Entries for slots 70 and 255 fall outside the 64 stored slots and are dropped, which leaves
    // two of the four entries sent.
    EXPECT_EQ(list.usedSlots(), (std::vector<int>{0, 5}));
    EXPECT_EQ(list.slots[30], 0) << "the whole list clears the old slots";
    EXPECT_EQ(list.skillAt(5), 2);

    // Slots 20..63 are stored but neither counted nor shown.
    list.apply(update(kSkillListAdded, {{40, 6, 0}, {64, 8, 0}}));
    EXPECT_EQ(list.slots[40], 6);
    EXPECT_EQ(list.count(), 2);
    // The stored value and the visible one differ here: slots[40] holds 6, but skillAt answers 0
    // for it, as it does for a negative slot.
    EXPECT_EQ(list.skillAt(40), 0);
    EXPECT_EQ(list.skillAt(-1), 0);
}

TEST(SkillList, updatesKeepOrResetTheSelection)
{
    struct Case
    {
        const char* what;
        int selectBefore;
        SkillListUpdate change;
        int selectedAfter;
    };
    // Each case starts with three skills, so the count is 3. Removing slot 0 lowers it to 2, and a
    // selection of 2 is then no longer below the count and falls back to 0, although the skill in
    // slot 2 is still there. Kind 7 removes nothing, so the count stays 3 and the selection of 2
    // holds.
    const Case cases[] = {
        {"a kept slot stays selected", 2, update(kSkillListAdded, {{3, 14, 0}}), 2},
        {"removing the current slot", 1, update(kSkillListRemoved, {{1, 0, 0}}), 0},
        {"a selection at or past the count", 2, update(kSkillListRemoved, {{0, 0, 0}}), 0},
        {"an unknown kind still checks the selection", 2, update(7, {{0, 0, 0}}), 2},
        {"a single skill left selects slot 0 even when it sits elsewhere", 2,
         update(kSkillListRemoved, {{0, 0, 0}, {1, 0, 0}}), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SkillList list = threeSkills();
        list.select(c.selectBefore);
        // Stops the case if the selection did not take, since a list still on slot 0 would meet
        // the cases that expect 0 without any reset.
        ASSERT_EQ(list.selectedSlot, c.selectBefore);
        list.apply(c.change);
        EXPECT_EQ(list.selectedSlot, c.selectedAfter);
    }

    // One skill in slot 5: slot 0 is current and empty until the player picks slot 5.
    SkillList single;
    single.apply(update(kSkillListWhole, {{5, 21, 0}}));
    EXPECT_EQ(single.selectedSlot, 0);
    EXPECT_EQ(single.currentSkill(), 0);
    // The count is 1 here, yet slot 5 can be selected: select looks at whether the slot is shown
    // and filled, while the comparison with the count belongs to apply.
    single.select(5);
    EXPECT_EQ(single.currentSkill(), 21);
    single.select(6);
    single.select(25);
    EXPECT_EQ(single.selectedSlot, 5) << "empty slots and slots past 19 are never selected";
}

TEST(SkillList, hotKeysBindOneKeyPerSkillAndSelectOnlyShownSkills)
{
    SkillList list = threeSkills();
    // The slot comes first and the key second: slot 1, which holds skill 12, goes to key 7 and
    // then moves to key 3. The option block stores the skill number, not the slot.
    list.assignHotkey(1, 7);
    list.assignHotkey(1, 3);
    EXPECT_EQ(list.optionBlock[7], SkillList::kUnbound) << "key 7 lost skill 12 to key 3";
    EXPECT_EQ(list.optionBlock[3], 12);
    EXPECT_EQ(list.hotkeyOfSlot(1), 3);
    EXPECT_EQ(list.hotkeyOfSlot(0), -1);
    list.assignHotkey(5, 4);  // an empty slot
    list.assignHotkey(0, 10); // no such key
    EXPECT_EQ(list.optionBlock[4], SkillList::kUnbound);
    // Byte 10 starts at 0x00 and lies just past the ten key bytes, so a write for key 10 would
    // show up here as skill 11.
    EXPECT_EQ(list.optionBlock[10], 0x00);

    list.select(2);
    list.selectByHotkey(3);
    EXPECT_EQ(list.selectedSlot, 1);

    // Keys bound to nothing, to 0, or to a skill that left the shown slots keep the selection.
    list.optionBlock[5] = 0;
    // Skill 40 is put in slot 25 below, which is stored but not shown, so key 6 names a skill the
    // list holds and still must not select it. Key 5 holds 0, the same value as an empty slot, and
    // must not match slot 3.
    list.optionBlock[6] = 40;
    list.apply(update(kSkillListAdded, {{25, 40, 0}}));
    for (const int key : {0, 5, 6, -1, 10})
    {
        SCOPED_TRACE(key);
        list.selectByHotkey(key);
        EXPECT_EQ(list.selectedSlot, 1);
    }

    // The first slot that holds a bound skill wins; a skill numbered 0xFF never counts as bound.
    list.apply(update(kSkillListAdded, {{4, 12, 0}, {6, 0xFF, 0}}));
    // Skill 12 now sits in slots 1 and 4. Starting from slot 4 makes the jump to slot 1 visible
    // when key 3 is pressed.
    list.select(4);
    list.selectByHotkey(3);
    EXPECT_EQ(list.selectedSlot, 1);
    // Unbound keys hold 0xFF as well, so a plain search for this skill would wrongly report key 0.
    EXPECT_EQ(list.hotkeyOfSlot(6), -1);
}

TEST(SkillList, theOptionBlockStartsAsTheServerDefaultUntilTheServerSendsOne)
{
    SkillList list;
    const std::array<std::uint8_t, 15> initial{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF};
    EXPECT_EQ(list.optionBlock, initial);
    EXPECT_FALSE(list.optionsReceived);
    EXPECT_FALSE(list.autoAttackOn());

    const std::array<std::uint8_t, 15> sent{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFF, 0x05, 1, 2, 3, 0x24};
    list.setOptionBlock(sent);
    EXPECT_EQ(list.optionBlock, sent);
    EXPECT_TRUE(list.optionsReceived);
    EXPECT_TRUE(list.autoAttackOn());
    EXPECT_TRUE(list.whisperBeepOn());
}

TEST(SkillRules, castKinds)
{
    // Pairs of skill and expected kind. Kinds are shared, as 10, 14 and 54 all give 6, and the
    // edges of runs are listed: 30 and 36 give 21, while their neighbours 29 and 37 give 0.
    const std::vector<std::pair<int, int>> table = {
        {0, 0},  {1, 1},   {4, 1},   {5, 3},   {6, 7},   {7, 1},   {8, 4},   {9, 4},   {10, 6},  {11, 1},
        {12, 5}, {13, 2},  {14, 6},  {15, 8},  {16, 9},  {17, 1},  {18, 11}, {19, 10}, {23, 10}, {24, 17},
        {25, 0}, {26, 20}, {28, 20}, {29, 0},  {30, 21}, {36, 21}, {37, 0},  {41, 12}, {42, 13}, {43, 10},
        {47, 0}, {48, 14}, {49, 0},  {51, 19}, {52, 18}, {54, 6},  {55, 15}, {56, 16}, {57, 0},  {255, 0},
    };
    for (const auto& [skill, kind] : table)
    {
        EXPECT_EQ(skillCastKind(skill), kind) << "skill " << skill;
    }
}

TEST(SkillRules, actionsAndSpeeds)
{
    // Attack speed 250 and magic speed 500 make a = m = 1.
    struct Case
    {
        int skill;
        bool classIs2;
        // The random value is an argument, which keeps the result repeatable. For skill 1, 0 gives
        // action 82 and 3 gives 83, so the value picks between two actions and is not added as it
        // is.
        int randomBit;
        bool flyingMap;
        SkillActionSpeed expected;
    };
    const Case cases[] = {
        {6, false, 0, false, {87, 1.3f}},   {10, false, 0, false, {90, 1.5f}},  {12, false, 0, false, {88, 1.4f}},
        {14, false, 0, false, {89, 1.6f}},  {18, false, 0, false, {92, 0.32f}}, {19, false, 0, false, {56, 1.3f}},
        {20, false, 0, false, {57, 1.3f}},  {22, false, 0, false, {59, 1.3f}},  {21, false, 0, false, {58, 1.27f}},
        {23, false, 0, false, {60, 1.24f}}, {24, true, 0, false, {46, 1.3f}},   {51, true, 0, false, {46, 1.3f}},
        {41, false, 0, false, {61, 1.24f}}, {55, false, 0, false, {61, 1.24f}}, {42, false, 0, false, {62, 0.38f}},
        {43, false, 0, false, {67, 1.25f}}, {47, false, 0, false, {66, 1.3f}},  {48, false, 0, false, {63, 0.34f}},
        {49, false, 0, false, {64, 1.3f}},  {49, false, 0, true, {65, 1.3f}},   {54, false, 0, false, {82, 1.29f}},
        {56, false, 0, false, {81, 1.25f}}, {1, false, 0, false, {82, 1.29f}},  {1, false, 3, false, {83, 1.29f}},
        {26, true, 1, false, {86, 2.25f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.skill);
        const SkillActionSpeed got = skillAction(c.skill, c.classIs2, 250, 500, c.randomBit, c.flyingMap);
        EXPECT_EQ(got.action, c.expected.action);
        EXPECT_NEAR(got.speed, c.expected.speed, 1e-5f);
    }
}

TEST(SkillRules, hitDelays)
{
    struct Case
    {
        int skill;
        float frame;
        float speed;
        int steps;
    };
    // The first eight rows have fixed delays that ignore frame and speed. Skill 43 at speed 5
    // would reach frame 5 in one step but still takes 14, and skill 47 takes 14 though it starts
    // at frame 9.
    const Case cases[] = {
        {1, 0.0f, 0.0f, 1},
        {13, 0.0f, 0.0f, 1},
        {17, 0.0f, 0.0f, 1},
        {52, 0.0f, 0.0f, 1},
        {56, 3.0f, 0.5f, 1},
        {43, 0.0f, 5.0f, 14},
        {47, 9.0f, 1.0f, 14},
        {48, 0.0f, 1.0f, 10},
        // Counted: the frame grows by the speed each step until it reaches T (1 for 42, 3 for 55, else 5).
        {42, 0.0f, 0.25f, 4},
        {42, 0.9f, 0.25f, 1},
        {55, 0.0f, 0.5f, 6},
        {55, 2.0f, 0.5f, 2},
        {19, 0.0f, 0.5f, 10},
        {19, 4.5f, 0.5f, 1},
        {26, 0.0f, 0.25f, 14},
        {26, 0.0f, 0.0f, 14},
        {6, 0.0f, 1.25f, 4},
    };
    // Counted delays stop at 14 steps: skill 26 at speed 0.25 would need 20 to reach 5, and at
    // speed 0 it would never get there.
    for (const Case& c : cases)
    {
        EXPECT_EQ(skillHitDelay(c.skill, c.frame, c.speed), c.steps)
            << "skill " << c.skill << " frame " << c.frame << " speed " << c.speed;
    }
}

TEST(SkillRules, headingBytesAndTileOffsets)
{
    // A full turn maps to 256 steps, cut down to a whole number and wrapped: 359 degrees is 255.3,
    // so 255, and -90 wraps to 192. The second byte is half a turn further on, so 255 + 128 wraps
    // to 127.
    const std::vector<std::tuple<float, int, int>> angles = {
        {0.0f, 0, 128}, {90.0f, 64, 192}, {180.0f, 128, 0}, {270.0f, 192, 64}, {359.0f, 255, 127}, {-90.0f, 192, 64},
    };
    for (const auto& [degrees, plain, turned] : angles)
    {
        EXPECT_EQ(angleToByte(degrees), plain) << degrees;
        EXPECT_EQ(angleToByteFrom180(degrees), turned) << degrees;
    }

    struct Offset
    {
        int x0, y0, x1, y1;
        int packed;
    };
    // Each axis offset is limited to -8..7 and stored plus 8, x in the high four bits and y in the
    // low four. From (100, 100) to (103, 98) the offsets 3 and -2 become 11 and 6, giving 0xB6; an
    // x offset of 20 is held at 7 and gives 0xF.
    const Offset offsets[] = {
        {100, 100, 100, 100, 0x88}, {100, 100, 103, 98, 0xB6}, {100, 100, 120, 100, 0xF8},
        {100, 100, 80, 100, 0x08},  {10, 10, -5, 30, 0x0F},    {0, 0, 7, -8, 0xF0},
    };
    for (const Offset& o : offsets)
    {
        EXPECT_EQ(packTileOffset(o.x0, o.y0, o.x1, o.y1), o.packed) << o.x1 << "," << o.y1;
    }
}

TEST(SkillRules, skillSets)
{
    for (int skill = 0; skill < 64; ++skill)
    {
        SCOPED_TRACE(skill);
        const bool inCastSet = (skill >= 1 && skill <= 4) || skill == 7 || skill == 11 || skill == 16 || skill == 17 ||
                               (skill >= 19 && skill <= 24) || (skill >= 26 && skill <= 28) ||
                               (skill >= 30 && skill <= 36) || skill == 43 || (skill >= 47 && skill <= 49) ||
                               skill == 51 || skill == 52 || skill == 56;
        EXPECT_EQ(skillInCastSet(skill), inCastSet);
        // These skills all belong to the cast set as well, so being in that set does not imply a
        // hit effect.
        const bool noHitEffect = skill == 16 || (skill >= 26 && skill <= 28) || (skill >= 30 && skill <= 36) ||
                                 skill == 43 || skill == 47 || skill == 48;
        EXPECT_EQ(skillHasHitEffect(skill), !noHitEffect);
        EXPECT_EQ(skillInSet24_51_52(skill), skill == 24 || skill == 51 || skill == 52);
        EXPECT_EQ(skillInSet18to23_55_56(skill), (skill >= 18 && skill <= 23) || skill == 55 || skill == 56);
    }
}

// Skill 1 deals 20 with a range of 6 for 10 mana; 16 and 26..28 cost mana only; 47 costs AG too.
GameData tooltipData()
{
    GameData data;
    data.texts.resize(1000);
    for (const int id : {96, 170, 171, 172, 173, 174, 175, 360, 578, 881})
    {
        // The id in the text shows which entry a row came from, and a leftover %d shows how many
        // values were filled in: "T174 6 %d" received one, "T96 %d %d" none.
        data.texts[static_cast<std::size_t>(id)] = "T" + std::to_string(id) + " %d %d";
    }
    data.skills.resize(64);
    data.skills[1] = {"Bolt", 0, 20, 10, 0, 6, 0};
    data.skills[16] = {"Ward", 0, 0, 70, 0, 0, 0};
    data.skills[26] = {"Mend", 0, 0, 20, 0, 6, 0};
    data.skills[27] = {"Guard", 0, 0, 30, 0, 6, 0};
    data.skills[28] = {"Rally", 0, 0, 40, 0, 6, 0};
    data.skills[47] = {"Lance", 0, 40, 15, 10, 3, 0};
    return data;
}

TEST(SkillTooltip, rowsOfEachClass)
{
    const GameData data = tooltipData();
    HeroStats stats;
    stats.energy = 1000;
    stats.dexterity = 300;
    stats.extraValue1 = 50; // magic damage minimum
    stats.extraValue2 = 90; // and maximum

    struct Case
    {
        int heroClass;
        int skill;
        std::vector<std::string> middle; // the rows between the name block and the closing gap
    };
    // For skill 1 the damage row adds 20 to the minimum 50 and 30 to the maximum 90, giving 70 and
    // 120; only class 0 gets that row. Rows for a range or AG cost of 0 are left out, which is why
    // skill 16 has no T174 row.
    const Case cases[] = {
        {0, 1, {"T170 70 120", "T174 6 %d", "T175 10 %d"}},
        {0, 16, {"T578 21 %d", "T881 180 %d", "T175 70 %d"}},
        {1, 1, {"T174 6 %d", "T175 10 %d"}},
        {2, 26, {"T171 205 %d", "T174 6 %d", "T175 20 %d"}},
        {2, 27, {"T172 127 %d", "T174 6 %d", "T175 30 %d"}},
        {2, 28, {"T173 145 %d", "T174 6 %d", "T175 40 %d"}},
        {2, 1, {"T174 6 %d", "T175 10 %d"}},
        {3, 47, {"T174 3 %d", "T175 15 %d", "T360 10 %d"}},
        {1, 47, {"T174 3 %d", "T175 15 %d", "T360 10 %d", "T96 %d %d", "Requires a spear"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.heroClass) + "/" + std::to_string(c.skill));
        const std::vector<SkillTooltipLine> lines = skillTooltipLines(data, c.skill, c.heroClass, &stats);
        // The four extra rows are the blank, the name, the blank after it and the closing blank.
        // This must stop the test on a mismatch, because the loop below indexes lines by the
        // expected count.
        ASSERT_EQ(lines.size(), c.middle.size() + 4);
        EXPECT_EQ(lines[0], SkillTooltipLine{});
        EXPECT_EQ(lines[1],
                  (SkillTooltipLine{data.skills[static_cast<std::size_t>(c.skill)].name, 0xFFFFB380, false, true}));
        EXPECT_EQ(lines[2], SkillTooltipLine{});
        EXPECT_EQ(lines.back(), SkillTooltipLine{});
        for (std::size_t i = 0; i < c.middle.size(); ++i)
        {
            const SkillTooltipLine& line = lines[i + 3];
            EXPECT_EQ(line.text, c.middle[i]);
            EXPECT_EQ(line.colour, 0xFFFFFFFFu);
            EXPECT_FALSE(line.bold);
            // Only the last two rows of skill 47 for class 1, the T96 text and the spear line, are
            // highlighted.
            EXPECT_EQ(line.highlight, c.skill == 47 && c.heroClass == 1 && i >= 3) << line.text;
        }
    }

    // The soul barrier's defence stops at 80.
    stats.energy = 20000;
    // Index 3 is the first row after the name block.
    EXPECT_EQ(skillTooltipLines(data, 16, 0, &stats)[3].text, "T578 80 %d");
    // The table has 64 entries, so 99 lies past its end and must give no rows at all, not even the
    // blank ones.
    EXPECT_TRUE(skillTooltipLines(data, 99, 0, &stats).empty()) << "no definition";
    EXPECT_TRUE(skillTooltipLines(data, 1, 0, nullptr).empty()) << "no statistics";
}

} // namespace
} // namespace zq::test
