// The accept box with scripted mouse frames over the recording canvas, audio and session: the check box and
// its greyed confirm button, the modal confirmation, the number pad and the requests of the two results.
#include "windows/AcceptBox.hpp"

#include "core/Input.hpp"
#include "net/NpcMessages.hpp"
#include "tests/windows/CharacterFixture.hpp"
#include "windows/CharacterPanels.hpp"

#include <gtest/gtest.h>

namespace
{

namespace keys = zq::keys;

using zq::AcceptBoxResult;
using zq::NumberPad;
using zq::UiCall;
using zq::test::Frame;

constexpr const char* kAcceptClick = "Sound/iButtonClick.wav";

// The box sits in an optional so that the constructor body can register art and texts before it is
// built from them. The mouse and overPanel are members because tests look at what a frame left in
// them after hit or modal has returned.
class AcceptBoxTest : public zq::test::PanelTest
{
protected:
    AcceptBoxTest()
    {
        for (const char* path :
             {"Interface/accept_box01.jpg", "Interface/accept_box02.jpg", "Interface/Message_box.jpg",
              "Interface/Message_box1.jpg", "Interface/Message_box2.jpg", "Interface/ok.jpg", "Interface/ok2.jpg",
              "Interface/cancel.jpg", "Interface/cancel2.jpg"})
        {
            textures.addFlat(path, 64, 64, 1, 0xffffffff);
        }
        tables.text(228, "Confirm").text(229, "Cancel").text(447, "I accept");
        box.emplace(textures, tables.gameData());
        box->open();
    }

    /// One frame of the box's own input.
    AcceptBoxResult hit(float x, float y, bool clicked = true)
    {
        // The mouse is replaced on each call, so afterwards mouse.clicked tells whether the box
        // used up this click: false means used, true means left for whatever lies behind.
        mouse = mouseAt(x, y, clicked);
        return box->hitTest(mouse, overPanel);
    }

    /// One frame of the modal input.
    AcceptBoxResult modal(float x, float y, bool clicked = true, bool escape = false)
    {
        mouse = mouseAt(x, y, clicked);
        // Escape is down for this one frame and released below, otherwise the next modal call
        // would see it pressed again.
        input.pressed[keys::kEscape] = escape;
        AcceptBoxResult result = box->handleInput(mouse, input, session, audio);
        input.pressed[keys::kEscape] = false;
        return result;
    }

    /// A point on a pad button (0..9 digit positions, 10 Back, 11 OK, 12 Cancel).
    std::pair<float, float> padButton(int which) const
    {
        // Probes pixel centres row by row, so the first hit is on the button's top row. The
        // returned point lies two pixels further in on both axes: a hit probed at (300.5, 200.5)
        // gives (302.5, 202.5).
        for (int y = 0; y < 480; ++y)
        {
            for (int x = 0; x < 640; ++x)
            {
                if (box->numberPad.buttonAt(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) == which)
                {
                    return {static_cast<float>(x) + 2.5f, static_cast<float>(y) + 2.5f};
                }
            }
        }
        ADD_FAILURE() << "no pad button " << which;
        return {0.0f, 0.0f};
    }

    /// Types digits through the shuffled pad (the digit at each position comes from its layout).
    void typeDigits(std::string_view digits)
    {
        // For each character, finds the position whose layout entry equals that digit and clicks
        // there. The break keeps one character to one press; a character that the layout does not
        // hold is skipped without a failure.
        for (const char digit : digits)
        {
            for (int position = 0; position < 10; ++position)
            {
                if (box->numberPad.layout[static_cast<std::size_t>(position)] == digit - '0')
                {
                    const auto [x, y] = padButton(position);
                    modal(x, y);
                    break;
                }
            }
        }
    }

    // Needs an unticked box, because the first click toggles: on a ticked box it would take the
    // tick away. A failed ASSERT here leaves this helper, not the test that called it.
    void tickAndConfirm()
    {
        hit(480.0f, 245.0f);
        ASSERT_TRUE(box->ticked);
        hit(500.0f, 330.0f);
        ASSERT_TRUE(box->confirming);
        ASSERT_TRUE(box->modal());
    }

    // Draws the box into an emptied recording and picks the confirm button by its top edge at y
    // 320 among the images with the button art. Calls recorded earlier are lost.
    std::uint32_t confirmButtonColour()
    {
        canvas.calls.clear();
        box->prepare(canvas);
        for (const UiCall& call : imagesOf(box->button))
        {
            if (call.rect.y == 320.0f)
            {
                return call.colour;
            }
        }
        ADD_FAILURE() << "no confirm button";
        return 0;
    }

    std::optional<zq::AcceptBox> box;
    zq::UiMouse mouse;
    bool overPanel = false;
};

TEST_F(AcceptBoxTest, theGreyedConfirmButtonLeavesTheClickAndTheCheckBoxTogglesIt)
{
    // Unticked, the button is drawn half grey. A click on it counts as over the panel but is
    // neither consumed nor answered.
    EXPECT_EQ(confirmButtonColour(), 0xff808080u);
    EXPECT_EQ(hit(500.0f, 330.0f).kind, 0);
    EXPECT_TRUE(mouse.clicked);
    EXPECT_TRUE(overPanel);
    EXPECT_FALSE(box->confirming);

    hit(491.0f, 245.0f); // right edge of the check box excluded
    EXPECT_FALSE(box->ticked);
    hit(475.0f, 240.0f);
    EXPECT_FALSE(mouse.clicked);
    EXPECT_TRUE(box->ticked);
    EXPECT_EQ(confirmButtonColour(), 0xffffffffu);
    EXPECT_EQ(textCall("I accept").colour, 0xff0096d4u);
    hit(480.0f, 245.0f);
    EXPECT_FALSE(box->ticked);

    // Left of the panel overPanel goes back to false, which shows that hitTest writes the flag in
    // both directions; hit itself does not reset it.
    hit(300.0f, 245.0f);
    EXPECT_FALSE(overPanel);
    EXPECT_TRUE(mouse.clicked);
    EXPECT_TRUE(playedSounds().empty());
}

TEST_F(AcceptBoxTest, escapeFromTheConfirmationGivesTheUntickedBoxAndOutsideClicksAreSwallowed)
{
    tickAndConfirm();
    // The confirmation is modal: a click beside it is used up without a sound and without closing
    // it.
    EXPECT_EQ(modal(50.0f, 50.0f).kind, 0); // outside the confirmation
    EXPECT_FALSE(mouse.clicked);
    EXPECT_TRUE(box->confirming);
    EXPECT_TRUE(playedSounds().empty());

    canvas.calls.clear();
    box->prepareInput(canvas, mouseAt(234.0f, 211.0f, false));
    EXPECT_EQ(imagesOf(box->okHighlighted).size(), 1u);

    // Escape works without a click. It takes the tick away as well, so the confirm button turns
    // grey again and a new tick is needed.
    modal(50.0f, 50.0f, false, true);
    EXPECT_FALSE(box->confirming);
    EXPECT_FALSE(box->ticked);
    EXPECT_FALSE(box->modal());
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kAcceptClick});
    EXPECT_EQ(confirmButtonColour(), 0xff808080u);

    tickAndConfirm();
    modal(403.0f, 211.0f); // the confirmation's Cancel, both edges included
    EXPECT_FALSE(box->ticked);
    // Purpose 0 means that no number pad was opened.
    EXPECT_EQ(box->numberPad.purpose, 0);
}

TEST_F(AcceptBoxTest, theCancelButtonClosesWithResultOneAndReopeningIsUnticked)
{
    hit(480.0f, 245.0f);
    const AcceptBoxResult result = hit(500.0f, 360.0f);
    EXPECT_EQ(result.kind, 1);
    EXPECT_FALSE(mouse.clicked);
    EXPECT_FALSE(box->isOpen);
    const zq::AcceptBoxOutcome outcome = zq::applyAcceptBoxResult(result, session);
    EXPECT_TRUE(outcome.closeSideWindows);
    EXPECT_TRUE(outcome.closeInventory);
    // The second byte of these frames is the length of the whole frame, here 3.
    EXPECT_EQ(sent(), (std::vector<Frame>{{0xC1, 0x03, 0x31}}));

    // A closed box gives no result, does not claim the mouse and draws nothing.
    EXPECT_FALSE(hit(500.0f, 300.0f).kind);
    EXPECT_FALSE(overPanel);
    canvas.calls.clear();
    box->prepare(canvas);
    EXPECT_TRUE(canvas.calls.empty());

    box->open();
    EXPECT_FALSE(box->ticked);
    EXPECT_EQ(hit(480.0f, 400.0f).kind, 1); // the close button
}

TEST_F(AcceptBoxTest, thePadsCancelKeepsTheBoxTickedAndItsButtonsWorkAgain)
{
    tickAndConfirm();
    modal(234.0f, 190.0f); // OK
    // OK swaps the confirmation for the number pad. The box stays modal because the pad is now up.
    EXPECT_EQ(box->numberPad.purpose, 6);
    EXPECT_FALSE(box->confirming);
    EXPECT_TRUE(box->modal());

    const auto [x, y] = padButton(NumberPad::kCancel);
    EXPECT_EQ(modal(x, y).kind, 0);
    EXPECT_EQ(box->numberPad.purpose, 0);
    EXPECT_TRUE(box->ticked);
    EXPECT_FALSE(box->modal());
    // One click is enough here, since cancelling the pad kept the tick.
    hit(500.0f, 330.0f);
    EXPECT_TRUE(box->confirming);
}

TEST_F(AcceptBoxTest, sevenDigitsGiveResultTwoAndTheNumberFollowsTheEndOfTheTalk)
{
    tickAndConfirm();
    modal(300.0f, 200.0f);
    typeDigits("123456");
    // The position of OK is looked up once and used for both presses, before and after the seventh
    // digit.
    const auto [okX, okY] = padButton(NumberPad::kOk);
    EXPECT_EQ(modal(okX, okY).kind, 0); // six digits: nothing
    EXPECT_EQ(box->numberPad.purpose, 6);

    // The refused OK left the six digits standing, so one more completes the number.
    typeDigits("7");
    const AcceptBoxResult result = modal(okX, okY);
    EXPECT_EQ(result.kind, 2);
    EXPECT_EQ(result.number, "1234567");
    EXPECT_FALSE(box->numberPad.enteredNumber.has_value());
    EXPECT_TRUE(sent().empty()); // the pad itself sends nothing for this purpose

    // Applying the result ends the talk with the server and hands the number back; sending it is a
    // separate step for the caller, which fixes the order of the two frames.
    const zq::AcceptBoxOutcome outcome = zq::applyAcceptBoxResult(result, session);
    EXPECT_TRUE(outcome.closeSideWindows);
    EXPECT_FALSE(outcome.closeInventory);
    EXPECT_EQ(outcome.number, "1234567");
    EXPECT_EQ(sent(), (std::vector<Frame>{{0xC1, 0x03, 0x31}}));
    session.sendAcceptNumber(*outcome.number);
    // Seven digits and three zero bytes fill a field of ten. With the three bytes in front that
    // makes 13, the 0x0D of the length byte.
    const Frame move{0xC1, 0x0D, 0x99, '1', '2', '3', '4', '5', '6', '7', 0, 0, 0};
    EXPECT_EQ(sent(), (std::vector<Frame>{move}));

    EXPECT_FALSE(zq::applyAcceptBoxResult({}, session).closeSideWindows);
    EXPECT_TRUE(sent().empty());
}

TEST_F(AcceptBoxTest, onlyTheNpcAnswerOfWindowKindFiveOpensTheBox)
{
    // The first two checks rely on the kind an NpcEvent has by default, so there the value alone
    // decides. The last one keeps value 5 and changes the kind.
    zq::NpcEvent event;
    event.value = 5;
    EXPECT_TRUE(zq::opensAcceptBox(event));
    event.value = 4;
    EXPECT_FALSE(zq::opensAcceptBox(event));
    event.value = 5;
    event.kind = zq::NpcEventKind::ItemList;
    EXPECT_FALSE(zq::opensAcceptBox(event));
}

} // namespace
