// The chat macros: the file format, setting a macro by command, firing with Alt and a digit, the cooldown bar and
// the save through a temporary file, which a failure before its rename leaves the old file whole; the save at the
// menu's ways out and at the scene's end, however it comes.
#include "scenes/world/WorldSceneMacros.hpp"

#include "scenes/ExitCountdown.hpp"
#include "scenes/world/MacroFile.hpp"
#include "scenes/world/WorldSceneChat.hpp"
#include "scenes/world/WorldSceneInfoPanel.hpp"
#include "scenes/world/WorldSceneLeave.hpp"
#include "scenes/world/WorldScenePartyWindow.hpp"
#include "tests/scenes/WorldSceneSocialFixture.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/LogCapture.hpp"

namespace zq::test
{
namespace
{

MacroTexts texts(std::initializer_list<std::string> first)
{
    MacroTexts macros;
    std::copy(first.begin(), first.end(), macros.begin());
    return macros;
}

TEST(MacroFile, linesEndAtLineFeedsAreCutAtCarriageReturnsAnd255BytesAndOnlyTenCount)
{
    struct Case
    {
        std::string file;
        MacroTexts macros;
    };
    std::string twelve;
    for (int i = 0; i < 12; ++i)
    {
        twelve += "m" + std::to_string(i) + "\n";
    }
    for (const Case& c : {Case{"one\r\ntwo\nthree", texts({"one", "two", "three"})},
                          Case{std::string(300, 'x') + "\nnext\n", texts({std::string(255, 'x'), "next"})},
                          Case{twelve, texts({"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"})},
                          Case{"\n\nthird\r tail\n", texts({"", "", "third"})}, Case{"a\rb\r\n", texts({"a"})},
                          Case{"", MacroTexts{}}, Case{std::string("n\0l\n", 4), texts({std::string("n\0l", 3)})}})
    {
        EXPECT_EQ(parseMacroFile(c.file), c.macros) << c.file.substr(0, 20);
    }
    EXPECT_EQ(serializeMacros(texts({"one", "", "three"})), "one\n\nthree\n\n\n\n\n\n\n\n");
    EXPECT_EQ(parseMacroFile(serializeMacros(parseMacroFile(twelve))), parseMacroFile(twelve));
    EXPECT_EQ(macroOfDigit('1'), 0);
    EXPECT_EQ(macroOfDigit('9'), 8);
    EXPECT_EQ(macroOfDigit('0'), 9);
    EXPECT_EQ(macroOfDigit('a'), -1);
}

TEST(WorldSceneMacros, commandsSetMacrosButNeverSocialWords)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    writeText(on.folder / "Macro.txt", "kept\n");
    EXPECT_FALSE(scene.testState().chatMacros->loaded);

    struct Case
    {
        const char* line;
        bool consumed;
        int slot;
        const char* macro;
    };
    for (const Case& c :
         {Case{"/2 hello all", true, 1, "hello all"}, Case{"/0 last one", true, 9, "last one"}, Case{"/1", true, 0, ""},
          Case{"/3xyz", true, 2, "yz"}, Case{"/4 /trade", false, 3, ""}, Case{"/4 /TRADE", false, 3, ""},
          Case{"/4 /trade Bob", true, 3, "/trade Bob"}, Case{"/5 /pt", false, 4, ""},
          Case{"/5 /guildwar", false, 4, ""}, Case{"/5 /Party please", true, 4, "/Party please"},
          Case{"/x hello", false, 0, ""}, Case{"1 hello", false, 0, ""}, Case{"/", false, 0, ""}})
    {
        EXPECT_EQ(scene.macroCommand(OutgoingChat{c.line, "whoever"}), c.consumed) << c.line;
        if (c.consumed)
        {
            EXPECT_EQ(scene.testState().chatMacros->texts[static_cast<std::size_t>(c.slot)], c.macro) << c.line;
        }
    }
    EXPECT_TRUE(scene.testState().chatMacros->loaded);
    EXPECT_EQ(scene.testState().chatMacros->texts[0], "") << "set after the file was read";
    EXPECT_EQ(scene.testState().chatMacros->texts[3], "/trade Bob");
    EXPECT_EQ(on.sounds().size(), 6u) << "a click for each macro set";

    // A social word missing from the text table blocks nothing: the empty macro is still set.
    on.kit->gameData.texts[258] = "";
    scene.testState().chatMacros->texts[0] = "before";
    EXPECT_TRUE(scene.macroCommand(OutgoingChat{"/1", {}}));
    EXPECT_EQ(scene.testState().chatMacros->texts[0], "");

    // Game texts block too, byte for byte; the text is cut to 255 bytes.
    EXPECT_FALSE(scene.macroCommand(OutgoingChat{"/6 " + on.text(254), {}}));
    EXPECT_TRUE(scene.macroCommand(OutgoingChat{"/6 " + std::string(300, 'y'), {}}));
    EXPECT_EQ(scene.testState().chatMacros->texts[5], std::string(255, 'y'));
    // UTF-8 lines become code-page macros.
    EXPECT_TRUE(scene.macroCommand(OutgoingChat{"/7 Caf\xc3\xa9", {}}));
    EXPECT_EQ(scene.testState().chatMacros->texts[6], "Caf\xe9");
    EXPECT_EQ(readText(on.folder / "Macro.txt"), "kept\n") << "nothing is written before the save";
}

TEST(WorldSceneMacros, altAndADigitFireOnceUntilTheCooldownRunsOutAndTheBarShrinks)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    writeText(on.folder / "Macro.txt", "\n\n/Short Sword\n\n\n\n\n\n\nten\n");

    // Without Alt, digits only.
    scene.fireMacro(keysHeld({keys::digit(0)}));
    EXPECT_FALSE(scene.testState().chatMacros->loaded);
    EXPECT_EQ(scene.testState().chatMacros->cooldown, 0);

    // An item macro opens the item's level table and starts no cooldown.
    scene.fireMacro(keysHeld({keys::kRightAlt, keys::digit(3)}));
    EXPECT_EQ(scene.testState().infoPanel->panel.state, 3);
    EXPECT_EQ(scene.testState().infoPanel->panel.itemType, 0);
    EXPECT_EQ(scene.testState().chatMacros->cooldown, 0);
    EXPECT_EQ(on.sounds(), std::vector<std::string>{"Sound/iButtonClick.wav"});

    // A key without a macro says nothing and starts no cooldown; digit 0 fires macro 9.
    on.sent();
    scene.fireMacro(keysHeld({keys::kLeftAlt, keys::digit(1)}));
    EXPECT_EQ(scene.testState().chatMacros->cooldown, 0);
    EXPECT_TRUE(on.sent().empty());
    scene.fireMacro(keysHeld({keys::kLeftAlt, keys::digit(0)}));
    EXPECT_EQ(scene.testState().chatMacros->cooldown, 100);
    EXPECT_EQ(scene.testState().chatLine->lastLine, "ten");
    EXPECT_EQ(on.sent().size(), 1u);

    // The bar: 50 units at once, 25 after 2 s of ticks, centred over the 3D view.
    UiCanvas& canvas = on.kit->canvas;
    const auto litWidth = [&](float alpha) -> std::optional<float>
    {
        canvas.recording = true;
        canvas.calls.clear();
        scene.drawMacroTime(alpha);
        std::optional<float> width;
        bool titled = false;
        for (const UiCall& call : canvas.calls)
        {
            titled = titled || (call.text == "Macro Time" && call.rect.x == 295.0f && call.rect.y == 392.0f &&
                                call.colour == 0xffffffffu && call.background == 0u);
            if (call.kind == UiCall::Kind::Image && call.colour == 0xff32c800u && call.rect.y == 406.0f)
            {
                width = call.rect.width;
            }
        }
        EXPECT_TRUE(titled || canvas.calls.empty());
        return width;
    };
    EXPECT_EQ(litWidth(0.0f), 50.0f);
    EXPECT_EQ(litWidth(0.5f), 49.75f);
    for (int i = 0; i < 50; ++i)
    {
        scene.simulate(WorldScene::kTickSeconds);
    }
    EXPECT_EQ(scene.testState().chatMacros->cooldown, 50);
    EXPECT_EQ(litWidth(0.0f), 25.0f);

    // While it runs, held keys fire nothing; once it is out they fire again.
    scene.fireMacro(keysHeld({keys::kLeftAlt, keys::digit(0)}));
    EXPECT_EQ(scene.testState().chatMacros->cooldown, 50);
    for (int i = 0; i < 50; ++i)
    {
        scene.simulate(WorldScene::kTickSeconds);
    }
    EXPECT_EQ(scene.testState().chatMacros->cooldown, 0);
    EXPECT_EQ(litWidth(0.0f), std::nullopt);
    EXPECT_TRUE(canvas.calls.empty()) << "nothing drawn without a cooldown";
    scene.fireMacro(keysHeld({keys::kLeftAlt, keys::digit(0)}));
    EXPECT_EQ(scene.testState().chatMacros->cooldown, 100);

    // With a side window open the bar centres over the narrower view.
    scene.testState().partyWindow->window.open = true;
    canvas.calls.clear();
    scene.drawMacroTime(0.0f);
    ASSERT_FALSE(canvas.calls.empty());
    EXPECT_EQ(canvas.calls.front().rect.x, 200.0f);
}

TEST(WorldSceneMacros, theSaveWritesTenLinesOnlyAfterUseAndAFailedSaveKeepsTheOldFileAndSaysWhy)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    const std::filesystem::path file = on.folder / "Macro.txt";
    std::string twelve;
    for (int i = 0; i < 12; ++i)
    {
        twelve += "line" + std::to_string(i) + "\r\n";
    }
    writeText(file, twelve);

    // Unused macros are never written.
    scene.saveMacros();
    EXPECT_EQ(readText(file), twelve);

    EXPECT_TRUE(scene.macroCommand(OutgoingChat{"/2 changed", {}}));
    const std::string expected = "line0\nchanged\nline2\nline3\nline4\nline5\nline6\nline7\nline8\nline9\n";

    // A full disk while the temporary file is written, as the menu's quit saves: the old file stays whole, no
    // temporary is left, and the log and the chat (the world stays on screen while the quit counts down) say why.
    {
        LogCapture log;
        FileSizeLimit full(16);
        ASSERT_TRUE(full.inForce());
        scene.requestLogout(381);
        ASSERT_TRUE(full.lift());
        const std::vector<std::string> logged = log.linesWith({"chat macros could not be saved", "file too large"});
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(file.string()), std::string::npos) << logged[0];
    }
    EXPECT_EQ(on.lastLine().text, "Chat macros not saved: file too large");
    EXPECT_EQ(on.lastLine().kind, ChatKind::Notice);
    EXPECT_EQ(readText(file), twelve);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(on.folder), std::filesystem::directory_iterator{}), 1);

    scene.requestLogout(381); // leaving through the game menu saves them
    EXPECT_EQ(readText(file), expected) << "ten lines, LF only, the two extra lines gone";

    // Without a file the macros read as empty and, once used, all ten lines are written.
    std::filesystem::remove(file);
    scene.testState().chatMacros->loaded = false;
    scene.fireMacro(keysHeld({keys::kLeftAlt, keys::digit(1)}));
    EXPECT_TRUE(scene.testState().chatMacros->loaded);
    EXPECT_EQ(scene.testState().chatMacros->texts, MacroTexts{});
    scene.saveMacros();
    EXPECT_EQ(readText(file), std::string(10, '\n'));
}

// The quit's countdown fills the chat with its lines within two seconds: a failed save, said when the quit began,
// stays readable on the centred notices until the game ends.
TEST(WorldSceneMacros, aSaveThatFailedAtTheQuitStaysReadableUntilTheGameEnds)
{
    SocialScene on;
    WorldScene& scene = *on.scene;
    EXPECT_TRUE(scene.macroCommand(OutgoingChat{"/4 kept in mind", {}}));
    {
        FileSizeLimit full(4);
        ASSERT_TRUE(full.inForce());
        scene.requestLogout(381);
        ASSERT_TRUE(full.lift());
    }
    const std::string failure = "Chat macros not saved: file too large";
    ASSERT_EQ(on.lastLine().text, failure);
    SessionEvent answer(SessionEventKind::ServerNotice, 0, {});
    answer.serverNotice = ServerNotice(ServerNoticeKind::ServerClose);
    on.deliver(std::move(answer));
    ASSERT_GT(scene.testState().leaving->exitCountdown, 0);
    for (int tick = 0; tick < kExitCountdownTicks && !scene.quitRequested(); ++tick)
    {
        scene.simulate(WorldScene::kTickSeconds);
    }
    ASSERT_TRUE(scene.quitRequested());
    EXPECT_NE(on.lastLine().text, failure) << "the countdown spoke last";
    const auto& notices = scene.testState().noticeBoard.lines;
    EXPECT_TRUE(std::any_of(notices.begin(), notices.end(),
                            [&](const NoticeBoard::Line& line) { return line.text == failure; }));
}

// The window's close and a signal end the game through the world scene's end as well: macros used or set in the
// scene are saved then, once; a scene that never used them leaves the file as it is.
TEST(WorldSceneMacros, theScenesEndSavesTheMacrosUsedOrSetInIt)
{
    const std::filesystem::path folder = demoDataFolder().parent_path() / "macros-at-the-end";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "Macro.txt";
    const std::string twelve = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\n";
    writeText(file, twelve);
    {
        SocialScene on(folder);
        on.scene->fireMacro(keysHeld({keys::digit(1)})); // no Alt: nothing is read
        on.scene.reset();
    }
    EXPECT_EQ(readText(file), twelve) << "never used: not written";
    {
        SocialScene on(folder);
        EXPECT_TRUE(on.scene->macroCommand(OutgoingChat{"/3 typed before the window closed", {}}));
        on.scene.reset();
    }
    EXPECT_EQ(readText(file), "a\nb\ntyped before the window closed\nd\ne\nf\ng\nh\ni\nj\n");
    {
        // Saved by the menu's way back, changed by another program meanwhile: the end writes nothing again.
        SocialScene on(folder);
        EXPECT_TRUE(on.scene->macroCommand(OutgoingChat{"/1 first", {}}));
        on.scene->requestLogout(383);
        writeText(file, "another game's macros\n");
        on.scene.reset();
    }
    EXPECT_EQ(readText(file), "another game's macros\n");
    {
        // Set again after the menu's save: the end saves it.
        SocialScene on(folder);
        on.scene->requestLogout(383);
        EXPECT_TRUE(on.scene->macroCommand(OutgoingChat{"/2 later", {}}));
        on.scene.reset();
    }
    EXPECT_EQ(readText(file), "another game's macros\nlater\n\n\n\n\n\n\n\n\n");
}

} // namespace
} // namespace zq::test
