// Keys tapped within one frame, as a quick tap arrives at the 10-25 frames a second of a busy world: the key
// events go through the input state into the world scene's whole input step, and each action acts as it does for
// a held key, with the modifiers that were down when its key went down; letters typed in the frame of an Enter, a
// Tab or an Escape land in the chat line where and when they were typed, and those typed while the line was closed
// are hot keys, as typed slowly.
#include "scenes/world/WorldSceneChat.hpp"
#include "scenes/world/WorldSceneGameMenu.hpp"
#include "scenes/world/WorldSceneMacros.hpp"
#include "scenes/world/WorldScenePartyWindow.hpp"
#include "scenes/world/WorldSceneSkillBar.hpp"
#include "tests/scenes/WorldSceneSocialFixture.hpp"

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zq::test
{
namespace
{

constexpr int kTapSkill = 19;   // bound to digit key 1, learnt in slot 2
constexpr int kRowSkill = 2;    // learnt in slot 1: the open row's cell 304..336
constexpr int kTapPotion = 448; // in the bag's slot 12
constexpr int kTapBagSlot = 12;

/// One key event of a tap: down or up.
struct TapKey
{
    int scancode;
    bool down;
};

/// The frame's key events in order, with the modifier state SDL gives each of them.
Input tappedWithinOneFrame(const std::vector<TapKey>& keysInOrder)
{
    Input input;
    input.beginFrame();
    Uint16 mod = KMOD_NONE;
    for (const TapKey& key : keysInOrder)
    {
        const Uint16 bit = key.scancode == keys::kLeftAlt     ? KMOD_LALT
                           : key.scancode == keys::kRightAlt  ? KMOD_RALT
                           : key.scancode == keys::kLeftCtrl  ? KMOD_LCTRL
                           : key.scancode == keys::kRightCtrl ? KMOD_RCTRL
                                                              : KMOD_NONE;
        mod = static_cast<Uint16>(key.down ? mod | bit : mod & ~bit);
        SDL_Event event{};
        event.type = key.down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = key.down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(key.scancode);
        event.key.keysym.mod = mod;
        input.handleEvent(event);
    }
    return input;
}

/// A chord: the modifier down, the key down and up, the modifier up.
std::vector<TapKey> chord(int modifier, int key)
{
    return {{modifier, true}, {key, true}, {key, false}, {modifier, false}};
}

std::vector<TapKey> tap(int key)
{
    return {{key, true}, {key, false}};
}

/// One stroke of typing: a key tapped, or letters typed (each with its key going down and up around its text, as
/// SDL delivers them).
struct Typed
{
    int key = 0;      ///< a key tapped without text (Enter, Tab); 0 for letters
    std::string text; ///< letters, lower-case a to z, digits and spaces
};

Input typedWithinOneFrame(const std::vector<Typed>& strokes)
{
    Input input;
    input.beginFrame();
    const auto keyEvent = [&input](int scancode, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        input.handleEvent(event);
    };
    for (const Typed& stroke : strokes)
    {
        if (stroke.key != 0)
        {
            keyEvent(stroke.key, true);
            keyEvent(stroke.key, false);
            continue;
        }
        for (const char letter : stroke.text)
        {
            const int scancode = letter == ' '                    ? keys::kSpace
                                 : letter >= '0' && letter <= '9' ? keys::digit(letter - '0')
                                                                  : keys::letter('A') + (letter - 'a');
            keyEvent(scancode, true);
            SDL_Event text{};
            text.type = SDL_TEXTINPUT;
            text.text.text[0] = letter;
            input.handleEvent(text);
            keyEvent(scancode, false);
        }
    }
    return input;
}

/// An interface point over a bag slot of the open inventory, found by asking the window.
std::optional<std::pair<float, float>> overBagSlot(const InventoryWindow& inventory, int slot)
{
    for (float y = 0.5f; y < 480.0f; y += 1.0f)
    {
        for (float x = 0.5f; x < 640.0f; x += 1.0f)
        {
            if (const auto hit = inventory.slotAt({x, y}); hit && hit->slot == slot)
            {
                return std::pair{x, y};
            }
        }
    }
    return std::nullopt;
}

TEST(WorldSceneKeyTaps, aTapWithinOneFrameActsWithTheModifiersItsKeyWentDownWith)
{
    struct Case
    {
        const char* what;
        std::vector<TapKey> keys;
        std::function<void(SocialScene&)> setUp; // may be empty
        std::function<void(SocialScene&)> check;
    };
    const auto saidMacro = [](const char* line)
    {
        return [line](SocialScene& on)
        {
            EXPECT_EQ(on.scene->testState().chatMacros->cooldown, 100);
            EXPECT_EQ(on.scene->testState().chatLine->lastLine, line);
            EXPECT_EQ(on.scene->testState().skillList.selectedSlot, 0) << "Alt with a digit chooses no skill";
        };
    };
    const auto choseTheSkill = [](SocialScene& on)
    {
        EXPECT_EQ(on.scene->testState().skillList.selectedSlot, 2);
        EXPECT_EQ(on.scene->testState().chatMacros->cooldown, 0);
    };
    const auto usedTheBagsPotion = [](SocialScene& on)
    {
        EXPECT_EQ(on.scene->testState().inventory.quickUseItems[0], kTapPotion);
        EXPECT_EQ(on.sent(), (std::vector<std::vector<std::uint8_t>>{
                                 {0xC1, 0x05, 0x26, static_cast<std::uint8_t>(kTapBagSlot), 0}}));
    };
    const auto potionInTheOpenBag = [](SocialScene& on)
    {
        on.scene->testState().inventory.setContents(
            std::vector<SlotItem>{{static_cast<std::uint8_t>(kTapBagSlot), {kTapPotion & 0xFF, 0, 1, 0x80}}});
        on.scene->testState().inventory.open(on.kit->audio, false);
    };
    const Case cases[] = {
        {"Alt+1 says macro 1", chord(keys::kLeftAlt, keys::digit(1)), {}, saidMacro("first line")},
        {"right Alt+0 says macro 10", chord(keys::kRightAlt, keys::digit(0)), {}, saidMacro("tenth line")},
        {"1 alone chooses its skill", tap(keys::digit(1)), {}, choseTheSkill},
        {"Alt let go before the 1 went down: the skill",
         {{keys::kLeftAlt, true}, {keys::kLeftAlt, false}, {keys::digit(1), true}, {keys::digit(1), false}},
         {},
         choseTheSkill},
        {"Ctrl+3 over the open skill row puts that skill on 3", chord(keys::kLeftCtrl, keys::digit(3)),
         [](SocialScene& on) { on.scene->testState().skillBar->open = true; },
         [](SocialScene& on) { EXPECT_EQ(on.scene->testState().skillList.optionBlock[3], kRowSkill); }},
        {"Ctrl+Q sets the bag's item under the mouse on Q and uses it", chord(keys::kRightCtrl, keys::letter('Q')),
         [&](SocialScene& on)
         {
             potionInTheOpenBag(on);
             on.scene->testState().inventory.quickUseItems[0] = 449;
         },
         usedTheBagsPotion},
        {"Q alone uses its item", tap(keys::letter('Q')),
         [&](SocialScene& on)
         {
             potionInTheOpenBag(on);
             on.scene->testState().inventory.quickUseItems[0] = kTapPotion;
         },
         usedTheBagsPotion},
        {"I opens the inventory",
         tap(keys::letter('I')),
         {},
         [](SocialScene& on) { EXPECT_TRUE(on.scene->testState().inventory.isOpen); }},
        {"C opens the character window",
         tap(keys::letter('C')),
         {},
         [](SocialScene& on) { EXPECT_TRUE(on.scene->testState().characterWindow.open); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SocialScene on;
        WorldScene& scene = *on.scene;
        writeText(on.folder / "Macro.txt", "first line\n\n\n\n\n\n\n\n\ntenth line\n");
        SkillListUpdate learnt;
        learnt.skills = {{0, 1, 0}, {1, kRowSkill, 0}, {2, kTapSkill, 0}};
        scene.testState().skillList.apply(learnt);
        scene.testState().skillList.optionBlock[1] = kTapSkill;
        if (c.setUp)
        {
            c.setUp(on);
        }
        on.sent();

        // The mouse over the bag's slot while the bag is open, else over the open row's second cell.
        std::pair<float, float> mouse{310.0f, 390.0f};
        if (scene.testState().inventory.isOpen)
        {
            const auto overSlot = overBagSlot(scene.testState().inventory, kTapBagSlot);
            ASSERT_TRUE(overSlot.has_value());
            mouse = *overSlot;
        }
        FrameInfo frame = on.kit->frame();
        frame.mouseX = mouse.first * on.kit->canvas.scaleX;
        frame.mouseY = mouse.second * on.kit->canvas.scaleY;
        const Input input = tappedWithinOneFrame(c.keys);
        ASSERT_FALSE(input.altHeld() || input.ctrlHeld()) << "every key is up again by the frame's end";
        scene.handleInput(input, frame);
        c.check(on);
    }
}

TEST(WorldSceneKeyTaps, lettersTypedInTheFrameOfAnEnterATabOrAnEscapeLandWhereTheyWereTyped)
{
    // At a low frame rate, or with the game stopped while the keys arrive, the Enter that opens or sends the line
    // and the letters around it come in one frame.
    const Typed enter{keys::kReturn, {}};
    const Typed keypadEnter{keys::kKeypadEnter, {}};
    const Typed tab{keys::kTab, {}};
    const Typed escape{keys::kEscape, {}};
    const Typed up{keys::kUp, {}};
    const Typed pageUp{keys::kPageUp, {}};
    struct Case
    {
        const char* what;
        bool openBefore;
        std::string messageBefore;
        std::vector<Typed> strokes;
        std::string sent; ///< the public line that went out; empty for none
        bool openAfter;
        std::string messageAfter;
        std::string nameAfter;
        bool menuAfter = false;
        bool scrolledBack = false; ///< the chat shows older lines than its newest
        bool potionUsed = false;   ///< a letter typed while the line was closed used the item on its key
        bool windowOpened = false; ///< one opened the inventory or the party window
    };
    const Case cases[] = {
        {"letters after the opening Enter go into the line", false, "", {enter, {0, "hello"}}, "", true, "hello", ""},
        {"letters before the sending Enter go out with it",
         true,
         "line numb",
         {{0, "er six"}, enter},
         "line number six",
         false,
         "",
         ""},
        {"a whole line typed in one frame is sent whole",
         false,
         "",
         {enter, {0, "line one"}, enter},
         "line one",
         false,
         "",
         ""},
        {"the keypad's Enter opens and sends as Return does",
         false,
         "",
         {keypadEnter, {0, "line two"}, keypadEnter},
         "line two",
         false,
         "",
         ""},
        {"letters after the sending Enter are hot keys, as typed after it",
         true,
         "ab",
         {{0, "c"}, enter, {0, "pie"}},
         "abc",
         false,
         "",
         "",
         false,
         false,
         true,
         true},
        {"a second Enter opens the line again for the letters after it",
         true,
         "",
         {{0, "first"}, enter, enter, {0, "next"}},
         "first",
         true,
         "next",
         ""},
        {"letters before a Tab stay in the message, those after go to the name",
         false,
         "",
         {enter, {0, "to"}, tab, {0, "bob"}},
         "",
         true,
         "to",
         "bob"},
        {"an Escape drops the line typed before it and the Enter after it opens a new one",
         false,
         "",
         {enter, {0, "xy"}, escape, enter, {0, "pq"}, enter},
         "pq",
         false,
         "",
         ""},
        {"an Escape on an open line drops it, letters after it are hot keys, as typed after it",
         true,
         "ab",
         {{0, "c"}, escape, {0, "pe"}},
         "",
         false,
         "",
         "",
         false,
         false,
         true,
         true},
        {"an Escape on a closed line opens the menu, and the Enter after it still opens the line",
         false,
         "",
         {escape, enter, {0, "hi"}},
         "",
         true,
         "hi",
         "",
         true},
        {"an Escape on a closed line opens the menu, and the e typed after it uses its item, as typed after it",
         false,
         "",
         {escape, {0, "e"}},
         "",
         false,
         "",
         "",
         true,
         false,
         true},
        {"a q typed before the Enter that opens the line uses its item, as typed before it",
         false,
         "",
         {{0, "q"}, enter, {0, "qx"}},
         "",
         true,
         "qx",
         "",
         false,
         false,
         true},
        {"a line sent before an Escape goes out, and the Escape then opens the menu",
         true,
         "",
         {{0, "bye"}, enter, escape},
         "bye",
         false,
         "",
         "",
         true},
        {"an Up before the sending Enter names whom the line goes to: no public line",
         true,
         "hi",
         {up, enter},
         "",
         false,
         "",
         "amy"},
        {"an Up after the sending Enter names the next line's: this one goes public",
         true,
         "hi",
         {enter, up},
         "hi",
         false,
         "",
         "amy"},
        {"a Page Up before the sending Enter: the line sent shows the newest lines again",
         true,
         "hi",
         {pageUp, enter},
         "hi",
         false,
         "",
         ""},
        {"a Page Up after the sending Enter shows older lines",
         true,
         "hi",
         {enter, pageUp},
         "hi",
         false,
         "",
         "",
         false,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SocialScene on;
        WorldScene& scene = *on.scene;
        scene.testState().chatInput.open = c.openBefore;
        scene.testState().chatInput.message.setText(c.messageBefore);
        scene.testState().chatInput.recentNames[1] = "amy"; // the name an Up picks
        // A potion in the bag on all three item keys: a letter taken as an item key would drink it.
        scene.testState().inventory.setContents(
            std::vector<SlotItem>{{static_cast<std::uint8_t>(kTapBagSlot), {kTapPotion & 0xFF, 0, 1, 0x80}}});
        scene.testState().inventory.quickUseItems = {kTapPotion, kTapPotion, kTapPotion};
        for (int i = 0; i < 40; ++i)
        {
            scene.testState().chatWindow.addMessage({}, "older line " + std::to_string(i), ChatKind::Notice);
        }
        scene.handleInput(typedWithinOneFrame(c.strokes), on.kit->frame());
        EXPECT_EQ(scene.testState().chatLine->lastLine, c.sent);
        EXPECT_EQ(scene.testState().chatInput.open, c.openAfter);
        EXPECT_EQ(scene.testState().chatInput.message.text, c.messageAfter);
        EXPECT_EQ(scene.testState().chatInput.whisperName.text, c.nameAfter);
        EXPECT_EQ(scene.testState().gameMenu->menu.visible, c.menuAfter);
        EXPECT_EQ(scene.testState().chatWindow.log.scrollOffset > 0, c.scrolledBack);
        const std::vector<std::vector<std::uint8_t>> sent = on.sent();
        EXPECT_EQ(std::any_of(sent.begin(), sent.end(), [](const auto& frame) { return frame[2] == 0x26; }),
                  c.potionUsed)
            << "only a letter (q, w, e) typed while the line was closed uses a potion";
        EXPECT_EQ(scene.testState().inventory.isOpen || scene.testState().partyWindow->window.open, c.windowOpened)
            << "nor does a letter typed into the line open a window";
    }
}

/// The public lines among the requests the scene sent.
std::vector<std::string> publicLines(const std::vector<std::vector<std::uint8_t>>& sent)
{
    constexpr std::size_t kTextAt = 13; // after C1, the size, the code and the 10 bytes of the name
    std::vector<std::string> lines;
    for (const std::vector<std::uint8_t>& frame : sent)
    {
        if (frame.size() > kTextAt && frame[0] == 0xC1 && frame[2] == 0x00)
        {
            std::string text(frame.begin() + kTextAt, frame.end());
            lines.push_back(text.substr(0, text.find('\0')));
        }
    }
    return lines;
}

TEST(WorldSceneKeyTaps, anEscapeInABurstDropsTheLineBeforeItHoweverTheBurstFallsIntoFramesAndWithTheMenuOpen)
{
    // Typed through the window system, a burst's keys fall into as many frames as the game draws meanwhile: all in
    // one, one a frame (as typed slowly), or cut anywhere. Each way the line typed before the Escape is dropped and
    // only the one after it goes out, also when the game menu was open before (the Enter opens the line over it),
    // and no letter typed into a line acts as a hot key (P the party window, Q a potion), while a q typed before
    // the Enter that opens the line uses its potion as it does typed slowly.
    const Typed enter{keys::kReturn, {}};
    const Typed escape{keys::kEscape, {}};
    const Typed tab{keys::kTab, {}};
    const Typed up{keys::kUp, {}};
    const Typed down{keys::kDown, {}};
    const auto typed = [](const char* letter) { return Typed{0, letter}; };
    struct Burst
    {
        std::vector<Typed> strokes;
        std::string sent;
        int potions = 0; ///< items used by a q typed while the line was closed
    };
    const Burst bursts[] = {
        {{enter, typed("x"), typed("1"), escape, enter, typed("p"), typed("q"), typed("1"), enter}, "pq1"},
        {{enter, typed("k"), typed("2"), tab, up, down, escape, enter, typed("m"), typed("2"), enter}, "m2"},
        {{typed("q"), enter, typed("q"), typed("x"), enter}, "qx", 1},
    };
    for (const Burst& burst : bursts)
    {
        // Frame lengths in strokes: all in one frame, one stroke a frame, and each cut into two frames.
        const std::size_t count = burst.strokes.size();
        std::vector<std::vector<std::size_t>> ways{{count}, std::vector<std::size_t>(count, 1)};
        for (std::size_t cut = 1; cut < count; ++cut)
        {
            ways.push_back({cut, count - cut});
        }
        // One scene for the burst's ways, set back before each to the world or the open menu.
        SocialScene on;
        WorldScene& scene = *on.scene;
        WorldSceneState& state = scene.testState();
        for (const bool menuBefore : {false, true})
        {
            for (const std::vector<std::size_t>& frames : ways)
            {
                SCOPED_TRACE(burst.sent + (menuBefore ? ", the menu open before" : "") + ", " +
                             std::to_string(frames.size()) + " frames, the first of " + std::to_string(frames[0]) +
                             " strokes");
                state.chatInput.close();
                state.chatInput.whisperName.setText({});
                state.chatLine->floodGuard = 0;
                state.gameMenu->menu.visible = menuBefore;
                state.partyWindow->window.open = false;
                state.inventory.setContents(
                    std::vector<SlotItem>{{static_cast<std::uint8_t>(kTapBagSlot), {kTapPotion & 0xFF, 0, 1, 0x80}}});
                state.inventory.quickUseItems = {kTapPotion, kTapPotion, kTapPotion};
                on.sent();
                std::size_t first = 0;
                for (const std::size_t length : frames)
                {
                    const std::vector<Typed> strokes(burst.strokes.begin() + static_cast<std::ptrdiff_t>(first),
                                                     burst.strokes.begin() +
                                                         static_cast<std::ptrdiff_t>(first + length));
                    scene.handleInput(typedWithinOneFrame(strokes), on.kit->frame());
                    first += length;
                }
                const std::vector<std::vector<std::uint8_t>> sent = on.sent();
                EXPECT_EQ(publicLines(sent), std::vector<std::string>{burst.sent});
                EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const auto& frame) { return frame[2] == 0x26; }),
                          burst.potions)
                    << "only the q typed before the line was opened uses a potion";
                EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const auto& frame) { return frame[2] == 0x42; }))
                    << "no party list asked for";
                EXPECT_FALSE(state.chatInput.open);
                EXPECT_EQ(state.gameMenu->menu.visible, menuBefore) << "the Escape went to the line";
            }
        }
    }
}

// A click in the frame of a burst is taken once, however many parts the burst's Enters cut the frame into: the bag's
// item it clicks goes into the hand and stays there, not put back down by the same click again.
TEST(WorldSceneKeyTaps, aClickInTheFrameOfABurstIsTakenOnce)
{
    SocialScene on;
    WorldSceneState& state = on.scene->testState();
    state.inventory.setContents(
        std::vector<SlotItem>{{static_cast<std::uint8_t>(kTapBagSlot), {kTapPotion & 0xFF, 0, 1, 0x80}}});
    state.inventory.open(on.kit->audio, false);
    const auto overSlot = overBagSlot(state.inventory, kTapBagSlot);
    ASSERT_TRUE(overSlot.has_value());
    FrameInfo frame = on.kit->frame();
    frame.mouseX = overSlot->first * on.kit->canvas.scaleX;
    frame.mouseY = overSlot->second * on.kit->canvas.scaleY;
    frame.leftPressed = 1;
    Input input = typedWithinOneFrame({{keys::kReturn, {}}, {0, "x"}});
    input.buttonPressed[0] = true;
    on.sent();
    on.scene->handleInput(input, frame);
    ASSERT_TRUE(state.inventory.hand.has_value());
    EXPECT_EQ(state.inventory.hand->sourceSlot, kTapBagSlot);
    EXPECT_FALSE(state.inventory.waiting) << "no move asked for by the click taken again";
    EXPECT_EQ(state.chatInput.message.text, "x") << "the line the Enter opened has the letter typed after it";
}

} // namespace
} // namespace zq::test
