// The skill bar of the world scene: the list and option-block events, the bar button and its open row, the
// digit keys and the Ctrl bindings, saving the option block, and what the bar draws on the canvas record.
#include "core/Input.hpp"
#include "graphics/UiCanvas.hpp"
#include "scenes/world/SkillTooltip.hpp"
#include "scenes/world/WorldSceneArcherWindow.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneGameMenu.hpp"
#include "scenes/world/WorldSceneSkillBar.hpp"
#include "tests/scenes/SkillSceneFixture.hpp"
#include "tests/support/FramePixels.hpp"
#include "tests/support/PngWriter.hpp"
#include "ui/UiMouse.hpp"

#include <algorithm>
#include <functional>

namespace zq::test
{
namespace
{

constexpr int kScancodeDigit1 = 30;
constexpr int kScancodeDigit0 = 39;
constexpr const char* kClick = "Sound/iButtonClick.wav";

int digitKey(int digit)
{
    return digit == 0 ? kScancodeDigit0 : kScancodeDigit1 + digit - 1;
}

UiMouse mouseAt(float x, float y, bool clicked = false)
{
    UiMouse mouse;
    mouse.x = x;
    mouse.y = y;
    mouse.clicked = clicked;
    mouse.held = clicked;
    return mouse;
}

std::vector<UiCall> calls(SkillScene& s, const UiMouse& mouse)
{
    UiCanvas& canvas = s.kit.canvas;
    canvas.beginFrame(640, 480);
    canvas.recording = true;
    s.scene->prepareSkillBar(mouse);
    canvas.recording = false;
    return canvas.calls;
}

std::vector<UiCall> ofKind(const std::vector<UiCall>& all, UiCall::Kind kind)
{
    std::vector<UiCall> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out), [kind](const UiCall& c) { return c.kind == kind; });
    return out;
}

TEST(SkillBar, theListAndOptionBlockEventsReachTheListTheInventoryAndTheChatView)
{
    SkillScene s;
    SessionEvent list(SessionEventKind::SkillList, 0, {});
    list.skills = {{0, 1, 0}, {5, 2, 0}, {70, 3, 0}};
    s.scene->handleSkillEvent(list);
    EXPECT_EQ(s.scene->testState().skillList.usedSlots(), (std::vector<int>{0, 5}));

    SessionEvent removed(SessionEventKind::SkillList, 0, {});
    removed.skillListMode = kSkillListRemoved;
    removed.skills = {{0, 0, 0}};
    s.scene->handleSkillEvent(removed);
    EXPECT_EQ(s.scene->testState().skillList.usedSlots(), (std::vector<int>{5}));

    SessionEvent block(SessionEventKind::SkillBar, 0, {});
    block.skillBar.bytes = {2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 4, 5, 8, 0x13};
    s.scene->handleSkillEvent(block);
    EXPECT_EQ(s.scene->testState().skillList.optionBlock, block.skillBar.bytes);
    EXPECT_TRUE(s.scene->testState().skillList.optionsReceived);
    EXPECT_EQ(s.scene->testState().inventory.quickUseItems, (QuickSlotTypes{452, 453, 456}));
    EXPECT_EQ(s.scene->testState().chatWindow.log.viewByte(), 0x13);
    EXPECT_TRUE(s.scene->whisperBeepOn()) << "bit 2 of byte 10";
}

TEST(SkillBar, theOptionBlockIsSavedOnlyAfterTheServersBlockWithTheCurrentQuickUseKeysAndChatView)
{
    SkillScene s;
    s.scene->saveSkillBar();
    EXPECT_TRUE(s.sent().empty());

    SessionEvent block(SessionEventKind::SkillBar, 0, {});
    block.skillBar.bytes = {2, 0xFF, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x06, 0, 0, 0, 0x24};
    s.scene->handleSkillEvent(block);
    s.scene->testState().inventory.quickUseItems = {449, 456, 452};
    s.scene->testState().chatWindow.log.setViewByte(0x35);
    s.scene->testState().skillList.optionBlock[1] = 7;
    s.scene->saveSkillBar();

    const std::vector<SentRequest> sent = s.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 0xF330);
    EXPECT_EQ(sent[0].body,
              (std::vector<std::uint8_t>{2, 7, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x06, 1, 8, 4, 0x35}));
    EXPECT_EQ(s.scene->testState().skillList.optionBlock[14], 0x24) << "the stored block keeps its own bytes";
}

// The server sends its option block on every entry into the world; after a reconnect that is its copy from before
// the loss. The skill keys, quick-use items and chat view the player set since stay, and go back to the server in
// the save's own frame; only that first block is answered so. A scene that had no block from the server before the
// loss has nothing of its own to keep.
TEST(SkillBar, aReconnectKeepsTheKeysThePlayerSetAndSendsThemToTheServer)
{
    using Block = std::array<std::uint8_t, SkillList::kOptionBlockBytes>;
    // Skills 1, 2 and 19 on keys 1 to 3, auto attack and whisper beep on, potions 0 and 1 on Q and W, view 4.
    const Block stored{0xFF, 1, 2, 19, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0, 1, 0xFF, 0x04};
    // Then Ctrl+5 over skill 19 (it leaves key 3), potion 8 on E, auto attack off and the chat view stepped.
    const Block own{0xFF, 1, 2, 0xFF, 0xFF, 19, 0xFF, 0xFF, 0xFF, 0xFF, 0x06, 0, 1, 8, 0x13};
    const auto serverBlock = [&](SkillScene& s)
    {
        SessionEvent event(SessionEventKind::SkillBar, 0, {});
        event.skillBar.bytes = stored;
        s.kit.session.pushEvent(std::move(event));
        s.scene->handleSessionEvents();
    };
    const auto heldBlock = [](SkillScene& s)
    {
        Block block = s.scene->testState().skillList.optionBlock;
        const std::array<std::uint8_t, 3> quickUse = s.scene->testState().inventory.hotkeyBytes();
        std::copy(quickUse.begin(), quickUse.end(), block.begin() + 11);
        block[14] = s.scene->testState().chatWindow.log.viewByte();
        return block;
    };
    for (const bool blockBeforeTheLoss : {true, false})
    {
        SCOPED_TRACE(blockBeforeTheLoss ? "the server's block came before the loss" : "no block before the loss");
        SkillScene s;
        s.learn({1, 2, 19, 41});
        if (blockBeforeTheLoss)
        {
            serverBlock(s);
        }
        WorldScene& scene = *s.scene;
        scene.testState().skillList.assignHotkey(2, 5);
        scene.testState().inventory.quickUseItems[2] = 456;
        scene.storeOptionByte(0x06);
        scene.testState().chatWindow.log.setViewByte(0x13);
        const Block beforeTheLoss = heldBlock(s);
        s.kit.session.pushEvent(SessionEvent(SessionEventKind::Reconnecting, 0, {}));
        scene.handleSessionEvents();
        serverBlock(s);

        const std::vector<SentRequest> saved = SkillScene::only(s.sent(), 0xF330);
        if (blockBeforeTheLoss)
        {
            EXPECT_EQ(beforeTheLoss, own);
            EXPECT_EQ(heldBlock(s), own) << "the keys the player set";
            ASSERT_EQ(saved.size(), 1u);
            EXPECT_EQ(saved[0].body, std::vector<std::uint8_t>(own.begin(), own.end()));
        }
        else
        {
            EXPECT_EQ(heldBlock(s), stored);
            EXPECT_TRUE(saved.empty());
        }

        serverBlock(s);
        EXPECT_EQ(heldBlock(s), stored) << "a block with no reconnect before it is the server's";
        EXPECT_TRUE(SkillScene::only(s.sent(), 0xF330).empty());
    }
}

// However the game ends (the window's close and a signal as well as the menu), the application asks the scene for
// its last word: the skill keys, quick-use items and chat view go to the server unless it has them already, the
// block it sent or the last save; a connection a reconnect is bringing back is not in the world and takes none.
TEST(SkillBar, theEndOfTheGameSendsWhatThePlayerSetSinceTheServerLastHadIt)
{
    struct Case
    {
        const char* what;
        std::function<void(SkillScene&)> play;
        bool saved;
    };
    const auto setKey = [](SkillScene& s) { s.scene->testState().skillList.assignHotkey(2, 5); };
    const Case cases[] = {
        {"a skill key set in play", setKey, true},
        {"a quick-use item and the chat view set in play",
         [](SkillScene& s)
         {
             s.scene->testState().inventory.quickUseItems[2] = 456;
             s.scene->testState().chatWindow.log.setViewByte(0x13);
         },
         true},
        {"nothing set since the server's block", [](SkillScene&) {}, false},
        {"the menu's way out saved the key already",
         [&](SkillScene& s)
         {
             setKey(s);
             s.scene->saveSkillBar();
         },
         false},
        {"a key set after the menu's save",
         [&](SkillScene& s)
         {
             s.scene->saveSkillBar();
             setKey(s);
         },
         true},
        {"a key set while a reconnect runs",
         [&](SkillScene& s)
         {
             setKey(s);
             ReconnectState reconnecting(60000);
             reconnecting.active = ReconnectActivity::Running;
             SessionTestAccess::setReconnect(s.kit.session, reconnecting);
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SkillScene s;
        s.learn({1, 2, 19});
        SessionEvent block(SessionEventKind::SkillBar, 0, {});
        block.skillBar.bytes = {0xFF, 1, 2, 19, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0, 1, 0xFF, 0x04};
        s.scene->handleSkillEvent(block);
        c.play(s);
        s.sent();
        s.scene->finishGame();
        const std::vector<SentRequest> saved = SkillScene::only(s.sent(), 0xF330);
        ASSERT_EQ(saved.size(), c.saved ? 1u : 0u);
        if (c.saved)
        {
            const auto own = s.scene->optionBlockToSave();
            EXPECT_EQ(saved[0].body, std::vector<std::uint8_t>(own.begin(), own.end()));
        }
    }
}

// The block answered with the player's is the one that comes with the re-entry; a server that brings none then
// leaves nothing armed: once the hero is back in the world, a block of the server's own is taken as such. A second
// loss before that keeps the mark for its own re-entry.
TEST(SkillBar, theReentrysBlockIsAnsweredWithThePlayersAndALaterOneIsTheServers)
{
    using Block = std::array<std::uint8_t, SkillList::kOptionBlockBytes>;
    const Block stored{0xFF, 1, 2, 19, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0, 1, 0xFF, 0x04};
    enum Step
    {
        kLoss,
        kReentry,
        kTicksShort, ///< one tick less than the re-entry's wait
        kTick,
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        bool answered; ///< the block after the steps is answered with the player's keys
    };
    const Case cases[] = {
        {"the block that comes with the re-entry", {kLoss, kReentry}, true},
        {"a block within the re-entry's wait", {kLoss, kReentry, kTicksShort}, true},
        {"a block once the re-entry brought none", {kLoss, kReentry, kTicksShort, kTick}, false},
        {"a second loss during the wait keeps the mark for its re-entry",
         {kLoss, kReentry, kTicksShort, kLoss, kTicksShort, kTick, kReentry},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SkillScene s;
        WorldScene& scene = *s.scene;
        s.learn({1, 2, 19});
        const auto deliver = [&s](SessionEvent event)
        {
            s.kit.session.pushEvent(std::move(event));
            s.scene->handleSessionEvents();
        };
        const auto serverBlock = [&]
        {
            SessionEvent event(SessionEventKind::SkillBar, 0, {});
            event.skillBar.bytes = stored;
            deliver(std::move(event));
        };
        serverBlock();
        scene.testState().skillList.assignHotkey(2, 5);
        for (const Step step : c.steps)
        {
            switch (step)
            {
            case kLoss:
                deliver(SessionEvent(SessionEventKind::Reconnecting, 0, {}));
                break;
            case kReentry:
            {
                SessionEvent entry(SessionEventKind::EnterWorld, 0, {});
                entry.heroInfo.x = kHeroCellX;
                entry.heroInfo.y = kHeroCellY;
                deliver(std::move(entry));
                break;
            }
            case kTicksShort:
            case kTick:
                for (int i = step == kTick ? 1 : WorldScene::kReentryBlockTicks - 1; i > 0; --i)
                {
                    scene.simulate(WorldScene::kTickSeconds);
                }
                break;
            }
        }
        s.sent();
        serverBlock();
        const std::vector<SentRequest> saved = SkillScene::only(s.sent(), 0xF330);
        EXPECT_EQ(saved.size(), c.answered ? 1u : 0u);
        EXPECT_EQ(scene.testState().skillList.optionBlock[5], c.answered ? 19 : 0xFF) << "key 5, set by the player";
    }
}

TEST(SkillBar, theButtonOpensTheRowAndARowClickSelectsAndCloses)
{
    SkillScene s;
    s.learn({1, 2, 19});
    Input input;

    UiMouse away = mouseAt(100.0f, 300.0f, true);
    EXPECT_FALSE(s.scene->skillBarInput(away, input));
    EXPECT_TRUE(away.clicked) << "a click elsewhere is left for others";

    // Edges: the left and top edges belong to the button, the right and bottom ones do not.
    for (const auto& [x, y, over] : std::vector<std::tuple<float, float, bool>>{
             {304.0f, 444.0f, true}, {335.9f, 479.9f, true}, {336.0f, 450.0f, false}, {310.0f, 443.9f, false}})
    {
        UiMouse hover = mouseAt(x, y);
        EXPECT_EQ(s.scene->skillBarInput(hover, input), over) << x << "," << y;
    }
    EXPECT_FALSE(s.scene->testState().skillBar->open);

    UiMouse click = mouseAt(320.0f, 460.0f, true);
    EXPECT_TRUE(s.scene->skillBarInput(click, input));
    EXPECT_TRUE(s.scene->testState().skillBar->open);
    EXPECT_FALSE(click.clicked) << "the bar used the click";
    const std::vector<Audio::SoundRequest> sounds = s.kit.audio.takeRecorded();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].path, kClick);

    // Three skills: the row starts at 320 - 3 x 16 = 272; the third cell is 336..368.
    UiMouse third = mouseAt(340.0f, 380.0f, true);
    EXPECT_TRUE(s.scene->skillBarInput(third, input));
    EXPECT_EQ(s.scene->testState().skillList.selectedSlot, 2);
    EXPECT_FALSE(s.scene->testState().skillBar->open);
    EXPECT_EQ(s.kit.audio.takeRecorded().size(), 1u);

    UiMouse overClosedRow = mouseAt(340.0f, 380.0f);
    EXPECT_FALSE(s.scene->skillBarInput(overClosedRow, input)) << "a closed row takes no mouse";
}

TEST(SkillBar, ctrlWithHeldDigitsBindsTheSkillUnderTheMouse)
{
    SkillScene s;
    s.learn({1, 2, 19});
    s.scene->testState().skillList.optionBlock[7] = 2;
    s.scene->testState().skillBar->open = true;
    s.scene->testState().ctrlHeld = true;
    Input input;
    input.held[static_cast<std::size_t>(digitKey(3))] = true;
    input.held[static_cast<std::size_t>(digitKey(0))] = true;

    UiMouse second = mouseAt(310.0f, 400.0f); // the cell 304..336
    EXPECT_TRUE(s.scene->skillBarInput(second, input));
    // Keys 0 and 3 are both held: 0 binds first, then 3 takes the skill from it.
    EXPECT_EQ(s.scene->testState().skillList.optionBlock[3], 2);
    EXPECT_EQ(s.scene->testState().skillList.optionBlock[0], SkillList::kUnbound);
    EXPECT_EQ(s.scene->testState().skillList.optionBlock[7], SkillList::kUnbound);

    s.scene->testState().ctrlHeld = false;
    input.held[static_cast<std::size_t>(digitKey(5))] = true;
    UiMouse first = mouseAt(290.0f, 400.0f);
    s.scene->skillBarInput(first, input);
    EXPECT_EQ(s.scene->testState().skillList.optionBlock[5], SkillList::kUnbound) << "no binding without Ctrl";
}

// A digit typed into any text field (the chat line, the money field, the archer's code) is text, not a skill key.
TEST(SkillBar, digitKeysSelectBoundSkillsUnlessAltIsHeldOrATextFieldTakesTheKeys)
{
    SkillScene s;
    s.learn({1, 2, 19});
    s.scene->testState().skillList.optionBlock[1] = 19;
    s.scene->testState().skillList.optionBlock[2] = 40; // a skill the list does not show
    UiMouse mouse = mouseAt(10.0f, 10.0f);
    WorldScene& scene = *s.scene;

    enum class Field
    {
        none,
        chatLine,
        moneyField,
        archerCode,
    };
    struct Case
    {
        const char* what;
        int digit;
        bool alt;
        Field field;
        int selected;
    };
    const Case cases[] = {
        {"bound", 1, false, Field::none, 2},
        {"bound, Alt held", 1, true, Field::none, 0},
        {"bound, chat line open", 1, false, Field::chatLine, 0},
        {"bound, the vault's money field open", 1, false, Field::moneyField, 0},
        {"bound, the archer's code page open", 1, false, Field::archerCode, 0},
        {"bound to nothing", 4, false, Field::none, 0},
        {"bound to a skill no longer shown", 2, false, Field::none, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        scene.testState().skillList.selectedSlot = 0;
        scene.testState().chatInput.open = c.field == Field::chatLine;
        scene.testState().npcWindow.moneyDialogOpen = c.field == Field::moneyField;
        scene.testState().archerWindow->window.state.mode = c.field == Field::archerCode ? kArcherCodeEntry : 0;
        Input input;
        input.pressed[static_cast<std::size_t>(digitKey(c.digit))] = true;
        input.held[static_cast<std::size_t>(digitKey(c.digit))] = true;
        input.held[keys::kLeftAlt] = c.alt;
        EXPECT_FALSE(scene.skillBarInput(mouse, input));
        EXPECT_EQ(scene.testState().skillList.selectedSlot, c.selected);
    }
}

// The open row waits for a choice: Escape puts it away and opens no menu, unless the interface is switched off and
// the row unseen. While the menu is open the digits choose nothing.
TEST(SkillBar, escapeClosesTheOpenRowFirstAndDigitsWaitWhileTheMenuIsOpen)
{
    SkillScene s;
    s.learn({1, 2, 19});
    s.scene->testState().skillList.optionBlock[1] = 19;
    WorldScene& scene = *s.scene;
    const auto press = [&](std::size_t key)
    {
        Input input;
        input.pressed[key] = true;
        input.held[key] = true;
        scene.handleInput(input, s.kit.frame());
    };

    // With the interface switched off the row is not seen: the first Escape opens the menu and the row waits.
    s.kit.settings.antilag[kDeleteInterface] = true;
    scene.testState().skillBar->open = true;
    press(keys::kEscape);
    EXPECT_TRUE(scene.testState().skillBar->open);
    EXPECT_TRUE(scene.testState().gameMenu->menu.visible);
    press(keys::kEscape);
    ASSERT_FALSE(scene.testState().gameMenu->menu.visible);
    s.kit.settings.antilag[kDeleteInterface] = false;
    s.kit.audio.takeRecorded();

    press(keys::kEscape);
    EXPECT_FALSE(scene.testState().skillBar->open);
    EXPECT_FALSE(scene.testState().gameMenu->menu.visible);
    EXPECT_EQ(s.kit.audio.takeRecorded().size(), 1u) << "the click of a closing";

    press(keys::kEscape);
    ASSERT_TRUE(scene.testState().gameMenu->menu.visible);
    press(static_cast<std::size_t>(digitKey(1)));
    EXPECT_EQ(scene.testState().skillList.selectedSlot, 0) << "a digit behind the menu";
    press(keys::kEscape);
    ASSERT_FALSE(scene.testState().gameMenu->menu.visible);
    press(static_cast<std::size_t>(digitKey(1)));
    EXPECT_EQ(scene.testState().skillList.selectedSlot, 2);
}

TEST(SkillBar, drawsTheCurrentIconWithItsDigitAndTheOpenRow)
{
    SkillScene s;
    s.learn({10, 47, 19});
    s.scene->testState().skillList.optionBlock[4] = 10;
    s.scene->testState().skillList.optionBlock[6] = 19;
    const Texture* atlas = s.scene->testState().skillBarTexture;
    const Texture* digits = s.scene->testState().hudBar.textures[HudBar::kTextureCount - 1];
    ASSERT_NE(digits, nullptr);

    std::vector<UiCall> images = ofKind(calls(s, mouseAt(10.0f, 10.0f)), UiCall::Kind::Image);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].texture, atlas);
    EXPECT_EQ(images[0].rect, (UiRect{304.0f, 444.0f, 32.0f, 36.0f}));
    EXPECT_EQ(images[0].source, (UiRect{32.0f, 36.0f, 32.0f, 35.0f})) << "skill 10: column 1, row 1";
    EXPECT_EQ(images[0].colour, 0xFFCCE6FFu);
    EXPECT_EQ(images[1].texture, digits);
    EXPECT_EQ(images[1].rect, (UiRect{308.0f, 470.0f, 9.0f, 10.0f}));

    // The open row: 320 - 3 x 16 = 272, then 304 and 336 at y 370; skill 47 tinted without a mount.
    s.scene->testState().skillBar->open = true;
    s.scene->testState().skillList.select(2);
    images = ofKind(calls(s, mouseAt(10.0f, 10.0f)), UiCall::Kind::Image);
    std::vector<UiCall> icons;
    std::copy_if(images.begin(), images.end(), std::back_inserter(icons),
                 [atlas](const UiCall& c) { return c.texture == atlas && c.rect.y == 370.0f; });
    ASSERT_EQ(icons.size(), 3u);
    const float xs[] = {272.0f, 304.0f, 336.0f};
    const std::uint32_t colours[] = {0xFFCCB399u, 0xFF8080FFu, 0xFFCCE6FFu};
    const UiRect sources[] = {
        {32.0f, 36.0f, 32.0f, 35.0f}, {192.0f, 180.0f, 32.0f, 35.0f}, {64.0f, 72.0f, 32.0f, 35.0f}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(icons[i].rect, (UiRect{xs[i], 370.0f, 32.0f, 36.0f}));
        EXPECT_EQ(icons[i].colour, colours[i]);
        EXPECT_EQ(icons[i].source, sources[i]);
    }
    const auto digitAt = [&](float x)
    {
        return std::count_if(images.begin(), images.end(),
                             [&](const UiCall& c) {
                                 return c.texture == digits && c.rect == UiRect{x, 396.0f, 9.0f, 10.0f};
                             });
    };
    EXPECT_EQ(digitAt(276.0f), 1);
    EXPECT_EQ(digitAt(308.0f), 0) << "skill 47 has no key";
    EXPECT_EQ(digitAt(340.0f), 1);

    for (const int pet : {418, 419})
    {
        s.scene->testState().heroLook.helperType = pet;
        images = ofKind(calls(s, mouseAt(10.0f, 10.0f)), UiCall::Kind::Image);
        const auto lance = std::find_if(images.begin(), images.end(),
                                        [](const UiCall& c) {
                                            return c.rect == UiRect{304.0f, 370.0f, 32.0f, 36.0f};
                                        });
        ASSERT_NE(lance, images.end());
        EXPECT_EQ(lance->colour, 0xFFCCB399u) << "riding " << pet;
    }

    s.learn({});
    EXPECT_TRUE(calls(s, mouseAt(320.0f, 460.0f)).empty()) << "an empty list draws nothing";
}

TEST(SkillBar, theTooltipNeedsTheHerosBodyAndTheRowWinsOverTheButton)
{
    SkillScene s;
    s.learn({1, 2});
    s.kit.gameData.texts[175] = "Mana %d";

    std::vector<UiCall> texts = ofKind(calls(s, mouseAt(320.0f, 460.0f)), UiCall::Kind::Text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].text, "Fire Bolt");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const UiCall& c) { return c.text == "Mana 10"; }));

    s.scene->testState().skillBar->open = true;
    texts = ofKind(calls(s, mouseAt(330.0f, 380.0f)), UiCall::Kind::Text); // the second cell, 320..352
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].text, "Ice Lance");

    s.scene->testState().hero.reset();
    EXPECT_TRUE(ofKind(calls(s, mouseAt(320.0f, 460.0f)), UiCall::Kind::Text).empty());
}

TEST(SkillTooltipBox, staysInsideTheScreenAndStandsAboveTheAnchor)
{
    SkillScene s;
    UiCanvas& canvas = s.kit.canvas;
    const std::vector<SkillTooltipLine> lines = {
        {},
        {"A rather long skill name for a box", 0xFFFFB380, false, true},
        {},
        {"Mana 20"},
        {"Note", 0xFFFFFFFF, true},
        {},
    };
    for (const float anchorX : {630.0f, 639.0f, 320.0f, 2.0f})
    {
        SCOPED_TRACE(anchorX);
        canvas.beginFrame(640, 480);
        canvas.recording = true;
        drawSkillTooltipLines(canvas, lines, anchorX, 444.0f);
        canvas.recording = false;
        const std::vector<UiCall> fills = ofKind(canvas.calls, UiCall::Kind::FillRect);
        ASSERT_EQ(fills.size(), 6u) << "four frame bars, the box and one highlight";
        const UiRect box = fills[4].rect;
        EXPECT_EQ(fills[4].colour, 0xCC000000u);
        EXPECT_GE(box.x, 0.0f);
        EXPECT_LE(box.x + box.width, 639.0f);
        for (const UiCall& call : canvas.calls)
        {
            EXPECT_LE(call.rect.x + call.rect.width, 640.0f) << call.text;
        }
        const float h = canvas.lineHeight();
        EXPECT_FLOAT_EQ(box.y, 444.0f - (6.0f - 3.0f + 1.5f) * h);
        EXPECT_NEAR(box.height, 1.1f * (3.0f * h + 3.0f * h / 2.0f), 1e-3f);
        EXPECT_EQ(fills[5].colour, 0xFF0000A0u);
        EXPECT_EQ(fills[5].rect, (UiRect{box.x + 1.0f, fills[5].rect.y, box.width - 2.0f, h}));
    }
}

int brightness(const Image& image, int x, int y)
{
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 3;
    return image.pixels[i] + image.pixels[i + 1] + image.pixels[i + 2];
}

TEST(SkillBarFrame, theOpenBarAndATooltipInARealFrame)
{
    SceneKit kit(true, 640, 480);
    ASSERT_NE(kit.device, nullptr);
    const auto scene = makeScene(kit);
    scene->adoptWorld(kit.demoWorld());
    scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), kHeroCellX,
                                          kHeroCellY, 0.0f);
    scene->testState().hero = std::make_unique<Hero>(
        scene->testState().playerModels, 0,
        Vec3{scene->testState().heroMovement.x, scene->testState().heroMovement.y, 0.0f}, Vec3{}, playerScale(0), 0);
    scene->refreshSkyColour();
    SkillListUpdate update;
    update.skills = {{0, 1, 0}, {1, 2, 0}, {2, 19, 0}};
    scene->testState().skillList.apply(update);
    scene->testState().skillList.optionBlock[1] = 2;
    FrameInfo frame = kit.frame(0.5f);
    frame.mouseX = 600.0f;
    frame.mouseY = 20.0f;
    const auto closed = kit.drawFrame(*scene, frame, true);

    scene->testState().skillBar->open = true;
    frame.mouseX = 320.0f; // over the second cell of the row (304..336, 370..412)
    frame.mouseY = 390.0f;
    const auto open = kit.drawFrame(*scene, frame, true);
    ASSERT_TRUE(closed && open);
    const std::filesystem::path folder = demoDataFolder().parent_path();
    EXPECT_TRUE(writePng(folder / "skill-bar.png", open->width, open->height, open->pixels));

    // The current icon sits on the bar in both frames; the row and the tooltip only in the open one.
    EXPECT_EQ(brightness(*closed, 320, 462), brightness(*open, 320, 462));
    EXPECT_GT(brightness(*open, 320, 462), 300) << "the atlas's light blue under the current colour";
    // The row's cells (32 wide from x 272 for three skills) show the atlas's icons (eight a row, 32 x 35 in cells of
    // 32 x 36, drawn 36 high) in the current colour or the others' colour; away from the pointer at (320, 390).
    const int skills[] = {1, 2, 19};
    const int columns[] = {280, 308, 360};
    for (int i = 0; i < 3; ++i)
    {
        const int x = columns[i];
        const float u = static_cast<float>((skills[i] - 1) % 8 * 32 + (x - 272 - 32 * i));
        const float v = static_cast<float>((skills[i] - 1) / 8 * 36) + 30.0f * 35.0f / 36.0f;
        const std::array<int, 3> icon = demodata::demoInterfaceColour("Interface/Skill.OZJ", u, v);
        const auto tinted = [&](std::uint32_t colour)
        {
            Rgb c{};
            for (std::size_t k = 0; k < 3; ++k)
            {
                c[k] = icon[k] * static_cast<int>((colour >> (8 * k)) & 0xffu) / 255;
            }
            return c;
        };
        const Rgb shown = pixelAt(*open, Pixel{x, 400});
        const auto close = [&](const Rgb& expected)
        {
            return std::abs(shown[0] - expected[0]) <= 14 && std::abs(shown[1] - expected[1]) <= 14 &&
                   std::abs(shown[2] - expected[2]) <= 14;
        };
        EXPECT_TRUE(close(tinted(0xFFCCE6FFu)) || close(tinted(0xFFCCB399u)))
            << x << ": " << shown[0] << "," << shown[1] << "," << shown[2] << " against the atlas's " << icon[0] << ","
            << icon[1] << "," << icon[2] << " (see " << folder << ")";
        EXPECT_NE(brightness(*open, x, 400), brightness(*closed, x, 400)) << x;
    }
    // The tooltip box stands above the row and darkens the world behind it.
    EXPECT_LT(brightness(*open, 320, 340), brightness(*closed, 320, 340));
}

} // namespace
} // namespace zq::test
