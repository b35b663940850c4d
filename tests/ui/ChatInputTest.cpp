// The chat entry line on the recorded canvas: opening and submitting, the whisper target, the 180-unit stop
// and the code-page filter, saved names, click zones, Tab and drawing.
#include "ui/chat/ChatInput.hpp"

#include "core/Input.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "ui/UiMouse.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace
{

namespace keys = zq::keys;

using zq::ChatInput;
using zq::OutgoingChat;
using zq::UiCall;
using zq::test::sameRect;

const std::string kInputClick = "Sound/iButtonClick.wav";

class ChatInputTest : public zq::test::UiTest
{
protected:
    /// One frame's keys as SDL delivers them: a Tab first when asked, then the text, with a Backspace before it.
    void type(const std::string& text, bool tab = false, bool backspace = false)
    {
        input.beginFrame();
        if (tab)
        {
            input.handleEvent(keyDown(SDL_SCANCODE_TAB));
        }
        if (backspace)
        {
            input.handleEvent(keyDown(SDL_SCANCODE_BACKSPACE));
        }
        typeText(text);
        chat.handleInput(input, canvas);
    }

    static SDL_Event keyDown(SDL_Scancode code)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.scancode = code;
        return event;
    }

    /// Text events of at most 31 bytes, as SDL cuts longer ones.
    void typeText(std::string_view text)
    {
        while (!text.empty())
        {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            const std::size_t size = std::min<std::size_t>(text.size(), sizeof(event.text.text) - 1);
            text.copy(event.text.text, size);
            input.handleEvent(event);
            text.remove_prefix(size);
        }
    }

    ChatInput chat{textures};
};

TEST_F(ChatInputTest, enterOpensSubmitsAndClosesEmptyLines)
{
    EXPECT_EQ(chat.toggleOrSubmit(), std::nullopt);
    EXPECT_TRUE(chat.open);
    EXPECT_EQ(chat.toggleOrSubmit(), std::nullopt); // empty message: closes
    EXPECT_FALSE(chat.open);

    chat.toggleOrSubmit();
    type("hello");
    chat.setWhisperTarget("Friendname12");
    EXPECT_EQ(chat.whisperName.text, "Friendname");
    EXPECT_EQ(chat.toggleOrSubmit(), (OutgoingChat{"hello", "Friendname"}));
    EXPECT_FALSE(chat.open);
    EXPECT_EQ(chat.message.text, "");
    EXPECT_EQ(chat.whisperName.text, "Friendname"); // the name stays

    chat.toggleOrSubmit();
    type("again");
    chat.whisperOn = false;
    EXPECT_EQ(chat.toggleOrSubmit(), (OutgoingChat{"again", ""}));
}

TEST_F(ChatInputTest, openingTypesNothingItself)
{
    // The scene hands the line the letters typed after the opening Enter; opening alone types nothing.
    chat.toggleOrSubmit();
    EXPECT_TRUE(chat.open);
    EXPECT_EQ(chat.message.text, "");
    type("next");
    EXPECT_EQ(chat.message.text, "next");
}

TEST_F(ChatInputTest, messageStopsAt180UnitsAndTakesOnlyCodePageCharacters)
{
    chat.toggleOrSubmit();
    type(std::string(59, 'W'));
    EXPECT_LT(chat.message.length, 59u);
    EXPECT_GT(chat.message.length, 0u);
    EXPECT_LE(canvas.textWidth(chat.message.text + "_"), 180.0f);
    EXPECT_GT(canvas.textWidth(chat.message.text + "W_"), 180.0f);

    chat.message.setText({});
    type("a\xD0\x96\xC3\xA9\xE2\x82\xAC"
         "b"); // Cyrillic Zhe is dropped; e-acute and the euro sign fit
    EXPECT_EQ(chat.message.text, "a\xC3\xA9\xE2\x82\xAC"
                                 "b");

    chat.message.setText({});
    type(std::string(70, 'i')); // narrow letters: the 59 code points stop first
    EXPECT_EQ(chat.message.length, 59u);
}

TEST_F(ChatInputTest, theStopHugs180UnitsAtEveryScale)
{
    // Wide letters first, all of them taken, then narrow dots up to the stop: the line with its caret is within
    // 180 units, and one more dot would pass them. The limit is 180 interface units also on a window twice as
    // large.
    for (const int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        canvas.beginFrame(640 * scale, 480 * scale);
        ChatInput line{textures};
        line.toggleOrSubmit();
        const auto typeLetters = [&](const std::string& letters)
        {
            input.beginFrame();
            input.text = letters;
            line.handleInput(input, canvas);
        };
        while (canvas.textWidth(line.message.text + "WW_") * static_cast<float>(scale) <=
               std::floor(180.0f * static_cast<float>(scale)))
        {
            typeLetters("W");
        }
        ASSERT_GT(line.message.length, 10u);
        typeLetters(std::string(40, '.'));
        EXPECT_LT(line.message.length, 59u);
        EXPECT_EQ(line.message.text.back(), '.');
        EXPECT_LE(canvas.textWidth(line.message.text + "_"), 180.0f);
        EXPECT_GT(canvas.textWidth(line.message.text + "._"), 180.0f);
    }
}

// The line takes a letter that brings it exactly to its limit, and none that passes it; the limit is whole pixels.
TEST(ChatLineFits, theLimitItselfFitsInWholePixelsAtEveryScale)
{
    struct Case
    {
        float width;
        float scale;
        bool fits;
    };
    for (const Case c : {Case{180.0f, 1.0f, true}, Case{std::nextafter(180.0f, 181.0f), 1.0f, false},
                         Case{180.0f, 1.5f, true}, Case{180.5f, 1.5f, false}, Case{179.5f, 1.25f, true},
                         // 645 pixels wide: 180 units are 181.4 pixels, past the 181 whole ones.
                         Case{180.0f, 645.0f / 640.0f, false}, Case{179.5f, 645.0f / 640.0f, true}})
    {
        EXPECT_EQ(zq::chatLineFits(c.width, c.scale), c.fits) << c.width << " at " << c.scale;
    }
}

TEST_F(ChatInputTest, aCharacterRefusedForRoomStopsTheRestOfTheTypingUntilTheLineChanges)
{
    // Full of wide letters, a W finds no room; a narrower letter typed after it, in the same frame or a later
    // one, would make a line that was never typed. Backspace, or a new line, makes room again.
    struct Case
    {
        const char* what;
        std::vector<std::string> frames; ///< after the line was filled and refused a W
        bool backspaceFirst;             ///< the first of those frames starts with a Backspace
        std::string tail;                ///< what the message ends with then
    };
    const Case cases[] = {
        {"a narrower letter in the same frame", {"W."}, false, "W"},
        {"a narrower letter in the next frame", {"", "."}, false, "W"},
        {"after a Backspace the narrower letter fits", {"."}, true, "."},
        {"after a Backspace a wide letter is refused and stops the rest again", {"WW", "."}, true, "W"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        chat = ChatInput{textures};
        chat.toggleOrSubmit();
        type(std::string(59, 'W'));
        const std::string full = chat.message.text;
        ASSERT_LT(chat.message.length, 59u);
        ASSERT_LE(canvas.textWidth(full + "._"), 180.0f) << "a dot would fit where the W did not";
        bool first = true;
        for (const std::string& letters : c.frames)
        {
            type(letters, false, first && c.backspaceFirst);
            first = false;
        }
        EXPECT_TRUE(chat.message.text.ends_with(c.tail)) << chat.message.text;
        EXPECT_LE(chat.message.text.size(), full.size());
    }

    // The line sent, the same letters typed again are a new typing: the dot after them is taken.
    const std::string full = chat.message.text;
    ASSERT_TRUE(chat.toggleOrSubmit().has_value());
    chat.toggleOrSubmit();
    type(full + ".");
    EXPECT_EQ(chat.message.text, full + ".");
}

TEST_F(ChatInputTest, aLinePutAwayUnsentIsDiscardedWithItsRefusedLetter)
{
    // Kept, a short draft went out in front of the next line typed ("abc~party hello" in public), and a full one
    // that had refused a letter refused everything typed after the next opening. The whisper name stays.
    struct Case
    {
        const char* what;
        std::string draft;
    };
    const Case cases[] = {{"a short draft", "abc"}, {"a draft that refused a letter for room", std::string(59, 'W')}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        chat = ChatInput{textures};
        chat.setWhisperTarget("Friend");
        chat.toggleOrSubmit();
        type(c.draft);
        ASSERT_FALSE(chat.message.text.empty());
        chat.close();
        EXPECT_FALSE(chat.open);
        chat.toggleOrSubmit();
        EXPECT_EQ(chat.message.text, "");
        type("/move Town");
        EXPECT_EQ(chat.toggleOrSubmit(), (OutgoingChat{"/move Town", "Friend"}));
    }
}

TEST_F(ChatInputTest, tabSwitchesFocusOnlyWhileOpen)
{
    type("x", true);
    EXPECT_EQ(chat.focus, 0);
    EXPECT_EQ(chat.message.text, "");
    chat.toggleOrSubmit();
    type("Name", true);
    EXPECT_EQ(chat.focus, 1);
    EXPECT_EQ(chat.whisperName.text, "Name");
    type("!", true);
    EXPECT_EQ(chat.focus, 0);
    EXPECT_EQ(chat.message.text, "!");
    EXPECT_EQ(chat.whisperName.text, "Name"); // the whisper name gets no width check

    // Letters and Tabs in one frame go where the focus was when each was typed.
    input.beginFrame();
    typeText("ab");
    input.handleEvent(keyDown(SDL_SCANCODE_TAB));
    typeText("Cd");
    input.handleEvent(keyDown(SDL_SCANCODE_TAB));
    typeText("e");
    chat.handleInput(input, canvas);
    EXPECT_EQ(chat.message.text, "!abe");
    EXPECT_EQ(chat.whisperName.text, "NameCd");
    EXPECT_EQ(chat.focus, 0);
}

TEST_F(ChatInputTest, savedNamesStepUpAndDownWithoutWrapping)
{
    chat.setWhisperTarget("first");
    EXPECT_TRUE(chat.cycleWhisperTarget(-1));
    EXPECT_EQ(chat.whisperName.text, "");
    chat.setWhisperTarget("second");
    EXPECT_TRUE(chat.cycleWhisperTarget(-1));
    EXPECT_EQ(chat.recentIndex, 0);
    EXPECT_FALSE(chat.cycleWhisperTarget(-1));
    EXPECT_EQ(chat.recentIndex, 0);
    EXPECT_TRUE(chat.cycleWhisperTarget(1));
    EXPECT_EQ(chat.whisperName.text, "second");
    EXPECT_TRUE(chat.cycleWhisperTarget(1));
    EXPECT_EQ(chat.whisperName.text, "first");
    EXPECT_TRUE(chat.cycleWhisperTarget(1));
    EXPECT_TRUE(chat.cycleWhisperTarget(1));
    EXPECT_EQ(chat.recentIndex, 4);
    EXPECT_FALSE(chat.cycleWhisperTarget(1));
}

TEST_F(ChatInputTest, clicksPickTheFieldOrFlipTheWhisperMark)
{
    struct Case
    {
        float x, y;
        bool taken;
        int focus;
        bool whisperOn;
    };
    const Case cases[] = {
        {186, 415, true, 0, true},    {375.9f, 443.9f, true, 0, true}, {376, 420, true, 1, true},
        {433.9f, 430, true, 1, true}, {434, 430, true, 1, false},      {453.9f, 430, true, 1, true},
        {454, 430, false, 1, true},   {300, 444, false, 1, true},      {185.9f, 430, false, 1, true},
    };
    chat.toggleOrSubmit();
    for (const Case& c : cases)
    {
        zq::UiMouse mouse;
        mouse.x = c.x;
        mouse.y = c.y;
        mouse.clicked = true;
        EXPECT_EQ(chat.handleClick(mouse, audio), c.taken) << c.x << ", " << c.y;
        EXPECT_EQ(mouse.clicked, !c.taken);
        EXPECT_EQ(chat.focus, c.focus) << c.x << ", " << c.y;
        EXPECT_EQ(chat.whisperOn, c.whisperOn) << c.x << ", " << c.y;
        EXPECT_EQ(playedSounds().size(), c.taken ? 1u : 0u);
    }
    chat.toggleOrSubmit(); // closed: clicks are left alone
    zq::UiMouse mouse;
    mouse.x = 300;
    mouse.y = 430;
    mouse.clicked = true;
    EXPECT_FALSE(chat.handleClick(mouse, audio));
    EXPECT_TRUE(mouse.clicked);
}

TEST_F(ChatInputTest, drawsTheBoxSavedNamesMarkAndFields)
{
    chat.draw(canvas, 0.0);
    EXPECT_TRUE(canvas.calls.empty());

    chat.toggleOrSubmit();
    chat.recentNames = {"zero", "", "", "three", ""};
    chat.message.setText("hi");
    chat.whisperName.setText("Bob");
    chat.draw(canvas, 0.0);
    const auto images = callsOf(UiCall::Kind::Image);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_TRUE(sameRect(images[0].rect, {186, 415, 134, 29}));
    EXPECT_TRUE(sameRect(images[0].source, {0, 0, 133, 29}));
    EXPECT_EQ(images[0].blend, 0);
    EXPECT_TRUE(sameRect(images[1].rect, {320, 415, 134, 29}));
    EXPECT_TRUE(sameRect(images[2].rect, {432, 420, 15, 16}));
    EXPECT_EQ(images[2].texture, chat.whisperMark);

    const auto texts = callsOf(UiCall::Kind::Text);
    ASSERT_EQ(texts.size(), 5u); // two saved names, the message with its caret, the name
    EXPECT_EQ(texts[0].text, "zero");
    EXPECT_TRUE(sameRect(texts[0].rect, {376, 392, texts[0].rect.width, texts[0].rect.height}));
    EXPECT_EQ(texts[0].colour, 0xffc8c8c8u);
    EXPECT_EQ(texts[0].background, 0x64000000u);
    EXPECT_EQ(texts[1].text, "three");
    EXPECT_FLOAT_EQ(texts[1].rect.y, 437);
    EXPECT_EQ(texts[2].text, "hi");
    EXPECT_TRUE(sameRect(texts[2].rect, {191, 422, texts[2].rect.width, texts[2].rect.height}));
    EXPECT_EQ(texts[2].colour, 0xffd2e6ffu);
    EXPECT_EQ(texts[3].text, "_");
    EXPECT_EQ(texts[4].text, "Bob");
    EXPECT_FLOAT_EQ(texts[4].rect.x, 376);

    chat.whisperOn = false;
    canvas.calls.clear();
    chat.draw(canvas, 0.0);
    EXPECT_EQ(callsOf(UiCall::Kind::Image).size(), 2u);
}

} // namespace
