// End to end under Xvfb (the x11 driver, software GL): the game role on the demo Data against loopback connect
// and game servers, driven by the scripted-run driver from the logo frame through the server list and the login
// form to the character scene, with a shot of every stage checked at pixels.
#include "core/Input.hpp"
#include "net/ServerSession.hpp"
#include "scenes/LogoScene.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "scenes/login/LoginScene.hpp"
#include "tests/scenes/RoadRunSupport.hpp"
#include "tests/scenes/ScriptedRun.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

namespace
{

namespace fs = std::filesystem;
namespace keys = zq::keys;
using zq::test::at;
using zq::test::brightPixels;
using zq::test::LoopbackServers;
using zq::test::near;
using zq::test::pixelsNear;
using zq::test::Rgb;
using zq::test::runUnderXvfb;
using zq::testserver::Bytes;

constexpr const char* kAccount = "hero";
constexpr const char* kPassword = "s3cret!";

void setUpRoad(zq::testserver::LoginRoad& road, std::uint16_t gamePort)
{
    zq::testserver::RoadAccount account{kAccount, kPassword, "1234567", {}};
    account.characters.push_back({0, "Knight", 12, 0, 0x30, {}});
    road.accounts = {account};
    road.servers = {{0, 20, "Harbor", "127.0.0.1", gamePort},
                    {1, 100, "Crowded", "127.0.0.1", gamePort},
                    {2, 0x80 | 5, "Locked", "127.0.0.1", gamePort},
                    {20, 40, "North", "127.0.0.1", gamePort},
                    {245, 10, "Twelve", "127.0.0.1", gamePort}};
}

bool fileHolds(const fs::path& path, std::string_view text)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(text) != std::string::npos;
}

TEST(LoginRoadRunTest, fromTheLogoThroughTheServerListAndTheFormToTheCharacterScene)
{
    if (!zq::test::underXvfb())
    {
        if (!zq::test::xvfbAvailable())
        {
            GTEST_SKIP() << "xvfb-run is missing: install xvfb to run the end-to-end test";
        }
        runUnderXvfb("LoginRoadRunTest.fromTheLogoThroughTheServerListAndTheFormToTheCharacterScene");
        return;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    zq::LoginScene::introSeen = false;
    const fs::path folder = zq::test::outputFolder() / "login-road-run";
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // In a lambda: a failed assertion ends the run, never the capture of the output.
    [&]
    {
        LoopbackServers servers(setUpRoad);
        zq::test::ScriptedRunSetup setup;
        setup.folder = folder;
        setup.connectPort = servers.connect.port();
        zq::test::ScriptedRun run(setup);
        ASSERT_NE(run.sceneAs<zq::LogoScene>(), nullptr);
        ASSERT_TRUE(run.start());

        // 1. The logo frame: the logo's red shield in the middle with its golden name below, the loading picture
        // at the top right.
        const zq::Image logo = run.shot();
        ASSERT_EQ(logo.width, 640);
        ASSERT_EQ(logo.height, 480);
        zq::test::writePng(folder / "1-logo.png", logo.width, logo.height, logo.pixels);
        const Rgb shield = at(logo, 305, 189);
        EXPECT_TRUE(near(shield, {120, 28, 30}, 40)) << shield[0] << "," << shield[1] << "," << shield[2];
        EXPECT_GT(pixelsNear(logo, 230, 280, 180, 22, {214, 176, 98}, 45), 150);
        const Rgb loading = at(logo, 600, 20);
        EXPECT_GT(loading[0] + loading[1] + loading[2], 60);
        // The loading picture is the first piece of the map change's banner: the banner's golden name lies beyond
        // it, so no word stands cut at the picture's (and the screen's) right edge.
        EXPECT_EQ(pixelsNear(logo, 612, 0, 28, 60, {214, 176, 98}, 45), 0);
        EXPECT_TRUE(near(at(logo, 100, 240), {0, 0, 0}, 4));
        auto* login = run.sceneAs<zq::LoginScene>();
        ASSERT_NE(login, nullptr);
        zq::LoginInterface& ui = login->loginInterface();

        // 2. The server list: three groups (1, 0 and 12 last); a click on group 0 asks for the list again.
        ASSERT_TRUE(run.runUntil([&] { return ui.groups.size() == 3; }));
        EXPECT_TRUE(run.sawEvent(zq::SessionEventKind::ServerList));
        EXPECT_EQ(ui.groups[2].code, 12);
        ASSERT_EQ(ui.groups[1].code, 0);
        EXPECT_GE(servers.countConnect(0xF4, 0x02), 1u);
        const std::size_t listsBefore = servers.countConnect(0xF4, 0x02);
        ASSERT_TRUE(run.click(300, 243));
        ASSERT_TRUE(run.runUntil([&] { return servers.countConnect(0xF4, 0x02) > listsBefore; }));
        EXPECT_EQ(ui.selectedGroup, 1);
        ASSERT_TRUE(run.runUntil([&] { return ui.groups.size() == 3 && ui.groups[1].servers.size() == 3; }));
        const zq::UiRect row = ui.serverRect(0);
        const zq::Image list = run.shot();
        zq::test::writePng(folder / "2-server-list.png", list.width, list.height, list.pixels);
        // Server 0 (code 0: the yellowish tint) over its plate, the group's plate tinted white; both lit.
        const Rgb box = at(list, 370, static_cast<int>(row.y) + 4);
        EXPECT_GT(box[0] + box[1] + box[2], 120) << box[0] << "," << box[1] << "," << box[2];
        EXPECT_GT(box[1], box[2]) << "the plate tinted yellowish";
        const Rgb groupButton = at(list, 300, 243);
        EXPECT_GT(groupButton[0] + groupButton[1] + groupButton[2], 120);

        // 3. The server: its address comes back, the game server accepts the join and the form rises.
        ASSERT_TRUE(run.click(400, static_cast<int>(row.y) + 8));
        ASSERT_TRUE(run.runUntil([&] { return servers.countConnect(0xF4, 0x03) == 1; }));
        const auto connectFrames = servers.connectFrames();
        const auto address = std::find_if(connectFrames.begin(), connectFrames.end(),
                                          [](const auto& f) { return LoopbackServers::is(f, 0xF4, 0x03); });
        ASSERT_NE(address, connectFrames.end());
        EXPECT_EQ(address->frame, (Bytes{0xC1, 0x06, 0xF4, 0x03, 0x00, 0x00}));
        ASSERT_TRUE(run.runUntil([&] { return ui.state == zq::LoginInterface::kLoginForm && ui.formY < 267.0f; }));
        EXPECT_TRUE(run.sawEvent(zq::SessionEventKind::Joined));
        EXPECT_EQ(ui.focus, 0);

        // 4. Typing: the account in clear, Tab, the password as one star per character.
        ASSERT_TRUE(run.type(kAccount));
        ASSERT_TRUE(run.press(keys::kTab));
        ASSERT_TRUE(run.type(kPassword));
        EXPECT_EQ(ui.accountField.text, kAccount);
        EXPECT_EQ(ui.passwordField.length, std::string_view(kPassword).size());
        const zq::Image form = run.shot();
        zq::test::writePng(folder / "3-form.png", form.width, form.height, form.pixels);
        const int formTop = static_cast<int>(std::lround(ui.formY));
        EXPECT_GT(brightPixels(form, 295, formTop + 72, 80, 14, 150), 20);
        EXPECT_LT(brightPixels(form, 380, formTop + 72, 30, 14, 150), 3);
        EXPECT_TRUE(near(at(form, 217, formTop + 110), {30, 34, 56}, 20)) << "the form's dark blue body";

        // 5. Enter: the enciphered login, the accepted answer, the form sinks, the list request, the switch.
        ASSERT_TRUE(run.press(keys::kReturn));
        ASSERT_TRUE(run.runUntil([&] { return run.sceneAs<zq::CharacterScene>() != nullptr; }));
        auto* characters = run.sceneAs<zq::CharacterScene>();
        ASSERT_TRUE(run.runUntil([&] { return characters->listReceived; }));
        ASSERT_TRUE(characters->slotOccupied(0));
        EXPECT_EQ(characters->slots[0]->entry.name, "Knight");
        const auto gameFrames = servers.gameFrames();
        const auto loginFrame = std::find_if(gameFrames.begin(), gameFrames.end(),
                                             [](const auto& f) { return LoopbackServers::is(f, 0xF1, 0x01); });
        const auto listFrame = std::find_if(gameFrames.begin(), gameFrames.end(),
                                            [](const auto& f) { return LoopbackServers::is(f, 0xF3, 0x00); });
        ASSERT_NE(loginFrame, gameFrames.end());
        ASSERT_NE(listFrame, gameFrames.end());
        EXPECT_LT(loginFrame, listFrame);
        EXPECT_GE(loginFrame->serial, 0); // it travelled enciphered
        const auto request = zq::testserver::readLoginRequest(loginFrame->frame);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->account, kAccount);
        EXPECT_EQ(request->password, kPassword);
        const zq::Image switched = run.shot();
        zq::test::writePng(folder / "4-character-scene.png", switched.width, switched.height, switched.pixels);
        // The character scene's stone frame: the pillars, their mirrored halves, the top and the bottom band.
        const std::pair<std::pair<int, int>, Rgb> frameArt[] = {{{600, 20}, {104, 97, 90}},
                                                                {{20, 20}, {104, 97, 90}},
                                                                {{600, 300}, {84, 78, 73}},
                                                                {{400, 12}, {83, 77, 72}},
                                                                {{300, 470}, {70, 65, 61}}};
        for (const auto& [point, colour] : frameArt)
        {
            const Rgb actual = at(switched, point.first, point.second);
            EXPECT_TRUE(near(actual, colour, 24))
                << point.first << "," << point.second << ": " << actual[0] << "," << actual[1] << "," << actual[2];
        }

        // 6. Quit: the account is saved with the settings.
        run.requestQuit();
        run.runUntil([&] { return run.ended(); }, 10);
        EXPECT_TRUE(run.ended());
    }();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    std::cout << out;
    std::cerr << err;
    EXPECT_EQ(err.find(kPassword), std::string::npos);
    EXPECT_EQ(out.find(kPassword), std::string::npos);
    EXPECT_TRUE(fileHolds(folder / "Config.ini", "Account=hero"));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        if (entry.is_regular_file())
        {
            EXPECT_FALSE(fileHolds(entry.path(), kPassword)) << entry.path();
        }
    }
}

} // namespace
