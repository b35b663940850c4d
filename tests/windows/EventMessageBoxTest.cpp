// The event message box: the one-place queue with its whole content, pages, table and entry layouts, the OK
// hit test, the keys, and the text helpers.
#include "windows/EventMessageBox.hpp"

#include "core/Text.hpp"
#include "tests/windows/EventTestFixture.hpp"
#include "ui/UiMouse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using zq::EventDialog;
using zq::EventMessageBox;
using zq::EventMessageBoxResult;
using zq::EventTableRow;
using zq::UiCall;
using zq::test::mouseAt;
using zq::test::sameRect;

// Drives the box through its show methods and handleMouse, then compares its public fields and the
// calls recorded on the fixture's canvas. A show on a closed box opens it at once unless deferred;
// on an open box it goes to the single waiting place, and closing brings it forward. Tests that
// look at the drawing go through EventDialog, whose prepare draws the box; state and hit tests can
// use a bare EventMessageBox. draw clears the recorded calls first, so that okCall, textCalls and
// callsOf see one frame and not the sum of several.
class EventMessageBoxTest : public zq::test::EventTest
{
protected:
    void draw(const EventDialog& dialog, zq::UiMouse mouse = mouseAt(5, 5))
    {
        canvas.calls.clear();
        dialog.prepare(canvas, mouse, gameData(), "Hero");
    }

    // The OK button's image call of the last drawing.
    UiCall okCall() const
    {
        for (const UiCall& call : canvas.calls)
        {
            if (call.kind == UiCall::Kind::Image && (call.texture == ok || call.texture == okLit))
            {
                return call;
            }
        }
        // ADD_FAILURE records the miss without returning, which a helper with a return value
        // needs: the ASSERT macros compile only in void functions. The default call handed back
        // lets the test run on.
        ADD_FAILURE() << "no OK button drawn";
        return {};
    }

    // Clicks OK where the box has it now.
    static EventMessageBoxResult clickOk(EventMessageBox& box)
    {
        bool clicked = true;
        // OK starts at height + 60 and is 21 high, so height + 70 lies inside it whatever the kind
        // of box, and x 300 lies between 284 and 354. The box clears clicked through the reference
        // when it uses the click up.
        const EventMessageBoxResult result = box.handleMouse(300, box.height + 70, clicked, false);
        EXPECT_FALSE(clicked);
        return result;
    }

    static std::vector<EventTableRow> rows(int n)
    {
        std::vector<EventTableRow> list;
        for (int i = 0; i < n; ++i)
        {
            // Row 5 becomes Name5, 1005, 25, 35, so a drawn number can be traced to its row and
            // column.
            list.push_back({"Name" + std::to_string(i), 1000 + i, 20 + i, 30 + i});
        }
        return list;
    }
};

TEST_F(EventMessageBoxTest, aTextShownOverAnOpenTableWaitsWithItsContent)
{
    EventDialog dialog(textures);
    EventMessageBox& box = dialog.box;
    box.showTable(7, rows(3), false);
    // The table is open, so the text may touch nothing but the waiting content. Height 260 and
    // value 3 below would catch a text written straight into the shown fields, where the height
    // would become 140.
    box.showText("The gates open", false);

    EXPECT_EQ(box.mode, EventMessageBox::kTable);
    EXPECT_EQ(box.queuedMode, EventMessageBox::kText);
    EXPECT_EQ(box.height, 260);
    EXPECT_EQ(box.value, 3);
    draw(dialog);
    EXPECT_TRUE(sameRect(okCall().rect, {284, 320, 70, 21}));
    EXPECT_EQ(textCalls("Name2").size(), 1u);
    EXPECT_TRUE(textCalls("The gates open").empty());

    // Closing brings the waiting text forward within the same call, so closed is true while mode
    // is already kText. On the next drawing OK moves from 260 + 60 = 320 up to 140 + 60 = 200.
    const EventMessageBoxResult result = clickOk(box);
    EXPECT_TRUE(result.open);
    EXPECT_TRUE(result.closed);
    EXPECT_TRUE(result.closedByButton);
    EXPECT_FALSE(result.closedByKeyInListOrEntry);
    EXPECT_EQ(box.mode, EventMessageBox::kText);
    EXPECT_EQ(box.queuedMode, EventMessageBox::kClosed);
    draw(dialog);
    EXPECT_TRUE(sameRect(okCall().rect, {284, 200, 70, 21}));
    const std::vector<UiCall> line = textCalls("The gates open");
    ASSERT_EQ(line.size(), 1u);
    EXPECT_FLOAT_EQ(line[0].rect.y, 130); // 139 - 9 x 1
    EXPECT_TRUE(textCalls("Name2").empty());

    clickOk(box);
    EXPECT_EQ(box.mode, EventMessageBox::kClosed);
    draw(dialog);
    EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(EventMessageBoxTest, ofTwoShowsTheSecondWaitsAndALaterOneReplacesIt)
{
    EventDialog dialog(textures);
    EventMessageBox& box = dialog.box;
    box.showText("first", false);
    box.showText("second", false);
    draw(dialog);
    EXPECT_EQ(textCalls("first").size(), 1u);
    EXPECT_TRUE(textCalls("second").empty());

    // The waiting place holds one content: this list overwrites "second", which is then never
    // shown, and Enter leads straight from "first" to "third".
    box.showList({"third"}, false);
    EXPECT_EQ(box.queuedMode, EventMessageBox::kList);
    bool clicked = false;
    box.handleMouse(0, 0, clicked, true);
    EXPECT_EQ(box.mode, EventMessageBox::kList);
    EXPECT_EQ(box.lines, std::vector<std::string>{"third"});

    // Deferred while closed: it waits for popQueued without defer.
    box.handleMouse(0, 0, clicked, true);
    box.showText("later", true);
    EXPECT_EQ(box.mode, EventMessageBox::kClosed);
    box.popQueued(true);
    EXPECT_EQ(box.mode, EventMessageBox::kClosed);
    box.popQueued(false);
    EXPECT_EQ(box.mode, EventMessageBox::kText);
    EXPECT_EQ(box.lines, std::vector<std::string>{"later"});
}

TEST_F(EventMessageBoxTest, listArrowsTurnPagesAndShowTheirState)
{
    EventDialog dialog(textures);
    EventMessageBox& box = dialog.box;
    const auto arrowColours = [&](zq::UiMouse mouse)
    {
        draw(dialog, mouse);
        std::vector<std::uint32_t> colours;
        for (const UiCall& call : callsOf(UiCall::Kind::RotatedImage))
        {
            EXPECT_EQ(call.texture, arrow);
            colours.push_back(call.colour);
        }
        return colours;
    };

    // An empty list still gets one page, so lastPage is 0 rather than -1, and both arrows are
    // drawn in the dark grey of an arrow that has no page to turn to.
    box.showList({}, false);
    EXPECT_EQ(box.pages.size(), 1u);
    EXPECT_EQ(box.lastPage, 0);
    EXPECT_EQ(arrowColours(mouseAt(5, 5)), (std::vector<std::uint32_t>{0xff333333, 0xff333333}));
    const std::vector<UiCall> arrows = callsOf(UiCall::Kind::RotatedImage);
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_TRUE(sameRect(arrows[0].rect, {240.5f, 202, 25, 16}));
    EXPECT_TRUE(sameRect(arrows[1].rect, {370.5f, 202, 25, 16}));
    bool clicked = false;
    box.handleMouse(0, 0, clicked, true);

    box.showList({"page one", "page two", "page three"}, false);
    EXPECT_EQ(arrowColours(mouseAt(5, 5)), (std::vector<std::uint32_t>{0xff333333, 0xffffffff}));
    // The mouse is floored to 392, 222. That is below 202 + 16 = 218, the bottom of the rect
    // checked above, so the hover area is not simply the rect of the rotated image call.
    EXPECT_EQ(arrowColours(mouseAt(392.9f, 222.9f)), (std::vector<std::uint32_t>{0xff333333, 0xffb2b2b2}));
    zq::UiMouse held = mouseAt(377, 202);
    held.held = true;
    EXPECT_EQ(arrowColours(held), (std::vector<std::uint32_t>{0xff333333, 0xff7f7f7f}));

    // Returns what is left of the click: false when an arrow used it up, true when the box left it
    // alone. Turning pages must not close the list, so that is checked on each click.
    const auto clickAt = [&](float x, float y)
    {
        bool click = true;
        const EventMessageBoxResult result = box.handleMouse(x, y, click, false);
        EXPECT_FALSE(result.closed);
        return click;
    };
    EXPECT_FALSE(clickAt(380, 210));
    EXPECT_EQ(box.pageIndex, 1);
    EXPECT_EQ(box.lines, std::vector<std::string>{"page two"});
    EXPECT_FALSE(clickAt(380, 210));
    EXPECT_FALSE(clickAt(380, 210)); // the end of the list takes the click and keeps the page
    EXPECT_EQ(box.pageIndex, 2);
    EXPECT_EQ(box.lines, std::vector<std::string>{"page three"});
    EXPECT_EQ(arrowColours(mouseAt(5, 5)), (std::vector<std::uint32_t>{0xffffffff, 0xff333333}));
    EXPECT_FALSE(clickAt(250, 205));
    EXPECT_EQ(box.pageIndex, 1);
    EXPECT_TRUE(clickAt(300, 150)); // elsewhere: left for the scene to clear
}

TEST_F(EventMessageBoxTest, tableKeepsElevenRowsAndPutsTheOwnLineLast)
{
    EventDialog dialog(textures);
    EventMessageBox& box = dialog.box;
    // Of the fifteen rows the first eleven, Name0 to Name10, are kept. Row 0 is the own line,
    // drawn apart at y 302 with the rank passed in, 42; rows 1 to 10 go above it under their own
    // index.
    box.showTable(42, rows(15), false);
    EXPECT_EQ(box.value, 11);
    EXPECT_EQ(box.rowCount(), 11);
    draw(dialog);

    // Seven body rows between two edges: the box runs down to y 350.
    const std::vector<UiCall> images = callsOf(UiCall::Kind::Image);
    // Top edge, seven body rows, bottom edge and OK make ten. The edges are 5 high and the rows
    // 40, so the last row starts at 60 + 5 + 6 x 40 = 305 and the bottom edge at 345.
    ASSERT_EQ(images.size(), 10u);
    EXPECT_TRUE(sameRect(images[0].rect, {213, 60, 213, 5}));
    EXPECT_TRUE(sameRect(images[0].source, {0, 0, 213, 5}));
    EXPECT_TRUE(sameRect(images[7].rect, {213, 305, 213, 40}));
    EXPECT_TRUE(sameRect(images[7].source, {0, 0, 213, 40}));
    EXPECT_TRUE(sameRect(images[8].rect, {213, 345, 213, 5}));

    for (int i = 1; i <= 10; ++i)
    {
        const std::vector<UiCall> name = textCalls("Name" + std::to_string(i));
        ASSERT_EQ(name.size(), 1u) << i;
        EXPECT_FLOAT_EQ(name[0].rect.y, 126 + 16 * (i - 1));
        EXPECT_FLOAT_EQ(name[0].rect.x, 235);
        EXPECT_EQ(name[0].colour, 0xffffffffu);
    }
    EXPECT_TRUE(textCalls("Name11").empty());
    const std::vector<UiCall> own = textCalls("Name0");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_FLOAT_EQ(own[0].rect.y, 302);
    // Colours are packed alpha, blue, green, red, so the own name is yellow against the white of
    // the others.
    EXPECT_EQ(own[0].colour, 0xff00e5e5u);
    ASSERT_EQ(textCalls("42").size(), 1u);
    EXPECT_FLOAT_EQ(textCalls("42")[0].rect.y, 302);
    // The first value is padded to width 10. textCalls compares whole strings, so the six blanks
    // before 1000 have to be there.
    const std::vector<UiCall> ownValue = textCalls("      1000");
    ASSERT_EQ(ownValue.size(), 1u);
    EXPECT_EQ(ownValue[0].colour, 0xff00bdbdu);
    ASSERT_EQ(textCalls("    25").size(), 1u); // value2 of row 5, width 6
    EXPECT_EQ(textCalls("    25")[0].colour, 0xffd2ffd2u);
    ASSERT_EQ(textCalls(" 9").size(), 1u);
    EXPECT_FLOAT_EQ(textCalls(" 9")[0].rect.x, 219);
    ASSERT_EQ(textCalls("T648 Hero").size(), 1u);
    EXPECT_EQ(textCalls("T685").size(), 1u);

    // The table is still open, so this show waits, and it comes forward on Enter although it was
    // deferred. Zeroing value first proves that the waiting table brings its own row count: with a
    // count of 0 Name0 would not be drawn.
    box.value = 0;
    box.showTable(3, rows(1), true);
    bool clicked = false;
    box.handleMouse(0, 0, clicked, true);
    draw(dialog);
    ASSERT_EQ(textCalls("Name0").size(), 1u);
    EXPECT_FLOAT_EQ(textCalls("Name0")[0].rect.y, 302);
    EXPECT_EQ(textCalls(" 3").size(), 1u);

    box.value = 0;
    draw(dialog);
    EXPECT_TRUE(textCalls("Name0").empty());
    EXPECT_TRUE(textCalls("T685").empty());
    for (const char* head : {"T647", "T680", "T682", "T683", "T684"})
    {
        EXPECT_EQ(textCalls(head).size(), 1u) << head;
    }
}

TEST_F(EventMessageBoxTest, entryShowsTheHerosResultWithOrWithoutTheFlag)
{
    EventDialog dialog(textures);
    EventMessageBox& box = dialog.box;
    const EventTableRow row{"Hero", 11, 22, 33};
    struct Case
    {
        int flag;
        std::vector<std::pair<std::string, float>> texts;
    };
    // From the row's 11, 22 and 33, T861 takes 22, T862 takes 33 and T863 takes 11. Flag 1 puts
    // the T862 line at 130 and T863 at 154; flag 0 leaves T862 out and T863 moves up to 130.
    const Case cases[] = {
        {1, {{"T857", 70}, {"T858", 86}, {"T861 22", 106}, {"T862 33", 130}, {"T863 11", 154}}},
        {0, {{"T859", 70}, {"T860", 86}, {"T861 22", 106}, {"T863 11", 130}}},
    };
    for (const Case& c : cases)
    {
        box.showEntry(c.flag, row, false);
        draw(dialog);
        EXPECT_TRUE(sameRect(okCall().rect, {284, 190, 70, 21}));
        const std::vector<UiCall> texts = callsOf(UiCall::Kind::Text);
        // Asserted, not expected, because the loop indexes the case's list by the number of drawn
        // texts.
        ASSERT_EQ(texts.size(), c.texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            EXPECT_EQ(texts[i].text, c.texts[i].first);
            EXPECT_FLOAT_EQ(texts[i].rect.y, c.texts[i].second);
            EXPECT_EQ(texts[i].face == UiCall::Face::Bold, i >= 2) << texts[i].text;
        }
        bool clicked = false;
        // Enter has to close the entry before the next case, or the next showEntry would wait and
        // the old entry would be drawn again.
        const EventMessageBoxResult result = box.handleMouse(0, 0, clicked, true);
        EXPECT_TRUE(result.closedByKeyInListOrEntry);
    }
}

TEST_F(EventMessageBoxTest, enterClosesEveryBoxButFlagsOnlyListAndEntry)
{
    EventMessageBox box;
    // One box serves all four kinds, which works because each Enter leaves it closed with nothing
    // waiting. An unclosed box would send the next show to the waiting place.
    const auto closeByEnter = [&](int mode)
    {
        switch (mode)
        {
        case EventMessageBox::kText:
            box.showText("x", false);
            break;
        case EventMessageBox::kList:
            box.showList({"x"}, false);
            break;
        case EventMessageBox::kTable:
            box.showTable(1, {}, false);
            break;
        default:
            box.showEntry(0, {}, false);
            break;
        }
        bool clicked = true;
        const EventMessageBoxResult result = box.handleMouse(5, 5, clicked, true);
        EXPECT_TRUE(clicked); // not over a button
        EXPECT_TRUE(result.closed);
        EXPECT_FALSE(result.closedByButton);
        EXPECT_EQ(box.mode, EventMessageBox::kClosed);
        return result.closedByKeyInListOrEntry;
    };
    EXPECT_FALSE(closeByEnter(EventMessageBox::kText));
    EXPECT_TRUE(closeByEnter(EventMessageBox::kList));
    EXPECT_FALSE(closeByEnter(EventMessageBox::kTable));
    EXPECT_TRUE(closeByEnter(EventMessageBox::kEntry));

    // A closed box ignores the click and Enter alike, even at a point that would be on the OK of a
    // text box, whose button starts at y 200.
    bool clicked = true;
    const EventMessageBoxResult closed = box.handleMouse(300, 210, clicked, true);
    EXPECT_FALSE(closed.open);
    EXPECT_FALSE(closed.closed);
}

TEST_F(EventMessageBoxTest, okHitUsesTheFlooredMouseWithBothEdges)
{
    EventMessageBox box;
    // The heights of the text, table and entry boxes, in that order.
    for (const float height : {140.0f, 260.0f, 130.0f})
    {
        box.height = height;
        // 354.9 is floored to 354 = 284 + 70, and height + 81.9 to height + 81 = height + 60 + 21.
        // Both edges count, so the button answers on 71 columns and 22 rows, one more each way
        // than its picture.
        EXPECT_TRUE(box.okHit(354.9f, height + 81.9f)) << height;
        EXPECT_TRUE(box.okHit(284.0f, height + 60.0f));
        EXPECT_FALSE(box.okHit(283.9f, height + 70.0f));
        EXPECT_FALSE(box.okHit(355.0f, height + 70.0f));
        EXPECT_FALSE(box.okHit(300.0f, height + 59.9f));
        EXPECT_FALSE(box.okHit(300.0f, height + 82.0f));
    }

    EventDialog dialog(textures);
    dialog.box.showText("lit", false);
    // The lit picture follows the same rule as the hit test: with height 140 the last row is 221,
    // and x 355 is one column too far.
    draw(dialog, mouseAt(354.9f, 221.9f));
    EXPECT_EQ(okCall().texture, okLit);
    draw(dialog, mouseAt(355.0f, 221.0f));
    EXPECT_EQ(okCall().texture, ok);
}

TEST(EventTextTest, firstPlaceholderGoesDThenUThenS)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // The kind decides before the position: %d is looked for in the whole text, then %u, then %s,
    // and one occurrence is replaced. In the first case the last placeholder is therefore filled
    // and the two before it stay.
    const Case cases[] = {
        {"%s and %u and %d", "%s and %u and 7"},
        {"%s and %u", "%s and 7"},
        {"%s then %s", "7 then %s"},
        {"%d %d", "7 %d"},
        {"no placeholder", "no placeholder"},
        {"100%", "100%"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::replaceFirstPlaceholder(c.text, "7"), c.expected) << c.text;
    }
}

TEST(EventTextTest, messageLinesWrapsByCharactersNeverSplittingOne)
{
    // 60 two-byte characters: 37 to a line when counted as code-page characters.
    std::string accents;
    for (int i = 0; i < 60; ++i)
    {
        accents += "\xc3\xa9";
    }
    const std::vector<std::string> lines = zq::messageLines(accents);
    ASSERT_EQ(lines.size(), 2u);
    // 37 characters of two bytes each are 74 bytes; the remaining 23 make the second line.
    EXPECT_EQ(lines[0].size(), 74u);
    EXPECT_EQ(lines[0] + lines[1], accents);
    for (const std::string& line : lines)
    {
        // A line cut inside a character would hold half of a two-byte sequence and would not
        // survive the trip to the code page and back.
        EXPECT_EQ(zq::codePageToUtf8(zq::utf8ToCodePage(line)), line);
    }

    EXPECT_EQ(zq::messageLines(""), std::vector<std::string>{""});
    std::string longText;
    for (int i = 0; i < 40; ++i)
    {
        longText += "word word ";
    }
    // 400 characters at 37 to a line would need at least 11 lines, so 7 is a cap and the rest of
    // the text is dropped.
    EXPECT_EQ(zq::messageLines(longText).size(), 7u);
}

} // namespace
