// The accept box: its lines and check box, its drawing, and the clicks that lead on to the number pad.
#include "windows/AcceptBox.hpp"

#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "data/GameData.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/WindowStyle.hpp"

#include <cmath>
#include <optional>

namespace zq
{

namespace
{

// Draws a service panel on the right of the screen and leads the player from a tick box through a
// confirmation to the number pad. hitTest handles clicks on the panel itself; once it sets
// confirming, modal() turns true and handleInput takes over, with the pad first whenever
// numberPad.purpose is not 0. Both report through an AcceptBoxResult whose kind stays 0 while
// nothing has happened. The two prepare methods draw from the same flags, so a rectangle moved
// there must also be moved in the input method that tests it.
constexpr std::uint32_t kPale = 0xffd2e6ff;

/// Half-open ranges on the floored mouse.
bool withinEdges(int fx, int fy, int left, int top, int right, int bottom)
{
    // The right and bottom edges lie outside: the check box from 475 to 491 takes x 475 to 490,
    // and 491 misses.
    return fx >= left && fx < right && fy >= top && fy < bottom;
}

} // namespace

AcceptBox::AcceptBox(TextureCache& textures, const GameData& data)
    : gameData(&data), frame(textures), checkEmpty(textures.get("Interface/accept_box01.jpg", false)),
      checkTicked(textures.get("Interface/accept_box02.jpg", false)),
      button(textures.get("Interface/Message_box.jpg", false)),
      confirmBody(textures.get("Interface/Message_box1.jpg", false)),
      confirmEdge(textures.get("Interface/Message_box2.jpg", false)), ok(textures.get("Interface/ok.jpg", false)),
      okHighlighted(textures.get("Interface/ok2.jpg", false)), cancel(textures.get("Interface/cancel.jpg", false)),
      cancelHighlighted(textures.get("Interface/cancel2.jpg", false)), numberPad(textures, data)
{
}

void AcceptBox::open()
{
    // Each flag is set afresh, so a second opening starts unticked and without a modal box.
    isOpen = true;
    ticked = false;
    confirming = false;
    numberPad.purpose = 0;
}

void AcceptBox::close()
{
    isOpen = false;
    ticked = false;
    confirming = false;
    numberPad.purpose = 0;
}

void AcceptBox::prepare(UiCanvas& canvas) const
{
    if (!isOpen)
    {
        return;
    }
    frame.draw(canvas, 450.0f, 0.0f, true);
    for (int i = 0; i < 8; ++i)
    {
        const std::string& text = gameData->text(462 + i);
        // Centres the line on x 545 and floors the start to a whole coordinate: a width of 101
        // gives 494.5, drawn at 494.
        canvas.drawBoldText(std::floor(545.0f - canvas.boldTextWidth(text) / 2.0f),
                            50.0f + 20.0f * static_cast<float>(i), text, kPale, 0);
    }

    drawImage(canvas, ticked ? checkTicked : checkEmpty, 475.0f, 240.0f, 16.0f, 16.0f, 0.0f, 0.0f, 0.75f, 0.75f, kWhite,
              1);
    canvas.drawBoldText(494.0f, 245.0f, gameData->text(447), ticked ? 0xff0096d4 : 0xff67bfdf, 0);

    auto drawButton = [&](float y, int textId, std::uint32_t colour)
    {
        drawImage(canvas, button, 485.0f, y, 120.0f, 24.0f, 0.0f, 0.0f, 0.83203125f, 1.0f, colour, 1);
        const std::string& text = gameData->text(textId);
        canvas.drawText(std::floor(545.0f - canvas.textWidth(text) / 2.0f), y + 5.0f, text, kPale, 0);
    };
    drawButton(350.0f, 229, kWhite);
    // Grey until the box is ticked, which matches hitTest, where this button reacts in the ticked
    // state alone.
    drawButton(320.0f, 228, ticked ? kWhite : 0xff808080);
}

void AcceptBox::prepareInput(UiCanvas& canvas, const UiMouse& mouse) const
{
    if (!isOpen)
    {
        return;
    }
    if (confirming)
    {
        constexpr float kDv = 0.625f;
        constexpr float kDu = 0.83203125f;
        drawImage(canvas, confirmEdge, 213.0f, 100.0f, 213.0f, 5.0f, 0.0f, 0.0f, kDu, kDv, kWhite, 1);
        // Three rows of 40 run from 105 to 225 and meet the edge strips drawn at 100 and 225.
        for (const float y : {105.0f, 145.0f, 185.0f})
        {
            drawImage(canvas, confirmBody, 213.0f, y, 213.0f, 40.0f, 0.0f, 0.0f, kDu, kDv, kWhite, 1);
        }
        drawImage(canvas, confirmEdge, 213.0f, 225.0f, 213.0f, 5.0f, 0.0f, 0.0f, kDu, kDv, kWhite, 1);
        const std::string& question = gameData->text(448);
        canvas.drawBoldText(std::floor(350.0f - canvas.boldTextWidth(question) / 2.0f), 115.0f, question, 0xff00b2ff,
                            0);
        drawImage(canvas, mouse.inside(234.0f, 190.0f, 70.0f, 21.0f) ? okHighlighted : ok, 234.0f, 190.0f, 70.0f, 21.0f,
                  0.0f, 0.0f, 0.546875f, 0.65625f, kWhite, 1);
        drawImage(canvas, mouse.inside(333.0f, 190.0f, 70.0f, 21.0f) ? cancelHighlighted : cancel, 333.0f, 190.0f,
                  70.0f, 21.0f, 0.0f, 0.0f, 0.546875f, 0.65625f, kWhite, 1);
    }
    // Called after the confirmation drawing, so whatever the pad draws lands on top.
    numberPad.draw(canvas, mouse);
}

AcceptBoxResult AcceptBox::hitTest(UiMouse& mouse, bool& overPanel)
{
    AcceptBoxResult result;
    const int fx = static_cast<int>(std::floor(mouse.x));
    const int fy = static_cast<int>(std::floor(mouse.y));
    overPanel = isOpen && withinEdges(fx, fy, 450, 0, 640, 433);
    if (!isOpen)
    {
        return result;
    }
    if (mouse.clicked && withinEdges(fx, fy, 475, 240, 491, 256))
    {
        // Using up the click ends this call at the next test, so the click that ticks the box
        // can't also press a button.
        mouse.clicked = false;
        ticked = !ticked;
    }
    if (ticked)
    {
        if (!mouse.clicked)
        {
            return result;
        }
        if (withinEdges(fx, fy, 485, 320, 605, 344))
        {
            mouse.clicked = false;
            // Makes modal() true; the question is then answered in handleInput.
            confirming = true;
        }
    }
    if (!mouse.clicked)
    {
        return result;
    }
    // Two places close the panel: the lower button, and a 24 by 24 square starting at 475, 395.
    if (withinEdges(fx, fy, 485, 350, 605, 374) || withinEdges(fx, fy, 475, 395, 499, 419))
    {
        mouse.clicked = false;
        close();
        result.kind = 1;
    }
    return result;
}

AcceptBoxResult AcceptBox::handleInput(UiMouse& mouse, const Input& input, ServerSession& session, Audio& audio)
{
    AcceptBoxResult result;
    if (!modal())
    {
        return result;
    }
    // The pad comes before the confirmation, so while it has a purpose the clicks are not tested
    // against OK and Cancel.
    if (numberPad.purpose != 0)
    {
        std::optional<std::uint32_t> unused;
        numberPad.handleInput(mouse, session, audio, unused);
        if (numberPad.enteredNumber)
        {
            result.kind = 2;
            result.number = std::move(*numberPad.enteredNumber);
            // Moving the string out leaves the optional filled, so without the reset the same
            // entry would be reported again on the next call.
            numberPad.enteredNumber.reset();
        }
        return result;
    }
    const bool clicked = mouse.clicked;
    mouse.clicked = false; // the confirmation box is modal
    const bool okHit = clicked && mouse.inside(234.0f, 190.0f, 70.0f, 21.0f);
    const bool cancelHit = (clicked && mouse.inside(333.0f, 190.0f, 70.0f, 21.0f)) || input.pressed[keys::kEscape];
    if (!okHit && !cancelHit)
    {
        return result;
    }
    // Either answer takes the question away. If OK is clicked in the frame Escape is pressed,
    // okHit decides and the pad opens.
    confirming = false;
    audio.play("Sound/iButtonClick.wav", 1.0f);
    if (okHit)
    {
        numberPad.open(6);
    }
    else
    {
        // Cancelling also removes the tick, so the player must tick again before the question can
        // return.
        ticked = false;
    }
    return result;
}

} // namespace zq
