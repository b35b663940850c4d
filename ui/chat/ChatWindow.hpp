// The chat window: the log in the unframed or the framed view, its scroll bar, top-edge resizing and three view
// buttons, the pinned speakerless lines at the top left, and whisper targets picked by right-clicking a name.
#pragma once

#include "graphics/UiCanvas.hpp"
#include "ui/chat/ChatBalloons.hpp"
#include "ui/chat/ChatLog.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class Audio;
class ChatInput;
class GameData;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// A chat row's text and background colours.
struct ChatLineColours
{
    std::uint32_t text = 0;
    std::uint32_t background = 0;

    friend bool operator==(const ChatLineColours&, const ChatLineColours&) = default;
};

/// The colours of a kind; normal chat takes the default text colour. In the framed
/// view a black background becomes none, so those rows stand on the panel's backdrop.
ChatLineColours chatLineColours(ChatKind kind, std::uint32_t defaultText, bool framed);
/// Grey of brightness v with alpha a, both clamped to 0..1 and rounded to bytes.
std::uint32_t greyColour(float v, float a);

/// What the window's input step did: it took the mouse, and it picked a pinned line's speaker.
struct ChatWindowInput
{
    bool consumed = false;
    bool picked = false;
};

/// Owned by value by the world scene (and the character scene, for its messages and pinned lines). Main thread.
class ChatWindow
{
public:
    ChatWindow(TextureCache& textures, const UiCanvas& canvas, Audio& audio, const GameData& gameData);

    /// Stores the line; a normal line that passed an active filter with `alertSound` plays the whisper sound.
    void addMessage(std::string name, std::string text, ChatKind kind);
    /// A line that begins with the filter command sets the filter words and reports the result as a notice.
    void filterCommand(std::string_view line);
    /// Once per world tick: log ageing, the button fade, the blink counters and held arrows and track paging.
    void tick();
    /// Framed: at the left screen edge or beside it; unframed: the top-left corner.
    void place(bool atLeftEdge);
    void scroll(int pages);
    void cycleHeight();
    void toggleNormalChat();
    ChatWindowInput handleInput(UiMouse& mouse, bool rightHeld, bool rightPressed, const ChatBalloons::Hero& hero,
                                ChatInput& chatInput);
    /// t is the frame's interpolation factor between ticks (for the button fade).
    void draw(UiCanvas& target, const UiMouse& mouse, const ChatBalloons::Hero& hero, float t);
    void drawPinnedLines(UiCanvas& target, const ChatBalloons::Hero& hero);
    /// The rows drawn straight over the 3D view at the top left, as the next draw places them: the page rows and
    /// the filter title in the unframed view, the pinned lines in the framed one. Speech balloons keep clear of them.
    /// Fills rows anew, keeping its storage.
    void topLeftRows(std::vector<UiRect>& rows) const;

    /// The panel's height for the current rows.
    int panelHeight() const { return 40 * (log.visibleLines / 3) + 10; }

    const UiCanvas& canvas;
    Audio& audio;
    const GameData& gameData;
    const Texture* topBar = nullptr;
    const Texture* sideFrame = nullptr;
    const Texture* thumb = nullptr;
    const Texture* track = nullptr;
    const Texture* arrow = nullptr;
    const Texture* resizeGrip = nullptr;
    const Texture* chatButton = nullptr;
    const Texture* sizeButton = nullptr;
    const Texture* alphaButton = nullptr;
    ChatLog log;
    bool alertSound = false;
    int anchorX = 186;
    int anchorY = 420;
    int frameHeight = 250;
    float trackTop = 0.0f;
    float trackBottom = 0.0f;
    float thumbTop = 0.0f;
    float thumbHeight = 0.0f;
    int dragState = 0; ///< 0 none, 1 resizing by the top edge, 2 dragging the thumb
    bool pressing = false;
    float dragOffset = 0.0f;
    int arrowRepeat = 0;
    int pageRepeat = 0;
    int mouseX = 0;
    int mouseY = 0;
    bool overControls = false;
    /// The interface bar the three view buttons stand on is switched off: they neither show nor take the mouse.
    bool buttonsHidden = false;
    /// Where a list window stands over the view (the scene sets it every frame; none: empty). A row that meets it
    /// is neither drawn nor picked, since it would show beside the list or run on under it; a row elsewhere (the
    /// framed panel's, away from the list) stays.
    std::optional<UiRect> listBand;
    bool showButtons = false;
    float buttonAlpha = 0.0f;
    float previousButtonAlpha = 0.0f;
    std::int64_t selectedSerial = 0;
    int blinkA = 0;
    int blinkB = 0;

private:
    ChatTextWidth width() const;
    void click();
    bool overControlsNow(bool rightHeld, ChatInput& chatInput);
    void pressControls(UiMouse& mouse, const ChatBalloons::Hero& hero);
    void hoverNames(const ChatBalloons::Hero& hero);
    bool pickPinned(bool rightPressed, const ChatBalloons::Hero& hero, ChatInput& chatInput);
    void keepPage();
    /// -1 over the up arrow, 1 over the down arrow, 0 elsewhere (framed view only).
    int arrowAt() const;
    /// -1 on the track above the thumb, 1 below it, 2 on the thumb, 0 elsewhere (framed view only).
    int trackAt() const;
    bool pinnedShown(int index) const;
    /// Whether a row that begins at (left, top) and runs right from there is clear of the list band.
    bool rowShown(int left, int top) const;
    void drawFrame(UiCanvas& target, const UiMouse& mouse);
    void drawLine(UiCanvas& target, const ChatLine& line, int slot);
    void drawButton(UiCanvas& target, const Texture* texture, bool pressedLook, bool held, float x, float y, float w,
                    float h, float alpha, bool flipped);
    void drawButtons(UiCanvas& target, const UiMouse& mouse, const ChatBalloons::Hero& hero, float t);
};

} // namespace zq
