// The chat entry line.
#include "ui/chat/ChatInput.hpp"

#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "core/Text.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiMouse.hpp"

#include <cmath>
#include <utility>

namespace zq
{

namespace
{

constexpr std::uint32_t kFieldColor = 0xffd2e6ff;

} // namespace

// The texture pointers are borrowed: this class frees none of them, so the textures must stay
// loaded for as long as the line is drawn.
ChatInput::ChatInput(TextureCache& textures)
    : left(textures.get("Interface/dialogue1.jpg", false)), right(textures.get("Interface/dialogue2.jpg", false)),
      whisperMark(textures.get("Interface/dialogue2_1.jpg", false)), message(kMessageChars, false, fitsCodePage),
      whisperName(kNameChars, false, fitsCodePage)
{
}

void ChatInput::handleInput(const Input& input, const UiCanvas& canvas)
{
    if (!open)
    {
        return;
    }
    // What was typed before a Tab of the same frame belongs to the field that had the focus then.
    input.walkPieces([](int key) { return key == keys::kTab; }, [&](const Input& piece) { typeInto(piece, canvas); },
                     [&](int) { focus = focus == 0 ? 1 : 0; });
}

bool chatLineFits(float width, float scale)
{
    return width * scale <= std::floor(180.0f * scale);
}

void ChatInput::typeInto(const Input& input, const UiCanvas& canvas)
{
    if (focus == 1)
    {
        // The name is bounded by its character limit alone; the width test below is for the
        // message.
        whisperName.handleInput(input);
        return;
    }
    const float scale = canvas.scaleX;
    message.handleInput(input,
                        [&](std::string_view candidate)
                        {
                            // Once a character found no room, a narrower one typed after it would make a line that
                            // was never typed: the line takes nothing more until it has changed (Backspace).
                            if (refusedAfter)
                            {
                                if (*refusedAfter == message.text)
                                {
                                    return false;
                                }
                                refusedAfter.reset();
                            }
                            // The caret takes room behind the text, so it is measured as part of
                            // the line.
                            std::string withCaret(candidate);
                            withCaret += '_';
                            if (chatLineFits(canvas.textWidth(withCaret), scale))
                            {
                                return true;
                            }
                            // message.text is still the line without the refused character, which
                            // is what later candidates are compared with.
                            refusedAfter = message.text;
                            return false;
                        });
}

bool ChatInput::handleClick(UiMouse& mouse, Audio& audio)
{
    if (!open || !mouse.clicked)
    {
        return false;
    }
    // Whole units make the half-open ranges below meet without a gap: the line covers x 186 to 453
    // and y 415 to 443, the area its two background halves are drawn on.
    const float x = std::floor(mouse.x);
    const float y = std::floor(mouse.y);
    if (x < 186.0f || x >= 454.0f || y < 415.0f || y >= 444.0f)
    {
        return false;
    }
    if (x < 376.0f)
    {
        focus = 0;
    }
    else if (x < 434.0f)
    {
        focus = 1;
    }
    else
    {
        whisperOn = !whisperOn;
    }
    // The click is used up here, so that whatever looks at the same mouse afterwards does not act
    // on it again.
    mouse.clicked = false;
    audio.play("Sound/iButtonClick.wav", 1.0f);
    return true;
}

std::optional<OutgoingChat> ChatInput::toggleOrSubmit()
{
    if (open && message.length >= 1)
    {
        // The text has to be copied out before the field is emptied. The whisper name is kept in
        // its field for the next line, even when whispering is off and the target goes out empty.
        OutgoingChat line{message.text, whisperOn ? whisperName.text : std::string()};
        message.setText({});
        refusedAfter.reset();
        open = false;
        focus = 0;
        return line;
    }
    open = !open;
    focus = 0;
    return std::nullopt;
}

void ChatInput::close()
{
    // A line put away is abandoned: kept, it would go out in front of the next line typed, and its refused
    // letter would keep refusing what is typed then. The whisper name stays, as it does after a sent line.
    message.setText({});
    refusedAfter.reset();
    open = false;
    focus = 0;
}

std::optional<std::string> ChatInput::stepRecentName(int direction, std::string_view currentName)
{
    // A direction of 0 counts as a step down. A step past either end returns before anything is
    // stored, so the typed name and the slot stay as they were.
    const int next = direction < 0 ? recentIndex - 1 : recentIndex + 1;
    if (next < 0 || next >= static_cast<int>(recentNames.size()))
    {
        return std::nullopt;
    }
    // The store must come before the index moves. From slot 2, a step up saves the typed name in
    // slot 2, makes slot 1 current and returns the name held there.
    recentNames[static_cast<std::size_t>(recentIndex)].assign(currentName);
    recentIndex = next;
    return recentNames[static_cast<std::size_t>(next)];
}

bool ChatInput::cycleWhisperTarget(int direction)
{
    const std::optional<std::string> name = stepRecentName(direction, whisperName.text);
    if (!name)
    {
        return false;
    }
    whisperName.setText(*name);
    return true;
}

void ChatInput::setWhisperTarget(std::string_view name)
{
    whisperName.setText(name);
}

void ChatInput::draw(UiCanvas& canvas, double time) const
{
    if (!open)
    {
        return;
    }
    UiRect half{0.0f, 0.0f, 133.0f, 29.0f};
    canvas.drawImage(left, 186.0f, 415.0f, 134.0f, 29.0f, 0xffffffff, half, 0);
    UiRect otherHalf{0.0f, 0.0f, 133.0f, 29.0f};
    canvas.drawImage(right, 320.0f, 415.0f, 134.0f, 29.0f, 0xffffffff, otherHalf, 0);
    for (int i = 0; i < static_cast<int>(recentNames.size()); ++i)
    {
        const std::string& name = recentNames[static_cast<std::size_t>(i)];
        // The current slot is left out because the editable name field is drawn in its place. The
        // others stand 15 units apart around it: the slot before at y 407, the one after at y 437.
        if (i != recentIndex && !name.empty())
        {
            canvas.drawText(376.0f, 422.0f + 15.0f * static_cast<float>(i - recentIndex), name, 0xffc8c8c8, 0x64000000);
        }
    }
    if (whisperOn)
    {
        UiRect mark{0.0f, 0.0f, 15.0f, 16.0f};
        canvas.drawImage(whisperMark, 432.0f, 420.0f, 15.0f, 16.0f, 0xffffffff, mark, 0);
    }
    const float scale = canvas.scaleX;
    message.drawTail(canvas, 191.0f, 422.0f, kFieldColor, focus == 0, time,
                     std::floor(180.0f * scale) / canvas.fontFactor());
    whisperName.drawTail(canvas, 376.0f, 422.0f, kFieldColor, focus == 1, time, std::floor(50.0f * scale));
}

} // namespace zq
