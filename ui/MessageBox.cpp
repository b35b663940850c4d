// The message box: drawing and its buttons, keys and sound.
#include "ui/MessageBox.hpp"

#include "core/Audio.hpp"
#include "core/Constants.hpp"
#include "core/Input.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiMouse.hpp"
#include "ui/UiStyle.hpp"

#include <utility>

namespace zq
{

namespace
{

using uistyle::kWhite;
constexpr std::uint32_t kPromptColor = 0xffd2e6ff;
constexpr float kButtonTop = 98.0f;
constexpr float kButtonBottom = 119.0f;
constexpr float kFieldLeft = 243.0f;
constexpr float kPromptOkLeft = 323.0f;
constexpr std::uint32_t kFieldBox = 0xff000000;

// The right and bottom edges are outside, so with the prompt's OK at 323 to 363 and Cancel at 373
// to 413, the strip between them hits neither. Drawing and input both ask this, so the lit button
// is the one a click would hit.
bool withinButtonRow(const UiMouse& mouse, float left, float right)
{
    return mouse.x >= left && mouse.x < right && mouse.y >= kButtonTop && mouse.y < kButtonBottom;
}

// The source is the full 70 by 21 button while width sets only the drawn size, so the prompt's 40
// wide buttons show the same picture squeezed rather than cut.
void drawMessageBoxButton(UiCanvas& canvas, const Texture* texture, float x, float width)
{
    UiRect source{0.0f, 0.0f, 70.0f, 21.0f};
    canvas.drawImage(texture, x, kButtonTop, width, 21.0f, kWhite, source, 1);
}

} // namespace

MessageBox::MessageBox(TextureCache& textures)
    : background(textures.get("Interface/Message_box.jpg", false)), ok(textures.get("Interface/ok.jpg", false)),
      okHighlighted(textures.get("Interface/ok2.jpg", false)), cancel(textures.get("Interface/cancel.jpg", false)),
      cancelHighlighted(textures.get("Interface/cancel2.jpg", false))
{
}

void MessageBox::show(std::vector<std::string> message, std::uint32_t textColor, bool withEnter)
{
    lines = std::move(message);
    color = textColor;
    enterConfirms = withEnter;
    visible = true;
    // Switches off the mode left by an earlier prompt, so a plain notice does not inherit its
    // field and Cancel button.
    prompt = false;
}

void MessageBox::showPrompt(std::vector<std::string> message, std::size_t maxChars, std::uint32_t textColor)
{
    // show() turns prompt off, so it has to run before the next line turns it on.
    show(std::move(message), textColor, true);
    prompt = true;
    // A new field drops whatever was typed into the previous prompt and takes the new length
    // limit.
    field = TextField(maxChars, true);
}

void MessageBox::draw(UiCanvas& canvas, const UiMouse& mouse, double time) const
{
    if (!visible)
    {
        return;
    }
    UiRect source{0.0f, 0.0f, 213.0f, 64.0f};
    canvas.drawImage(background, 213.0f, 60.0f, 213.0f, 64.0f, kWhite, source, 1);

    const auto centred = [&](const std::string& line, float y)
    { canvas.drawText(320.0f - canvas.textWidth(line) / 2.0f, y, line, color); };
    // A single line sits at y 75; two sit 6 units above and below that, at 69 and 81. With no
    // lines, only the box and its buttons appear.
    if (lines.size() == 1)
    {
        centred(lines[0], 75.0f);
    }
    else if (lines.size() >= 2)
    {
        centred(lines[0], 69.0f);
        centred(lines[1], 81.0f);
    }

    if (prompt)
    {
        // A dark box from the field's start up to the OK button: the field shows before anything is typed.
        constexpr float kPad = constants::kPromptFieldPadding;
        // The width is 323 - 243 = 80 and the start is shifted left by the padding, so the box
        // ends one padding short of OK. It is filled before the text, which it would otherwise
        // cover.
        canvas.fillRect(kFieldLeft - kPad, kButtonTop - kPad, kPromptOkLeft - kFieldLeft,
                        canvas.lineHeight() + 2.0f * kPad, kFieldBox);
        field.drawTail(canvas, kFieldLeft, kButtonTop, kPromptColor, true, time, 100.0f);
        drawMessageBoxButton(canvas, withinButtonRow(mouse, kPromptOkLeft, 363.0f) ? okHighlighted : ok, kPromptOkLeft,
                             40.0f);
        drawMessageBoxButton(canvas, withinButtonRow(mouse, 373.0f, 413.0f) ? cancelHighlighted : cancel, 373.0f,
                             40.0f);
    }
    else
    {
        drawMessageBoxButton(canvas, withinButtonRow(mouse, 284.0f, 354.0f) ? okHighlighted : ok, 284.0f, 70.0f);
    }
}

int MessageBox::handleInput(UiMouse& mouse, const Input& input, Audio& audio)
{
    if (!visible)
    {
        return kNothing;
    }
    int result = kNothing;
    if (prompt)
    {
        // The field takes this frame's input before Return is tested, so confirming does not skip
        // it.
        field.handleInput(input);
        // Return confirms the typed code as OK does.
        if ((mouse.clicked && withinButtonRow(mouse, kPromptOkLeft, 363.0f)) || input.pressed[keys::kReturn] ||
            input.pressed[keys::kKeypadEnter])
        {
            // Tested first, so Return and Escape pressed in the same frame confirm.
            result = kOk;
        }
        else if (mouse.clicked && withinButtonRow(mouse, 373.0f, 413.0f))
        {
            result = kCancel;
        }
        else if (input.pressed[keys::kEscape])
        {
            result = kCancel;
        }
    }
    else if (mouse.clicked && withinButtonRow(mouse, 284.0f, 354.0f))
    {
        result = kOk;
    }
    else if (enterConfirms && (input.pressed[keys::kReturn] || input.pressed[keys::kKeypadEnter]))
    {
        result = kOk;
    }
    mouse.clicked = false;
    if (result != kNothing)
    {
        audio.play("Sound/iButtonClick.wav", 1.0f);
        // Only the flag changes: lines and field keep their contents, so the scene can still read
        // the typed text after kOk.
        visible = false;
    }
    return result;
}

} // namespace zq
