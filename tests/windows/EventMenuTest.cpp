// The event menu and schedule: bracket tests, ticket choice, the click rule, labels and tints, the bag
// look-ups, and the scene adapter's requests, sounds and boxes for the menu's choices and the event messages.
#include "net/EventMessages.hpp"
#include "tests/windows/EventTestFixture.hpp"
#include "tools/demodata/DemoData.hpp"
#include "windows/EventMenuWindow.hpp"
#include "windows/EventWindows.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using zq::EventMenuAction;
using zq::EventMenuContext;
using zq::EventMenuWindow;
using zq::EventNotice;
using zq::EventNoticeKind;
using zq::EventSchedule;
using zq::UiCall;
using zq::test::mouseAt;
using Bytes = std::vector<std::uint8_t>;

// Opening a menu and closing one through a refusal or an answer both expect these two sounds in
// this order, so the tests compare whole lists rather than look for one name.
const std::string kClick = "Sound/iButtonClick.wav";
const std::string kCreate = "Sound/iCreateWindow.wav";

// The centre of a row of the first kind (0..3) or the second kind (0..5).
std::pair<float, float> firstRow(int i)
{
    // Rows of the first kind lie 45 units apart, so row 3 is pressed at y 362.
    return {355.0f, 227.0f + 45.0f * static_cast<float>(i)};
}

std::pair<float, float> secondRow(int i)
{
    // Rows of the second kind are closer, 40 units apart: row 2 is pressed at y 266.
    return {355.0f, 186.0f + 40.0f * static_cast<float>(i)};
}

// Holds the schedule the menu is tested against. GoogleTest builds a new fixture for each test, so
// brackets changed in one test do not reach the next.
class EventMenuTest : public zq::test::EventTest
{
protected:
    // Presses the button at a point and returns what the menu chose. The menu answers in two
    // further ways, by its consumed flag and by clearing the click in the mouse it gets by
    // reference. Both can be asked for separately, and a null pointer skips either.
    EventMenuAction click(const EventMenuWindow& window, std::pair<float, float> at, const EventMenuContext& context,
                          bool* consumed = nullptr, bool* clickLeft = nullptr)
    {
        zq::UiMouse mouse = mouseAt(at.first, at.second, true);
        bool used = false;
        const EventMenuAction action = window.handleMouse(mouse, schedule, context, used);
        if (consumed != nullptr)
        {
            *consumed = used;
        }
        if (clickLeft != nullptr)
        {
            *clickLeft = mouse.clicked;
        }
        return action;
    }

    EventSchedule schedule;
};

TEST_F(EventMenuTest, firstKindTestsTheLevelThenTakesALevelZeroTicketFirst)
{
    // The bag starts without tickets, so the first clicks show the order of the tests: the level
    // is judged before the ticket is looked for.
    EventMenuWindow window(textures);
    window.mode = 1;
    zq::Inventory bag = makeInventory();
    EventMenuContext context{100, false, false, &bag};

    // Level 100 is just above row 0's bracket and below row 2's 180 to 249. Both are refused as
    // kind 1 but with different texts, 686 for too high and 687 for too low. Row 1 passes the
    // level test and fails as kind 2, for want of a ticket.
    EXPECT_EQ(click(window, firstRow(0), context), (EventMenuAction{1, 686, 0, 0}));
    EXPECT_EQ(click(window, firstRow(2), context), (EventMenuAction{1, 687, 0, 0}));
    EXPECT_EQ(click(window, firstRow(1), context), (EventMenuAction{2, 677, 0, 0}));

    // Row 1 accepts a ticket of level 2, one more than its index. The accepted action is kind 3
    // with no text (-1), the row index 1 and the bag slot 20.
    put(bag, 20, 467, 2);
    EXPECT_EQ(click(window, firstRow(1), context), (EventMenuAction{3, -1, 1, 20}));
    // A ticket of level 0 also fits the row and is preferred, so the slot changes from 20 to 60
    // although the matching level 2 ticket is still there.
    put(bag, 60, 467, 0);
    EXPECT_EQ(click(window, firstRow(1), context), (EventMenuAction{3, -1, 1, 60}));
    // A ticket of another bracket's level does not count.
    bag.take(60);
    context.level = 10;
    EXPECT_EQ(click(window, firstRow(0), context), (EventMenuAction{2, 677, 0, 0}));
    // The top level of a bracket is in it.
    context.level = 99;
    EXPECT_EQ(click(window, firstRow(0), context), (EventMenuAction{2, 677, 0, 0}));
    context.level = 179;
    EXPECT_EQ(click(window, firstRow(1), context), (EventMenuAction{3, -1, 1, 20}));
}

TEST_F(EventMenuTest, theSecondKindTakesBothEndsOfABracket)
{
    // Its second row holds levels 81 to 130: a level in it asks for the missing ticket, one outside chooses nothing.
    EventMenuWindow window(textures);
    window.mode = 2;
    zq::Inventory bag = makeInventory();
    // Each end of the bracket is tried together with the level just outside it.
    for (const auto& [level, fits] : {std::pair{80, false}, {81, true}, {130, true}, {131, false}})
    {
        const EventMenuContext context{level, false, false, &bag};
        // The bag is empty, so a fitting level gets as far as the missing ticket, text 854. A
        // level outside gives the default action without a text, where the first kind would name a
        // reason.
        EXPECT_EQ(click(window, secondRow(1), context), fits ? (EventMenuAction{2, 854, 0, 0}) : EventMenuAction{})
            << level;
    }
}

TEST_F(EventMenuTest, theRightmostColumnWinsAndInItTheLowestRow)
{
    zq::Inventory bag = makeInventory();
    // A bag slot is 12 + column + 8 * row, the first 12 slots being equipment. This one is slot
    // 70, the highest number of the four, so a search that simply took the last slot would return
    // it.
    put(bag, 12 + 2 + 8 * 7, 434, 1); // column 2, bottom row
    put(bag, 12 + 5 + 8 * 1, 434, 1); // column 5, row 1
    put(bag, 12 + 5 + 8 * 4, 434, 1); // column 5, row 4
    put(bag, 12 + 6 + 8 * 0, 434, 2); // column 6, another level
    // Slot 49 (column 5, row 4) wins over slot 25 in the same column and over slot 70 in a column
    // further left.
    EXPECT_EQ(zq::findBagItem(bag, 434, 1), 12 + 5 + 8 * 4);
    // Level -1 matches any level, which lets the level 2 ticket in column 6 win.
    EXPECT_EQ(zq::findBagItem(bag, 434, -1), 12 + 6);
    EXPECT_EQ(zq::findBagItem(bag, 434, 3), std::nullopt);
    EXPECT_EQ(zq::findBagItem(bag, 467, -1), std::nullopt);
    // With the three bag tickets of level 1 taken out below, this equipped one is the last that
    // matches. The final search must still come back empty.
    ASSERT_TRUE(bag.put(0, zq::testkit::packItem({434, 1, 1}))); // equipment slots are not searched
    bag.take(12 + 5 + 8 * 4);
    bag.take(12 + 5 + 8 * 1);
    bag.take(12 + 2 + 8 * 7);
    EXPECT_EQ(zq::findBagItem(bag, 434, 1), std::nullopt);
}

TEST_F(EventMenuTest, countBagItemsAddsQuantitiesOnlyOfStacks)
{
    zq::Inventory bag = makeInventory();
    put(bag, 12, 469, 0, 5);
    put(bag, 30, 469, 0, 3);
    put(bag, 40, 469, 1, 7);
    ASSERT_TRUE(bag.put(1, zq::testkit::packItem({469, 0, 9}))); // not in the bag
    // Tells the count which items are stacks: here 469 at level 0 and nothing else.
    const auto levelZeroStacks = [](int index, int level) { return index == 469 && level == 0 ? 1 : 0; };
    // Two stacks of level 0 add up to 5 + 3 = 8. The level 1 item counts as one despite its
    // quantity of 7, so any level gives 9. Without a stack rule the three bag items count one
    // each. The 9 in slot 1 appears in none of the sums.
    EXPECT_EQ(zq::countBagItems(bag, 469, 0, levelZeroStacks), 8);
    EXPECT_EQ(zq::countBagItems(bag, 469, 1, levelZeroStacks), 1);
    EXPECT_EQ(zq::countBagItems(bag, 469, -1, levelZeroStacks), 9);
    EXPECT_EQ(zq::countBagItems(bag, 469, -1, {}), 3);
    EXPECT_EQ(zq::countBagItems(bag, 434, -1, levelZeroStacks), 0);
}

TEST_F(EventMenuTest, secondKindUsesEveryClickInsideButActsOnlyOnFittingRows)
{
    EventMenuWindow window(textures);
    window.mode = 2;
    zq::Inventory bag = makeInventory();
    put(bag, 40, 434, 3);
    EventMenuContext context{150, false, false, &bag};
    // Both start opposite to what the first click must produce, so neither check can pass on an
    // untouched value.
    bool consumed = false;
    bool clickLeft = true;

    // In this kind the action's third field is the row's ticket level, 3 for row 2, and not the
    // row index as in the first kind.
    EXPECT_EQ(click(window, secondRow(2), context, &consumed, &clickLeft), (EventMenuAction{3, -1, 3, 40}));
    EXPECT_TRUE(consumed);
    EXPECT_FALSE(clickLeft);
    // A row that does not fit, a fitting row while holding an item, no inventory, the panel's empty part.
    EXPECT_EQ(click(window, secondRow(3), context, &consumed, &clickLeft), EventMenuAction{});
    EXPECT_TRUE(consumed);
    EXPECT_FALSE(clickLeft);
    context.holdingItem = true;
    EXPECT_EQ(click(window, secondRow(2), context, &consumed, &clickLeft), EventMenuAction{});
    EXPECT_TRUE(consumed);
    EXPECT_FALSE(clickLeft);
    context.holdingItem = false;
    // Without an inventory there is nowhere to look for a ticket: the click is used up but chooses
    // nothing, not even the missing ticket text.
    context.inventory = nullptr;
    EXPECT_EQ(click(window, secondRow(2), context, &consumed, &clickLeft), EventMenuAction{});
    EXPECT_TRUE(consumed);
    context.inventory = &bag;
    EXPECT_EQ(click(window, {300, 20}, context, &consumed, &clickLeft), EventMenuAction{});
    EXPECT_TRUE(consumed);
    EXPECT_FALSE(clickLeft);
    // Outside the panel, or closed: the click stays for the others.
    EXPECT_EQ(click(window, {450, 200}, context, &consumed, &clickLeft), EventMenuAction{});
    EXPECT_FALSE(consumed);
    EXPECT_TRUE(clickLeft);
    // Mode 0 is the closed menu. The same point that chose a row above now leaves the click
    // untouched.
    window.mode = 0;
    EXPECT_EQ(click(window, secondRow(2), context, &consumed, &clickLeft), EventMenuAction{});
    EXPECT_FALSE(consumed);
    EXPECT_TRUE(clickLeft);

    // Class 3 uses the second set of rows; a missing ticket of the bracket's level asks for one.
    window.mode = 2;
    context.classThree = true;
    // Level 100 fits row 1 of this set but not row 2. The ticket in slot 40 has level 3, which row
    // 1 does not accept, hence text 854.
    context.level = 100;
    EXPECT_EQ(click(window, secondRow(1), context), (EventMenuAction{2, 854, 0, 0}));
    EXPECT_EQ(click(window, secondRow(2), context), EventMenuAction{});
}

TEST_F(EventMenuTest, scheduleMessagesReplaceTheFirstRowsOnly)
{
    EventNotice four;
    four.kind = EventNoticeKind::Schedule;
    // Two pairs for four rows: the first two brackets change, and the last two keep their starting
    // values of 180 to 249 and 250 to 99999.
    four.pairs = {{1, 2}, {3, 4}};
    schedule.update(four);
    EXPECT_EQ(schedule.brackets[0], (zq::LevelBracket{1, 2}));
    EXPECT_EQ(schedule.brackets[1], (zq::LevelBracket{3, 4}));
    EXPECT_EQ(schedule.brackets[2], (zq::LevelBracket{180, 249}));
    EXPECT_EQ(schedule.brackets[3], (zq::LevelBracket{250, 99999}));

    EventNotice twelve;
    twelve.kind = EventNoticeKind::ScheduleLong;
    // Pair i becomes bracket i, from i to 100 + i. Twenty pairs are more than the two sets of six
    // rows need, and the first kind's brackets must stay as the shorter message left them.
    for (std::uint32_t i = 0; i < 20; ++i)
    {
        twelve.pairs.emplace_back(i, 100 + i);
    }
    schedule.update(twelve);
    EXPECT_EQ(schedule.classBrackets[11], (zq::LevelBracket{11, 111}));
    EXPECT_EQ(schedule.classBrackets[0], (zq::LevelBracket{0, 100}));
    EXPECT_EQ(schedule.brackets[0], (zq::LevelBracket{1, 2}));

    EventNotice other;
    // This notice carries a pair as well, but its kind is not a schedule. The kind decides whether
    // the pairs are taken, not their presence.
    other.kind = EventNoticeKind::Answer90;
    other.pairs = {{7, 7}};
    // A copy, taken before the update so that there is something unchanged to compare with.
    const EventSchedule before = schedule;
    schedule.update(other);
    EXPECT_EQ(schedule.brackets, before.brackets);
    EXPECT_EQ(schedule.classBrackets, before.classBrackets);
}

TEST_F(EventMenuTest, labelsShowAnOpenEndFrom10001AndRowsTheirTint)
{
    EventMenuWindow window(textures);
    zq::Inventory bag = makeInventory();
    const EventMenuContext context{150, false, false, &bag};
    // 10000 and 10001 lie on either side of the limit: up to 10000 the label prints both ends, and
    // from 10001 it switches to another text with the lower end alone. The first number in a label
    // is the row's index plus one.
    schedule.brackets[0] = {10, 10000};
    schedule.brackets[1] = {20, 10001};
    schedule.classBrackets[0] = {30, 10000};
    schedule.classBrackets[1] = {40, 10001};

    window.mode = 1;
    canvas.calls.clear();
    window.prepare(canvas, mouseAt(355, firstRow(2).second), gameData(), schedule, context);
    EXPECT_EQ(textCalls("T645 1:10-10000").size(), 1u);
    EXPECT_EQ(textCalls("T646 2:20").size(), 1u);
    EXPECT_EQ(textCalls("T645 3:180-249").size(), 1u);
    EXPECT_EQ(textCalls("T39").size(), 1u);
    EXPECT_EQ(textCalls("T675").size(), 1u);
    std::vector<std::uint32_t> tints;
    for (const UiCall& call : callsOf(UiCall::Kind::Image))
    {
        if (call.texture == menuRow)
        {
            tints.push_back(call.colour);
        }
    }
    // One tint for each row, in drawing order. The hero's level plays no part in this kind: row 2
    // starts at 180, yet it lights up for level 150 when the mouse is on it.
    EXPECT_EQ(tints, (std::vector<std::uint32_t>{0xffb2cce6, 0xffb2cce6, 0xffffffff, 0xffb2cce6}));

    // Level 150 fits rows 0 to 2; the mouse lies on row 2, then on row 3 (which does not fit).
    window.mode = 2;
    // Redraws the second kind with the mouse at the given height and returns the tints of its
    // rows. The context is copied, so the holding flag does not carry over to later calls. The
    // canvas keeps the last drawing, which the label checks further down read.
    const auto secondTints = [&](float y, bool holding)
    {
        EventMenuContext shown = context;
        shown.holdingItem = holding;
        canvas.calls.clear();
        window.prepare(canvas, mouseAt(355, y), gameData(), schedule, shown);
        std::vector<std::uint32_t> colours;
        for (const UiCall& call : callsOf(UiCall::Kind::Image))
        {
            if (call.texture == menuRow)
            {
                colours.push_back(call.colour);
            }
        }
        return colours;
    };
    const std::uint32_t no = 0xff806666;
    const std::uint32_t fits = 0xffe6b2b2;
    // The row under the mouse turns white if it fits. Holding an item removes that highlight, and
    // a row that does not fit keeps its dark tint even under the mouse.
    EXPECT_EQ(secondTints(secondRow(2).second, false),
              (std::vector<std::uint32_t>{fits, fits, 0xffffffff, no, no, no}));
    EXPECT_EQ(secondTints(secondRow(2).second, true), (std::vector<std::uint32_t>{fits, fits, fits, no, no, no}));
    EXPECT_EQ(secondTints(secondRow(3).second, false), (std::vector<std::uint32_t>{fits, fits, fits, no, no, no}));
    EXPECT_EQ(textCalls("T847 1:30-10000").size(), 1u);
    EXPECT_EQ(textCalls("T848 2:40").size(), 1u);
    EXPECT_EQ(textCalls("T846").size(), 1u);

    window.mode = 0;
    // Needed because the last drawing is still on the canvas; without it the emptiness check would
    // see those calls.
    canvas.calls.clear();
    window.prepare(canvas, mouseAt(355, 200), gameData(), schedule, context);
    EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(EventMenuTest, fillDecimalPlaceholdersFillsOnlyDecimalsInTurn)
{
    const std::array<std::int32_t, 3> values{1, -2, 300};
    // The double dash is the separator followed by the minus sign of -2.
    EXPECT_EQ(zq::fillDecimalPlaceholders("%d-%d-%d", values), "1--2-300");
    // A %s is left as it stands and uses up no value, so the first %d still gets 1. In the same
    // way a lone % at the end stays, and a %d with no value left is kept as text.
    EXPECT_EQ(zq::fillDecimalPlaceholders("%s %d and %d", values), "%s 1 and -2");
    EXPECT_EQ(zq::fillDecimalPlaceholders("end %", values), "end %");
    const std::array<std::int32_t, 1> one{5};
    EXPECT_EQ(zq::fillDecimalPlaceholders("%d %d", one), "5 %d");
    EXPECT_EQ(zq::eventTicketLevel(3), 3);
    // The second form adds 12 and wraps at 256: 3 gives 15, and 250 + 12 = 262 gives 6.
    EXPECT_EQ(zq::eventTicketLevelAlt(3), 15);
    EXPECT_EQ(zq::eventTicketLevelAlt(250), 6);
    // Entry codes run from 1 to 5. The values just outside, and a negative one, have no text and
    // give -1.
    for (int code : {0, 6, -1})
    {
        EXPECT_EQ(zq::eventEntryTextA(code), -1);
        EXPECT_EQ(zq::eventEntryTextB(code), -1);
    }
    EXPECT_EQ(zq::eventEntryTextA(5), 679);
    EXPECT_EQ(zq::eventEntryTextB(1), 854);
}

TEST_F(EventMenuTest, theDemoTextOfEachEntryAnswerSaysWhyTheHeroCannotEnter)
{
    // The answers to an entry, each shown in the event message box as the text its code names.
    const std::vector<std::string> texts = zq::demodata::demoTexts();
    struct Case
    {
        int code;
        const char* word;
    };
    // Code 5 gives no reason, yet it still answers the entry: not a bare word such as "Open".
    for (const Case& c : {Case{1, "ticket"}, Case{2, "not open"}, Case{3, "lower levels"}, Case{4, "higher levels"},
                          Case{5, "cannot enter"}})
    {
        SCOPED_TRACE(c.code);
        for (const int id : {zq::eventEntryTextA(c.code), zq::eventEntryTextB(c.code)})
        {
            // at() throws on an id beyond the table, and a -1 cast to size_t is one, so a code
            // without a text fails the test instead of reading out of bounds. The search is
            // case-sensitive.
            EXPECT_NE(texts.at(static_cast<std::size_t>(id)).find(c.word), std::string::npos) << id;
        }
    }
}

TEST_F(EventMenuTest, theDemoTextsOfBothKindsStayInsideThePanel)
{
    // Drawn as the game draws them, with its default faces: each centred line must fit the 186 units between the
    // panel's edges, or it runs over the frame.
    const std::vector<std::string> demo = zq::demodata::demoTexts();
    for (std::size_t id = 0; id < demo.size(); ++id)
    {
        if (!demo[id].empty())
        {
            builder.text(static_cast<int>(id), demo[id]);
        }
    }
    // The fit depends on real glyph widths, so this test draws on a canvas with the game's faces
    // and not on the fixture's own.
    const std::unique_ptr<zq::UiCanvas> game = zq::test::defaultGameCanvas();
    EventMenuWindow window(textures);
    zq::Inventory bag = makeInventory();
    const EventMenuContext context{150, false, false, &bag};
    for (const int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        window.mode = mode;
        game->calls.clear();
        window.prepare(*game, mouseAt(0, 0), gameData(), schedule, context);
        std::vector<std::string> outside;
        int lines = 0;
        for (const UiCall& call : game->calls)
        {
            if (call.kind != UiCall::Kind::Text)
            {
                continue;
            }
            ++lines;
            // Both edges are checked, 260 on the left and 260 + 186 = 446 on the right. A centred
            // line that is too long would cross both.
            if (call.rect.x < 260.0f || call.rect.x + call.rect.width > 446.0f)
            {
                outside.push_back(call.text);
            }
        }
        // Guards against passing for the wrong reason: a menu that drew no text would have nothing
        // outside the panel either.
        EXPECT_GT(lines, 4);
        // Comparing the list itself, not its size, prints the offending texts on a failure.
        EXPECT_EQ(outside, std::vector<std::string>{});
    }
}

TEST_F(EventMenuTest, enteringSendsTheTicketSlotThenTheLevelByte)
{
    zq::EventWindows events(textures);
    zq::Inventory bag = makeInventory();
    // Level 0 lets this one ticket serve both first-kind cases, rows 3 and 0.
    put(bag, 40, 467, 0);
    put(bag, 41, 434, 3);
    struct Case
    {
        int mode;
        int level;
        std::pair<float, float> row;
        Bytes frame;
    };
    // The second byte is the frame's length, 5, and the fourth the ticket's bag slot: 0x28 is 40
    // and 0x29 is 41. The last byte of the first kind is the row index plus 12, so row 3 gives
    // 0x0F and row 0 gives 0x0C. The second kind sends the ticket level as it is, 3 for row 2.
    const Case cases[] = {
        {1, 300, firstRow(3), {0xC1, 0x05, 0x90, 0x28, 0x0F}},
        {1, 10, firstRow(0), {0xC1, 0x05, 0x90, 0x28, 0x0C}},
        {2, 150, secondRow(2), {0xC1, 0x05, 0x9A, 0x29, 0x03}},
    };
    for (const Case& c : cases)
    {
        events.openMenu(c.mode, audio);
        // Reading the sounds also empties the record, so the later check sees just what the click
        // added, which must be nothing.
        EXPECT_EQ(playedSounds(), (std::vector<std::string>{kClick, kCreate}));
        zq::UiMouse mouse = mouseAt(c.row.first, c.row.second, true);
        const zq::EventMenuOutcome outcome =
            events.handleMenu(mouse, {c.level, false, false, &bag}, gameData(), false, session, audio);
        EXPECT_TRUE(outcome.consumed);
        EXPECT_FALSE(outcome.closeInventory);
        EXPECT_EQ(outcome.action.kind, 3);
        EXPECT_EQ(requests(), std::vector<Bytes>{c.frame});
        EXPECT_TRUE(playedSounds().empty());
        EXPECT_EQ(events.menu.mode, c.mode); // open until the answer
        EXPECT_EQ(events.dialog.box.mode, 0);
    }

    // The second kind's ticket in slot 40.
    bag.take(40);
    bag.take(41);
    // The same ticket in another slot changes just the slot byte, from 0x29 to 0x28.
    put(bag, 40, 434, 3);
    zq::UiMouse mouse = mouseAt(secondRow(2).first, secondRow(2).second, true);
    events.handleMenu(mouse, {150, false, false, &bag}, gameData(), false, session, audio);
    EXPECT_EQ(requests(), std::vector<Bytes>{(Bytes{0xC1, 0x05, 0x9A, 0x28, 0x03})});
}

TEST_F(EventMenuTest, aRefusedLevelClosesTheMenuAndAMissingTicketOnlySaysSo)
{
    zq::EventWindows events(textures);
    zq::Inventory bag = makeInventory();
    events.openMenu(1, audio);
    // Discards the sounds of opening, so that the list checked at the end belongs to the two
    // clicks.
    playedSounds();

    zq::UiMouse mouse = mouseAt(firstRow(1).first, firstRow(1).second, true);
    zq::EventMenuOutcome outcome =
        events.handleMenu(mouse, {100, false, false, &bag}, gameData(), false, session, audio);
    // Level 100 fits row 1, so the ticket is all that is missing. The menu stays open, nothing is
    // sent, and the box shows the reason.
    EXPECT_EQ(outcome.action, (EventMenuAction{2, 677, 0, 0}));
    EXPECT_FALSE(outcome.closeInventory);
    EXPECT_EQ(events.menu.mode, 1);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(events.dialog.box.mode, zq::EventMessageBox::kText);
    EXPECT_EQ(events.dialog.box.lines, std::vector<std::string>{"T677"});

    // While a box is shown the next text waits behind it.
    mouse = mouseAt(firstRow(0).first, firstRow(0).second, true);
    outcome = events.handleMenu(mouse, {100, false, false, &bag}, gameData(), false, session, audio);
    // Row 0 is refused by level. That closes the menu, asks the caller to close the inventory and
    // sends the three-byte request, unlike the missing ticket before it.
    EXPECT_EQ(outcome.action, (EventMenuAction{1, 686, 0, 0}));
    EXPECT_TRUE(outcome.closeInventory);
    EXPECT_EQ(events.menu.mode, 0);
    EXPECT_EQ(requests(), std::vector<Bytes>{(Bytes{0xC1, 0x03, 0x31})});
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kClick, kCreate}));
    EXPECT_EQ(events.dialog.box.lines, std::vector<std::string>{"T677"});
    EXPECT_EQ(events.dialog.box.queuedMode, zq::EventMessageBox::kText);
    EXPECT_EQ(events.dialog.box.queued.lines, std::vector<std::string>{"T686"});
}

TEST_F(EventMenuTest, boxInputWaitsForOtherModalBoxesAndTakesEveryClick)
{
    zq::EventWindows events(textures);
    // The true says that another modal box is up, so the text is queued rather than shown.
    events.dialog.box.showText("waiting", true);
    zq::EventMessageBoxResult result;
    zq::UiMouse mouse = mouseAt(300, 210, true);
    // With another modal box still up the queued text does not open, and the call reports that it
    // took nothing.
    EXPECT_FALSE(events.handleBox(mouse, false, false, true, audio, result));
    EXPECT_TRUE(mouse.clicked);
    EXPECT_EQ(events.dialog.box.mode, 0);

    mouse = mouseAt(100, 100, true);
    // No other box is in the way now, so the waiting text opens in this call. The press lies off
    // the button, yet the call returns true and Escape leaves the box open.
    EXPECT_TRUE(events.handleBox(mouse, false, true, false, audio, result));
    EXPECT_TRUE(mouse.clicked) << "the caller gives the timer its turn before it consumes the click";
    EXPECT_TRUE(result.open);
    EXPECT_FALSE(result.closed);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kClick}); // Escape only clicks
    EXPECT_EQ(events.dialog.box.mode, zq::EventMessageBox::kText);

    mouse = mouseAt(300, 210, true);
    EXPECT_TRUE(events.handleBox(mouse, false, false, false, audio, result));
    EXPECT_TRUE(result.closedByButton);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kClick});
    // The box closed with the previous click and nothing is queued, so the same press is left for
    // whatever lies below.
    mouse = mouseAt(300, 210, true);
    EXPECT_FALSE(events.handleBox(mouse, false, false, false, audio, result));
    EXPECT_TRUE(mouse.clicked);
}

TEST_F(EventMenuTest, eventMessagesFeedTheScheduleBoxAndClock)
{
    zq::EventWindows events(textures);
    // Delivers a notice at time 50, by default with no other modal box up. The countdown check
    // below relies on that time.
    const auto send = [&](EventNotice notice, bool modal = false)
    { return events.onEvent(notice, gameData(), 50.0, modal, session, audio); };
    zq::EventMessageBox& box = events.dialog.box;

    events.menu.mode = 2;
    EventNotice answer;
    answer.kind = EventNoticeKind::Answer9A;
    answer.value = 2;
    zq::EventNoticeOutcome outcome = send(answer);
    EXPECT_TRUE(outcome.closeInventory);
    // An answer to an entry ends the menu: the mode goes to 0, the caller is told to close the
    // inventory and clear the archer text, and code 2 of this kind shows text 852.
    EXPECT_TRUE(outcome.clearArcherText);
    EXPECT_EQ(events.menu.mode, 0);
    EXPECT_EQ(requests(), std::vector<Bytes>{(Bytes{0xC1, 0x03, 0x31})});
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kClick, kCreate}));
    EXPECT_EQ(box.lines, std::vector<std::string>{"T852"});
    bool clicked = false;
    // Closes the box with the last argument instead of a click, so that the next answer starts
    // with none shown.
    box.handleMouse(0, 0, clicked, true);

    answer.kind = EventNoticeKind::Answer90;
    // The box stays closed without a text, but the request and both sounds still happen. They are
    // counted below together with those of the next answer.
    answer.value = 9; // no text for this code
    send(answer);
    EXPECT_EQ(box.mode, 0);
    answer.value = 4;
    send(answer, true); // another modal box is up: it waits
    EXPECT_EQ(box.mode, 0);
    EXPECT_EQ(box.queued.lines, std::vector<std::string>{"T687"});
    // Brings T687 to the front. It is then the shown box, which is why the next message has to
    // queue behind it.
    box.popQueued(false);
    // Two answers were sent since the last reading, each with one request and two sounds.
    EXPECT_EQ(requests().size(), 2u);
    EXPECT_EQ(playedSounds().size(), 4u);

    EventNotice message;
    message.kind = EventNoticeKind::Answer91;
    message.value = 1;
    message.value2 = 12;
    send(message);
    EXPECT_EQ(box.queued.lines, std::vector<std::string>{"T644 12"});

    EventNotice table;
    table.kind = EventNoticeKind::Ranking;
    table.value = 4;
    table.scores = {{"Own", 1, 2, 3}, {"First", 4, 5, 6}};
    // Two calls for two boxes: the first closes T687 and lets the queued T644 up, the second
    // closes that. The table can then show at once instead of waiting.
    box.handleMouse(0, 0, clicked, true);
    box.handleMouse(0, 0, clicked, true);
    send(table);
    EXPECT_EQ(box.mode, zq::EventMessageBox::kTable);
    EXPECT_EQ(box.ownRank, 4);
    EXPECT_EQ(box.value, 2);
    EXPECT_EQ(box.rows[1], (zq::EventTableRow{"First", 4, 5, 6}));

    EventNotice own;
    own.kind = EventNoticeKind::OwnScore;
    own.value = 1;
    send(own); // without a row: nothing
    EXPECT_EQ(box.queuedMode, 0);
    own.scores = {{"Own", 7, 8, 9}};
    send(own);
    // The table is still open, so the hero's own score waits behind it as a box of its own kind.
    EXPECT_EQ(box.queuedMode, zq::EventMessageBox::kEntry);
    EXPECT_EQ(box.queued.rows[0], (zq::EventTableRow{"Own", 7, 8, 9}));

    EventNotice countdown;
    countdown.kind = EventNoticeKind::Answer92;
    countdown.value = 4;
    send(countdown);
    EXPECT_TRUE(events.clock.countdownShown);
    EXPECT_EQ(events.clock.countdownKind, 4u);
    EXPECT_EQ(events.clock.countdownStart, 50.0);

    EventNotice state;
    state.kind = EventNoticeKind::State;
    // The first three values are the seconds left, countA and countB, as the clock checks below
    // show.
    state.stateValues = {600, 7, 9, 0, 0};
    outcome = send(state);
    EXPECT_TRUE(outcome.eventStarted);
    EXPECT_TRUE(outcome.markCharacter);
    // The clock's state is one more than the message's here: the starting state gives 1, and 4
    // gives 5.
    EXPECT_EQ(events.clock.state, 1);
    EXPECT_EQ(events.clock.secondsLeft, 600);
    EXPECT_EQ(events.clock.countA, 7);
    EXPECT_EQ(events.clock.countB, 9);
    using Kind = zq::Audio::SoundRequest::Kind;
    // Taking the record empties it. The later reading therefore covers the next three messages
    // together and shows that none of them starts the loop again.
    EXPECT_EQ(audio.takeRecorded(), (std::vector<zq::Audio::SoundRequest>{{Kind::Loop, "Sound/iDuskhold.wav", 1.0f}}));
    state.state = 4;
    outcome = send(state);
    EXPECT_FALSE(outcome.eventStarted);
    EXPECT_EQ(events.clock.state, 5);
    state.state = 3;
    outcome = send(state);
    EXPECT_TRUE(outcome.startGateEffect);
    EXPECT_FALSE(outcome.markCharacter);
    // State 3 asks for the gate effect and leaves the clock in the state it had.
    EXPECT_EQ(events.clock.state, 5);
    state.state = 2;
    send(state);
    // State 2 ends the event: the clock goes to 0, its three values to -1, and the looping sound
    // is stopped.
    EXPECT_EQ(events.clock.state, 0);
    EXPECT_EQ(events.clock.secondsLeft, -1);
    EXPECT_EQ(events.clock.countA, -1);
    EXPECT_EQ(events.clock.countB, -1);
    EXPECT_EQ(audio.takeRecorded(),
              (std::vector<zq::Audio::SoundRequest>{{Kind::StopLoop, "Sound/iDuskhold.wav", 1.0f}}));
    EXPECT_TRUE(requests().empty());
}

} // namespace
