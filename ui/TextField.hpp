// The single-line text entry of the whole interface: UTF-8 text limited to a number of code points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zq
{

class Input;
class UiCanvas;

/// Takes typed text and Backspace, can refuse code points through `filter` and whole results through the
/// caller's check, and draws itself with a blinking caret. It has no position or focus of its own: the owner
/// says where to draw it and whether it has the focus. Main thread only.
///
/// Invariant: `length` <= `maxChars`, and text filled by the field's own operations is valid UTF-8 of exactly
/// `length` code points.
class TextField
{
public:
    /// Gets each typed code point; false drops it. Empty: every code point of 32 and above is taken.
    using Filter = std::function<bool(char32_t)>;
    /// Gets the whole text a typed code point would make; false drops it and the rest of the frame's text up to a
    /// Backspace that takes a character.
    using Accept = std::function<bool(std::string_view)>;

    explicit TextField(std::size_t maxChars = 0, bool masked = false, Filter filter = {});
    /// Moves carry every field; the source keeps its limit, mask and filter and is left empty.
    TextField(TextField&& other) noexcept;
    TextField& operator=(TextField&& other) noexcept;
    TextField(const TextField&) = default;
    TextField& operator=(const TextField&) = default;
    ~TextField() = default;

    /// This frame's Backspaces (auto-repeats included) and typed text in the order they came; an input filled by
    /// hand, without strokes, gives its Backspace first and then its text.
    void handleInput(const Input& input, const Accept& accept = {});
    /// The leading code points of value, at most `maxChars`; neither the filter nor the control-code rule applies.
    void setText(std::string_view value);
    /// The whole shown text at (x, y) with a caret during the first half of every second.
    void draw(UiCanvas& canvas, float x, float y, std::uint32_t color, bool focused, double time) const;
    /// Only the end of the shown text that fits maxWidth pixels of the font at its configured height, with a
    /// caret that toggles every 0.04 s.
    void drawTail(UiCanvas& canvas, float x, float y, std::uint32_t color, bool focused, double time,
                  float maxWidth) const;

    /// The code point in UTF-8: one to four bytes.
    static void appendCodePoint(std::string& out, char32_t codePoint);

    std::size_t maxChars = 0;
    bool masked = false;
    Filter filter;
    std::string text;
    std::size_t length = 0;

private:
    std::string shown() const;
    // The shown text's width and drawing: a masked field's stars are the face's mask stars, sized to its letters.
    float shownWidth(const UiCanvas& canvas, std::string_view visible) const;
    void drawShown(UiCanvas& canvas, float x, float y, std::string_view visible, std::uint32_t color) const;
    /// Takes the last code point off; false when there was none.
    bool eraseLast();
    /// Types the code points the filter takes; false once one is refused for the limit or by `accept`.
    bool type(std::string_view typed, const Accept& accept);
};

/// The code point at position, which moves past the bytes used. Broken sequences, surrogates and values past
/// U+10FFFF give U+FFFD, so that what is appended again is valid UTF-8.
char32_t decodeTextCodePoint(std::string_view text, std::size_t& position);

} // namespace zq
