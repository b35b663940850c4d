// The message box in its plain and prompt modes, and the menu box: drawing, buttons, keys, sounds and clicks.
#include "core/Constants.hpp"
#include "core/Input.hpp"
#include "data/TextIds.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "ui/MenuBox.hpp"
#include "ui/MessageBox.hpp"
#include "ui/UiMouse.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

namespace keys = zq::keys;

using zq::MessageBox;
using zq::UiCall;
using zq::test::sameRect;

// Confirming or cancelling a box plays this one sound, by key as well as by mouse, so the tests
// compare whole sound lists with it.
const std::string kClick = "Sound/iButtonClick.wav";

zq::UiMouse mouseAt(float x, float y, bool clicked)
{
    zq::UiMouse mouse;
    mouse.x = x;
    mouse.y = y;
    mouse.clicked = clicked;
    return mouse;
}

class BoxesTest : public zq::test::UiTest
{
protected:
    BoxesTest()
    {
        background = textures.addFlat("Interface/Message_box.jpg", 256, 64, 1, 0xff402828);
        ok = textures.addFlat("Interface/ok.jpg", 70, 21, 1, 0xff00a000);
        okHighlighted = textures.addFlat("Interface/ok2.jpg", 70, 21, 1, 0xff00ff00);
        cancel = textures.addFlat("Interface/cancel.jpg", 70, 21, 1, 0xff0000a0);
        cancelHighlighted = textures.addFlat("Interface/cancel2.jpg", 70, 21, 1, 0xff0000ff);
    }

    // The drawn texts in the order of the draw calls.
    std::vector<std::string> textsDrawn() const
    {
        std::vector<std::string> texts;
        for (const UiCall& call : callsOf(UiCall::Kind::Text))
        {
            texts.push_back(call.text);
        }
        return texts;
    }

    // Runs one frame of input through the box. A key of -1 means that no key is down. The mouse is
    // this method's own copy, so a click the box takes is seen by the caller only through
    // lastClickLeft.
    int press(MessageBox& box, zq::UiMouse mouse, int key = -1, std::string typed = {})
    {
        // The new frame begins before the key and the text are set, so that both belong to the
        // frame the box is given.
        input.beginFrame();
        if (key >= 0)
        {
            input.pressed[static_cast<std::size_t>(key)] = true;
            input.repeated[static_cast<std::size_t>(key)] = true;
        }
        input.text = std::move(typed);
        const int result = box.handleInput(mouse, input, audio);
        // handleInput clears the click when the box takes it; what is left here would go on to
        // whatever lies behind the box.
        lastClickLeft = mouse.clicked;
        return result;
    }

    const zq::Texture* background = nullptr;
    const zq::Texture* ok = nullptr;
    const zq::Texture* okHighlighted = nullptr;
    const zq::Texture* cancel = nullptr;
    const zq::Texture* cancelHighlighted = nullptr;
    // Also false after a press that had no click to begin with, so it says something about the box
    // only when the mouse was clicked.
    bool lastClickLeft = false;
};

// Lines stand 12 units apart around the place of a single one: one line has its top at 75, two
// have theirs at 69 and 81, and a third is dropped. Each is centred on 320, the middle of the 640
// units.
TEST_F(BoxesTest, messageLinesAreCentredAndOnlyTwoShown)
{
    MessageBox box(textures);
    const zq::UiMouse away = mouseAt(10, 10, false);
    struct Case
    {
        std::vector<std::string> lines;
        std::vector<float> tops;
    };
    const Case cases[] = {
        {{}, {}},
        {{"One line"}, {75}},
        {{"First", "Second"}, {69, 81}},
        {{"First", "Second", "Third"}, {69, 81}},
    };
    for (const Case& c : cases)
    {
        box.show(c.lines, 0xff00ffff, true);
        // The canvas keeps adding calls, so they are cleared before each draw that is counted.
        canvas.calls.clear();
        box.draw(canvas, away, 0.0);
        const auto images = callsOf(UiCall::Kind::Image);
        // Stops the test before the indexing below could run past the end. The images come in
        // drawing order, the background first and the button over it.
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0].texture, background);
        EXPECT_TRUE(sameRect(images[0].rect, {213, 60, 213, 64}));
        EXPECT_TRUE(sameRect(images[0].source, {0, 0, 213, 64}));
        EXPECT_EQ(images[0].blend, 1);
        EXPECT_EQ(images[1].texture, ok);
        EXPECT_TRUE(sameRect(images[1].rect, {284, 98, 70, 21}));
        EXPECT_TRUE(sameRect(images[1].source, {0, 0, 70, 21}));
        const auto texts = callsOf(UiCall::Kind::Text);
        // The count comes from the tops, not the lines: with three lines given, only two texts may
        // be drawn, and the loop then compares just those two.
        ASSERT_EQ(texts.size(), c.tops.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            EXPECT_EQ(texts[i].text, c.lines[i]);
            EXPECT_FLOAT_EQ(texts[i].rect.y, c.tops[i]);
            EXPECT_FLOAT_EQ(texts[i].rect.x, 320 - canvas.textWidth(c.lines[i]) / 2);
            EXPECT_EQ(texts[i].colour, 0xff00ffffu);
        }
    }

    // Hiding is enough to draw nothing, although the last case's lines are still in the box.
    box.visible = false;
    canvas.calls.clear();
    box.draw(canvas, away, 0.0);
    EXPECT_TRUE(canvas.calls.empty());
}

// The demo's words that the character scene and the world show in their message box, in the game's faces at 640 x
// 480, stay inside the box's gold edge (three units on each side of 213..426): the lost connection's ran over both
// edges.
TEST_F(BoxesTest, theDemoTextsOfTheMessageBoxStayInsideItsEdge)
{
    const std::vector<std::string> demo = zq::demodata::demoTexts();
    const std::unique_ptr<zq::UiCanvas> game = zq::test::defaultGameCanvas();
    MessageBox box(textures);
    // The character scene's refusals (a name, a creation, a deletion, entering), the lost connection, and the vault's
    // answers and its number pad's refusals.
    for (const std::size_t id : {390u, 391u, 392u, 393u, 394u, 395u, 396u, 399u, 400u, 401u, 417u, 434u, 438u, 439u,
                                 402u, 440u, 441u, 442u, 445u})
    {
        // at() throws for an id past the end of the demo's texts, so a missing text fails the test
        // instead of being read out of bounds.
        box.show({demo.at(id)}, 0xffffffff, true);
        game->calls.clear();
        box.draw(*game, mouseAt(10, 10, false), 0.0);
        for (const UiCall& call : game->calls)
        {
            if (call.kind == UiCall::Kind::Text)
            {
                // The limits are 213 + 3 = 216 on the left and 426 - 3 = 423 on the right, and the
                // whole width of the text has to fit between them.
                EXPECT_GE(call.rect.x, 216.0f) << call.text;
                EXPECT_LE(call.rect.x + call.rect.width, 423.0f) << call.text;
            }
        }
    }
}

// The button covers x from 284 up to but not including 284 + 70 = 354, and y from 98 up to but not
// including 98 + 21 = 119. So 353.9 and 118.9 still highlight, while 354 and 119 do not.
TEST_F(BoxesTest, okHighlightsUnderTheMouseWithHalfOpenRanges)
{
    MessageBox box(textures);
    box.show({"Hello"}, 0xffffffff, true);
    struct Case
    {
        float x, y;
        const zq::Texture* shown;
    };
    const Case cases[] = {{284, 98, okHighlighted}, {353.9f, 118.9f, okHighlighted}, {354, 100, ok}, {300, 119, ok}};
    for (const Case& c : cases)
    {
        canvas.calls.clear();
        box.draw(canvas, mouseAt(c.x, c.y, false), 0.0);
        // The button is the last image drawn, so back() is the one that changes under the mouse.
        EXPECT_EQ(callsOf(UiCall::Kind::Image).back().texture, c.shown) << c.x << ", " << c.y;
    }
}

// A visible box takes each click, also one that misses OK, so that nothing behind it reacts. The
// Enter rule concerns the keys alone: without it OK still confirms by mouse.
TEST_F(BoxesTest, plainModeConfirmsByOkOrEnterAndSwallowsEveryClick)
{
    struct Case
    {
        const char* name;
        bool enterConfirms;
        zq::UiMouse mouse;
        int key;
        int result;
    };
    const Case cases[] = {
        {"click on OK", true, mouseAt(300, 100, true), -1, MessageBox::kOk},
        {"click outside", true, mouseAt(500, 300, true), -1, MessageBox::kNothing},
        {"click just past OK", true, mouseAt(354, 100, true), -1, MessageBox::kNothing},
        {"Return", true, mouseAt(0, 0, false), keys::kReturn, MessageBox::kOk},
        {"keypad Enter", true, mouseAt(0, 0, false), keys::kKeypadEnter, MessageBox::kOk},
        {"Return without the Enter rule", false, mouseAt(0, 0, false), keys::kReturn, MessageBox::kNothing},
        {"OK without the Enter rule", false, mouseAt(300, 100, true), -1, MessageBox::kOk},
        {"Escape does nothing", true, mouseAt(0, 0, false), keys::kEscape, MessageBox::kNothing},
        {"hover without a click", true, mouseAt(300, 100, false), -1, MessageBox::kNothing},
    };
    for (const Case& c : cases)
    {
        // A fresh box for each case, since a confirmed one is hidden and would ignore the next
        // input.
        MessageBox box(textures);
        box.show({"Line"}, 0xffffffff, c.enterConfirms);
        EXPECT_EQ(press(box, c.mouse, c.key), c.result) << c.name;
        EXPECT_FALSE(lastClickLeft) << c.name;
        // Only a confirmation hides the box; a click that misses leaves it up and silent.
        EXPECT_EQ(box.visible, c.result == MessageBox::kNothing) << c.name;
        const std::vector<std::string> expected =
            c.result == MessageBox::kNothing ? std::vector<std::string>{} : std::vector<std::string>{kClick};
        EXPECT_EQ(playedSounds(), expected) << c.name;
        EXPECT_EQ(box.lines, std::vector<std::string>{"Line"}) << c.name; // kept after hiding
    }
}

// A box that was never shown starts hidden. Both the click on OK's place and Return would confirm
// a visible one; here they do nothing, and the click stays for others.
TEST_F(BoxesTest, hiddenBoxLeavesTheClickAlone)
{
    MessageBox box(textures);
    EXPECT_EQ(press(box, mouseAt(300, 100, true), keys::kReturn), MessageBox::kNothing);
    EXPECT_TRUE(lastClickLeft);
    EXPECT_TRUE(playedSounds().empty());
}

// One box goes through the whole sequence, so the steps depend on their order: each OK, Cancel or
// Escape hides it, and showPrompt has to bring it back before the next input.
TEST_F(BoxesTest, promptTakesKeysAndAnswersOkCancelOrEscape)
{
    MessageBox box(textures);
    box.showPrompt({"Enter the code"}, 4, 0xffffffff);
    EXPECT_TRUE(box.visible);
    EXPECT_TRUE(box.prompt);
    EXPECT_TRUE(box.field.masked);
    EXPECT_EQ(box.field.maxChars, 4u);

    // The empty field shows as its dark box, from two units before the field to two before the OK button.
    canvas.calls.clear();
    // The mouse at x 380 is over Cancel, which spans 373 to 413 in this mode, so OK is drawn plain
    // and Cancel highlighted.
    box.draw(canvas, mouseAt(380, 100, false), 0.0);
    const auto fills = callsOf(UiCall::Kind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    // The field starts at 243, 98: the box begins two units before it at 241, 96 and ends at 241 +
    // 80 = 321, two short of OK at 323. Its height is a text line with two units above and below.
    EXPECT_TRUE(sameRect(fills[0].rect, {241, 96, 80, canvas.lineHeight() + 4})) << fills[0].rect;
    EXPECT_EQ(fills[0].colour, 0xff000000u);

    // Text beyond the limit is dropped.
    EXPECT_EQ(press(box, mouseAt(0, 0, false), -1, "12345"), MessageBox::kNothing);
    EXPECT_EQ(box.field.text, "1234");
    EXPECT_TRUE(box.visible);
    EXPECT_TRUE(playedSounds().empty());

    canvas.calls.clear();
    box.draw(canvas, mouseAt(380, 100, false), 0.0);
    const auto images = callsOf(UiCall::Kind::Image);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[1].texture, ok);
    EXPECT_TRUE(sameRect(images[1].rect, {323, 98, 40, 21}));
    // The prompt's buttons are 40 units wide, and the whole 70 unit image is squeezed into that
    // width rather than cut.
    EXPECT_TRUE(sameRect(images[1].source, {0, 0, 70, 21}));
    EXPECT_EQ(images[2].texture, cancelHighlighted);
    EXPECT_TRUE(sameRect(images[2].rect, {373, 98, 40, 21}));
    const auto texts = callsOf(UiCall::Kind::Text);
    ASSERT_EQ(texts.size(), 3u); // the line, the masked code, the caret
    // Only the drawing is masked, one star for each character; field.text keeps what was typed.
    EXPECT_EQ(texts[1].text, "****");
    EXPECT_TRUE(sameRect(texts[1].rect, {243, 98, texts[1].rect.width, texts[1].rect.height}));
    EXPECT_EQ(texts[1].colour, 0xffd2e6ffu);

    EXPECT_EQ(press(box, mouseAt(330, 100, true)), MessageBox::kOk);
    EXPECT_FALSE(box.visible);
    EXPECT_EQ(box.field.text, "1234"); // the scene reads the code after OK
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kClick});

    box.showPrompt({"Again"}, 4, 0xffffffff);
    // Showing the prompt again empties the field, so a code typed earlier does not come back.
    EXPECT_EQ(box.field.text, "");
    EXPECT_EQ(press(box, mouseAt(400, 100, true)), MessageBox::kCancel);
    box.showPrompt({"Again"}, 4, 0xffffffff);
    // As in the plain mode, a click beside the buttons is swallowed and leaves the box open, so
    // the Escape that follows still finds the same prompt.
    EXPECT_EQ(press(box, mouseAt(500, 300, true)), MessageBox::kNothing);
    EXPECT_FALSE(lastClickLeft);
    EXPECT_EQ(press(box, mouseAt(0, 0, false), keys::kEscape), MessageBox::kCancel);
    EXPECT_FALSE(box.visible);
    // The two sounds are those of the Cancel click and of Escape. The sound of the earlier OK is
    // not among them, as it was already read above.
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kClick, kClick}));

    // Return and keypad Enter confirm what was typed, the letters of their own frame included.
    for (const int key : {keys::kReturn, keys::kKeypadEnter})
    {
        box.showPrompt({"Again"}, 4, 0xffffffff);
        // The typed text has to reach the field before the key confirms, or the last letters of a
        // quick typist would be lost.
        EXPECT_EQ(press(box, mouseAt(0, 0, false), key, "77"), MessageBox::kOk) << key;
        EXPECT_FALSE(box.visible);
        EXPECT_EQ(box.field.text, "77");
        EXPECT_EQ(playedSounds(), std::vector<std::string>{kClick});
    }

    // A plain message after a prompt is plain again.
    box.show({"Done"}, 0xffffffff, true);
    EXPECT_FALSE(box.prompt);
}

// Buttons are 22 high and start every 30 units from y 60, which leaves gaps that belong to no
// button, such as 82 to 90. Drawing and clicking have to agree on these ranges. Text 382 is left
// out of the table on purpose of the label check below.
TEST_F(BoxesTest, menuButtonsHighlightAndClickOnTheSameHalfOpenRanges)
{
    zq::testkit::GameTablesBuilder tables;
    tables.text(381, "Options").text(384, "Quit");
    zq::MenuBox menu(textures, {381, 382, 384});
    EXPECT_EQ(menu.background, background);

    menu.draw(canvas, mouseAt(300, 70, false), tables.gameData());
    EXPECT_TRUE(canvas.calls.empty()); // hidden
    menu.visible = true;
    menu.draw(canvas, mouseAt(300, 95, false), tables.gameData());
    auto images = callsOf(UiCall::Kind::Image);
    // The backing reaches ten units past the column on each side: from 260 - 10 = 250 across to
    // 390, and from 50 down to 152, as the last button ends at 120 + 22 = 142.
    ASSERT_EQ(images.size(), 5u); // the backing, three buttons and the second one's highlight
    // One opaque backing under the whole column, so that nothing under the menu shows between its buttons.
    EXPECT_TRUE(sameRect(images[0].rect, {250, 50, 140, 102}));
    EXPECT_EQ(images[0].blend, 1);
    EXPECT_EQ(images[0].colour >> 24, 0xffu);
    // Without the backing the indexes are the first button, the second, the second's highlight and
    // the third.
    images.erase(images.begin());
    EXPECT_TRUE(sameRect(images[0].rect, {260, 60, 120, 22}));
    EXPECT_TRUE(sameRect(images[0].source, {0, 0, 213, 64}));
    EXPECT_TRUE(sameRect(images[1].rect, {260, 90, 120, 22}));
    EXPECT_TRUE(sameRect(images[2].rect, {260, 90, 120, 22}));
    EXPECT_EQ(images[2].colour, 0xff6699ccu);
    EXPECT_EQ(images[2].blend, 2);
    EXPECT_TRUE(sameRect(images[3].rect, {260, 120, 120, 22}));
    const auto texts = callsOf(UiCall::Kind::Text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "Options");
    EXPECT_EQ(texts[1].text, ""); // a text the table lacks
    EXPECT_FLOAT_EQ(texts[2].rect.x, 320 - canvas.textWidth("Quit") / 2);
    EXPECT_FLOAT_EQ(texts[2].rect.y, 125);

    struct Case
    {
        float x, y;
        bool clicked;
        int item;
    };
    // The item is the text id of the button hit, or -1. The right end 260 + 120 = 380 and the
    // lower end 60 + 22 = 82 are already outside, and a mouse over a button without a click
    // chooses nothing.
    const Case cases[] = {
        {260, 60, true, 381}, {379.9f, 81.9f, true, 381}, {300, 82, true, -1},  {300, 90, true, 382},
        {380, 95, true, -1},  {300, 141, true, 384},      {300, 95, false, -1},
    };
    for (const Case& c : cases)
    {
        zq::UiMouse mouse = mouseAt(c.x, c.y, c.clicked);
        EXPECT_EQ(menu.clickedItem(mouse), c.item) << c.x << ", " << c.y;
        // Unlike the message box, the menu takes only a click that hits a button; a miss is left
        // for others.
        EXPECT_EQ(mouse.clicked, c.clicked && c.item == -1) << c.x << ", " << c.y;
    }
    // y 82 highlights nothing either.
    canvas.calls.clear();
    menu.draw(canvas, mouseAt(300, 82, false), tables.gameData());
    EXPECT_EQ(callsOf(UiCall::Kind::Image).size(), 4u);

    // With no labels to measure the width stays at 120, and a click where a first button would
    // stand hits nothing and is not taken.
    zq::MenuBox empty(textures, {});
    empty.visible = true;
    empty.draw(canvas, mouseAt(300, 70, false), tables.gameData());
    EXPECT_FLOAT_EQ(empty.buttonWidth, 120.0f);
    zq::UiMouse mouse = mouseAt(300, 70, true);
    EXPECT_EQ(empty.clickedItem(mouse), -1);
    EXPECT_TRUE(mouse.clicked);
}

// The world's menu in the demo's words and the game's faces at 640 x 480, where "Choose another character" is wider
// than the 120 units of the art: its buttons widen about the middle to the widest label with its margins, and take
// clicks as wide as they are drawn.
TEST_F(BoxesTest, menuButtonsWidenToTheirWidestLabel)
{
    const std::vector<std::string> demo = zq::demodata::demoTexts();
    const std::vector<int> ids{zq::kMenuQuit, zq::kMenuOtherServer, zq::kMenuOtherCharacter, zq::kMenuOptions,
                               zq::kMenuBack};
    zq::testkit::GameTablesBuilder tables;
    for (const int id : ids)
    {
        tables.text(id, demo.at(static_cast<std::size_t>(id)));
    }
    const std::unique_ptr<zq::UiCanvas> game = zq::test::defaultGameCanvas();
    const float margin = zq::constants::kMenuLabelMargin;
    const float widest = game->textWidth(demo.at(zq::kMenuOtherCharacter));
    // If the label fitted the art, nothing would widen and the checks below would prove nothing.
    ASSERT_GT(widest + 2.0f * margin, 120.0f) << "the label this is about fits the art at this size";

    zq::MenuBox menu(textures, ids);
    menu.visible = true;
    // Drawing comes before the clicks: clickedItem is given neither canvas nor texts, so it relies
    // on the width that draw measured and kept in buttonWidth. The mouse at 0, 0 keeps a highlight
    // from adding an image.
    menu.draw(*game, mouseAt(0, 0, false), tables.gameData());
    const float width = widest + 2.0f * margin;
    EXPECT_FLOAT_EQ(menu.buttonWidth, width);
    const float left = 320.0f - width / 2.0f;
    std::vector<UiCall> images;
    std::vector<UiCall> texts;
    for (const UiCall& call : game->calls)
    {
        (call.kind == UiCall::Kind::Image ? images : texts).push_back(call);
    }
    ASSERT_EQ(images.size(), ids.size() + 1);
    // Five buttons end at 60 + 4 * 30 + 22 = 202; with ten units above and below, the backing runs
    // from 50 to 212, which is 162 high.
    EXPECT_TRUE(sameRect(images[0].rect, {left - 10.0f, 50.0f, width + 20.0f, 162.0f})) << images[0].rect;
    for (std::size_t i = 1; i < images.size(); ++i)
    {
        // Index 0 is the backing, so the first button is i = 1 at 30 + 30 = 60 and the fifth is at
        // 180.
        EXPECT_TRUE(sameRect(images[i].rect, {left, 30.0f + 30.0f * static_cast<float>(i), width, 22.0f}))
            << images[i].rect;
    }
    for (const UiCall& text : texts)
    {
        // The widest label touches both margins exactly, so 0.01 allows for float rounding.
        EXPECT_GE(text.rect.x, left + margin - 0.01f) << text.text;
        EXPECT_LE(text.rect.x + text.rect.width, left + width - margin + 0.01f) << text.text;
    }

    struct Case
    {
        float x;
        int item;
    };
    const Case cases[] = {{left, zq::kMenuOtherCharacter},
                          {left - 0.1f, -1},
                          {left + width - 0.1f, zq::kMenuOtherCharacter},
                          {left + width, -1}};
    for (const Case& c : cases)
    {
        // y 125 lies in the third row, 120 to 142, which is the button of kMenuOtherCharacter, the
        // third id.
        zq::UiMouse mouse = mouseAt(c.x, 125.0f, true);
        EXPECT_EQ(menu.clickedItem(mouse), c.item) << c.x;
    }
}

} // namespace
