// Input state from SDL events.
#include "core/Input.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace zq
{
namespace
{

// Folds SDL events into one frame's keyboard and mouse state, and cuts such a frame into smaller
// ones. beginFrame() has to run before the frame's events; handleEvent() then sets per-key flags
// and also logs key-downs and text in strokes, in order of arrival. Held keys and buttons outlive
// the frame, until an up event or focusLost(). piece() rebuilds a partial frame from a range of
// strokes, for walkPieces() and typedApart() in the header. The assertions here tie the header's
// key numbers to SDL's, since the header does not include SDL.
static_assert(keys::kReturn == SDL_SCANCODE_RETURN && keys::kEscape == SDL_SCANCODE_ESCAPE &&
              keys::kBackspace == SDL_SCANCODE_BACKSPACE && keys::kTab == SDL_SCANCODE_TAB &&
              keys::kKeypadEnter == SDL_SCANCODE_KP_ENTER && keys::kSpace == SDL_SCANCODE_SPACE);
static_assert(keys::kPrintScreen == SDL_SCANCODE_PRINTSCREEN && keys::kPageUp == SDL_SCANCODE_PAGEUP &&
              keys::kPageDown == SDL_SCANCODE_PAGEDOWN && keys::kDown == SDL_SCANCODE_DOWN &&
              keys::kUp == SDL_SCANCODE_UP && keys::kLeftCtrl == SDL_SCANCODE_LCTRL &&
              keys::kLeftShift == SDL_SCANCODE_LSHIFT && keys::kLeftAlt == SDL_SCANCODE_LALT &&
              keys::kRightCtrl == SDL_SCANCODE_RCTRL && keys::kRightShift == SDL_SCANCODE_RSHIFT &&
              keys::kRightAlt == SDL_SCANCODE_RALT);
// function() counts up linearly, so checking both ends covers F1 to F12; letter() is checked the
// same way below.
static_assert(keys::function(1) == SDL_SCANCODE_F1 && keys::function(12) == SDL_SCANCODE_F12);
// The digit 0 is checked on its own because its scancode follows that of 9 instead of preceding 1.
static_assert(keys::letter('A') == SDL_SCANCODE_A && keys::letter('Z') == SDL_SCANCODE_Z &&
              keys::digit(1) == SDL_SCANCODE_1 && keys::digit(9) == SDL_SCANCODE_9 && keys::digit(0) == SDL_SCANCODE_0);

// SDL button number to our index; -1 for buttons not tracked.
int buttonIndex(Uint8 button)
{
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_MIDDLE:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    default:
        return -1;
    }
}

} // namespace

// Leaves held, buttonHeld and the mouse position alone: they describe a lasting state, and
// clearing them would drop a key that is still down.
void Input::beginFrame()
{
    pressed.fill(false);
    released.fill(false);
    repeated.fill(false);
    pressedModifiers.fill(0);
    buttonPressed.fill(false);
    buttonReleased.fill(false);
    text.clear();
    strokes.clear();
    doubleClick = false;
    altEnterPressed = false;
    focusChanged = false;
    motionX = 0.0f;
    motionY = 0.0f;
    wheel = 0.0f;
}

void Input::handleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    {
        const int code = event.key.keysym.scancode;
        // The scancode indexes the fixed arrays, so one outside them is dropped here.
        if (code >= 0 && code < kKeyCount)
        {
            const auto i = static_cast<std::size_t>(code);
            // An auto-repeat skips this block: it sets repeated and adds a stroke, but never
            // counts as a new press or records modifiers.
            if (event.key.repeat == 0)
            {
                pressed[i] = true;
                // The event's own modifiers also cover one held down before the window had the focus.
                const Uint16 mod = event.key.keysym.mod;
                const auto down = [mod](Uint16 sdlBits, bool heldHere) { return (mod & sdlBits) != 0 || heldHere; };
                const std::uint8_t modifiers = static_cast<std::uint8_t>((down(KMOD_ALT, altHeld()) ? kAlt : 0) |
                                                                         (down(KMOD_CTRL, ctrlHeld()) ? kCtrl : 0) |
                                                                         (down(KMOD_SHIFT, shiftHeld()) ? kShift : 0));
                // Added to what is there, so a key pressed twice in one frame, once with Ctrl and
                // once with Shift, ends up with both bits.
                pressedModifiers[i] |= modifiers;
                if ((code == keys::kReturn || code == keys::kKeypadEnter) && (modifiers & kAlt) != 0)
                {
                    altEnterPressed = true;
                }
            }
            repeated[i] = true;
            held[i] = true;
            strokes.push_back({static_cast<std::int16_t>(code), event.key.repeat != 0, 0, 0});
        }
        break;
    }
    case SDL_KEYUP:
    {
        const int code = event.key.keysym.scancode;
        if (code >= 0 && code < kKeyCount)
        {
            const auto i = static_cast<std::size_t>(code);
            // A key that focusLost() has already forgotten is not reported as released when its up
            // event comes later.
            if (held[i])
            {
                released[i] = true;
            }
            held[i] = false;
        }
        break;
    }
    case SDL_TEXTINPUT:
    {
        // The field is fixed-size and zero-terminated by SDL; never read past it.
        const std::size_t size = ::strnlen(event.text.text, sizeof(event.text.text));
        if (size > 0)
        {
            // The start is taken before appending, so the stroke covers exactly the new bytes:
            // "ab" arriving after "xyz" gets 3 to 5.
            const auto begin = static_cast<std::uint32_t>(text.size());
            text.append(event.text.text, size);
            strokes.push_back({-1, false, begin, static_cast<std::uint32_t>(text.size())});
        }
        break;
    }
    case SDL_MOUSEMOTION:
        mouseX = static_cast<float>(event.motion.x);
        mouseY = static_cast<float>(event.motion.y);
        // Several motion events can arrive in a frame, so relative motion adds up while the
        // position above simply takes the latest.
        motionX += static_cast<float>(event.motion.xrel);
        motionY += static_cast<float>(event.motion.yrel);
        break;
    case SDL_MOUSEBUTTONDOWN:
    {
        const int i = buttonIndex(event.button.button);
        // Left and right together form no gesture: the second one is ignored entirely.
        if (i < 0 || (i == 0 && buttonHeld[2]) || (i == 2 && buttonHeld[0]))
        {
            break;
        }
        buttonHeld[static_cast<std::size_t>(i)] = true;
        buttonPressed[static_cast<std::size_t>(i)] = true;
        // SDL counts the clicks in a row; a third quick click also sets the flag. Only the left
        // button does so.
        if (i == 0 && event.button.clicks >= 2)
        {
            doubleClick = true;
        }
        break;
    }
    case SDL_MOUSEBUTTONUP:
    {
        const int i = buttonIndex(event.button.button);
        if (i < 0)
        {
            break;
        }
        // The release of a press that was ignored above, or forgotten at a focus loss, goes
        // unreported, so buttonReleased always follows an accepted press.
        if (buttonHeld[static_cast<std::size_t>(i)])
        {
            buttonReleased[static_cast<std::size_t>(i)] = true;
        }
        buttonHeld[static_cast<std::size_t>(i)] = false;
        break;
    }
    case SDL_MOUSEWHEEL:
    {
        const float amount = event.wheel.preciseY;
        // With a flipped wheel direction SDL delivers the opposite sign; negating it keeps
        // positive as away from the user.
        wheel += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -amount : amount;
        break;
    }
    default:
        break;
    }
}

// The up events may go to another window, so keys left held here could stay stuck. Presses already
// recorded this frame remain.
void Input::focusLost()
{
    held.fill(false);
    buttonHeld.fill(false);
    focusChanged = true;
}

void Input::focusGained()
{
    focusChanged = true;
}

bool Input::altHeld() const
{
    return held[keys::kLeftAlt] || held[keys::kRightAlt];
}

bool Input::ctrlHeld() const
{
    return held[keys::kLeftCtrl] || held[keys::kRightCtrl];
}

bool Input::shiftHeld() const
{
    return held[keys::kLeftShift] || held[keys::kRightShift];
}

// Uses the modifiers stored at the press, not the held ones, so letting go of the modifier before
// the frame ends changes nothing. The key must be from 0 to kKeyCount - 1, as it is used as an
// index directly.
bool Input::pressedWith(int key, Modifier modifier) const
{
    const auto i = static_cast<std::size_t>(key);
    return pressed[i] && (pressedModifiers[i] & modifier) != 0;
}

bool Input::chordDown(int key, Modifier modifier) const
{
    const bool modifierHeld = modifier == kAlt ? altHeld() : modifier == kCtrl ? ctrlHeld() : shiftHeld();
    // The first half covers a chord kept down over many frames, in whichever order its keys went
    // down; the second covers one tapped and let go within this frame.
    return (modifierHeld && held[static_cast<std::size_t>(key)]) || pressedWith(key, modifier);
}

// Starts from the frame without its keys and text, then replays the strokes from first up to but
// not including last. Held and released keys, mouse state and altEnterPressed stay those of the
// whole frame.
Input Input::piece(std::size_t first, std::size_t last) const
{
    Input part = withoutKeysOrText();
    for (std::size_t i = first; i < last && i < strokes.size(); ++i)
    {
        Stroke stroke = strokes[i];
        if (stroke.key >= 0)
        {
            // A flag cleared since the key came (a key the application used up) stays cleared in its piece.
            const auto key = static_cast<std::size_t>(stroke.key);
            if (!stroke.repeat && pressed[key])
            {
                part.pressed[key] = true;
                part.pressedModifiers[key] = pressedModifiers[key];
            }
            part.repeated[key] = part.repeated[key] || repeated[key];
        }
        else
        {
            // The offsets are clamped because text is a public field and may have been shortened
            // since the stroke was logged; the range then shrinks, down to empty if need be.
            const std::size_t end = std::min<std::size_t>(stroke.textEnd, text.size());
            const std::size_t begin = std::min<std::size_t>(stroke.textBegin, end);
            // The offsets are rewritten for the piece's own text: the range 2 to 4 of "abcd", as
            // the first text in a piece, becomes 0 to 2 of "cd".
            stroke.textBegin = static_cast<std::uint32_t>(part.text.size());
            part.text.append(text, begin, end - begin);
            stroke.textEnd = static_cast<std::uint32_t>(part.text.size());
        }
        part.strokes.push_back(stroke);
    }
    return part;
}

// With three parts, the first keeps the mouse events and focus change, the last the released keys,
// and the middle one neither. Without this each part would repeat them, as piece() copies them
// from the whole frame.
void Input::keepFrameEventsAtTheEnds(std::vector<Input>& parts)
{
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        Input& part = parts[i];
        if (i > 0)
        {
            part.buttonPressed.fill(false);
            part.buttonReleased.fill(false);
            part.doubleClick = false;
            part.wheel = 0.0f;
            part.motionX = 0.0f;
            part.motionY = 0.0f;
            part.focusChanged = false;
        }
        // Written as i + 1 rather than size() - 1, which would wrap around for an empty list.
        if (i + 1 < parts.size())
        {
            part.released.fill(false);
        }
    }
}

// Copies everything and then clears only what strokes can restore, so a field added to Input is
// carried into every piece unless it is cleared here.
Input Input::withoutKeysOrText() const
{
    Input part = *this;
    part.pressed.fill(false);
    part.repeated.fill(false);
    part.pressedModifiers.fill(0);
    part.text.clear();
    part.strokes.clear();
    return part;
}

} // namespace zq
