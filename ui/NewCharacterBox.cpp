// The character-creation dialog: panels, arrows, buttons, name field and class name.
#include "ui/NewCharacterBox.hpp"

#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "data/GameData.hpp"
#include "data/TextIds.hpp"
#include "graphics/TextureCache.hpp"
#include "ui/UiMouse.hpp"
#include "ui/UiStyle.hpp"

namespace zq
{

namespace
{

using uistyle::kWhite;
constexpr std::uint32_t kTextColor = 0xffd2e6ff;
constexpr std::uint32_t kDarken = 0xcc000000;
using uistyle::kClick;
constexpr const char* kError = "Sound/iButtonError.wav";

// The same w and h size both the source and the target, so a part is cut from the picture's top
// left corner and never stretched.
void drawPart(UiCanvas& canvas, const Texture* texture, float x, float y, float w, float h)
{
    UiRect source{0.0f, 0.0f, w, h};
    canvas.drawImage(texture, x, y, w, h, kWhite, source, 1);
}

// The filter given to the name field: 32 is the space and 126 the tilde, so control characters,
// delete (127) and accented letters fail it.
bool printableAscii(char32_t c)
{
    return c >= 32 && c <= 126;
}

} // namespace

// The game data is kept by reference, so it must outlive the box.
NewCharacterBox::NewCharacterBox(TextureCache& textures, const GameData& data)
    : gameData(data), upperPanel(textures.get("Logo/New_Character01.tga", false)),
      lowerPanel(textures.get("Logo/New_Character02.tga", false)),
      leftPressed(textures.get("Logo/New_Character001.jpg", false)),
      rightPressed(textures.get("Logo/New_Character002.jpg", false)),
      cancelLit(textures.get("Logo/New_Character_Cancel.jpg", false)),
      okLit(textures.get("Logo/New_Character_Ok.jpg", false)), name(10, false, printableAscii)
{
}

void NewCharacterBox::draw(UiCanvas& canvas, const UiMouse& mouse, float y, int maxClass, bool showName,
                           double time) const
{
    // The arrow row and the button row hang from the sliding top edge. handleInput repeats these
    // offsets and the rectangles below, so a change to one must be made in both.
    const float ay = y + 196.0f;
    const float by = y + 349.0f;
    drawPart(canvas, upperPanel, 214.0f, y, 213.0f, 256.0f);
    // The lower panel starts where the 256 high upper one ends, which makes the dialog 375 high.
    drawPart(canvas, lowerPanel, 214.0f, y + 256.0f, 213.0f, 119.0f);

    if (mouse.held && mouse.within(363.0f, ay, 20.0f, 19.0f))
    {
        drawPart(canvas, leftPressed, 363.0f, ay, 20.0f, 19.0f);
    }
    // Drawn after the pressed picture, so an arrow held at its limit still looks dark. With
    // maxClass 0 both arrows are shaded.
    if (selectedClass == 0)
    {
        // The shade sits one unit right of the arrow, as the panel art expects.
        canvas.fillRect(364.0f, ay, 20.0f, 19.0f, kDarken);
    }
    if (mouse.held && mouse.within(384.0f, ay, 20.0f, 19.0f))
    {
        drawPart(canvas, rightPressed, 384.0f, ay, 20.0f, 19.0f);
    }
    if (selectedClass >= maxClass)
    {
        canvas.fillRect(384.0f, ay, 20.0f, 19.0f, kDarken);
    }

    if (mouse.within(235.0f, by, 72.0f, 21.0f))
    {
        drawPart(canvas, cancelLit, 235.0f, by, 72.0f, 21.0f);
    }
    if (mouse.within(335.0f, by, 72.0f, 21.0f))
    {
        drawPart(canvas, okLit, 335.0f, by, 72.0f, 21.0f);
    }

    if (showName)
    {
        name.draw(canvas, 285.0f, y + 180.0f, kTextColor, true, time);
    }
    canvas.drawText(285.0f, y + 200.0f, gameData.text(classNameText(selectedClass, 0)), kTextColor);
}

int NewCharacterBox::handleInput(UiMouse& mouse, const Input& input, float y, int maxClass, Audio& audio)
{
    const float ay = y + 196.0f;
    const float by = y + 349.0f;
    // The right arrow steps from this value. A left click clears the click, so both arrows cannot
    // act in one frame and the class moves by one at most.
    const int before = selectedClass;
    if (mouse.clicked && mouse.within(363.0f, ay, 20.0f, 19.0f))
    {
        mouse.clicked = false;
        if (selectedClass > 0)
        {
            --selectedClass;
            audio.play(kClick, 1.0f);
        }
        else
        {
            audio.play(kError, 1.0f);
        }
    }
    if (mouse.clicked && mouse.within(384.0f, ay, 20.0f, 19.0f))
    {
        // Cleared at the limit too: the error sound is the whole answer, and the click does not go
        // on to the scene.
        mouse.clicked = false;
        if (before < maxClass)
        {
            selectedClass = before + 1;
            audio.play(kClick, 1.0f);
        }
        else
        {
            audio.play(kError, 1.0f);
        }
    }

    // Runs before the buttons are tested, because both of them return early and would skip this
    // frame's typing.
    name.handleInput(input);

    // Comes before the OK test, so a Cancel click wins over Return pressed in the same frame.
    if (mouse.clicked && mouse.within(235.0f, by, 72.0f, 21.0f))
    {
        mouse.clicked = false;
        audio.play(kClick, 1.0f);
        return kCancel;
    }
    const bool okClicked = mouse.clicked && mouse.within(335.0f, by, 72.0f, 21.0f);
    if (input.pressed[keys::kReturn] || input.pressed[keys::kKeypadEnter] || okClicked)
    {
        // Return may confirm while a click lands elsewhere; that click is not the box's and stays
        // set for the scene.
        if (okClicked)
        {
            mouse.clicked = false;
        }
        audio.play(kClick, 1.0f);
        return kOk;
    }
    return kNothing;
}

// Follows the sliding box: with y at 60 the model's area starts at (285, 150).
UiRect NewCharacterBox::previewRect(float y)
{
    return {285.0f, y + 90.0f, 74.0f, 79.0f};
}

} // namespace zq
