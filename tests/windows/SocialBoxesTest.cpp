// The request boxes: one shows and one waits, every click is used while a box shows, each kind answers by
// its own buttons and keys, and the lines are laid out by kind.
#include "windows/SocialBoxes.hpp"

#include "core/Input.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "ui/UiMouse.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

namespace keys = zq::keys;

using zq::SocialBox;
using zq::SocialBoxes;
using zq::UiCall;
using Answer = SocialBoxes::Answer;

// A field not set here, such as `held`, keeps the default that `UiMouse` gives it.
zq::UiMouse mouseAt(float x, float y, bool clicked)
{
    zq::UiMouse mouse;
    mouse.x = x;
    mouse.y = y;
    mouse.clicked = clicked;
    return mouse;
}

// Leaves the asker out, so the box keeps its default subject. That is why the expected answers to
// these boxes can be written without a fourth value, as in `Answer{1, false, ""}`.
SocialBox box(int kind, std::vector<std::string> lines = {"a line"})
{
    return SocialBox{kind, std::move(lines), 0xffffffff};
}

class SocialBoxesTest : public zq::test::UiTest
{
protected:
    /// One frame of input: the mouse, a key pressed and typed text.
    std::optional<Answer> step(zq::UiMouse mouse, int key = -1, std::string typed = {})
    {
        // Starts from an empty input so that a key or text from an earlier step cannot act again
        // in this frame.
        input = zq::Input{};
        // -1 stands for no key. The check must come before the cast, since -1 as a `std::size_t`
        // would index far past the end of the key table.
        if (key >= 0)
        {
            input.pressed[static_cast<std::size_t>(key)] = true;
        }
        input.text = std::move(typed);
        // The mouse goes through a member because `handleMouse` changes it: a used click is
        // cleared in place, and the tests read `lastMouse.clicked` afterwards to see that.
        lastMouse = mouse;
        return boxes.handleMouse(lastMouse, input, audio);
    }

    SocialBoxes boxes{textures};
    zq::UiMouse lastMouse;
};

// Runs one frame of input against a freshly pushed box per row. A row with a value in `yes` must
// close the box with that answer, while a row with an empty `yes` must leave the box standing
// without a sound.
TEST_F(SocialBoxesTest, eachKindAnswersByItsOwnButtonsAndKeys)
{
    struct Case
    {
        int kind;
        float x;
        float y;
        bool click;
        int key;
        std::optional<bool> yes;
    };
    // The rows pin the button edges as well as the meaning. The yes button of kind 3 starts at x
    // 234, y 98 and is 70 by 21, so 303.9, 118.9 still hits while x 304.0 is already outside. The
    // same point can mean different things by kind: 250, 100 says yes for kind 1 and nothing for
    // kinds 5 and 6. Kind 7 takes Enter but not Escape, and kind 3 the other way round.
    const Case cases[] = {
        {3, 234.0f, 98.0f, true, -1, true},
        {3, 303.9f, 118.9f, true, -1, true},
        {3, 304.0f, 100.0f, true, -1, {}},
        {3, 334.0f, 100.0f, true, -1, false},
        {3, 10.0f, 10.0f, false, keys::kEscape, false},
        {1, 250.0f, 100.0f, true, -1, true},
        {8, 350.0f, 100.0f, true, -1, false},
        {3, 10.0f, 10.0f, false, keys::kReturn, {}},
        {5, 323.0f, 100.0f, true, -1, true},
        {5, 373.0f, 100.0f, true, -1, false},
        {5, 250.0f, 100.0f, true, -1, {}},
        {5, 0.0f, 0.0f, false, keys::kEscape, false},
        {6, 304.9f, 211.9f, true, -1, true},
        {6, 333.0f, 190.0f, true, -1, false},
        {6, 250.0f, 100.0f, true, -1, {}},
        {6, 0.0f, 0.0f, false, keys::kEscape, false},
        {7, 284.0f, 98.0f, true, -1, true},
        {7, 0.0f, 0.0f, false, keys::kReturn, true},
        {7, 0.0f, 0.0f, false, keys::kEscape, {}},
        {9, 0.0f, 0.0f, false, keys::kReturn, true},
        {4, 284.0f, 98.0f, true, -1, {}},
        {4, 0.0f, 0.0f, false, keys::kEscape, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " at " + std::to_string(c.x) + ", " + std::to_string(c.y));
        // Rows that expect no answer leave their box on show. Without a new object the next push
        // would only wait behind it, and the step would test the wrong kind.
        boxes = SocialBoxes(textures);
        boxes.push(box(c.kind));
        const std::optional<Answer> answer = step(mouseAt(c.x, c.y, c.click), c.key);
        // Checked for hits and misses alike: a click beside the buttons is used up too, so nothing
        // behind the box can react to it.
        EXPECT_FALSE(lastMouse.clicked); // the box is modal
        if (c.yes)
        {
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(answer->kind, c.kind);
            EXPECT_EQ(answer->yes, *c.yes);
            // Kind 0 means that no box is shown. Nothing was waiting here, so answering leaves the
            // place empty.
            EXPECT_EQ(boxes.current.kind, 0);
            // One click sound is expected whether the answer came from a button or from a key. The
            // comparison also relies on `playedSounds` giving just what was played since the row
            // before, as the rows share one audio recorder.
            EXPECT_EQ(playedSounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});
        }
        else
        {
            EXPECT_FALSE(answer.has_value());
            EXPECT_EQ(boxes.current.kind, c.kind);
            EXPECT_TRUE(playedSounds().empty());
        }
    }
}

// Follows the typed amount from filtering through the length limit to the answer, then checks that
// none of it reaches the next money box.
TEST_F(SocialBoxesTest, theMoneyBoxTakesDigitsAndAnswersOnlyByEnter)
{
    boxes.push(box(4));
    // The letter is dropped and the digits around it are kept, so "12a3" becomes "123" instead of
    // the whole input being refused.
    EXPECT_EQ(step(mouseAt(0, 0, false), -1, "12a3"), std::nullopt);
    EXPECT_EQ(boxes.field.text, "123");
    // Text is added to what the field already holds: three digits plus the first seven of these
    // twelve fill the ten places, and the last five are lost.
    EXPECT_EQ(step(mouseAt(0, 0, false), -1, "456789012345"), std::nullopt);
    EXPECT_EQ(boxes.field.text, "1234567890"); // ten digits at most
    // The answer carries the field's text as typed, leading to a string and not a number, so the
    // receiver has to convert it.
    EXPECT_EQ(step(mouseAt(0, 0, false), keys::kReturn), (Answer{4, true, "1234567890"}));

    // A new money box starts empty, and Enter on it answers with an empty text.
    boxes.push(box(4));
    EXPECT_EQ(step(mouseAt(0, 0, false), keys::kReturn), (Answer{4, true, ""}));
}

// The limit counts code points and not bytes. The "ä" takes two bytes in UTF-8, so the kept
// "äbcdefg" is eight bytes long; a limit of seven bytes would have lost the "g".
TEST_F(SocialBoxesTest, theRemovalFieldTakesSevenCodePointsShownAsStars)
{
    boxes.push(box(5, {"remove?", "sure?"}));
    step(mouseAt(0, 0, false), -1, "äbcdefghij");
    EXPECT_EQ(boxes.field.text, "äbcdefg");
    boxes.prepare(canvas, mouseAt(0, 0, false), 0.0);
    bool starsShown = false;
    for (const UiCall& call : callsOf(UiCall::Kind::Text))
    {
        // Seven stars stand for the seven code points. Masking by bytes would draw eight and fail
        // here.
        starsShown = starsShown || call.text == "*******";
        // The letter b occurs in the typed text but in neither line of the box, so finding it in a
        // drawn text would mean that the field's content shows through.
        EXPECT_EQ(call.text.find('b'), std::string::npos);
    }
    EXPECT_TRUE(starsShown);
    // Masking affects the drawing alone: the answer still holds the real text.
    EXPECT_EQ(step(mouseAt(330, 100, true)), (Answer{5, true, "äbcdefg"}));
}

// Walks through the two places, shown and waiting. The first push is shown, the second waits, and
// the third takes the waiting place while the shown box stays untouched.
TEST_F(SocialBoxesTest, oneBoxWaitsAndAThirdPushReplacesIt)
{
    boxes.push(box(1, {"first"}));
    boxes.push(box(2, {"second"}));
    boxes.push(box(3, {"third"}));
    EXPECT_EQ(boxes.current.texts, std::vector<std::string>{"first"});
    ASSERT_TRUE(boxes.queued.has_value());
    EXPECT_EQ(boxes.queued->kind, 3);
    // The displaced box was never seen by the player, so its refusal comes out through
    // `takeDeclined` and not as an answer from `handleMouse`. Taking the list empties it, which
    // the next line checks; otherwise a refusal could be sent twice.
    EXPECT_EQ(boxes.takeDeclined(), (std::vector<Answer>{{2, false, ""}})) << "the replaced invitation is refused";
    EXPECT_TRUE(boxes.takeDeclined().empty());

    // Cancelling a kind neither shown nor waiting changes nothing.
    boxes.cancel(2);
    EXPECT_EQ(boxes.current.kind, 1);
    EXPECT_EQ(boxes.queued->kind, 3);

    EXPECT_EQ(step(mouseAt(0, 0, false), keys::kEscape), (Answer{1, false, ""}));
    EXPECT_EQ(boxes.current.kind, 3); // the waiting box shows at once
    EXPECT_FALSE(boxes.queued.has_value());

    // Kind 3 is on show, so this box waits, and cancelling kind 4 removes it from the waiting
    // place without touching the shown one. Cancelling kind 3 afterwards closes the shown box with
    // nothing left to follow it.
    boxes.push(box(4));
    boxes.cancel(4);
    EXPECT_FALSE(boxes.queued.has_value());
    boxes.cancel(3);
    EXPECT_EQ(boxes.current.kind, 0);
}

// An invitation (party, guild, trade, the scene's question) that loses the one waiting place is refused with
// its asker, unless a box that stays answers for it: the same kind from the same asker.
TEST_F(SocialBoxesTest, aWaitingInvitationThatGivesWayIsRefusedUnlessAKeptBoxAnswersForIt)
{
    // The subject identifies who asked. Rows for kinds that carry no asker pass 0, so two trade
    // requests count as the same question.
    const auto asked = [](int kind, std::uint16_t subject) { return SocialBox{kind, {"asks"}, 0xffffffff, subject}; };
    struct Case
    {
        const char* what;
        SocialBox shown;
        SocialBox waiting;
        SocialBox next;
        bool show; ///< the next box is shown at once rather than pushed
        std::vector<Answer> refused;
    };
    // Kind and subject are compared together. Guild invitations from 40 and 41 differ, so the one
    // from 40 is refused when it gives way; the same pair with 40 twice refuses nothing, because
    // the new box will answer for both. The box that stays may also be the shown one, as in the
    // row where 1 from 40 is both shown and waiting.
    const Case cases[] = {
        {"a party invitation behind a trade request",
         asked(3, 0),
         asked(1, 40),
         asked(2, 41),
         false,
         {{1, false, "", 40}}},
        {"another guild invitation", asked(7, 0), asked(2, 40), asked(2, 41), false, {{2, false, "", 40}}},
        {"the same inviter asks again", asked(7, 0), asked(2, 40), asked(2, 40), false, {}},
        {"the shown box is the same asker's", asked(1, 40), asked(1, 40), asked(7, 0), false, {}},
        {"a trade request behind a trade request", asked(1, 40), asked(3, 0), asked(3, 0), false, {}},
        {"a trade request given way to a party invitation",
         asked(1, 40),
         asked(3, 0),
         asked(1, 41),
         false,
         {{3, false, ""}}},
        {"the war question given way", asked(7, 0), asked(8, 0), asked(7, 0), false, {{8, false, ""}}},
        {"an information box gives way silently", asked(1, 40), asked(7, 0), asked(2, 41), false, {}},
        {"a box shown over an invitation with one waiting",
         asked(1, 40),
         asked(2, 41),
         asked(7, 0),
         true,
         {{2, false, "", 41}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        boxes = SocialBoxes{textures};
        boxes.push(c.shown);
        boxes.push(c.waiting);
        // The setup itself must refuse nothing, so that what is read at the end comes from the
        // next box alone.
        ASSERT_TRUE(boxes.takeDeclined().empty());
        if (c.show)
        {
            // Showing a box at once sends the current invitation back to the waiting place, and
            // the one that waited there has to give way. In this row 2 from 41 is refused, while 1
            // from 40 is kept for later.
            boxes.show(c.next);
        }
        else
        {
            boxes.push(c.next);
        }
        EXPECT_EQ(boxes.takeDeclined(), c.refused);
    }
}

// The subject must come back unchanged with the answer, since the box is gone by then and the
// caller needs to know whom to reply to.
TEST_F(SocialBoxesTest, theAnswerCarriesWhoAsked)
{
    boxes.push(SocialBox{1, {"join my party"}, 0xffffffff, 0x1234});
    EXPECT_EQ(step(mouseAt(240, 100, true)), (Answer{1, true, "", 0x1234}));
}

TEST_F(SocialBoxesTest, anAmountErrorShownOverAnInvitationBringsItBackAfterOk)
{
    boxes.push(box(4));
    boxes.push(box(2, {"join us"}));
    // Text and Enter arrive in the same frame. The money box closes and the waiting invitation
    // moves up.
    EXPECT_EQ(step(mouseAt(0, 0, false), keys::kReturn, "5")->kind, 4);
    EXPECT_EQ(boxes.current.kind, 2);

    // `show` covers the invitation at once and moves it to the waiting place, from where it
    // returns after the click on OK.
    boxes.show(box(7, {"too much"}));
    EXPECT_EQ(boxes.current.kind, 7);
    EXPECT_EQ(step(mouseAt(290, 100, true))->kind, 7);
    EXPECT_EQ(boxes.current.kind, 2);
    EXPECT_EQ(boxes.current.texts, std::vector<std::string>{"join us"});

    // A box without a question to answer is simply replaced.
    boxes.closeCurrent();
    boxes.push(box(7));
    // Kind 7 asks nothing, so it is dropped instead of being kept to return later.
    boxes.show(box(5));
    EXPECT_FALSE(boxes.queued.has_value());
}

TEST_F(SocialBoxesTest, linesAreLaidOutByKindAndCount)
{
    struct Case
    {
        int kind;
        std::vector<std::string> lines;
        std::vector<std::pair<UiCall::Face, float>> drawn; ///< face and top of each line
    };
    const Case cases[] = {
        {3, {"Trader asks", "to trade"}, {{UiCall::Face::Large, 64.0f}, {UiCall::Face::Text, 86.0f}}},
        {3, {"one"}, {{UiCall::Face::Text, 75.0f}}},
        {3, {"a", "b", "c"}, {{UiCall::Face::Text, 69.0f}, {UiCall::Face::Text, 81.0f}}},
        {7, {"a", "b"}, {{UiCall::Face::Text, 69.0f}, {UiCall::Face::Text, 81.0f}}},
        {6,
         {"a", "b", "c", "d"},
         {{UiCall::Face::Bold, 100.0f},
          {UiCall::Face::Bold, 118.0f},
          {UiCall::Face::Bold, 136.0f},
          {UiCall::Face::Bold, 154.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", " + std::to_string(c.lines.size()) + " lines");
        // The canvas keeps recording across rows, so texts from the row before would be counted as
        // well.
        canvas.calls.clear();
        boxes = SocialBoxes(textures);
        boxes.push(box(c.kind, c.lines));
        boxes.prepare(canvas, mouseAt(0, 0, false), 0.0);
        const std::vector<UiCall> texts = callsOf(UiCall::Kind::Text);
        // Stops the test on a different count, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(texts.size(), c.drawn.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            EXPECT_EQ(texts[i].face, c.drawn[i].first) << i;
            EXPECT_EQ(texts[i].rect.y, c.drawn[i].second) << i;
            // Centred on x 320.
            EXPECT_NEAR(texts[i].rect.x + texts[i].rect.width / 2.0f, 320.0f, 1.0f) << i;
        }
    }
    // Line 3 of the confirmation is the warning colour.
    EXPECT_EQ(callsOf(UiCall::Kind::Text)[3].colour, 0xff1919ffu);
    // Both colour checks read the calls left by the loop's last row. The four-line kind 6 row must
    // therefore stay last, or index 3 would not exist.
    EXPECT_EQ(callsOf(UiCall::Kind::Text)[0].colour, 0xff00b2ffu);
}

TEST_F(SocialBoxesTest, buttonsShowTheirHoverArtUnderTheMouse)
{
    const zq::Texture* ok = textures.addFlat("Interface/ok.jpg", 70, 21, 1, 0xff00ff00);
    const zq::Texture* okHover = textures.addFlat("Interface/ok2.jpg", 70, 21, 1, 0xff00ffff);
    // The fixture's own `boxes` was built before these pictures were added, so a new one is made
    // once both are in the cache.
    boxes = SocialBoxes(textures);
    boxes.push(box(3, {"x", "y"}));
    // The point 240, 100 lies inside the yes button, and the mouse is not clicked: hovering alone
    // has to change the picture.
    boxes.prepare(canvas, mouseAt(240, 100, false), 0.0);
    std::vector<const zq::Texture*> drawn;
    for (const UiCall& call : callsOf(UiCall::Kind::Image))
    {
        drawn.push_back(call.texture);
        if (call.texture == okHover)
        {
            EXPECT_TRUE(zq::test::sameRect(call.rect, zq::UiRect{234, 98, 70, 21})) << call.rect;
        }
    }
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), okHover), drawn.end());
    // The hover picture replaces the normal one and is not drawn on top of it.
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), ok), drawn.end());
}

} // namespace
