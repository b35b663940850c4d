// End to end under Xvfb (the x11 driver, software GL), continuing the login run through the scripted-run driver:
// the character scene with its panels, a character of class 2 created through the dialog and its preview,
// selected and taken into the world, where the world scene asks to enter with its name, shows the loading strip
// and then the demo map with the hero; then a new login that lists the character with class 2. Shots of every
// stage are checked by regions.
// Also the loopback server's answers of the character scene, without a network.
#include "core/Input.hpp"
#include "net/CharacterListEntry.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "scenes/login/LoginScene.hpp"
#include "scenes/world/WorldScene.hpp"
#include "tests/scenes/RoadRunSupport.hpp"
#include "tests/scenes/ScriptedRun.hpp"
#include "tests/support/PngWriter.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace zq::test
{
namespace
{

namespace fs = std::filesystem;
using testserver::Bytes;

constexpr const char* kAccount = "hero";
constexpr const char* kPassword = "s3cret!";
constexpr const char* kNewName = "Caster9";

void setUpRoad(testserver::LoginRoad& road, std::uint16_t gamePort)
{
    testserver::RoadAccount account{kAccount, kPassword, "1234567", {}};
    account.characters.push_back({0, "Knight", 12, 0, 0x30, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xF8, 0}});
    road.accounts = {account};
    road.servers = {{0, 20, "Harbor", "127.0.0.1", gamePort}};
    road.deleteLevelLimit = 400;
}

void save(const fs::path& folder, const char* name, const Image& image)
{
    writePng(folder / name, image.width, image.height, image.pixels);
}

// From the logo through the server list and the form to the character scene with its list.
CharacterScene* logIn(ScriptedRun& run)
{
    if (!run.runUntil([&] { return run.sceneAs<LoginScene>() != nullptr; }))
    {
        ADD_FAILURE() << "no login scene";
        return nullptr;
    }
    LoginInterface& ui = run.sceneAs<LoginScene>()->loginInterface();
    if (!run.runUntil([&] { return ui.groups.size() == 1; }))
    {
        ADD_FAILURE() << "no server list";
        return nullptr;
    }
    const UiRect group = ui.groupRect(0);
    EXPECT_TRUE(run.click(static_cast<int>(group.x) + 30, static_cast<int>(group.y) + 8));
    if (!run.runUntil([&] { return ui.selectedGroup == 0 && ui.groups.size() == 1; }))
    {
        ADD_FAILURE() << "the group was not chosen";
        return nullptr;
    }
    const UiRect server = ui.serverRect(0);
    EXPECT_TRUE(run.click(static_cast<int>(server.x) + 30, static_cast<int>(server.y) + 8));
    if (!run.runUntil([&] { return ui.state == LoginInterface::kLoginForm && ui.formY < 267.0f; }))
    {
        ADD_FAILURE() << "no login form";
        return nullptr;
    }
    EXPECT_TRUE(run.type(kAccount));
    EXPECT_TRUE(run.press(keys::kTab));
    EXPECT_EQ(ui.accountField.text, kAccount);
    EXPECT_TRUE(run.type(kPassword));
    EXPECT_TRUE(run.press(keys::kReturn));
    if (!run.runUntil([&] { return run.sceneAs<CharacterScene>() != nullptr; }))
    {
        ADD_FAILURE() << "no character scene";
        return nullptr;
    }
    CharacterScene* scene = run.sceneAs<CharacterScene>();
    if (!run.runUntil([&] { return scene->listReceived; }))
    {
        ADD_FAILURE() << "no character list";
        return nullptr;
    }
    return scene;
}

// Where a world point lands in the window, in pixels.
std::pair<int, int> project(const RenderView& view, Vec3 p)
{
    const Matrix4x4 m = multiply(view.projection, view.view);
    float clip[4] = {};
    for (int r = 0; r < 4; ++r)
    {
        clip[r] = m.at(r, 0) * p.x + m.at(r, 1) * p.y + m.at(r, 2) * p.z + m.at(r, 3);
    }
    return {
        view.viewportX + static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(view.viewportWidth)),
        view.viewportY + static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(view.viewportHeight))};
}

// Grey pixels (the demo's swords) in the square of the given half size around (x, y); the ground is brown,
// the sky's specks white.
int greyPixels(const Image& image, int x, int y, int half)
{
    int count = 0;
    for (int py = std::max(0, y - half); py <= std::min(image.height - 1, y + half); ++py)
    {
        for (int px = std::max(0, x - half); px <= std::min(image.width - 1, x + half); ++px)
        {
            const Rgb c = at(image, px, py);
            count += c[0] > 80 && c[0] < 200 && std::abs(c[0] - c[1]) < 14 && std::abs(c[1] - c[2]) < 14 ? 1 : 0;
        }
    }
    return count;
}

// The middle of a slot's pick box in window pixels (640 x 480: one pixel per interface unit).
std::pair<int, int> bodyPoint(const CharacterScene& scene, int slot)
{
    FrameInfo frame;
    frame.width = 640;
    frame.height = 480;
    return project(scene.cameraView(frame),
                   scene.slots[static_cast<std::size_t>(slot)]->body->position + Vec3{-10.0f, -10.0f, 60.0f});
}

std::string nameField(const Bytes& frame, std::size_t at)
{
    const std::string field(frame.begin() + static_cast<std::ptrdiff_t>(at),
                            frame.begin() + static_cast<std::ptrdiff_t>(at + 10));
    return field.substr(0, field.find('\0'));
}

// C2 F3 10: the hero's inventory, one record of a slot and four item bytes each.
Bytes inventoryFrame(const std::vector<std::pair<std::uint8_t, std::array<std::uint8_t, 4>>>& items)
{
    Bytes frame{0xC2, 0, 0, 0xF3, 0x10, static_cast<std::uint8_t>(items.size())};
    for (const auto& [slot, bytes] : items)
    {
        frame.push_back(slot);
        frame.insert(frame.end(), bytes.begin(), bytes.end());
    }
    frame[1] = static_cast<std::uint8_t>(frame.size() >> 8);
    frame[2] = static_cast<std::uint8_t>(frame.size());
    return frame;
}

void characterRoad(const fs::path& folder)
{
    LoopbackServers servers(setUpRoad);
    // With the world comes the inventory: a sword in each hand, so that the hero shows on the demo's bodies.
    servers.setMoreGameAnswers(
        [](const Bytes& request)
        {
            const bool select = request.size() >= 4 && request[2] == 0xF3 && request[3] == 0x03;
            return select ? std::vector<Bytes>{inventoryFrame({{0, {0, 0, 20, 0}}, {1, {0, 0, 20, 0}}})}
                          : std::vector<Bytes>{};
        });
    ScriptedRunSetup setup;
    setup.folder = folder;
    setup.connectPort = servers.connect.port();
    {
        ScriptedRun run(setup);
        ASSERT_TRUE(run.start());
        CharacterScene* scene = logIn(run);
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(scene->slotOccupied(0));
        EXPECT_EQ(scene->slots[0]->entry.classCode, 9);
        ASSERT_TRUE(run.runUntil([&] { return scene->deleteLevelLimit == 400; }));

        // 1. The character scene: the frame art, the create panel slid in below it, the knight on the arc.
        ASSERT_TRUE(run.runUntil([&] { return scene->panelY > 3.99f; }));
        ASSERT_TRUE(run.moveMouse(600, 400));
        const Image selection = run.shot();
        ASSERT_EQ(selection.width, 640);
        save(folder, "5-character-scene.png", selection);
        EXPECT_TRUE(near(at(selection, 600, 20), {104, 97, 90}, 24)) << "the stone pillar";
        EXPECT_TRUE(near(at(selection, 300, 470), {70, 65, 61}, 24)) << "the stone band";
        EXPECT_GT(pixelsNear(selection, 229, 70, 40, 30, {34, 38, 58}, 20), 600) << "the create panel";
        const auto [knightX, knightY] = bodyPoint(*scene, 0);
        int armour = 0;
        for (int y = knightY - 80; y < knightY + 80; ++y)
        {
            for (int x = knightX - 40; x < knightX + 40; ++x)
            {
                const Rgb c = at(selection, x, y);
                armour += c[2] > c[0] + 40 && c[2] > c[1] + 20 ? 1 : 0;
            }
        }
        EXPECT_GT(armour, 50) << "the knight stands at its slot in his blue armour";

        // 2. The create button: the panel slides out, the dialog in; class 2 with the right arrow; the name.
        ASSERT_TRUE(run.click(300, 95));
        EXPECT_EQ(scene->createSlot, 1);
        ASSERT_TRUE(
            run.runUntil([&] { return scene->panelPhase == CharacterScene::kDialogIn && scene->panelY > 10.99f; }));
        ASSERT_TRUE(run.click(394, static_cast<int>(scene->panelY) + 205));
        EXPECT_EQ(scene->newCharacterBox.selectedClass, 2);
        EXPECT_EQ(scene->previewClass, 2);
        ASSERT_TRUE(run.type(kNewName));
        EXPECT_EQ(scene->newCharacterBox.name.text, kNewName);
        // The shot when the preview's face has turned the most towards the camera.
        ASSERT_TRUE(run.runUntil(
            [&]
            {
                const float f = scene->previewAnimation.current.frame;
                return f >= 2.6f && f < 2.95f;
            }));
        const Image dialog = run.shot();
        save(folder, "6-creation-dialog.png", dialog);
        ASSERT_TRUE(scene->previewActive);
        const int top = static_cast<int>(scene->panelY);
        EXPECT_GT(pixelsNear(dialog, 218, 100, 9, 150, {40, 34, 46}, 16), 900) << "the dialog's upper panel";
        EXPECT_GT(brightPixels(dialog, 285, top + 180, 80, 14, 150), 10) << "the typed name";
        const UiRect preview = NewCharacterBox::previewRect(static_cast<float>(top));
        EXPECT_GT(pixelsNear(dialog, static_cast<int>(preview.x), static_cast<int>(preview.y),
                             static_cast<int>(preview.width), static_cast<int>(preview.height), {144, 120, 72}, 30),
                  5)
            << "the face of class 2 in the preview";
        EXPECT_EQ(pixelsNear(dialog, 140, 190, 80, 60, {255, 255, 255}, 40), 0) << "no labels while creating";

        // 3. Enter creates: the request carries class 2 shifted, the server lists it with the class on top.
        ASSERT_TRUE(run.press(keys::kReturn));
        ASSERT_TRUE(
            run.runUntil([&] { return scene->slotOccupied(1) && scene->panelPhase == CharacterScene::kCreateIn; }));
        EXPECT_EQ(scene->slots[1]->entry.name, kNewName);
        EXPECT_EQ(scene->slots[1]->entry.classCode, 2);
        EXPECT_FALSE(scene->messageBox.visible);
        EXPECT_EQ(servers.countGame(0xF3, 0x01), 1u);
        for (const auto& f : servers.gameFrames())
        {
            if (LoopbackServers::is(f, 0xF3, 0x01))
            {
                EXPECT_EQ(nameField(f.frame, 4), kNewName);
                ASSERT_EQ(f.frame.size(), 15u);
                EXPECT_EQ(f.frame[14], 0x20);
            }
        }
        const testserver::LoginRoad road = servers.roadNow();
        ASSERT_EQ(road.accounts[0].characters.size(), 2u);
        EXPECT_EQ(road.accounts[0].characters[1].classByte, 0x40);

        // 4. Select it: the delete and enter panels slide out and back; the rings circle it.
        const auto [x, y] = bodyPoint(*scene, 1);
        ASSERT_TRUE(run.click(x, y));
        ASSERT_TRUE(run.runUntil(
            [&] {
                return scene->selectedSlot == 1 && scene->panelPhase == CharacterScene::kButtonsIn &&
                       scene->panelX > -2.01f;
            }));
        ASSERT_TRUE(run.moveMouse(600, 400));
        const Image chosen = run.shot();
        save(folder, "7-chosen.png", chosen);
        EXPECT_GT(pixelsNear(chosen, 70, 180, 60, 10, {34, 38, 58}, 20), 420) << "the delete panel";
        EXPECT_GT(pixelsNear(chosen, 446, 180, 80, 10, {34, 38, 58}, 20), 560) << "the enter panel";

        // 5. Enter: the panels slide out; the world scene asks to enter with the name and shows the loading strip.
        ASSERT_TRUE(run.press(keys::kReturn));
        ASSERT_TRUE(run.runUntil([&] { return run.sceneAs<WorldScene>() != nullptr; }));
        auto* world = run.sceneAs<WorldScene>();
        EXPECT_EQ(world->testState().character.name, kNewName);
        EXPECT_EQ(world->testState().character.classCode, 2);
        const Image loading = run.shot();
        save(folder, "8-loading.png", loading);
        int lit = 0;
        for (int row = 100; row < 356; ++row)
        {
            for (int column = 0; column < 640; ++column)
            {
                const Rgb c = at(loading, column, row);
                lit += c[0] + c[1] + c[2] > 60 ? 1 : 0;
            }
        }
        EXPECT_GT(lit, 640 * 256 * 3 / 4) << "the loading strip";
        EXPECT_TRUE(near(at(loading, 320, 50), {0, 0, 0}, 4));
        ASSERT_TRUE(run.runUntil([&] { return servers.countGame(0xF3, 0x03) == 1; }));
        for (const auto& f : servers.gameFrames())
        {
            if (LoopbackServers::is(f, 0xF3, 0x03))
            {
                EXPECT_EQ(f.frame.size(), 14u);
                EXPECT_EQ(nameField(f.frame, 4), kNewName);
            }
        }

        // 6. The enter-world answer: the demo map with the hero in the middle of the view and the HUD below.
        ASSERT_TRUE(run.runUntil(
            [&]
            {
                return world->mapLoaded() && world->testState().hero != nullptr &&
                       world->testState().hero->equipment.rightHand.type == 0;
            }));
        EXPECT_EQ(world->testState().hero->bodyKind(), 2);
        EXPECT_EQ(world->testState().heroMovement.targetCellX, 130);
        EXPECT_EQ(world->testState().heroMovement.targetCellY, 125);
        const Image map = run.shot();
        save(folder, "9-world.png", map);
        FrameInfo frame;
        frame.width = 640;
        frame.height = 480;
        const RenderView view = world->camera(frame);
        const auto [heroX, heroY] = project(view, world->heroPositionAt(1.0f) + Vec3{0.0f, 0.0f, 80.0f});
        ASSERT_TRUE(heroX > 40 && heroX < 600 && heroY > 40 && heroY < 392) << heroX << "," << heroY;
        for (const auto& [cx, cy] : {std::pair{5, 5}, std::pair{634, 5}, std::pair{5, 425}, std::pair{634, 425}})
        {
            const Rgb c = at(map, cx, cy);
            EXPECT_GT(c[0] + c[1] + c[2], 60) << "terrain at " << cx << "," << cy;
        }
        EXPECT_LT(pixelsNear(map, 0, 436, 640, 44, {0, 0, 0}, 4), 640 * 44 / 4) << "the HUD bar";
        // The hero's swords stand where it is; faded out, it leaves only the ground there.
        EXPECT_GT(greyPixels(map, heroX, heroY, 40), 150) << "the hero at " << heroX << "," << heroY;
        world->testState().teleportFadeOut = true;
        ASSERT_TRUE(run.runUntil(
            [&] { return world->testState().heroFade == 0.0f && world->testState().previousHeroFade == 0.0f; }, 200));
        const Image faded = run.shot();
        save(folder, "10-world-without-hero.png", faded);
        EXPECT_LT(greyPixels(faded, heroX, heroY, 40), 10);
        EXPECT_EQ(servers.countGame(0xF3, 0x12), 0u) << "the server is never asked to wait for a map-ready";

        run.requestQuit();
        run.runUntil([&] { return run.ended(); }, 10);
        EXPECT_TRUE(run.ended());
    }

    // 7. A new login lists the character with class 2 beside the knight.
    setup.writeData = false;
    ScriptedRun again(setup);
    ASSERT_TRUE(again.start());
    CharacterScene* scene = logIn(again);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->slotOccupied(1));
    EXPECT_EQ(scene->slots[1]->entry.name, kNewName);
    EXPECT_EQ(scene->slots[1]->entry.classCode, 2);
    EXPECT_EQ(scene->slots[1]->entry.level, 1);
    EXPECT_EQ(scene->slots[1]->body->bodyKind(), 2);
    again.requestQuit();
    again.runUntil([&] { return again.ended(); }, 10);
}

TEST(CharacterRoadRunTest, createAClass2CharacterSelectItEnterAndFindItAtTheNextLogin)
{
    if (!zq::test::underXvfb())
    {
        if (!zq::test::xvfbAvailable())
        {
            GTEST_SKIP() << "xvfb-run is missing: install xvfb to run the end-to-end test";
        }
        runUnderXvfb("CharacterRoadRunTest.createAClass2CharacterSelectItEnterAndFindItAtTheNextLogin");
        return;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    LoginScene::introSeen = false;
    characterRoad(zq::test::outputFolder() / "character-road-run");
}

// >>the loopback server's answers

Bytes request(std::uint8_t opcode, std::uint8_t subCode, const Bytes& payload)
{
    Bytes frame{0xC1, 0, opcode, subCode};
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame[1] = static_cast<std::uint8_t>(frame.size());
    return frame;
}

Bytes nameBytes(const std::string& name)
{
    Bytes field(name.begin(), name.end());
    field.resize(10, 0);
    return field;
}

TEST(LoopbackCharacterAnswers, createDeleteLimitsAndLogout)
{
    testserver::LoginRoad road;
    road.version = "10205";
    road.serial = demodata::demoClientInfo().serial;
    setUpRoad(road, 1);
    road.classLimit = 3;
    road.loggedIn = 0;

    // The list, then the two limits that are set.
    const auto list = road.answerGame(request(0xF3, 0x00, {}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], (Bytes{0xC1, 0x06, 0xDD, 0x00, 0x90, 0x01}));
    EXPECT_EQ(list[2], (Bytes{0xC1, 0x04, 0xDE, 0x03}));

    // Creation: scripted refusals change nothing; the class byte is read shifted and listed on top.
    road.scriptedCreates = {2, 0};
    Bytes create = request(0xF3, 0x01, nameBytes("Newbie"));
    create.push_back(0x30);
    create[1] = static_cast<std::uint8_t>(create.size());
    EXPECT_EQ(road.answerGame(create), std::vector<Bytes>{testserver::createResultFrame(2, "Newbie", 0)});
    EXPECT_EQ(road.answerGame(create), std::vector<Bytes>{testserver::createResultFrame(0, "Newbie", 0)});
    EXPECT_EQ(road.accounts[0].characters.size(), 1u);
    EXPECT_EQ(road.answerGame(create), std::vector<Bytes>{testserver::createResultFrame(1, "Newbie", 1)});
    ASSERT_EQ(road.accounts[0].characters.size(), 2u);
    EXPECT_EQ(road.accounts[0].characters[1].classByte, 0x60);
    EXPECT_EQ(decodeClassByte(road.accounts[0].characters[1].classByte), 3);
    EXPECT_EQ(testserver::listClassByte(10), 0x50);
    EXPECT_EQ(decodeClassByte(testserver::listClassByte(10)), 10);
    EXPECT_EQ(road.answerGame(create), std::vector<Bytes>{testserver::createResultFrame(0, "Newbie", 0)})
        << "a taken name";

    // Deletion: scripted refusals first, then the code check.
    road.scriptedDeletes = {3};
    Bytes erase = request(0xF3, 0x02, nameBytes("Newbie"));
    const Bytes code = nameBytes("1234567");
    erase.insert(erase.end(), code.begin(), code.end());
    erase[1] = static_cast<std::uint8_t>(erase.size());
    EXPECT_EQ(road.answerGame(erase), std::vector<Bytes>{testserver::deleteResultFrame(3)});
    EXPECT_EQ(road.accounts[0].characters.size(), 2u);
    EXPECT_EQ(road.answerGame(erase), std::vector<Bytes>{testserver::deleteResultFrame(1)});
    EXPECT_EQ(road.accounts[0].characters.size(), 1u);

    // The logout is answered with its type.
    EXPECT_EQ(road.answerGame(request(0xF1, 0x02, {0x02})), std::vector<Bytes>{(Bytes{0xC1, 0x05, 0xF1, 0x02, 0x02})});
    EXPECT_EQ(road.logouts, std::vector<std::uint8_t>{2});
}

} // namespace
} // namespace zq::test
