// Keyboard and mouse state of one frame, filled by the window's event pump.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

namespace zq
{

/// The SDL scancodes of the keys the interface acts on by name.
namespace keys
{
inline constexpr int kReturn = 40;
inline constexpr int kEscape = 41;
inline constexpr int kBackspace = 42;
inline constexpr int kTab = 43;
inline constexpr int kSpace = 44;
inline constexpr int kPrintScreen = 70;
inline constexpr int kPageUp = 75;
inline constexpr int kPageDown = 78;
inline constexpr int kDown = 81;
inline constexpr int kUp = 82;
inline constexpr int kKeypadEnter = 88;
inline constexpr int kLeftCtrl = 224;
inline constexpr int kLeftShift = 225;
inline constexpr int kLeftAlt = 226;
inline constexpr int kRightCtrl = 228;
inline constexpr int kRightShift = 229;
inline constexpr int kRightAlt = 230;
/// A letter key, 'A' to 'Z' (any other character does not compile).
consteval int letter(char upper)
{
    return upper >= 'A' && upper <= 'Z' ? 4 + (upper - 'A') : throw "keys::letter takes 'A' to 'Z'";
}
/// A digit key of the top row, 0 to 9 (numbered 1 to 9, then 0).
constexpr int digit(int value)
{
    return value == 0 ? 39 : 29 + value;
}
/// A function key, F1 to F12 (any other number does not compile).
consteval int function(int number)
{
    return number >= 1 && number <= 12 ? 57 + number : throw "keys::function takes 1 to 12";
}
} // namespace keys

/// Keys are indexed by SDL scancode; buttons 0 left, 1 middle, 2 right. Per-frame fields are cleared by
/// beginFrame(); held keys and buttons stay until their up event or a focus loss. Main thread only.
class Input
{
public:
    static constexpr int kKeyCount = 512;
    static constexpr int kButtonCount = 3;

    /// One key that went down (a first press or an auto-repeat) or one piece of typed text.
    struct Stroke
    {
        std::int16_t key = -1;       ///< the scancode of a key-down; -1 for typed text
        bool repeat = false;         ///< the key-down is an auto-repeat
        std::uint32_t textBegin = 0; ///< typed text: its bytes [textBegin, textEnd) of `text`
        std::uint32_t textEnd = 0;
    };

    /// Modifier bits of `pressedModifiers`; either side of the key counts.
    enum Modifier : std::uint8_t
    {
        kAlt = 1,
        kCtrl = 2,
        kShift = 4,
    };

    /// Clears the per-frame fields.
    void beginFrame();
    /// Folds one keyboard, text, mouse button, motion or wheel event into the state; other events are ignored.
    /// A left press while the right button is held, and a right press while the left is held, are ignored.
    void handleEvent(const SDL_Event& event);
    /// Forgets held keys and buttons without reporting them released.
    void focusLost();
    /// Marks the frame as one in which the window got the keyboard's focus.
    void focusGained();
    /// Left or right Alt is held.
    bool altHeld() const;
    /// Left or right Ctrl is held.
    bool ctrlHeld() const;
    /// Left or right Shift is held.
    bool shiftHeld() const;
    /// The key went down this frame while the modifier was down.
    bool pressedWith(int key, Modifier modifier) const;
    /// The key and the modifier are both held, or the key went down this frame while the modifier was down: a
    /// chord tapped within one frame (both keys already up again) still counts.
    bool chordDown(int key, Modifier modifier) const;
    /// Walks the frame's keys and typed text in the order they came, cut at each first press (not an auto-repeat)
    /// of a key for which `cutsAt(key)` holds and that is still marked pressed: `onPiece` gets the part before
    /// the first cut, `onCut` that key, `onPiece` the part up to the next cut, and so on, so `onPiece` runs once
    /// more than `onCut`. A piece is an Input whose pressed, repeated and modifier flags and text are only its
    /// own; every other field is the whole frame's. A frame without such a key is one piece, the frame itself.
    /// An Input filled by hand, without strokes, counts its text and its other keys before its cut keys.
    template <typename CutsAt, typename OnPiece, typename OnCut>
    void walkPieces(CutsAt&& cutsAt, OnPiece&& onPiece, OnCut&& onCut) const;
    /// The frame as the frames it would have come in typed slowly: each first press of a key for which
    /// `cutsAt(key)` holds in a frame of its own, and the strokes between two of them in one, in order (pieces as
    /// walkPieces makes them). The mouse's presses, wheel and motion and the focus change go with the first, the
    /// keys let go with the last. Empty when the frame has no such key, or that key alone, or no strokes.
    template <typename CutsAt> std::vector<Input> typedApart(CutsAt&& cutsAt) const;

    std::array<bool, kKeyCount> held{};
    std::array<bool, kKeyCount> pressed{};  ///< went down this frame (auto-repeat not counted)
    std::array<bool, kKeyCount> released{}; ///< went up this frame after being held
    std::array<bool, kKeyCount> repeated{}; ///< a key-down arrived this frame, first press or auto-repeat
    /// Per key that went down this frame: the modifiers (Modifier bits) that were down when it did. Read this, not
    /// the held modifiers, for a key's chord: at a low frame rate a quick one is let go before the frame's end.
    std::array<std::uint8_t, kKeyCount> pressedModifiers{};
    std::array<bool, kButtonCount> buttonPressed{};
    std::array<bool, kButtonCount> buttonReleased{};
    /// Return or keypad Enter went down this frame with Alt down: taken from the key event itself, so an Alt let go
    /// before the frame's end (a quick Alt+Enter at a low frame rate) still counts.
    bool altEnterPressed = false;
    /// The window lost or got the keyboard's focus this frame. SDL reports a key held across the change as let go
    /// just before the loss and as pressed just after the gain (an Alt+Tab away and back): no player's press or
    /// release of it.
    bool focusChanged = false;
    std::string text; ///< UTF-8 typed this frame, in order
    /// This frame's key-downs and typed text in the order SDL delivered them: a key's letters and the Enter or
    /// Tab between them keep their places, which the per-key flags and `text` alone lose.
    std::vector<Stroke> strokes;
    bool doubleClick = false;
    std::array<bool, kButtonCount> buttonHeld{};
    float mouseX = 0.0f; ///< last position, window coordinates
    float mouseY = 0.0f;
    float motionX = 0.0f; ///< relative motion summed over the frame
    float motionY = 0.0f;
    float wheel = 0.0f; ///< vertical wheel steps this frame, positive away from the user

private:
    /// Strokes [first, last) as a piece of the frame (see walkPieces).
    Input piece(std::size_t first, std::size_t last) const;
    /// The frame without its per-frame key flags and text: the piece that follows a cut in an Input filled by hand.
    Input withoutKeysOrText() const;
    /// Leaves the mouse's presses, wheel and motion and the focus change to the first part, the keys let go to the
    /// last, so that a frame typed apart has each of them once.
    static void keepFrameEventsAtTheEnds(std::vector<Input>& parts);
};

template <typename CutsAt, typename OnPiece, typename OnCut>
void Input::walkPieces(CutsAt&& cutsAt, OnPiece&& onPiece, OnCut&& onCut) const
{
    const auto cuts = [&](int key)
    { return key >= 0 && key < kKeyCount && pressed[static_cast<std::size_t>(key)] && cutsAt(key); };
    if (strokes.empty())
    {
        bool any = false;
        for (int key = 0; key < kKeyCount && !any; ++key)
        {
            any = cuts(key);
        }
        if (!any)
        {
            onPiece(*this);
            return;
        }
        Input before = *this;
        for (int key = 0; key < kKeyCount; ++key)
        {
            if (cuts(key))
            {
                const auto i = static_cast<std::size_t>(key);
                before.pressed[i] = false;
                before.repeated[i] = false;
                before.pressedModifiers[i] = 0;
            }
        }
        onPiece(static_cast<const Input&>(before));
        const Input after = withoutKeysOrText();
        for (int key = 0; key < kKeyCount; ++key)
        {
            if (cuts(key))
            {
                onCut(key);
                onPiece(after);
            }
        }
        return;
    }
    std::size_t first = 0;
    bool cut = false;
    for (std::size_t i = 0; i < strokes.size(); ++i)
    {
        if (!strokes[i].repeat && cuts(strokes[i].key))
        {
            const Input part = piece(first, i);
            onPiece(part);
            onCut(static_cast<int>(strokes[i].key));
            first = i + 1;
            cut = true;
        }
    }
    if (cut)
    {
        const Input part = piece(first, strokes.size());
        onPiece(part);
    }
    else
    {
        onPiece(*this);
    }
}

template <typename CutsAt> std::vector<Input> Input::typedApart(CutsAt&& cutsAt) const
{
    const auto cutAt = [&](const Stroke& stroke)
    {
        return !stroke.repeat && stroke.key >= 0 && stroke.key < kKeyCount &&
               pressed[static_cast<std::size_t>(stroke.key)] && cutsAt(static_cast<int>(stroke.key));
    };
    std::vector<Input> parts;
    if (strokes.size() < 2 || std::none_of(strokes.begin(), strokes.end(), cutAt))
    {
        return parts;
    }
    std::size_t first = 0;
    for (std::size_t i = 0; i < strokes.size(); ++i)
    {
        if (cutAt(strokes[i]))
        {
            if (i > first)
            {
                parts.push_back(piece(first, i));
            }
            parts.push_back(piece(i, i + 1));
            first = i + 1;
        }
    }
    if (first < strokes.size())
    {
        parts.push_back(piece(first, strokes.size()));
    }
    keepFrameEventsAtTheEnds(parts);
    return parts;
}

} // namespace zq
