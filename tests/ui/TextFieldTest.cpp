// The text field: typing rules, Backspace, setText, moves and both ways of drawing with their carets.
#include "ui/TextField.hpp"

#include "core/Input.hpp"
#include "tests/ui/UiTestCanvas.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace
{

namespace keys = zq::keys;

using zq::TextField;
using zq::UiCall;

// Feeds typed text and Backspaces to a text field one frame at a time, then checks the stored
// UTF-8 together with its length, and afterwards what the field draws. Input reaches the field in
// two ways: set directly on the input object for simple frames, or sent as SDL events where the
// order of letters and Backspaces matters. Lengths and limits count code points, not bytes, so
// many cases use characters of two to four bytes. The drawing tests read the canvas's call record
// and clear it between cases, because a caret is recognised by a second text call.
std::size_t codePoints(const std::string& text)
{
    std::size_t count = 0;
    for (const char c : text)
    {
        // A UTF-8 continuation byte has the form 10xxxxxx, so counting the bytes that are not of
        // that form counts the characters. For C3 A9, C3 masks to 0xC0 and counts, A9 masks to
        // 0x80 and does not, giving 1.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

class TextFieldTest : public zq::test::UiTest
{
protected:
    // Runs one whole frame of input through the field. The Backspace flag is set without an event,
    // so there is no record of where it fell among the letters, and the field applies it before
    // the typed text.
    void type(TextField& field, std::string typed, bool backspace = false, const TextField::Accept& accept = {})
    {
        input.beginFrame();
        input.text = std::move(typed);
        input.repeated[keys::kBackspace] = backspace;
        field.handleInput(input, accept);
    }
};

TEST_F(TextFieldTest, typedTextFollowsTheLimitFilterAndCheck)
{
    const auto printable = [](char32_t c) { return c >= 32 && c <= 126; };
    // The check is given the whole text as it would become, while the filter above sees a single
    // code point. That is why they differ in effect: a filtered letter is skipped, but a refused
    // candidate ends the frame's typing.
    const auto noX = [](std::string_view candidate) { return candidate.find('x') == std::string_view::npos; };
    struct Case
    {
        const char* name;
        std::size_t maxChars;
        TextField::Filter filter;
        std::string before;
        std::string typed;
        bool backspace;
        bool useCheck;
        std::string after;
    };
    // With nine characters held and a limit of ten, "ab" adds only the a. In "abxcd" the candidate
    // "abx" is refused, so c and d are lost as well. The four-byte case holds three characters in
    // 4 + 3 + 1 = 8 bytes, and the question mark would be the fourth. A broken sequence becomes
    // U+FFFD without swallowing the byte after it, which is why the bracket survives.
    const Case cases[] = {
        {"limit stops the frame", 10, {}, "123456789", "ab", false, false, "123456789a"},
        {"control codes skipped", 10, {}, "", "a\tb\nc\x01", false, false, "abc"},
        {"0x1F is the last control code", 10, {}, "", "a\x1F b", false, false, "a b"},
        {"filter drops, later letters stay", 16, printable, "", "a\xC3\xA9z", false, false, "az"},
        {"refused candidate stops the frame", 16, {}, "", "abxcd", false, true, "ab"},
        {"backspace takes a whole code point", 16, {}, "a\xC3\xA9", "", true, false, "a"},
        {"backspace before typing", 16, {}, "ab", "c", true, false, "ac"},
        {"backspace on empty", 16, {}, "", "", true, false, ""},
        {"four-byte code points",
         3,
         {},
         "",
         "\xF0\x9F\x98\x80\xE2\x82\xAC!?",
         false,
         false,
         "\xF0\x9F\x98\x80\xE2\x82\xAC!"},
        {"broken typed text", 16, {}, "", "a\xC3(\xFF", false, false, "a\xEF\xBF\xBD(\xEF\xBF\xBD"},
        {"surrogate typed", 16, {}, "", "\xED\xA0\x80", false, false, "\xEF\xBF\xBD"},
        {"limit 0", 0, {}, "", "abc", false, false, ""},
    };
    for (const Case& c : cases)
    {
        TextField field(c.maxChars, false, c.filter);
        field.setText(c.before);
        type(field, c.typed, c.backspace, c.useCheck ? TextField::Accept(noX) : TextField::Accept());
        EXPECT_EQ(field.text, c.after) << c.name;
        // The stored length is checked apart from the text because the field keeps both, and they
        // must agree after each kind of edit.
        EXPECT_EQ(field.length, codePoints(c.after)) << c.name;
    }
}

TEST_F(TextFieldTest, aBurstOfBackspacesAndLettersIsTakenInTheOrderItCame)
{
    // One frame's events as the window delivers them: '\b' a Backspace key-down, '~' its auto-repeat, any other
    // run of characters one text event.
    const auto frame = [this](std::string_view events)
    {
        input.beginFrame();
        while (!events.empty())
        {
            SDL_Event event{};
            if (events.front() == '\b' || events.front() == '~')
            {
                event.type = SDL_KEYDOWN;
                event.key.state = SDL_PRESSED;
                event.key.repeat = events.front() == '~' ? 1 : 0;
                event.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
                events.remove_prefix(1);
            }
            else
            {
                // When no further key marker follows, find_first_of returns npos, and min cuts
                // that down to the rest of the string.
                const std::size_t size = std::min(events.find_first_of("\b~"), events.size());
                event.type = SDL_TEXTINPUT;
                events.copy(event.text.text, size);
                events.remove_prefix(size);
            }
            input.handleEvent(event);
        }
    };
    struct Case
    {
        const char* name;
        std::size_t maxChars;
        std::string before;
        std::string events;
        bool backspaceUsedUp;
        std::string after;
    };
    // A refusal at the limit lasts only until a Backspace: with room for three, "abcd" keeps abc,
    // the Backspace removes c, e then fits and f is refused, leaving "abe". In the auto-repeat
    // case "xy" grows to "xyab", and one press with three repeats removes all four letters before
    // c arrives.
    const Case cases[] = {
        {"each Backspace takes the letter typed before it", 16, "", "qwert\b\b\b\bz", false, "qz"},
        {"Backspaces before letters clear the old text first", 16, "demo", "\b\b\b\bdemo", false, "demo"},
        {"auto-repeats count one by one", 16, "xy", "ab\b~~~c", false, "c"},
        {"a Backspace after a refusal makes room again", 3, "", "abcd\bef", false, "abe"},
        {"more Backspaces than letters stop at empty", 16, "a", "\b\b\bb", false, "b"},
        {"a Backspace the application used up takes nothing", 16, "xy", "a\bb", true, "xyab"},
    };
    for (const Case& c : cases)
    {
        TextField field(c.maxChars);
        field.setText(c.before);
        frame(c.events);
        if (c.backspaceUsedUp)
        {
            // Clearing the flag stands for the application having taken the key for itself. The
            // field must then ignore the Backspaces still in the event order, yet accept the
            // letters around them, so "xy" becomes "xyab".
            input.repeated[keys::kBackspace] = false;
        }
        field.handleInput(input);
        EXPECT_EQ(field.text, c.after) << c.name;
        EXPECT_EQ(field.length, codePoints(c.after)) << c.name;
    }
}

TEST_F(TextFieldTest, setTextKeepsLeadingCodePointsAndRepairsBrokenBytes)
{
    TextField ten(10);
    ten.setText("abcdefghijklmno");
    EXPECT_EQ(ten.text, "abcdefghij");
    EXPECT_EQ(ten.length, 10u);

    TextField none(0);
    none.setText("abc");
    EXPECT_EQ(none.text, "");
    EXPECT_EQ(none.length, 0u);

    TextField repaired(10);
    repaired.setText("a\xC3\tb\x80\n");
    EXPECT_EQ(repaired.text, "a\xEF\xBF\xBD\tb\xEF\xBF\xBD\n"); // control codes are kept by setText
    // Each broken byte counts as one replacement character, so the six are a, U+FFFD, tab, b,
    // U+FFFD and newline.
    EXPECT_EQ(repaired.length, 6u);

    TextField cut(2);
    // The cut falls between characters: two of the three euro signs are kept, which is six of nine
    // bytes.
    cut.setText("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
    EXPECT_EQ(cut.text, "\xE2\x82\xAC\xE2\x82\xAC");
    EXPECT_EQ(cut.length, 2u);
}

TEST_F(TextFieldTest, appendCodePointWritesOneToFourBytes)
{
    // One string collects all four results, which also shows that each call appends and does not
    // overwrite: 1 + 2 + 3 + 4 bytes make ten.
    std::string out;
    TextField::appendCodePoint(out, U'A');
    TextField::appendCodePoint(out, U'\u00E9');
    TextField::appendCodePoint(out, U'\u20AC');
    TextField::appendCodePoint(out, U'\U0001F600');
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST_F(TextFieldTest, moveCarriesTheContentAndLeavesTheSourceEmpty)
{
    TextField source(8, true, [](char32_t c) { return c != 'q'; });
    source.setText("abc");
    TextField target;
    target = std::move(source);
    EXPECT_EQ(target.text, "abc");
    EXPECT_EQ(target.length, 3u);
    EXPECT_EQ(target.maxChars, 8u);
    EXPECT_TRUE(target.masked);
    // Typing shows that the filter moved along with the text: q is dropped and d is accepted.
    type(target, "qd");
    EXPECT_EQ(target.text, "abcd");
    EXPECT_EQ(source.text, ""); // NOLINT(bugprone-use-after-move): the moved-from state is specified
    EXPECT_EQ(source.length, 0u);
    // Only the content leaves the source. Its limit and masking stay, and its length returns to 0
    // together with the text, so it is still a consistent empty field.
    EXPECT_EQ(source.maxChars, 8u);
    EXPECT_TRUE(source.masked);
}

TEST_F(TextFieldTest, drawShowsTheTextOrStarsWithASecondLongCaretCycle)
{
    TextField field(10, true);
    field.setText("abc");
    struct Case
    {
        double time;
        bool focused;
        bool caret;
    };
    // Only the fraction of the second decides: 12.3 behaves like 0.3 and shows the caret, while
    // 0.7 hides it. Without focus there is no caret even at 0.2, a time that would otherwise show
    // it.
    const Case cases[] = {{0.2, true, true}, {0.7, true, false}, {12.3, true, true}, {0.2, false, false}};
    for (const Case& c : cases)
    {
        canvas.calls.clear();
        field.draw(canvas, 50, 60, 0xff00ff00, c.focused, c.time);
        const auto texts = callsOf(UiCall::Kind::Text);
        ASSERT_EQ(texts.size(), c.caret ? 2u : 1u) << c.time;
        EXPECT_EQ(texts[0].text, "***");
        EXPECT_FLOAT_EQ(texts[0].rect.x, 50);
        EXPECT_FLOAT_EQ(texts[0].rect.y, 60);
        EXPECT_EQ(texts[0].colour, 0xff00ff00u);
        EXPECT_EQ(texts[0].background, 0u);
        if (c.caret)
        {
            EXPECT_EQ(texts[1].text, "_");
            EXPECT_FLOAT_EQ(texts[1].rect.x, 50 + canvas.starsWidth(3)); // after the stars as they are drawn
        }
    }
}

TEST_F(TextFieldTest, drawTailKeepsTheEndThatFitsWithoutSplittingCharacters)
{
    TextField field(64);
    // The text mixes characters of one, two, three and four bytes, so a cut made by bytes would
    // soon land inside one of them.
    field.setText("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\xE2\x82\xAC caf\xC3\xA9 \xF0\x9F\x98\x80 fin");
    const float whole = canvas.textWidth(field.text);
    ASSERT_GT(whole, 40.0f);

    // Wide enough: everything is drawn.
    field.drawTail(canvas, 10, 20, 0xffd2e6ff, false, 0.0, whole + 1);
    ASSERT_EQ(canvas.calls.size(), 1u);
    EXPECT_EQ(canvas.calls[0].text, field.text);

    // Narrower limits: a suffix that starts on a character boundary, fits, and would not fit one character longer.
    for (float limit = 1.0f; limit < whole; limit += 3.0f)
    {
        canvas.calls.clear();
        field.drawTail(canvas, 10, 20, 0xffd2e6ff, false, 0.0, limit);
        // One text call is expected even when the limit is too small for any character; the tail
        // is then an empty string.
        ASSERT_EQ(canvas.calls.size(), 1u);
        const std::string& tail = canvas.calls[0].text;
        ASSERT_LE(tail.size(), field.text.size());
        EXPECT_EQ(field.text.substr(field.text.size() - tail.size()), tail);
        if (!tail.empty())
        {
            EXPECT_NE(static_cast<unsigned char>(tail[0]) & 0xC0, 0x80) << limit;
        }
        EXPECT_LE(canvas.textWidth(tail), limit) << limit;
        const std::size_t start = field.text.size() - tail.size();
        if (start > 0)
        {
            // The byte before the tail may be the last of a longer character, so the loop steps
            // back to where that character begins. For a four-byte one that takes three more
            // steps.
            std::size_t previous = start - 1;
            while (previous > 0 && (static_cast<unsigned char>(field.text[previous]) & 0xC0) == 0x80)
            {
                --previous;
            }
            // Adding the character just before the tail must exceed the limit. Together with the
            // check that the tail fits, this proves it is the longest suffix possible.
            EXPECT_GT(canvas.textWidth(field.text.substr(previous)), limit) << limit;
        }
    }
}

TEST_F(TextFieldTest, drawTailMeasuresInPixelsOfTheConfiguredFontHeight)
{
    // A 1280x960 window: two pixels per unit, and a 15-pixel face for the configured 12.
    canvas.beginFrame(1280, 960);
    ASSERT_FLOAT_EQ(canvas.fontFactor(), 15.0f / 12.0f);
    // textWidth answers in interface units, but the limit is in pixels at the configured height.
    // Two window pixels per unit, divided by the font factor of 1.25, give 1.6 such pixels per
    // unit.
    const float pixels = 2.0f / 1.25f;
    TextField field(64);
    field.setText("abcdefghijklmnopqrstuvwxyz");
    const float whole = canvas.textWidth(field.text) * pixels;
    field.drawTail(canvas, 10, 20, 0xffffffff, false, 0.0, whole + 0.01f);
    ASSERT_EQ(canvas.calls.size(), 1u);
    EXPECT_EQ(canvas.calls[0].text, field.text);
    canvas.calls.clear();
    // A limit a hair under the full width must cost exactly one letter. Leaving out either part of
    // the conversion would make the cut land elsewhere.
    field.drawTail(canvas, 10, 20, 0xffffffff, false, 0.0, whole - 0.01f);
    ASSERT_EQ(canvas.calls.size(), 1u);
    EXPECT_EQ(canvas.calls[0].text, field.text.substr(1));
}

TEST_F(TextFieldTest, drawTailCaretTogglesEveryFourHundredthsOfASecond)
{
    TextField field(10);
    field.setText("ab");
    struct Case
    {
        double time;
        bool caret;
    };
    // The caret shows while the number of whole 0.04 second steps is even: 0.03 is step 0, 0.05 is
    // step 1, 0.09 is step 2, and 1.01 is step 25, so it is hidden. The times keep clear of exact
    // multiples, where rounding could tip the result.
    const Case cases[] = {{0.0, true}, {0.03, true}, {0.05, false}, {0.09, true}, {1.01, false}};
    for (const Case& c : cases)
    {
        canvas.calls.clear();
        field.drawTail(canvas, 10, 20, 0xffffffff, true, c.time, 100);
        const auto texts = callsOf(UiCall::Kind::Text);
        ASSERT_EQ(texts.size(), c.caret ? 2u : 1u) << c.time;
        if (c.caret)
        {
            EXPECT_FLOAT_EQ(texts[1].rect.x, 10 + canvas.textWidth("ab"));
        }
    }
}

} // namespace
