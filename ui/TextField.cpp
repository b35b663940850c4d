// The text field: typing, Backspace, setting and drawing.
#include "ui/TextField.hpp"

#include "core/Input.hpp"
#include "graphics/FontRaster.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/Utf8Bytes.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zq
{

namespace
{

// Edits and draws one line of UTF-8 text whose limit counts code points, not bytes. handleInput
// replays the frame's strokes through eraseLast and type, while setText replaces the content
// directly. All of them keep text and length in step, so the limit check and the masked view can
// use length without decoding again. Drawing turns this state into a visible string, stars for a
// masked field, and measures it to place the caret.
constexpr char32_t kReplacement = 0xFFFD;

using utf8bytes::isContinuation;

// Decodes from the start, so the cost grows with the text. The loop ends only because decodeUtf8
// moves position on with each call.
std::size_t countCodePoints(std::string_view text)
{
    std::size_t count = 0;
    std::size_t position = 0;
    while (position < text.size())
    {
        decodeUtf8(text, position);
        ++count;
    }
    return count;
}

} // namespace

char32_t decodeTextCodePoint(std::string_view text, std::size_t& position)
{
    const std::int32_t value = decodeUtf8(text, position);
    // Tested while still signed, so that a negative result cannot become a huge code point in the
    // cast. Surrogates have no valid UTF-8 form and would spoil the text once appended.
    if (value < 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    {
        return kReplacement;
    }
    return static_cast<char32_t>(value);
}

TextField::TextField(std::size_t limit, bool mask, Filter accepted)
    : maxChars(limit), masked(mask), filter(std::move(accepted))
{
}

TextField::TextField(TextField&& other) noexcept
    : maxChars(other.maxChars), masked(other.masked), filter(other.filter), text(std::move(other.text)),
      length(other.length)
{
    // A moved-from string is valid but its content is unspecified; clearing it makes it agree with
    // length 0.
    other.text.clear();
    other.length = 0;
}

TextField& TextField::operator=(TextField&& other) noexcept
{
    // Without this test, assigning a field to itself would reach the clear below and lose its
    // text.
    if (this != &other)
    {
        maxChars = other.maxChars;
        masked = other.masked;
        filter = other.filter;
        text = std::move(other.text);
        length = other.length;
        other.text.clear();
        other.length = 0;
    }
    return *this;
}

void TextField::appendCodePoint(std::string& out, char32_t codePoint)
{
    const auto cp = static_cast<std::uint32_t>(codePoint);
    if (cp < 0x80)
    {
        out.push_back(static_cast<char>(cp));
    }
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        // U+20AC shows the split: 0x20AC >> 12 is 2, giving E2; the middle six bits are 2, giving
        // 82; the low six are 0x2C, giving AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | ((cp >> 18) & 0x07)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void TextField::handleInput(const Input& input, const Accept& accept)
{
    if (input.strokes.empty())
    {
        // An input filled by hand: its Backspace, then its text.
        if (input.repeated[keys::kBackspace])
        {
            eraseLast();
        }
        type(input.text, accept);
        return;
    }
    // Backspaces and letters in the order they came: each Backspace of a quick burst takes one character, and one
    // typed after letters takes the last of them, not one typed before them. A Backspace the application used up
    // (its flag cleared) takes nothing.
    const bool erasing = input.repeated[keys::kBackspace];
    // Once text is refused, later letters are skipped until a Backspace makes room. With a limit
    // of 3 and "abc" held, the strokes d, Backspace, e give "abe": d is refused, c goes, e fits.
    bool refused = false;
    for (const Input::Stroke& stroke : input.strokes)
    {
        if (stroke.key == keys::kBackspace)
        {
            if (erasing && eraseLast())
            {
                refused = false;
            }
        }
        else if (stroke.key < 0 && !refused)
        {
            // Clamping end to the text and begin to end keeps substr in range and the unsigned
            // difference from wrapping.
            const std::size_t end = std::min<std::size_t>(stroke.textEnd, input.text.size());
            const std::size_t begin = std::min<std::size_t>(stroke.textBegin, end);
            refused = !type(std::string_view(input.text).substr(begin, end - begin), accept);
        }
    }
}

bool TextField::eraseLast()
{
    if (text.empty())
    {
        return false;
    }
    std::size_t cut = text.size() - 1;
    // Steps back to the lead byte so that a character goes as a whole: for C3 A9 the cut moves
    // from A9 to C3 and both bytes are dropped.
    while (cut > 0 && isContinuation(text[cut]))
    {
        --cut;
    }
    text.resize(cut);
    // A recount, unlike subtracting one, also puts length right when an owner has written to the
    // public text directly.
    length = countCodePoints(text);
    return true;
}

bool TextField::type(std::string_view typed, const Accept& accept)
{
    std::size_t position = 0;
    while (position < typed.size())
    {
        // Tested before decoding, so a full field stops at whatever comes next, even a code point
        // that would have been skipped.
        if (length >= maxChars)
        {
            return false;
        }
        const char32_t codePoint = decodeTextCodePoint(typed, position);
        if (codePoint < 32)
        {
            continue;
        }
        if (filter && !filter(codePoint))
        {
            continue;
        }
        // The check must see the whole result, so it is built in a copy; a refusal then leaves
        // text and length untouched.
        std::string candidate = text;
        appendCodePoint(candidate, codePoint);
        if (accept && !accept(candidate))
        {
            return false;
        }
        text = std::move(candidate);
        ++length;
    }
    return true;
}

void TextField::setText(std::string_view value)
{
    // The old text goes before value is read, so value must not be a view of this field's own
    // text.
    text.clear();
    length = 0;
    std::size_t position = 0;
    while (position < value.size() && length < maxChars)
    {
        appendCodePoint(text, decodeTextCodePoint(value, position));
        ++length;
    }
}

std::string TextField::shown() const
{
    // One star per code point. Each is a single byte, so the size of this string serves as the
    // star count when measuring and drawing.
    return masked ? std::string(length, '*') : text;
}

float TextField::shownWidth(const UiCanvas& canvas, std::string_view visible) const
{
    return masked ? canvas.starsWidth(visible.size()) : canvas.textWidth(visible);
}

void TextField::drawShown(UiCanvas& canvas, float x, float y, std::string_view visible, std::uint32_t color) const
{
    if (masked)
    {
        canvas.drawStars(x, y, visible.size(), color);
    }
    else
    {
        canvas.drawText(x, y, visible, color);
    }
}

void TextField::draw(UiCanvas& canvas, float x, float y, std::uint32_t color, bool focused, double time) const
{
    const std::string visible = shown();
    drawShown(canvas, x, y, visible, color);
    if (focused && std::fmod(time, 1.0) < 0.5)
    {
        canvas.drawText(x + shownWidth(canvas, visible), y, "_", color);
    }
}

void TextField::drawTail(UiCanvas& canvas, float x, float y, std::uint32_t color, bool focused, double time,
                         float maxWidth) const
{
    const std::string visible = shown();
    std::string_view tail = visible;
    const float toPixels = canvas.scaleX / canvas.fontFactor();
    // Each pass drops one whole character from the front and measures again. If not even the last
    // one fits, the tail ends up empty and only the caret can appear, at x.
    while (!tail.empty() && shownWidth(canvas, tail) * toPixels > maxWidth)
    {
        std::size_t drop = 1;
        while (drop < tail.size() && isContinuation(tail[drop]))
        {
            ++drop;
        }
        tail.remove_prefix(drop);
    }
    drawShown(canvas, x, y, tail, color);
    // Even steps show the caret: 0.09 s falls in step 2 and shows it, 0.13 s in step 3 and hides
    // it.
    if (focused && static_cast<std::int64_t>(time / 0.04) % 2 == 0)
    {
        canvas.drawText(x + shownWidth(canvas, tail), y, "_", color);
    }
}

} // namespace zq
