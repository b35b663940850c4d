// The request boxes: queueing, the input step and the drawing.
#include "windows/SocialBoxes.hpp"

#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/WindowStyle.hpp"

#include <cmath>
#include <utility>

namespace zq
{

namespace
{

// Keeps one box on screen and at most one waiting behind it. Boxes come in through push and show,
// and open prepares the shared text field for the two kinds that take typing. handleMouse turns
// the frame's clicks and keys into one answer, closes the box and so brings up the waiting one,
// while prepare draws the same state without changing it. Invitations that lose their place
// unanswered collect as refusals in declined until takeDeclined empties it.
constexpr std::uint32_t kFieldColour = 0xffd2e6ff;
constexpr std::uint32_t kConfirmLineColour = 0xff00b2ff;
constexpr std::uint32_t kConfirmWarningColour = 0xff1919ff;
constexpr float kSocialButtonTop = 98.0f;
constexpr float kSocialButtonHeight = 21.0f;
constexpr float kLargeButtonTop = 190.0f;
constexpr float kSocialCentre = 320.0f;

constexpr std::size_t kAmountChars = 10;
constexpr std::size_t kRemovalCodeChars = 7;

// Half-open button rectangles on the unfloored mouse.
bool over(const UiMouse& mouse, float left, float width)
{
    // With left 234 and width 70 this takes x from 234 up to but not including 304, and y from 98
    // up to 119. A Cancel button at 334 therefore leaves a gap of 30 where a click answers
    // nothing.
    return mouse.x >= left && mouse.x < left + width && mouse.y >= kSocialButtonTop &&
           mouse.y < kSocialButtonTop + kSocialButtonHeight;
}

// These kinds owe somebody a reply, so losing their place must produce a no. Boxes of the other
// kinds can be replaced without a trace.
bool needsAnswer(std::int32_t kind)
{
    return kind == 1 || kind == 2 || kind == 3 || kind == 8;
}

void drawBoxButton(UiCanvas& canvas, const Texture* normal, const Texture* hover, bool hovered, float x, float y,
                   float width)
{
    drawImage(canvas, hovered ? hover : normal, x, y, width, kSocialButtonHeight, 0.0f, 0.0f, 0.0f, 0.0f, kWhite, 1);
}

} // namespace

SocialBoxes::SocialBoxes(TextureCache& textures)
    : boxTexture(textures.get("Interface/Message_box.jpg", false)),
      boxMiddle(textures.get("Interface/Message_box1.jpg", false)),
      boxEdge(textures.get("Interface/Message_box2.jpg", false)), okButton(textures.get("Interface/ok.jpg", false)),
      okButtonHover(textures.get("Interface/ok2.jpg", false)),
      cancelButton(textures.get("Interface/cancel.jpg", false)),
      cancelButtonHover(textures.get("Interface/cancel2.jpg", false))
{
}

void SocialBoxes::open(SocialBox box)
{
    // The whole box is moved, so the tests below read the kind from current.
    current = std::move(box);
    if (current.kind == 4)
    {
        // A fresh field drops whatever an earlier box left in it. Kinds other than 4 and 5 don't
        // touch the field, so the text in their answers may be left over from before and means
        // nothing.
        field = TextField(kAmountChars, false, [](char32_t c) { return c >= U'0' && c <= U'9'; });
    }
    else if (current.kind == 5)
    {
        field = TextField(kRemovalCodeChars, true);
    }
}

void SocialBoxes::queue(SocialBox box, const SocialBox& shown)
{
    // Only one box waits. An invitation that loses its place is refused rather than left unanswered, unless a
    // box that stays answers for it: the same kind from the same asker (trade and the scene's own question
    // name no asker, their answer goes to whatever the server holds).
    if (queued && needsAnswer(queued->kind))
    {
        // Example: a party invitation from 12 waits. A second one from 12 takes its place without
        // a refusal, because its answer serves both, but a guild invitation from 12 has another
        // kind and the party one is declined.
        const auto answersFor = [this](const SocialBox& kept)
        { return kept.kind == queued->kind && kept.subject == queued->subject; };
        if (!answersFor(shown) && !answersFor(box))
        {
            declined.push_back(Answer{queued->kind, false, {}, queued->subject});
        }
    }
    // This must come after the check above, which still reads the box being replaced.
    queued = std::move(box);
}

void SocialBoxes::push(SocialBox box)
{
    // closeCurrent moves a waiting box up at once, so an empty current means that nothing is ahead
    // of the new box.
    if (current.kind == 0)
    {
        open(std::move(box));
    }
    else
    {
        queue(std::move(box), current);
    }
}

void SocialBoxes::show(SocialBox box)
{
    // An invitation pushed aside must still be answered, or its sender waits for ever.
    if (needsAnswer(current.kind))
    {
        // The new box is passed as the shown one, since it is about to take that place. Example:
        // with a party invitation shown and a guild invitation waiting, showing a removal box
        // declines the guild one and makes the party one wait.
        SocialBox waiting = std::exchange(current, SocialBox{});
        queue(std::move(waiting), box);
    }
    open(std::move(box));
}

std::vector<SocialBoxes::Answer> SocialBoxes::takeDeclined()
{
    // The exchange leaves the list empty, so each refusal is handed out once.
    return std::exchange(declined, {});
}

void SocialBoxes::closeCurrent()
{
    current = SocialBox{};
    if (queued)
    {
        SocialBox next = std::move(*queued);
        // A moved-from optional still holds a value. Without the reset, queued would go on
        // counting as a waiting box.
        queued.reset();
        open(std::move(next));
    }
}

void SocialBoxes::cancel(std::int32_t kind)
{
    // The waiting box goes first. If the shown one were closed first, closeCurrent would bring up
    // a waiting box of the same kind and it would stay on screen. Neither box dropped here leaves
    // a refusal in declined.
    if (queued && queued->kind == kind)
    {
        queued.reset();
    }
    if (current.kind != 0 && current.kind == kind)
    {
        closeCurrent();
    }
}

std::optional<SocialBoxes::Answer> SocialBoxes::handleMouse(UiMouse& mouse, const Input& input, Audio& audio)
{
    if (current.kind == 0)
    {
        return std::nullopt;
    }
    const bool enter = input.pressed[keys::kReturn] || input.pressed[keys::kKeypadEnter];
    const bool escape = input.pressed[keys::kEscape];
    const bool click = mouse.clicked;
    // Empty means no answer yet, which keeps the box open for the next frame.
    std::optional<bool> yes;
    switch (current.kind)
    {
    case 1:
    case 2:
    case 3:
    case 8:
        // Enter does not accept an invitation; that takes a click on OK. Escape counts as a no.
        if (click && over(mouse, 234.0f, 70.0f))
        {
            yes = true;
        }
        else if (click && over(mouse, 334.0f, 70.0f))
        {
            yes = false;
        }
        else if (escape)
        {
            yes = false;
        }
        break;
    case 4:
        // The money box has no buttons and ignores Escape here. Enter alone answers it, so its
        // answer is a yes, even with an empty field.
        field.handleInput(input);
        if (enter)
        {
            yes = true;
        }
        break;
    case 5:
        // The field takes its input before the buttons are tested, so an answer carries what was
        // typed in the same frame. Enter does not confirm a removal.
        field.handleInput(input);
        if (click && over(mouse, 323.0f, 40.0f))
        {
            yes = true;
        }
        else if (click && over(mouse, 373.0f, 40.0f))
        {
            yes = false;
        }
        else if (escape)
        {
            yes = false;
        }
        break;
    case 6:
        if (click && mouse.inside(234.0f, kLargeButtonTop, 70.0f, kSocialButtonHeight))
        {
            yes = true;
        }
        else if (click && mouse.inside(333.0f, kLargeButtonTop, 70.0f, kSocialButtonHeight))
        {
            yes = false;
        }
        else if (escape)
        {
            yes = false;
        }
        break;
    default:
        // An information box can only be acknowledged, by OK or Enter, so its answer is a yes as
        // well.
        if ((click && over(mouse, 284.0f, 70.0f)) || enter)
        {
            yes = true;
        }
        break;
    }
    // The box is modal: no click reaches what lies under or beside it.
    mouse.clicked = false;
    if (!yes)
    {
        return std::nullopt;
    }
    // The answer is built before closeCurrent, which overwrites current and may open a waiting box
    // that replaces the field.
    Answer answer{current.kind, *yes, field.text, current.subject};
    audio.play("Sound/iButtonClick.wav", 1.0f);
    closeCurrent();
    return answer;
}

void SocialBoxes::drawLargeBox(UiCanvas& canvas, const UiMouse& mouse) const
{
    // 0.83203125 is 213/256, and 0.625 is both 5/8 and 40/64, so one pair of factors fits the edge
    // strips (213 by 5) and the middle strips (213 by 40).
    constexpr float du = 0.83203125f;
    constexpr float dv = 0.625f;
    drawImage(canvas, boxEdge, 213.0f, 100.0f, 213.0f, 5.0f, 0.0f, 0.0f, du, dv, kWhite, 1);
    // Three strips of 40 fill the height from 105 to 225, exactly between the two edges.
    for (const float y : {105.0f, 145.0f, 185.0f})
    {
        drawImage(canvas, boxMiddle, 213.0f, y, 213.0f, 40.0f, 0.0f, 0.0f, du, dv, kWhite, 1);
    }
    drawImage(canvas, boxEdge, 213.0f, 225.0f, 213.0f, 5.0f, 0.0f, 0.0f, du, dv, kWhite, 1);
    drawBoxButton(canvas, okButton, okButtonHover, mouse.inside(234.0f, kLargeButtonTop, 70.0f, kSocialButtonHeight),
                  234.0f, kLargeButtonTop, 70.0f);
    drawBoxButton(canvas, cancelButton, cancelButtonHover,
                  mouse.inside(333.0f, kLargeButtonTop, 70.0f, kSocialButtonHeight), 333.0f, kLargeButtonTop, 70.0f);
    // Lines are 18 apart from y 100, so the fourth, in the warning colour, starts at 154. A sixth
    // would start at 190, level with the buttons.
    for (std::size_t i = 0; i < current.texts.size(); ++i)
    {
        const std::string& line = current.texts[i];
        // Flooring the half width keeps x a whole number: a width of 101 gives 50 and x 270, not
        // 269.5.
        const float x = kSocialCentre - std::floor(boldTextWidth(canvas, line) / 2.0f);
        drawBoldText(canvas, x, 100.0f + 18.0f * static_cast<float>(i), line,
                     i == 3 ? kConfirmWarningColour : kConfirmLineColour, 0);
    }
}

void SocialBoxes::prepare(UiCanvas& canvas, const UiMouse& mouse, double time) const
{
    if (current.kind == 0)
    {
        return;
    }
    if (current.kind == 6)
    {
        drawLargeBox(canvas, mouse);
        return;
    }
    drawImage(canvas, boxTexture, 213.0f, 60.0f, 213.0f, 64.0f, 0.0f, 0.0f, 0.0f, 0.0f, kWhite, 1);
    switch (current.kind)
    {
    case 1:
    case 2:
    case 3:
    case 8:
        // The rectangles here repeat those in handleMouse and must change together with them, or
        // the highlight and the click would disagree.
        drawBoxButton(canvas, okButton, okButtonHover, over(mouse, 234.0f, 70.0f), 234.0f, kSocialButtonTop, 70.0f);
        drawBoxButton(canvas, cancelButton, cancelButtonHover, over(mouse, 334.0f, 70.0f), 334.0f, kSocialButtonTop,
                      70.0f);
        break;
    case 4:
        field.drawTail(canvas, 278.0f, kSocialButtonTop, kFieldColour, true, time, 100.0f);
        break;
    case 5:
        field.drawTail(canvas, 243.0f, kSocialButtonTop, kFieldColour, true, time, 100.0f);
        drawBoxButton(canvas, okButton, okButtonHover, over(mouse, 323.0f, 40.0f), 323.0f, kSocialButtonTop, 40.0f);
        drawBoxButton(canvas, cancelButton, cancelButtonHover, over(mouse, 373.0f, 40.0f), 373.0f, kSocialButtonTop,
                      40.0f);
        break;
    default:
        drawBoxButton(canvas, okButton, okButtonHover, over(mouse, 284.0f, 70.0f), 284.0f, kSocialButtonTop, 70.0f);
        break;
    }
    const std::vector<std::string>& lines = current.texts;
    const auto centred = [&](std::string_view text)
    { return kSocialCentre - std::floor(canvas.textWidth(text) / 2.0f); };
    // A trade request with exactly two lines gets its first line in large type. Otherwise one line
    // sits at 75, and two or more use 69 and 81, where lines after the second are not drawn.
    if (current.kind == 3 && lines.size() == 2)
    {
        canvas.drawLargeText(kSocialCentre - std::floor(canvas.largeTextWidth(lines[0]) / 2.0f), 64.0f, lines[0],
                             current.colour);
        canvas.drawText(centred(lines[1]), 86.0f, lines[1], current.colour);
    }
    else if (lines.size() == 1)
    {
        canvas.drawText(centred(lines[0]), 75.0f, lines[0], current.colour);
    }
    else if (lines.size() >= 2)
    {
        canvas.drawText(centred(lines[0]), 69.0f, lines[0], current.colour);
        canvas.drawText(centred(lines[1]), 81.0f, lines[1], current.colour);
    }
}

} // namespace zq
