// Keyboard and mouse state of one frame, filled by the window's event pump.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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
    std::string text; ///< UTF-8 typed this frame, in order
    bool doubleClick = false;
    std::array<bool, kButtonCount> buttonHeld{};
    float mouseX = 0.0f; ///< last position, window coordinates
    float mouseY = 0.0f;
    float motionX = 0.0f; ///< relative motion summed over the frame
    float motionY = 0.0f;
    float wheel = 0.0f; ///< vertical wheel steps this frame, positive away from the user
};

} // namespace zq
