// Input from synthetic SDL events: key and button edges across frames, text, wheel, focus loss, and a frame's keys
// and text walked in the order they came.
#include "core/Input.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

namespace
{

using zq::Input;

SDL_Event key(Uint32 type, SDL_Scancode code, bool repeat = false)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event button(Uint32 type, Uint8 which, Uint8 clicks = 1)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.clicks = clicks;
    return e;
}

SDL_Event wheel(float y, bool flipped)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = static_cast<Sint32>(y);
    e.wheel.preciseY = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

// One frame of events: beginFrame, then each event.
void frame(Input& input, std::span<const SDL_Event> events)
{
    input.beginFrame();
    for (const SDL_Event& e : events)
    {
        input.handleEvent(e);
    }
}

void frame(Input& input, std::initializer_list<SDL_Event> events)
{
    frame(input, std::span<const SDL_Event>(events.begin(), events.size()));
}

TEST(InputTest, keyEdgesAcrossFrames)
{
    constexpr auto k = SDL_SCANCODE_A;
    struct Step
    {
        std::initializer_list<SDL_Event> events;
        bool held, pressed, repeated, released;
    };
    const Step steps[] = {
        {{key(SDL_KEYDOWN, k)}, true, true, true, false},                                   // first press
        {{key(SDL_KEYDOWN, k, true), key(SDL_KEYDOWN, k, true)}, true, false, true, false}, // auto-repeat
        {{}, true, false, false, false},                                                    // held, quiet
        {{key(SDL_KEYUP, k)}, false, false, false, true},                                   // released
        {{key(SDL_KEYUP, k)}, false, false, false, false},                   // up without down: no release
        {{key(SDL_KEYDOWN, k), key(SDL_KEYUP, k)}, false, true, true, true}, // tap within one frame
    };
    Input input;
    int n = 0;
    for (const Step& s : steps)
    {
        frame(input, s.events);
        EXPECT_EQ(input.held[k], s.held) << "frame " << n;
        EXPECT_EQ(input.pressed[k], s.pressed) << "frame " << n;
        EXPECT_EQ(input.repeated[k], s.repeated) << "frame " << n;
        EXPECT_EQ(input.released[k], s.released) << "frame " << n;
        ++n;
    }

    // Scancodes outside the table are ignored rather than written past it.
    SDL_Event outside = key(SDL_KEYDOWN, SDL_SCANCODE_A);
    outside.key.keysym.scancode = static_cast<SDL_Scancode>(Input::kKeyCount + 5);
    frame(input, {outside});
    EXPECT_EQ(std::count(input.held.begin(), input.held.end(), true), 0);

    frame(input, {key(SDL_KEYDOWN, SDL_SCANCODE_RALT)});
    EXPECT_TRUE(input.altHeld());
    frame(input, {key(SDL_KEYUP, SDL_SCANCODE_RALT), key(SDL_KEYDOWN, SDL_SCANCODE_LALT)});
    EXPECT_TRUE(input.altHeld());
    frame(input, {key(SDL_KEYUP, SDL_SCANCODE_LALT)});
    EXPECT_FALSE(input.altHeld());

    // Either side of each modifier holds it, and only it.
    struct Modifier
    {
        SDL_Scancode left, right;
        const char* name;
    };
    const auto heldNow = [&input] { return std::array<bool, 3>{input.altHeld(), input.ctrlHeld(), input.shiftHeld()}; };
    const Modifier modifiers[] = {{SDL_SCANCODE_LALT, SDL_SCANCODE_RALT, "Alt"},
                                  {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, "Ctrl"},
                                  {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, "Shift"}};
    for (std::size_t m = 0; m < 3; ++m)
    {
        std::array<bool, 3> only{};
        only[m] = true;
        for (const SDL_Scancode side : {modifiers[m].left, modifiers[m].right})
        {
            frame(input, {key(SDL_KEYDOWN, side)});
            EXPECT_EQ(heldNow(), only) << modifiers[m].name << " " << side;
            frame(input, {key(SDL_KEYUP, side)});
            EXPECT_EQ(heldNow(), (std::array<bool, 3>{})) << modifiers[m].name << " " << side;
        }
    }
}

// At a low frame rate a quick chord goes down and up within one frame: the key keeps the modifiers that were down
// when it went down, whatever is held by the frame's end.
TEST(InputTest, aKeyKeepsTheModifiersThatWereDownWhenItWentDown)
{
    constexpr auto k = SDL_SCANCODE_1;
    const auto withMod = [](SDL_Event e, Uint16 mod)
    {
        e.key.keysym.mod = mod;
        return e;
    };
    // Expected: pressedWith Alt, Ctrl and Shift, then chordDown Alt and Ctrl.
    using Flags = std::array<bool, 5>;
    struct Case
    {
        const char* what;
        std::initializer_list<SDL_Event> events;
        Flags expected;
    };
    const SDL_Event lAltDown = key(SDL_KEYDOWN, SDL_SCANCODE_LALT);
    const SDL_Event lAltUp = key(SDL_KEYUP, SDL_SCANCODE_LALT);
    const SDL_Event down = key(SDL_KEYDOWN, k);
    const SDL_Event up = key(SDL_KEYUP, k);
    const Case cases[] = {
        {"Alt, 1, both let go", {lAltDown, down, up, lAltUp}, {true, false, false, true, false}},
        {"right Ctrl and Shift, 1, all let go",
         {key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL), key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT), down,
          key(SDL_KEYUP, SDL_SCANCODE_RSHIFT), up, key(SDL_KEYUP, SDL_SCANCODE_RCTRL)},
         {false, true, true, false, true}},
        {"Alt tapped before the 1", {lAltDown, lAltUp, down, up}, {false, false, false, false, false}},
        {"1, then Alt, both held", {down, lAltDown}, {false, false, false, true, false}},
        {"the event's own Ctrl (pressed before the window had the focus)",
         {withMod(down, KMOD_LCTRL), up},
         {false, true, false, false, true}},
        {"1 alone", {down, up}, {false, false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Input input;
        frame(input, c.events);
        const Flags got{input.pressedWith(k, Input::kAlt), input.pressedWith(k, Input::kCtrl),
                        input.pressedWith(k, Input::kShift), input.chordDown(k, Input::kAlt),
                        input.chordDown(k, Input::kCtrl)};
        EXPECT_EQ(got, c.expected);
        // The next frame forgets the press; a chord still held counts from the held keys.
        frame(input, {});
        EXPECT_EQ(input.pressedModifiers[k], 0);
        EXPECT_EQ(input.chordDown(k, Input::kAlt), input.held[k] && input.altHeld());
    }

    // An auto-repeat is no new press and does not pick up a modifier that came down since.
    Input input;
    frame(input, {key(SDL_KEYDOWN, k)});
    frame(input, {key(SDL_KEYDOWN, SDL_SCANCODE_LALT), key(SDL_KEYDOWN, k, true)});
    EXPECT_FALSE(input.pressedWith(k, Input::kAlt));
    EXPECT_TRUE(input.chordDown(k, Input::kAlt));
}

TEST(InputTest, buttonsDoubleClickAndTheLeftRightRule)
{
    Input input;
    frame(input, {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)});
    EXPECT_TRUE(input.buttonPressed[0] && input.buttonHeld[0]);
    EXPECT_FALSE(input.doubleClick);

    // Right pressed while left is held: no flags at all, and its release later reports nothing either.
    frame(input, {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT)});
    EXPECT_FALSE(input.buttonPressed[2] || input.buttonHeld[2]);
    EXPECT_FALSE(input.buttonPressed[0]) << "pressed lasts one frame";
    frame(input, {button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)});
    EXPECT_FALSE(input.buttonReleased[2]);
    EXPECT_TRUE(input.buttonReleased[0]);
    EXPECT_FALSE(input.buttonHeld[0]);

    // The second press of a double click sets both flags in its frame.
    frame(input, {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2)});
    EXPECT_TRUE(input.doubleClick && input.buttonPressed[0]);
    frame(input, {button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2)});
    EXPECT_FALSE(input.doubleClick) << "only the left button double-clicks";
    EXPECT_TRUE(input.buttonPressed[2]);
    frame(input, {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)});
    EXPECT_FALSE(input.buttonPressed[0]) << "left while right is held is ignored too";

    frame(input, {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1)});
    EXPECT_TRUE(input.buttonPressed[1] && input.buttonHeld[1]);
}

TEST(InputTest, wheelTextAndMotionSumOverTheFrame)
{
    Input input;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 10;
    move.motion.y = 20;
    move.motion.xrel = 3;
    move.motion.yrel = -4;
    SDL_Event move2 = move;
    move2.motion.x = 12;
    move2.motion.y = 15;
    move2.motion.xrel = 2;
    move2.motion.yrel = -5;
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed.text.text, "h\xC3\xA9", sizeof(typed.text.text));
    SDL_Event typed2{};
    typed2.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed2.text.text, "llo", sizeof(typed2.text.text));

    frame(input, {wheel(1.0f, false), wheel(0.5f, false), wheel(2.0f, true), move, move2, typed, typed2});
    EXPECT_FLOAT_EQ(input.wheel, -0.5f) << "a flipped wheel counts the other way";
    EXPECT_EQ(input.text, "h\xC3\xA9llo");
    EXPECT_FLOAT_EQ(input.mouseX, 12.0f);
    EXPECT_FLOAT_EQ(input.mouseY, 15.0f);
    EXPECT_FLOAT_EQ(input.motionX, 5.0f);
    EXPECT_FLOAT_EQ(input.motionY, -9.0f);

    frame(input, {});
    EXPECT_EQ(input.wheel, 0.0f);
    EXPECT_TRUE(input.text.empty());
    EXPECT_EQ(input.motionX, 0.0f);
    EXPECT_FLOAT_EQ(input.mouseX, 12.0f) << "the position stays";
}

SDL_Event typedText(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
    return e;
}

TEST(InputTest, aFramesKeysAndTextAreWalkedInTheOrderTheyCameCutAtTheKeysAsked)
{
    // Cut at Tab and Return; each piece as "its text|the keys pressed in it|repeated only", the cuts as the keys.
    const auto walk = [](const Input& input)
    {
        std::vector<std::string> pieces;
        input.walkPieces([](int key) { return key == SDL_SCANCODE_TAB || key == SDL_SCANCODE_RETURN; },
                         [&](const Input& piece)
                         {
                             std::string keys;
                             for (const int key : {SDL_SCANCODE_A, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB})
                             {
                                 keys += piece.pressed[key] ? "p" : piece.repeated[key] ? "r" : "-";
                             }
                             pieces.push_back(piece.text + "|" + keys + (piece.held[SDL_SCANCODE_LSHIFT] ? "|S" : ""));
                         },
                         [&](int key) { pieces.push_back(key == SDL_SCANCODE_TAB ? "<Tab>" : "<Enter>"); });
        return pieces;
    };
    using Pieces = std::vector<std::string>;
    struct Case
    {
        const char* what;
        std::vector<SDL_Event> events;
        Pieces pieces;
    };
    const SDL_Event tab = key(SDL_KEYDOWN, SDL_SCANCODE_TAB);
    const SDL_Event enter = key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    const SDL_Event a = key(SDL_KEYDOWN, SDL_SCANCODE_A);
    const SDL_Event back = key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE);
    const Case cases[] = {
        {"no cut: the frame itself", {a, typedText("ab"), back}, Pieces{"ab|pp-"}},
        {"letters, Tab, letters", {typedText("ab"), tab, typedText("cd")}, Pieces{"ab|---", "<Tab>", "cd|---"}},
        {"a cut first and last", {enter, typedText("x"), tab}, Pieces{"|---", "<Enter>", "x|---", "<Tab>", "|---"}},
        {"each key in the piece it went down in",
         {a, typedText("a"), back, enter, a, typedText("\xC3\xA9")},
         Pieces{"a|pp-", "<Enter>", "\xC3\xA9|p--"}},
        {"an auto-repeat does not cut",
         {typedText("a"), key(SDL_KEYDOWN, SDL_SCANCODE_TAB, true), typedText("b")},
         Pieces{"ab|--r"}},
        {"Return pressed and auto-repeated cuts once",
         {typedText("a"), enter, typedText("b"), key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, true), typedText("c")},
         Pieces{"a|---", "<Enter>", "bc|---"}},
        {"held keys are the frame's in every piece",
         {key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT), typedText("A"), tab, typedText("B")},
         Pieces{"A|---|S", "<Tab>", "B|---|S"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Input input;
        frame(input, c.events);
        EXPECT_EQ(walk(input), c.pieces);
    }

    // A key the application used up (its pressed flag cleared) no longer cuts, nor is it pressed in a piece.
    Input used;
    frame(used, {typedText("a"), enter, typedText("b")});
    used.pressed[SDL_SCANCODE_RETURN] = false;
    EXPECT_EQ(walk(used), Pieces{"ab|---"});
    // Filled by hand, without strokes: the text and the other keys come before the cut keys.
    Input byHand;
    byHand.text = "pw";
    byHand.pressed[SDL_SCANCODE_RETURN] = true;
    byHand.pressed[SDL_SCANCODE_BACKSPACE] = true;
    EXPECT_EQ(walk(byHand), (Pieces{"pw|-p-", "<Enter>", "|---"}));
    // The next frame starts with no strokes.
    frame(used, {});
    EXPECT_TRUE(used.strokes.empty());
}

// A frame typed apart: each Enter or Escape alone and the strokes between them together, in order, as they would
// have come typed slowly; the click, wheel and motion in the first part, the keys let go in the last.
TEST(InputTest, aFrameTypedApartGivesEachCutKeyAFrameOfItsOwnAndTheMouseAndReleasesOnce)
{
    const auto cutsAt = [](int k) { return k == SDL_SCANCODE_RETURN || k == SDL_SCANCODE_ESCAPE; };
    const auto describe = [](const std::vector<Input>& parts)
    {
        std::vector<std::string> out;
        for (const Input& part : parts)
        {
            std::string keys;
            for (const int k : {SDL_SCANCODE_Q, SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE})
            {
                keys += part.pressed[k] ? "p" : "-";
            }
            out.push_back(part.text + "|" + keys + (part.buttonPressed[0] ? "|click" : "") +
                          (part.wheel != 0.0f ? "|wheel" : "") + (part.motionX != 0.0f ? "|motion" : "") +
                          (part.released[SDL_SCANCODE_Q] ? "|let go" : ""));
        }
        return out;
    };
    using Parts = std::vector<std::string>;
    const SDL_Event enter = key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    const SDL_Event escape = key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    const SDL_Event q = key(SDL_KEYDOWN, SDL_SCANCODE_Q);
    const SDL_Event qUp = key(SDL_KEYUP, SDL_SCANCODE_Q);
    SDL_Event moved{};
    moved.type = SDL_MOUSEMOTION;
    moved.motion.xrel = 3;
    struct Case
    {
        const char* what;
        std::vector<SDL_Event> events;
        Parts parts;
    };
    const Case cases[] = {
        {"no cut key: one frame", {q, typedText("q"), qUp}, Parts{}},
        {"the cut key alone: one frame", {enter}, Parts{}},
        {"a hot key, the Enter, letters, the Enter",
         {q, typedText("q"), qUp, enter, typedText("x"), enter},
         Parts{"q|p--", "|-p-", "x|---", "|-p-|let go"}},
        {"the mouse's events in the first part, a key let go in the last",
         {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), wheel(1.0f, false), moved, escape, q, typedText("q"), qUp},
         Parts{"|--p|click|wheel|motion", "q|p--|let go"}},
        {"an auto-repeated Enter does not cut", {typedText("a"), key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, true)}, Parts{}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Input input;
        frame(input, c.events);
        EXPECT_EQ(describe(input.typedApart(cutsAt)), c.parts);
    }
}

TEST(InputTest, focusLossForgetsHeldStateWithoutReleases)
{
    Input input;
    frame(input, {key(SDL_KEYDOWN, SDL_SCANCODE_W), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)});
    input.beginFrame();
    input.focusLost();
    EXPECT_FALSE(input.held[SDL_SCANCODE_W] || input.buttonHeld[0]);
    EXPECT_FALSE(input.released[SDL_SCANCODE_W] || input.buttonReleased[0]);
    // The key comes up after the player is back: nothing fires.
    frame(input, {key(SDL_KEYUP, SDL_SCANCODE_W), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)});
    EXPECT_FALSE(input.released[SDL_SCANCODE_W] || input.buttonReleased[0]);
}

} // namespace
