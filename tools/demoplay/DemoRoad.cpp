// The demo road on the scripted-run driver.
#include "tools/demoplay/DemoRoad.hpp"

#include "core/Input.hpp"
#include "core/Math.hpp"
#include "core/QuitWatch.hpp"
#include "core/SceneServices.hpp"
#include "core/Settings.hpp"
#include "data/EquipmentLook.hpp"
#include "data/GameData.hpp"
#include "graphics/UiCanvas.hpp"
#include "scenes/LogoScene.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "scenes/login/LoginScene.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneCornerWindows.hpp"
#include "scenes/world/WorldSceneGameMenu.hpp"
#include "scenes/world/WorldSceneMapWindow.hpp"
#include "scenes/world/WorldScenePartyWindow.hpp"
#include "tests/scenes/ScriptedRun.hpp"
#include "tests/support/PngWriter.hpp"
#include "tools/demodata/DemoClock.hpp"
#include "tools/demoplay/DemoTour.hpp"
#include "tools/demoplay/MacroStage.hpp"
#include "tools/demoplay/NpcTour.hpp"
#include "tools/demoplay/RoadKit.hpp"
#include "tools/demoplay/SoakPlay.hpp"
#include "tools/demoplay/TourKit.hpp"
#include "tools/demoplay/ViewTour.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace zq::demo
{

namespace fs = std::filesystem;

namespace
{

// The pillar of light a move within a map arrives in: its effect, and the sparks it leaves along its height.
constexpr SkillEffectKind kMagicBurstKind = SkillEffectKind::LightPillar;
constexpr ParticleType kMagicBurstSparkType = ParticleType::BrightSpark;

bool white(const Rgb& rgb)
{
    return rgb[0] > 200 && rgb[1] > 200 && rgb[2] > 200;
}

// The light grey of the hero's coordinates on the HUD.
bool greyFigure(const Rgb& rgb)
{
    return rgb[0] > 100 && std::max({rgb[0], rgb[1], rgb[2]}) - std::min({rgb[0], rgb[1], rgb[2]}) < 30;
}

// The pale yellow the HUD writes life, mana and AG in.
bool paleFigure(const Rgb& rgb)
{
    return rgb[0] > 200 && rgb[1] > 185 && rgb[2] > 120 && rgb[2] < 235 && rgb[0] > rgb[2] + 15;
}

// The light ink of the labels on the demo's buttons.
bool ink(const Rgb& rgb)
{
    return rgb[0] > 200 && rgb[1] > 190 && rgb[2] > 150;
}

bool gold(const Rgb& rgb)
{
    return rgb[0] > 150 && rgb[1] > 100 && rgb[2] < 120 && rgb[0] > rgb[2] + 60;
}

// The pointer drawn with its point at (x, y) of the interface: a white shaft below the point, the ground beside
// it (a square pointer would cover both).
std::vector<Region> pointerRegions(float x, float y)
{
    return {{"the pointer's shaft", x + 1, y + 3, 2, 8, white, 80},
            {"the ground beside the pointer's point", x + 12, y - 1, 8, 4,
             [](const Rgb& c) { return lit(c) && !white(c); }, 95}};
}

// What stands out where something was shown and then hidden: the changed pixels joined to the one nearest a
// point (within `half` pixels of it), their bounding box, and how far the middle of its top quarter lies beside
// the middle of its bottom one. Changes elsewhere (others moving, leaves falling) are not joined to it.
struct Silhouette
{
    int pixels = 0;
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    float lean = 0.0f;
};

Silhouette silhouetteOf(const Image& shown, const Image& hidden, int cx, int cy, int half)
{
    Silhouette s;
    if (shown.width != hidden.width || shown.height != hidden.height)
    {
        return s;
    }
    const int w = shown.width;
    const int h = shown.height;
    const auto changed = [&](int x, int y)
    {
        const Rgb a = pixelAt(shown, x, y);
        const Rgb b = pixelAt(hidden, x, y);
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 40;
    };
    // The changed pixel nearest the point starts the region.
    int startX = -1;
    int startY = -1;
    int best = 0;
    for (int y = std::max(0, cy - half); y <= std::min(h - 1, cy + half); ++y)
    {
        for (int x = std::max(0, cx - half); x <= std::min(w - 1, cx + half); ++x)
        {
            const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (changed(x, y) && (startX < 0 || d < best))
            {
                startX = x;
                startY = y;
                best = d;
            }
        }
    }
    if (startX < 0)
    {
        return s;
    }
    std::vector<std::uint8_t> in(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    std::vector<std::pair<int, int>> open{{startX, startY}};
    in[static_cast<std::size_t>(startY * w + startX)] = 1;
    s.left = startX;
    s.right = startX;
    s.top = startY;
    s.bottom = startY;
    while (!open.empty())
    {
        const auto [x, y] = open.back();
        open.pop_back();
        ++s.pixels;
        s.left = std::min(s.left, x);
        s.right = std::max(s.right, x);
        s.top = std::min(s.top, y);
        s.bottom = std::max(s.bottom, y);
        for (int dy = -1; dy <= 1; ++dy)
        {
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h || in[static_cast<std::size_t>(ny * w + nx)] != 0 ||
                    !changed(nx, ny))
                {
                    continue;
                }
                in[static_cast<std::size_t>(ny * w + nx)] = 1;
                open.emplace_back(nx, ny);
            }
        }
    }
    const int quarter = std::max(1, (s.bottom - s.top + 1) / 4);
    const auto middle = [&](int from, int to)
    {
        long sum = 0;
        long count = 0;
        for (int y = from; y <= to; ++y)
        {
            for (int x = s.left; x <= s.right; ++x)
            {
                if (in[static_cast<std::size_t>(y * w + x)] != 0)
                {
                    sum += x;
                    ++count;
                }
            }
        }
        return count == 0 ? 0.0f : static_cast<float>(sum) / static_cast<float>(count);
    };
    s.lean = middle(s.top, s.top + quarter - 1) - middle(s.bottom - quarter + 1, s.bottom);
    return s;
}

} // namespace

namespace
{

// Between two rounds of a typing check the chat line, the game menu and the windows a stray key opens are put
// away, and what stood open is logged: a round that went wrong must not send the next one wrong.
void resetTyping(Road& road, const fs::path& resetFile)
{
    std::error_code error;
    fs::remove(resetFile, error);
    auto* view = road.run().sceneAs<WorldScene>();
    if (view == nullptr)
    {
        road.log().line("typing reset: no world scene");
        return;
    }
    WorldSceneState& state = view->testState();
    std::string open;
    const auto note = [&open](bool shown, const std::string& what)
    {
        if (shown)
        {
            open += (open.empty() ? "" : ", ") + what;
        }
    };
    note(state.chatInput.open, "the chat line holding \"" + state.chatInput.message.text + "\"");
    note(state.gameMenu->menu.visible, "the game menu");
    note(state.partyWindow->window.open, "the party window");
    note(state.mapWindow->miniMap.visible, "the map");
    note(state.cornerWindows->teleportWindow.open, "the teleport window");
    note(state.inventory.isOpen, "the inventory");
    state.chatInput.close();
    state.gameMenu->menu.visible = false;
    state.partyWindow->window.open = false;
    state.mapWindow->miniMap.visible = false;
    state.cornerWindows->teleportWindow.open = false;
    state.inventory.isOpen = false;
    road.log().line("typing reset: " + (open.empty() ? std::string("nothing was open") : open + " put away"));
}

} // namespace

int runDemoRoad(const DemoRoadOptions& options)
{
    std::unique_ptr<test::ScriptedRun> run;
    try
    {
        test::ScriptedRunSetup setup;
        setup.folder = options.folder;
        setup.writeData = false;
        setup.writeConfig = false;
        run = std::make_unique<test::ScriptedRun>(setup);
    }
    catch (const QuitDuringLoad&)
    {
        // Asked to end while the game started, as the game itself ends then.
        return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << "demo road: the game could not start: " << error.what() << '\n';
        return 1;
    }
    std::optional<demodata::GameClockWriter> gameClock;
    if (!options.gameClock.empty())
    {
        gameClock.emplace(options.gameClock);
        run->onFrameStart([&gameClock](std::uint64_t ns) { gameClock->publish(ns); });
    }
    Road road(options, *run);
    road.log().line("started");
    road.noteScene();
    if (!run->start())
    {
        road.log().line("stage logo failed: the game ended at once");
        return 3;
    }
    LoginInterface* ui = nullptr;
    const std::size_t group = 0;

    const auto logo = [&]() -> std::string
    {
        // The logo in the middle (its red shield, the gold of its name), the loading picture at the top right. Both
        // keep their size in pixels whatever the window's: the regions lie in their art, as the scene places it.
        const Image image = road.picture();
        road.noteScene();
        if (image.width <= 0 || image.height <= 0)
        {
            return "no picture was captured";
        }
        const auto w = static_cast<float>(image.width);
        const auto h = static_cast<float>(image.height);
        const float sx = w / kInterfaceWidth;
        const float sy = h / kInterfaceHeight;
        const UiRect logoArt = LogoScene::logoRect(w, h, sx, sy);
        const UiRect loading = LogoScene::loadingRect(w, sx, sy);
        // A region given in the art's own pixels (the logo's 256 x 195, the loading picture's 120 x 60).
        const auto inArt = [](const UiRect& art, float artWidth, float artHeight, Region region)
        {
            const float ux = art.width / artWidth;
            const float uy = art.height / artHeight;
            region.x = art.x + region.x * ux;
            region.y = art.y + region.y * uy;
            region.w *= ux;
            region.h *= uy;
            return region;
        };
        return road.keep(
            "1-logo.png", image,
            {inArt(logoArt, 256, 195, {"the logo's red shield", 108, 42, 10, 10, near({120, 28, 30}, 40), 80}),
             inArt(logoArt, 256, 195, {"the logo's golden name", 38, 138, 180, 22, gold, 0, 300}),
             inArt(loading, 120, 60, {"the loading picture", 50, 8, 50, 40, lit, 80}),
             {"the dark left side", logoArt.x - 100, 230, 20, 20, near({0, 0, 0}, 8), 80}});
    };

    // The far sky behind the sea fills the 3D band (interface rows 80 to 400) wherever the camera drifts: a backdrop
    // narrower than a wide window's view leaves black in the band's top corners.
    const auto withBandCorners = [](std::vector<Region> regions)
    {
        regions.push_back({"the sky in the 3D band's top left corner", 0, 81, 6, 6, lit, 90});
        regions.push_back({"the sky in the 3D band's top right corner", 634, 81, 6, 6, lit, 90});
        return regions;
    };

    const auto serverList = [&]() -> std::string
    {
        if (!road.waitFor([&] { return run->sceneAs<LoginScene>() != nullptr; }))
        {
            return "the login scene did not come";
        }
        ui = &run->sceneAs<LoginScene>()->loginInterface();
        if (!road.waitFor([&] { return !ui->groups.empty(); }))
        {
            return "no server list came from the connect server";
        }
        const auto shown = [&]
        { return ui->selectedGroup == static_cast<int>(group) && !ui->groups[group].servers.empty(); };
        // The list takes clicks once its entrance is over: click until it did.
        for (int attempt = 0; attempt < 20 && !shown() && !run->ended(); ++attempt)
        {
            const UiRect button = ui->groupRect(group);
            road.click(button.x + 30, button.y + 8);
            road.waitFor(shown, 60);
        }
        if (!shown())
        {
            return "the group's servers were not shown";
        }
        // A game started by the launcher once met the reconnect box here, the connect server having seen three
        // connections: the list comes over the first one, with no box.
        if (ui->messageBox.visible)
        {
            return "a message box stands over the server list: " +
                   (ui->messageBox.lines.empty() ? std::string() : ui->messageBox.lines.front());
        }
        const UiRect button = ui->groupRect(group);
        const UiRect row = ui->serverRect(0);
        // The plates of the group and the server, their names written over them.
        const auto plate = [](const Rgb& c) { return lit(c) && !white(c); };
        return road.shot("2-server-list.png",
                         withBandCorners({{"the group's plate", button.x + 3, button.y + 4, 8, 8, plate, 80},
                                          {"the group's name", button.x + 15, button.y + 2, 40, 12, white, 0, 12},
                                          {"the demo server's plate", row.x + 4, row.y + 4, 10, 8, plate, 80},
                                          {"the demo server's name", row.x + 40, row.y + 1, 54, 12,
                                           [](const Rgb& c) { return c[0] > 180 && c[1] > 180; }, 0, 12},
                                          // The sky where the title stands: the title only ever adds to it.
                                          {"the sky where the title stands", 316, 172, 8, 20, lit, 90}}));
    };

    const auto loginForm = [&]() -> std::string
    {
        const UiRect row = ui->serverRect(0);
        for (int attempt = 0; attempt < 10 && ui->state == LoginInterface::kServerList && !run->ended(); ++attempt)
        {
            road.click(row.x + 30, row.y + 8);
            road.waitFor([&] { return ui->state != LoginInterface::kServerList; }, 150);
        }
        if (!road.waitFor(
                [&]
                { return ui->state == LoginInterface::kLoginForm && ui->formY < LoginInterface::kFormShown + 1.0f; }))
        {
            return "the login form did not rise (no join answer?)";
        }
        if (ui->accountField.text.empty())
        {
            run->type(options.account);
            run->press(keys::kTab);
        }
        else if (ui->accountField.text != options.account)
        {
            return "the saved account is " + ui->accountField.text + ", not " + options.account +
                   ": reset the demo folder";
        }
        run->type(options.password);
        if (ui->accountField.text != options.account || ui->passwordField.length != options.password.size())
        {
            return std::string("the form did not take the account and password");
        }
        const float top = std::round(ui->formY);
        // The account's row of the form and the password's stars below it, letters' size with either font.
        return road.shot(
            "3-login-form.png",
            withBandCorners(
                {{"the account's letters", 295, top + 50, 80, 14, [](const Rgb& c) { return c[0] > 150; }, 0, 15},
                 {"the password's stars", 295, top + 72, 80, 14, [](const Rgb& c) { return c[0] > 150; }, 0, 30},
                 {"the form's dark blue body", 207, top + 100, 20, 20, near({30, 34, 56}, 25), 80},
                 {"the form's green log-in button", 326, top + 97, 10, 14,
                  [](const Rgb& c) { return c[1] > c[0] + 20 && c[1] > c[2] + 10; }, 70},
                 {"the log-in button's label", 330, top + 97, 56, 14, white, 0, 15}}));
    };

    CharacterScene* scene = nullptr;
    int slot = -1;
    // A click on the character selects it; the enter panel slides in.
    const auto choose = [&]() -> std::string
    {
        const auto chosen = [&] {
            return scene->selectedSlot == slot && scene->panelPhase == CharacterScene::kButtonsIn &&
                   scene->panelX > -2.01f;
        };
        for (int attempt = 0; attempt < 5 && !chosen() && !run->ended(); ++attempt)
        {
            const auto [x, y] = road.bodyPoint(*scene, slot);
            run->click(x, y);
            road.waitFor(chosen, 120);
        }
        return chosen() ? std::string() : std::string("the character could not be selected");
    };
    const auto character = [&]() -> std::string
    {
        run->press(keys::kReturn);
        if (!road.waitFor([&] { return run->sceneAs<CharacterScene>() != nullptr; }))
        {
            return "the character scene did not come (login refused?)";
        }
        scene = run->sceneAs<CharacterScene>();
        if (!road.waitFor([&] { return scene->listReceived && scene->panelY > 3.99f; }))
        {
            return "no character list came";
        }
        std::string names;
        for (const auto& placed : scene->slots)
        {
            if (placed)
            {
                names += (names.empty() ? "" : ", ") + placed->entry.name;
            }
        }
        road.log().line("characters: " + (names.empty() ? std::string("none") : names));
        road.pointAt(600, 400);
        // The stone frame around the screen, the create panel slid in below the top with its labelled button. Within
        // the frame the 3D view is covered to its corners; at its left a wide window sees past the floor's end,
        // further down the far sky than a 4:3 window does.
        const float panel = std::round(scene->panelY);
        std::string failure = road.shot(
            "4-character.png", {{"the stone pillar at the top right", 596, 20, 20, 8, near({104, 97, 90}, 30), 80},
                                {"the stone band at the bottom", 300, 470, 8, 6, near({72, 67, 62}, 30), 80},
                                {"the create panel's body", 227, panel + 72, 12, 8, near({34, 38, 58}, 25), 70},
                                {"the create button's label", 296, panel + 80, 50, 14, ink, 0, 10},
                                {"the 3D view's top left corner within the frame", 66, 80, 6, 6, lit, 90},
                                {"the 3D view's top right corner within the frame", 568, 80, 6, 6, lit, 90},
                                {"the 3D view at the left, past the floor's end", 66, 339, 6, 6, lit, 90}});
        if (!failure.empty())
        {
            return failure;
        }
        if (names.empty())
        {
            // The first run: the create button, the dialog, the name, Enter.
            road.click(300, 95);
            if (!road.waitFor([&] { return scene->panelPhase == CharacterScene::kDialogIn && scene->panelY > 10.99f; }))
            {
                return "the creation dialog did not open";
            }
            run->type(options.character);
            // The preview shows the chosen class (the warrior at first): its red coat fills the box's lower part.
            const float dialog = std::round(scene->panelY);
            failure = road.shot("4-character-new.png",
                                {{"the warrior's coat in the preview", 304, dialog + 152, 36, 12,
                                  [](const Rgb& c) { return c[0] > c[1] + 40 && c[0] > c[2] + 40; }, 60}});
            if (!failure.empty())
            {
                return failure;
            }
            run->press(keys::kReturn);
            if (!road.waitFor(
                    [&]
                    {
                        return scene->panelPhase == CharacterScene::kCreateIn &&
                               std::any_of(scene->slots.begin(), scene->slots.end(),
                                           [](const auto& s) { return s.has_value(); });
                    }))
            {
                return "the character was not created";
            }
            // The creation's answer places the new character bare; the list that follows shows it in the kit it
            // enters with (the warrior's sword), before the player picks it.
            const auto dressed = [&]
            {
                return std::any_of(scene->slots.begin(), scene->slots.end(),
                                   [&](const auto& s)
                                   {
                                       return s && s->entry.name == options.character &&
                                              decodeEquipmentLook(s->entry.appearance, nullptr).rightHand.type >= 0;
                                   });
            };
            if (!road.waitFor(dressed))
            {
                return "the new character stays bare in the list";
            }
            failure = road.shot("4-character-created.png", {});
            if (!failure.empty())
            {
                return failure;
            }
            road.log().line("created " + options.character);
        }
        for (std::size_t i = 0; i < scene->slots.size() && slot < 0; ++i)
        {
            slot = scene->slots[i] ? static_cast<int>(i) : -1;
        }
        return choose();
    };

    // A wrong delete code: the box asks for the code, the server refuses it, and the box that follows says so in
    // words; the character stays and is chosen again.
    const auto deleteWrong = [&]() -> std::string
    {
        constexpr const char* kWrongCode = "7654321"; // not the demo account's
        road.click(scene->panelX + 163.0f, 157.0f);
        if (!road.waitFor([&] { return scene->messageBox.visible && scene->messageBox.prompt; }, 120))
        {
            return "the delete button asked for no code";
        }
        // Before anything is typed, the code's field shows as its dark box left of the OK button.
        road.pointAt(600, 400);
        std::string empty =
            road.shot("char-delete-prompt.png",
                      {{"the code's empty field", 250, 99, 66, 8, [](const Rgb& c) { return !lit(c); }, 90},
                       {"the message box's body", 222, 64, 12, 8, lit, 70}});
        if (!empty.empty())
        {
            return empty;
        }
        run->type(kWrongCode);
        // Return confirms the code, as the OK button does.
        run->press(keys::kReturn);
        if (!road.waitFor([&] { return scene->messageBox.visible && !scene->messageBox.prompt; }, 600))
        {
            return "no answer to the wrong code was shown";
        }
        const std::string refusal = run->services().gameData.text(439);
        const std::vector<std::string>& lines = scene->messageBox.lines;
        if (lines != std::vector<std::string>{refusal})
        {
            return "the box says \"" + (lines.empty() ? std::string() : lines.front()) + "\", not \"" + refusal + "\"";
        }
        if (!scene->slots[static_cast<std::size_t>(slot)])
        {
            return "the character is gone after a wrong code";
        }
        road.pointAt(600, 400);
        // The box over the scene, its one line of white words in the middle, and its OK button.
        const float width = run->services().uiCanvas.textWidth(refusal);
        std::string failure =
            road.shot("char-delete-wrong.png",
                      {{"the message box's body", 222, 64, 12, 8, [](const Rgb& c) { return lit(c) && !white(c); }, 70},
                       {"the refusal's words", 320 - width / 2, 75, width, 12, white, 0, 40},
                       {"the OK button", 290, 101, 8, 14, lit, 80}});
        if (!failure.empty())
        {
            return failure;
        }
        run->press(keys::kReturn);
        if (!road.waitFor([&] { return !scene->messageBox.visible; }, 120))
        {
            return "the refusal's box did not close";
        }
        return choose();
    };

    const auto world = [&]() -> std::string
    {
        road.log().line("entering with " + scene->slots[static_cast<std::size_t>(slot)]->entry.name);
        run->press(keys::kReturn);
        WorldScene* view = nullptr;
        if (!road.waitFor(
                [&]
                {
                    view = run->sceneAs<WorldScene>();
                    return view != nullptr && view->mapLoaded() && view->testState().hero != nullptr;
                }))
        {
            return "the world did not come";
        }
        // A hero who played before enters where he left (the servers keep his map and cell), and the pictures and
        // walks of this stage and the next were made for where a new hero enters: the move command takes him there
        // first. Elsewhere the town's houses or no monster in view failed them, and a walk towards a monster clicked
        // an NPC.
        const auto cellText = [](int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; };
        const auto atStart = [&]
        {
            return view->testState().world->mapNumber == kTownMap &&
                   view->testState().heroMovement.targetCellX == kTownStart.x &&
                   view->testState().heroMovement.targetCellY == kTownStart.y;
        };
        if (!atStart())
        {
            road.log().line(
                "the hero entered at " +
                cellText(view->testState().heroMovement.targetCellX, view->testState().heroMovement.targetCellY) +
                " on map " + std::to_string(view->testState().world->mapNumber) +
                ": the move command takes him to the town's start");
            run->press(keys::kReturn);
            run->type("/move Town");
            run->press(keys::kReturn);
            if (!road.waitFor(
                    [&]
                    {
                        view = run->sceneAs<WorldScene>();
                        return view != nullptr && view->mapLoaded() && view->testState().hero != nullptr && atStart() &&
                               view->testState().heroFade >= 1.0f && view->testState().warpCountdown == 0;
                    },
                    1500))
            {
                return view == nullptr || !view->mapLoaded()
                           ? std::string("the world went while the hero was moved to the town's start")
                           : "the move command did not take the hero to the town's start " +
                                 cellText(kTownStart.x, kTownStart.y) + " (he stands at " +
                                 cellText(view->testState().heroMovement.targetCellX,
                                          view->testState().heroMovement.targetCellY) +
                                 ")";
            }
            // A move within the town arrives in a pillar of light (a burst and its sparks over the hero), which
            // hides his armour from the pictures below: they wait for it to go.
            const auto pillarGone = [&]
            {
                const auto burst = [](const SkillEffect& e) { return e.kind == kMagicBurstKind; };
                const Vec3 at = view->heroPositionAt(1.0f);
                const auto spark = [&](const Particle& p)
                {
                    return p.type == kMagicBurstSparkType && std::abs(p.position.x - at.x) < 50.0f &&
                           std::abs(p.position.y - at.y) < 50.0f;
                };
                const SkillEffects& effects = view->testState().skillEffects;
                const std::vector<Particle>& particles = view->testState().particles.particles();
                return std::none_of(effects.active.begin(), effects.active.end(), burst) &&
                       std::none_of(effects.pending.begin(), effects.pending.end(), burst) &&
                       std::none_of(particles.begin(), particles.end(), spark);
            };
            if (!road.waitFor(pillarGone, 300))
            {
                return std::string("the light of the move to the town's start did not go");
            }
        }
        // The pointer is checked as the arrow, which it is only over bare ground: a monster may wander under one
        // place or the companion stand there, so the first of a few places where nothing lies under the pointer for
        // some frames is taken.
        const auto nothingUnder = [&]
        {
            return !view->testState().characterSelected && !view->testState().groundItemHovered &&
                   !view->testState().restSpotHovered;
        };
        float pointX = 600.0f;
        float pointY = 200.0f;
        for (const auto& [x, y] :
             {std::pair{600.0f, 200.0f}, std::pair{40.0f, 200.0f}, std::pair{600.0f, 380.0f}, std::pair{40.0f, 380.0f}})
        {
            pointX = x;
            pointY = y;
            road.pointAt(x, y);
            int clearFrames = 0;
            const bool clear = road.waitFor(
                [&]
                {
                    clearFrames = nothingUnder() ? clearFrames + 1 : 0;
                    return clearFrames >= 10;
                },
                60);
            if (clear)
            {
                break;
            }
        }
        const auto [heroX, heroY] = road.heroPoint(*view);
        // Terrain below the horizon and at the corners above the HUD, the HUD bar with its figures (the hero's
        // place, life, mana and AG), the pointer an arrow over the ground, the hero near the middle.
        std::vector<Region> regions{{"the terrain below the horizon", 0, 300, 640, 120, lit, 80},
                                    {"the terrain at the top left", 2, 2, 6, 6, lit, 80},
                                    {"the terrain at the top right", 632, 2, 6, 6, lit, 80},
                                    {"the HUD bar", 0, 436, 640, 44, lit, 75},
                                    {"the HUD's coordinates", 10, 461, 44, 11, greyFigure, 0, 15},
                                    {"the HUD's life figure", 86, 466, 30, 12, paleFigure, 0, 8},
                                    {"the HUD's mana figure", 506, 466, 30, 12, paleFigure, 0, 8},
                                    {"the HUD's AG figure", 557, 466, 30, 12, paleFigure, 0, 8}};
        for (Region& pointer : pointerRegions(pointX, pointY))
        {
            regions.push_back(std::move(pointer));
        }
        std::string failure = road.shot("5-world.png", regions);
        if (!failure.empty())
        {
            return failure;
        }
        if (heroX < 160 || heroX > 480 || heroY < 80 || heroY > 400)
        {
            return "the hero stands at " + std::to_string(static_cast<int>(heroX)) + "," +
                   std::to_string(static_cast<int>(heroY)) + ", not near the middle";
        }
        // The hero's pixels: what changes around him when he fades out.
        const Image with = run->shot();
        view->testState().teleportFadeOut = true;
        road.waitFor([&] { return view->testState().heroFade == 0.0f && view->testState().previousHeroFade == 0.0f; },
                     200);
        const Image without = run->shot();
        view->testState().teleportFadeOut = false;
        const int changed = changedAround(with, without, heroX, heroY, 40);
        if (changed < 40)
        {
            return "only " + std::to_string(changed) + " pixels around the hero change when he fades out";
        }
        // The falling leaves change pixels too: his armour must be among them.
        const int armour = changedAround(with, without, heroX, heroY, 40, armourBlue);
        if (armour < 20)
        {
            return "only " + std::to_string(armour) + " pixels of the hero's armour go when he fades out";
        }
        return std::string();
    };

    // A monster seen whole: the hero walks towards the nearest one until it stands in the middle of the picture;
    // what goes when it fades out is its silhouette, which must stand upright and be taller than wide.
    const auto monster = [&]() -> std::string
    {
        WorldScene* view = run->sceneAs<WorldScene>();
        if (view == nullptr || view->testState().hero == nullptr)
        {
            return "the world scene is gone";
        }
        const auto nearest = [&]() -> WorldCharacter*
        {
            WorldCharacter* best = nullptr;
            float bestDistance = 0.0f;
            const Vec3 hero = view->heroPositionAt(1.0f);
            for (const auto& c : view->testState().characters.characters)
            {
                if (c->kind != CharacterMonster || c->modelInfo.isNpc || c->dying > 0 || c->model == nullptr)
                {
                    continue;
                }
                const Vec3 d = Vec3{c->movement.x, c->movement.y, 0.0f} - Vec3{hero.x, hero.y, 0.0f};
                const float distance = length(d);
                if (best == nullptr || distance < bestDistance)
                {
                    best = c.get();
                    bestDistance = distance;
                }
            }
            return best;
        };
        const auto pointOf = [&](const WorldCharacter& c) {
            return road.worldPoint(*view, Vec3{c.movement.x, c.movement.y, c.movement.z + 60.0f});
        };
        const auto centred = [](std::pair<float, float> p)
        { return p.first > 200 && p.first < 440 && p.second > 140 && p.second < 360; };
        // The hero stands when his place has not changed for a few frames.
        const auto standStill = [&]
        {
            Vec3 last = view->heroPositionAt(1.0f);
            int still = 0;
            road.waitFor(
                [&]
                {
                    const Vec3 now = view->heroPositionAt(1.0f);
                    still = length(now - last) < 0.01f ? still + 1 : 0;
                    last = now;
                    return still >= 10;
                },
                300);
        };
        // The characters are looked up again after every frame: one that left the view (or gave its place to a
        // newcomer when the world was full) is gone, and a pointer kept across frames would dangle.
        WorldCharacter* target = nullptr;
        std::uint16_t targetId = 0;
        for (int step = 0; step < 15 && !run->ended(); ++step)
        {
            standStill();
            target = nearest();
            if (target == nullptr)
            {
                return std::string("no monster is near the hero");
            }
            targetId = target->id;
            if (centred(pointOf(*target)))
            {
                break;
            }
            // A click on the ground part of the way there; the camera follows the hero. Where a character stands on
            // the way, a click on him would talk to him (an NPC's window then stays open over the tour) or strike:
            // another part of the way is taken, and with none clear the next step looks again.
            const Vec3 hero = view->heroPositionAt(1.0f);
            const Vec3 there{target->movement.x, target->movement.y, target->movement.z};
            for (const float part : {0.5f, 0.4f, 0.6f, 0.3f, 0.7f})
            {
                const auto [x, y] = road.worldPoint(*view, hero + (there - hero) * part);
                const float clickX = std::clamp(x, 20.0f, 620.0f);
                const float clickY = std::clamp(y, 40.0f, 400.0f);
                road.pointAt(clickX, clickY);
                run->frame();
                if (!view->testState().characterSelected)
                {
                    road.click(clickX, clickY);
                    break;
                }
            }
            road.waitFor([] { return false; }, 20);
            target = view->testState().characters.find(targetId);
        }
        if (target == nullptr || !centred(pointOf(*target)))
        {
            return std::string("no monster came into the middle of the picture");
        }
        // One picture can catch the monster mid-stride or mid-blow, whatever the waits: a monster that leans or
        // spreads in one picture is measured again a few times, while a model that is wrong fails every time.
        const auto measure = [&]() -> std::string
        {
            target = view->testState().characters.find(targetId);
            if (target == nullptr)
            {
                return std::string("the monster went out of view");
            }
            // Without shadows and health bars (the player's own options) the silhouette is the body alone; a weapon
            // held out sideways (a goblin's spear as it walks or strikes) is put away until the pictures are taken.
            std::array<bool, 9>& antilag = view->testState().services.settings.antilag;
            const std::array<bool, 9> playerOptions = antilag;
            antilag[1] = true; // shadows off
            antilag[8] = true; // health bars off
            const HeldWeapons weapons = target->heldWeapons;
            target->heldWeapons.right = {};
            target->heldWeapons.left = {};
            const int type = target->type;
            road.pointAt(600, 60);
            // Mid-stride a monster leans, and the server lets it roam: the picture waits until it has stood a moment
            // (its walk ended and the stand blended in).
            int standing = 0;
            road.waitFor(
                [&]
                {
                    target = view->testState().characters.find(targetId);
                    if (target == nullptr)
                    {
                        return true;
                    }
                    standing = target->movement.following ? 0 : standing + 1;
                    return standing >= 15 && target->alpha >= 1.0f && target->previousAlpha >= 1.0f;
                },
                120);
            if (target == nullptr)
            {
                antilag = playerOptions;
                return std::string("the monster went out of view");
            }
            const auto [mx, my] = pointOf(*target);
            const Image with = run->shot();
            const fs::path path = options.shots / "6-monster.png";
            test::writePng(path, with.width, with.height, with.pixels);
            const std::uint16_t id = targetId;
            const auto hidden = [&]
            {
                WorldCharacter* c = view->testState().characters.find(id);
                return c == nullptr || (c->alpha == 0.0f && c->previousAlpha == 0.0f);
            };
            // Gone at once rather than faded out over many frames: the grass sways and the others move meanwhile, and
            // what changed beside the monster would join its silhouette.
            const auto hide = [&]
            {
                if (WorldCharacter* c = view->testState().characters.find(id))
                {
                    c->alpha = 0.0f;
                    c->previousAlpha = 0.0f;
                    c->targetAlpha = 0.0f;
                }
            };
            hide();
            road.waitFor(
                [&]
                {
                    hide();
                    return hidden();
                },
                200);
            const Image without = run->shot();
            if (WorldCharacter* c = view->testState().characters.find(id))
            {
                c->targetAlpha = 1.0f;
                c->heldWeapons.right = weapons.right;
                c->heldWeapons.left = weapons.left;
            }
            antilag = playerOptions;
            const float sx = static_cast<float>(with.width) / kInterfaceWidth;
            const float sy = static_cast<float>(with.height) / kInterfaceHeight;
            const Silhouette shape = silhouetteOf(with, without, static_cast<int>(mx * sx), static_cast<int>(my * sy),
                                                  static_cast<int>(30.0f * sy));
            // The world is drawn for the interface's 640 x 480 units and stretched to the window, unevenly in a wide
            // one (1366 x 768: 2.134 by 1.6 pixels a unit): the shape is judged in units, as at 640 x 480, so that
            // the stretch neither widens the monster nor makes it lean.
            const float width = static_cast<float>(shape.right - shape.left + 1) / sx;
            const float height = static_cast<float>(shape.bottom - shape.top + 1) / sy;
            const float lean = shape.lean / sx;
            road.log().line("monster type " + std::to_string(type) + " silhouette " +
                            std::to_string(std::lround(width)) + " x " + std::to_string(std::lround(height)) +
                            " units, top beside bottom by " + std::to_string(std::lround(lean)));
            if (shape.pixels < 100)
            {
                return "only " + std::to_string(shape.pixels) + " pixels go when the monster fades out (picture " +
                       path.string() + ")";
            }
            if (height <= width)
            {
                return "the monster is " + std::to_string(std::lround(width)) + " units wide and only " +
                       std::to_string(std::lround(height)) + " high (picture " + path.string() + ")";
            }
            // A few units of stride or swing are no lean: a small monster mid-step measured 7.
            if (std::abs(lean) > std::max(0.2f * height, 10.0f))
            {
                return "the monster leans: its top is " + std::to_string(std::lround(lean)) +
                       " units beside its feet (picture " + path.string() + ")";
            }
            return std::string();
        };
        // About a third of the pictures catch it mid-stride: eight of them all leaning is a wrong model, not bad
        // luck (four all leaning once came by luck).
        std::string failure;
        for (int attempt = 1; attempt <= 8 && !run->ended(); ++attempt)
        {
            failure = measure();
            if (failure.empty() || view->testState().characters.find(targetId) == nullptr)
            {
                break;
            }
            road.log().line("monster picture " + std::to_string(attempt) + ": " + failure + "; taken again");
            // The world runs on the game's time, so the monster may stand as it was for seconds: the next picture
            // waits until it has walked on (its pauses between steps last a few seconds), in a new stand.
            road.waitFor(
                [&]
                {
                    const WorldCharacter* c = view->testState().characters.find(targetId);
                    return c == nullptr || c->movement.following;
                },
                600);
        }
        return failure;
    };

    std::vector<std::pair<std::string, std::function<std::string()>>> stages{
        {"logo", logo},   {"server-list", serverList}, {"login-form", loginForm}, {"character", character},
        {"world", world}, {"monster", monster}};
    if (options.tour)
    {
        // Before the world: the character scene's refusal of a wrong delete code.
        stages.insert(stages.begin() + 4, {"char-delete-wrong", deleteWrong});
    }
    if (!options.macroLine.empty())
    {
        TourStep step = macroStage(road, options.macroLine);
        stages.emplace_back(std::move(step.name), std::move(step.body));
    }
    std::vector<TourStep> tour;
    if (options.tour)
    {
        tour = worldTour(road);
    }
    if (options.tour && options.npcs)
    {
        std::vector<TourStep> npcs = npcTour(road);
        std::move(npcs.begin(), npcs.end(), std::back_inserter(tour));
    }
    if (options.soakSteps > 0)
    {
        tour.push_back(soakStage(road, options.soakSeed, options.soakSteps));
    }
    for (TourStep& step : tour)
    {
        stages.emplace_back(std::move(step.name), std::move(step.body));
    }
    if (options.reconnect)
    {
        TourStep step = reconnectStage(road);
        stages.emplace_back(std::move(step.name), std::move(step.body));
    }
    if (options.quit)
    {
        TourStep step = quitStage(road);
        stages.emplace_back(std::move(step.name), std::move(step.body));
    }
    // The plan first: the demo script waits for each of these stages in turn.
    std::string plan;
    for (const auto& [name, body] : stages)
    {
        plan += " " + name;
    }
    road.log().line("plan" + plan);
    bool passed = true;
    for (const auto& [name, body] : stages)
    {
        if (!road.stage(name, body))
        {
            passed = false;
            break;
        }
    }
    road.log().line(passed ? "road done" : "road stopped");
    // The player goes on from here, on the clock of the wall (keep-alive and reconnect timers follow it, not
    // the frame count); the program ends when its window is closed or it is stopped.
    run->useRealClock();
    std::minstd_rand frameDelays(1);
    std::uniform_int_distribution<int> frameDelay(options.frameDelayMinMs,
                                                  std::max(options.frameDelayMinMs, options.frameDelayMaxMs));
    const fs::path resetFile = options.folder / "typing-reset";
    while (run->frame())
    {
        if (fs::exists(resetFile))
        {
            resetTyping(road, resetFile);
        }
        if (options.frameDelayMaxMs > 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(frameDelay(frameDelays)));
        }
    }
    road.log().line("game closed");
    return passed ? 0 : 3;
}

} // namespace zq::demo
