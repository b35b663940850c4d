// The on-screen keypad for a vault PIN or a seven-digit number, entered with the mouse only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace zq
{

class Audio;
class GameData;
class ServerSession;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// A modal keypad whose ten digit buttons are shuffled on every opening (and between a new PIN and its
/// confirmation), so that where a click lands does not tell the digit. A plain member of the window that uses
/// it; that owner draws it in its overlay and gives it the mouse before anything else while it is open.
/// Purposes: 1 unlock with the PIN, 2 set the lock (reached from 5), 3 remove the lock, 4 a new PIN, 5 its
/// confirmation, 6 a seven-digit number that the owner takes from `enteredNumber`. Main thread only.
class NumberPad
{
public:
    static constexpr int kBack = 10;
    static constexpr int kOk = 11;
    static constexpr int kCancel = 12;

    NumberPad(TextureCache& textures, const GameData& data);

    /// Shuffles, clears the typed digits and sets the purpose; the first entry, the PIN and the entered
    /// number stay as they are.
    void open(int newPurpose);
    void draw(UiCanvas& canvas, const UiMouse& mouse) const;
    /// One frame of mouse input. While open every click is consumed. A refused entry puts the game text id
    /// to show into `message`, which is left alone otherwise.
    void handleInput(UiMouse& mouse, ServerSession& session, Audio& audio, std::optional<std::uint32_t>& message);
    /// 0..9 the digit positions, 10 Back, 11 OK, 12 Cancel, -1 none.
    int buttonAt(float x, float y) const;
    void shuffle();
    /// 7 for purposes 2, 3 and 6, else 4.
    int entryLength() const;

    const GameData* gameData = nullptr;
    const Texture* boxMiddle = nullptr; ///< Message_box1
    const Texture* boxEdge = nullptr;   ///< Message_box2
    const Texture* bar = nullptr;
    const Texture* button = nullptr;        ///< Item_box
    const Texture* buttonPressed = nullptr; ///< InventoryBox2
    const Texture* back = nullptr;
    const Texture* backHovered = nullptr;
    const Texture* backPressed = nullptr;
    const Texture* ok = nullptr;
    const Texture* okHovered = nullptr;
    const Texture* cancel = nullptr;
    const Texture* cancelHovered = nullptr;
    int purpose = 0; ///< 0 while closed
    std::array<int, 10> layout{};
    std::string typed;
    std::string firstEntry;
    std::uint16_t pin = 0;
    std::optional<std::string> enteredNumber;
    std::mt19937 random;
};

} // namespace zq
