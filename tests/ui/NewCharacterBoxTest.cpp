// The character-creation box: class arrows and their limits, the name filter, the buttons and the pressed art.
#include "ui/NewCharacterBox.hpp"

#include "data/GameData.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "ui/UiMouse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using zq::NewCharacterBox;
using zq::UiCall;
using zq::test::sameRect;

// The positions below are absolute, so kArrowY and kButtonY must change along with this one.
constexpr float kTop = 40.0f;     // the box's top edge as the scene slides it
constexpr float kArrowY = 236.0f; // kTop + 196
constexpr float kButtonY = 389.0f;
const std::string kClick = "Sound/iButtonClick.wav";
const std::string kError = "Sound/iButtonError.wav";

// A click and a held button are separate: handleInput is tested with the first, the pressed art in
// draw with the second.
zq::UiMouse mouseAt(float x, float y, bool clicked, bool held = false)
{
    zq::UiMouse mouse;
    mouse.x = x;
    mouse.y = y;
    mouse.clicked = clicked;
    mouse.held = held;
    return mouse;
}

class NewCharacterBoxTest : public zq::test::UiTest
{
protected:
    // Class names stand at 20 plus the class number. The pressed art is registered before a test
    // builds its box, so the box draws these very textures and they can be told apart by pointer.
    NewCharacterBoxTest()
    {
        gameData.texts.assign(30, "");
        gameData.texts[20] = "Wizard";
        gameData.texts[21] = "Knight";
        gameData.texts[22] = "Archer";
        leftPressed = textures.addFlat("Logo/New_Character001.jpg", 32, 32, 1, 0xff0000ff);
        rightPressed = textures.addFlat("Logo/New_Character002.jpg", 32, 32, 1, 0xff00ff00);
    }

    // Runs one frame of input and returns the box's result. The mouse is a copy, so what became of
    // the click is kept in clickLeft. A negative key means none.
    int frame(NewCharacterBox& box, zq::UiMouse mouse, int maxClass = 2, std::string typed = {}, int key = -1)
    {
        input.beginFrame();
        input.text = std::move(typed);
        // Without this check -1 would turn into a huge index.
        if (key >= 0)
        {
            input.pressed[static_cast<std::size_t>(key)] = true;
        }
        const int result = box.handleInput(mouse, input, kTop, maxClass, audio);
        clickLeft = mouse.clicked;
        return result;
    }

    // Clears the canvas first, so the list holds just the images of this one draw.
    std::vector<const zq::Texture*> imagesDrawn(NewCharacterBox& box, const zq::UiMouse& mouse)
    {
        canvas.calls.clear();
        box.draw(canvas, mouse, kTop, 2, false, 0.0);
        std::vector<const zq::Texture*> found;
        for (const UiCall& call : callsOf(UiCall::Kind::Image))
        {
            found.push_back(call.texture);
        }
        return found;
    }

    zq::GameData gameData;
    const zq::Texture* leftPressed = nullptr;
    const zq::Texture* rightPressed = nullptr;
    // True when the box did not use the click of the last frame() call and the scene may still
    // have it.
    bool clickLeft = false;
};

TEST_F(NewCharacterBoxTest, arrowsStepWithinZeroAndMaxClassWithTheErrorSoundAtTheLimits)
{
    NewCharacterBox box(textures, gameData);
    // The box starts in the middle of 0 to 2, so one step reaches the upper limit.
    ASSERT_EQ(box.selectedClass, 1);

    EXPECT_EQ(frame(box, mouseAt(390, kArrowY + 5, true)), 0);
    EXPECT_EQ(box.selectedClass, 2);
    EXPECT_FALSE(clickLeft);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kClick});
    // Near the far corner of the right arrow. At the limit the class stays, but the click is still
    // used up and the error sound answers it.
    frame(box, mouseAt(403.5f, kArrowY + 18.5f, true));
    EXPECT_EQ(box.selectedClass, 2);
    EXPECT_FALSE(clickLeft);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kError});

    // Two steps down, from 2 to 0, the first at the arrow's left edge and top row.
    frame(box, mouseAt(363, kArrowY, true));
    frame(box, mouseAt(370, kArrowY + 10, true));
    EXPECT_EQ(box.selectedClass, 0);
    EXPECT_EQ(playedSounds(), (std::vector<std::string>{kClick, kClick}));
    frame(box, mouseAt(370, kArrowY + 10, true));
    EXPECT_EQ(box.selectedClass, 0);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kError});

    // Half-open edges: x 383 and y ay + 19 are outside both arrows' rows; the click is left for the scene.
    frame(box, mouseAt(370, kArrowY + 19, true));
    EXPECT_TRUE(clickLeft);
    EXPECT_EQ(box.selectedClass, 0);
    EXPECT_TRUE(playedSounds().empty());
}

TEST_F(NewCharacterBoxTest, theClassNameAndTheShadesFollowTheClass)
{
    NewCharacterBox box(textures, gameData);
    box.selectedClass = 0;
    canvas.calls.clear();
    box.draw(canvas, mouseAt(0, 0, false), kTop, 2, false, 0.0);
    // A dark shade covers the arrow that cannot go further: the left one at class 0, the right one
    // at the highest class, which draw is given as 2.
    auto fills = callsOf(UiCall::Kind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_TRUE(sameRect(fills[0].rect, {364, kArrowY, 20, 19}));
    EXPECT_EQ(fills[0].colour, 0xcc000000u);
    auto texts = callsOf(UiCall::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Wizard");
    // Both sizes are set to zero, so the comparison covers the position alone.
    EXPECT_TRUE(sameRect({texts[0].rect.x, texts[0].rect.y, 0, 0}, {285, kTop + 200, 0, 0}));

    box.selectedClass = 2;
    canvas.calls.clear();
    box.draw(canvas, mouseAt(0, 0, false), kTop, 2, false, 0.0);
    fills = callsOf(UiCall::Kind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_TRUE(sameRect(fills[0].rect, {384, kArrowY, 20, 19}));
    EXPECT_EQ(callsOf(UiCall::Kind::Text)[0].text, "Archer");
}

TEST_F(NewCharacterBoxTest, pressedArrowArtShowsOnlyWhileHeldOverTheArrow)
{
    NewCharacterBox box(textures, gameData);
    const auto held = imagesDrawn(box, mouseAt(365, kArrowY + 2, false, true));
    EXPECT_EQ(std::count(held.begin(), held.end(), leftPressed), 1);
    EXPECT_EQ(std::count(held.begin(), held.end(), rightPressed), 0);
    // The mouse is over the arrow but not held, so the normal look stays.
    const auto hover = imagesDrawn(box, mouseAt(365, kArrowY + 2, false, false));
    EXPECT_EQ(std::count(hover.begin(), hover.end(), leftPressed), 0);
    const auto right = imagesDrawn(box, mouseAt(395, kArrowY + 2, false, true));
    EXPECT_EQ(std::count(right.begin(), right.end(), rightPressed), 1);
    // Holding the button away from the arrows must press neither of them.
    const auto elsewhere = imagesDrawn(box, mouseAt(300, 10, false, true));
    EXPECT_EQ(std::count(elsewhere.begin(), elsewhere.end(), leftPressed), 0);
    EXPECT_EQ(std::count(elsewhere.begin(), elsewhere.end(), rightPressed), 0);
}

TEST_F(NewCharacterBoxTest, nameTakesPrintableAsciiUpToTenCharacters)
{
    NewCharacterBox box(textures, gameData);
    frame(box, mouseAt(0, 0, false), 2, "Ab c!");
    EXPECT_EQ(box.name.text, "Ab c!");
    // Two bytes of a UTF-8 letter and a tab: none is printable ASCII, so all three are dropped and
    // the name stays as it was.
    frame(box, mouseAt(0, 0, false), 2, "\xC3\xA9\t");
    EXPECT_EQ(box.name.text, "Ab c!");
    // Five characters are there already, so five of these seven fit and "ij" is cut off; the rest
    // of the input is not refused.
    frame(box, mouseAt(0, 0, false), 2, "defghij");
    EXPECT_EQ(box.name.text, "Ab c!defgh");
    EXPECT_EQ(box.name.length, 10u);
}

TEST_F(NewCharacterBoxTest, buttonsAndEnterGiveTheirResults)
{
    NewCharacterBox box(textures, gameData);
    // Keys 40 and 88 both confirm as the OK button does, with no click needed.
    EXPECT_EQ(frame(box, mouseAt(0, 0, false), 2, {}, 40), NewCharacterBox::kOk);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kClick});
    EXPECT_EQ(frame(box, mouseAt(0, 0, false), 2, {}, 88), NewCharacterBox::kOk);
    // Empties the sound list, so the next check hears the cancel button alone.
    playedSounds();
    EXPECT_EQ(frame(box, mouseAt(240, kButtonY + 1, true)), NewCharacterBox::kCancel);
    EXPECT_FALSE(clickLeft);
    EXPECT_EQ(playedSounds(), std::vector<std::string>{kClick});
    // Just inside the OK button's lower right corner; x 407 below is already outside it.
    EXPECT_EQ(frame(box, mouseAt(406.5f, kButtonY + 20.5f, true)), NewCharacterBox::kOk);
    EXPECT_FALSE(clickLeft);
    // Between the two buttons nothing is hit, and the click stays for the scene.
    EXPECT_EQ(frame(box, mouseAt(320, kButtonY + 5, true)), NewCharacterBox::kNothing);
    EXPECT_TRUE(clickLeft);
    EXPECT_EQ(frame(box, mouseAt(407, kButtonY + 5, true)), NewCharacterBox::kNothing);
    // The preview moves with the box: its y is 40 + 90 = 130. No box object is needed to ask for
    // it.
    EXPECT_TRUE(sameRect(NewCharacterBox::previewRect(kTop), {285, kTop + 90, 74, 79}));
}

} // namespace
