// The chat entry line of the world scene: a message field, a whisper-name field with its on/off mark and a
// short list of saved whisper names.
#pragma once

#include "ui/TextField.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zq
{

class Audio;
class Input;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// A submitted line: the message (UTF-8) and the whisper target (empty when whispering is off).
struct OutgoingChat
{
    std::string text;
    std::string whisperTarget;

    friend bool operator==(const OutgoingChat&, const OutgoingChat&) = default;
};

/// Whether a message with its caret, `width` interface units wide, fits the line's box on a canvas of horizontal
/// scale `scale`: at most floor(180 x scale) pixels, the limit itself included.
bool chatLineFits(float width, float scale);

/// Owned by value by the world scene; main thread only. Enter opens it and a second Enter hands the line out.
class ChatInput
{
public:
    static constexpr std::size_t kMessageChars = 59;
    static constexpr std::size_t kNameChars = 10;

    explicit ChatInput(TextureCache& textures);

    /// While open: the focused field takes the frame's keys, and each Tab switches the focus, in the order they
    /// came. The message stops taking characters once it and the caret would pass 180 units, and once one was
    /// refused for that it takes no more until the message has changed otherwise.
    void handleInput(const Input& input, const UiCanvas& canvas);
    /// A click on the open line: the message part, the name part, or the whisper mark from x 434; the click is
    /// used and the click sound plays.
    bool handleClick(UiMouse& mouse, Audio& audio);
    /// With a message on the open line: hands it out, empties the message and closes. Otherwise opens or
    /// closes. The focus returns to the message either way.
    std::optional<OutgoingChat> toggleOrSubmit();
    /// Puts the line away unsent and discards the message: the next opening starts empty.
    void close();
    /// Up (-1) or Down (+1) through the saved names; true when the name field changed.
    bool cycleWhisperTarget(int direction);
    void setWhisperTarget(std::string_view name);
    /// Stores the current name in the current slot and yields the next slot's name; none past either end.
    std::optional<std::string> stepRecentName(int direction, std::string_view currentName);
    void draw(UiCanvas& canvas, double time) const;

    const Texture* left = nullptr;
    const Texture* right = nullptr;
    const Texture* whisperMark = nullptr;
    TextField message;
    TextField whisperName;
    std::array<std::string, 5> recentNames;
    int recentIndex = 2;
    bool open = false;
    int focus = 0; ///< 0 the message, 1 the whisper name
    bool whisperOn = true;
    /// The message as it stood when a character was refused for want of room; none since it changed.
    std::optional<std::string> refusedAfter;

private:
    void typeInto(const Input& input, const UiCanvas& canvas);
};

} // namespace zq
