// The demo road on the scripted-run driver.
#include "tools/demoplay/DemoRoad.hpp"

#include "app/core/Math.hpp"
#include "graphics/RenderView.hpp"
#include "scenes/LogoScene.hpp"
#include "scenes/character/CharacterScene.hpp"
#include "scenes/login/LoginScene.hpp"
#include "scenes/world/WorldScene.hpp"
#include "tests/scenes/ScriptedRun.hpp"
#include "tests/support/PngWriter.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

namespace zq::demo
{

namespace fs = std::filesystem;

namespace
{

using Clock = std::chrono::steady_clock;
using Rgb = std::array<int, 3>;

constexpr int kEnter = 40; // SDL scancodes
constexpr int kTab = 43;
// The interface space every position below is given in; the window may be larger.
constexpr float kInterfaceWidth = 640.0f;
constexpr float kInterfaceHeight = 480.0f;

std::string seconds(Clock::duration d)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f s", std::chrono::duration<double>(d).count());
    return text;
}

// One line a step to stdout and to the log file, flushed at once: the demo script waits on these lines.
class RoadLog
{
public:
    explicit RoadLog(const fs::path& path) : mOut(path, std::ios::app) {}

    void line(const std::string& text)
    {
        std::cout << "demo road: " << text << std::endl;
        mOut << text << std::endl;
    }

private:
    std::ofstream mOut;
};

// A rectangle of a stage's picture, in interface units, whose pixels must mostly match.
struct Region
{
    std::string what;
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    std::function<bool(const Rgb&)> match;
    int percent = 50; ///< of its pixels that must match
    int pixels = 0;   ///< when set: this many pixels must match instead (text, whose size does not scale)
};

Rgb pixelAt(const Image& image, int x, int y)
{
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 3;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

// Empty when the region holds, else what was seen there.
std::string checkRegion(const Image& image, const Region& region)
{
    const float sx = static_cast<float>(image.width) / kInterfaceWidth;
    const float sy = static_cast<float>(image.height) / kInterfaceHeight;
    const int left = std::clamp(static_cast<int>(region.x * sx), 0, image.width - 1);
    const int top = std::clamp(static_cast<int>(region.y * sy), 0, image.height - 1);
    const int right = std::clamp(static_cast<int>((region.x + region.w) * sx), left + 1, image.width);
    const int bottom = std::clamp(static_cast<int>((region.y + region.h) * sy), top + 1, image.height);
    long matched = 0;
    long total = 0;
    std::array<long, 3> sum{};
    for (int y = top; y < bottom; ++y)
    {
        for (int x = left; x < right; ++x)
        {
            const Rgb rgb = pixelAt(image, x, y);
            matched += region.match(rgb) ? 1 : 0;
            ++total;
            for (std::size_t c = 0; c < 3; ++c)
            {
                sum[c] += rgb[c];
            }
        }
    }
    if (region.pixels > 0 ? matched >= region.pixels : matched * 100 >= total * region.percent)
    {
        return {};
    }
    std::ostringstream seen;
    seen << region.what << ": " << matched << " of " << total << " pixels match (need "
         << (region.pixels > 0 ? std::to_string(region.pixels) : std::to_string(region.percent) + "%")
         << "), mean colour " << sum[0] / total << "," << sum[1] / total << "," << sum[2] / total;
    return seen.str();
}

std::function<bool(const Rgb&)> near(Rgb expected, int tolerance)
{
    return [=](const Rgb& rgb)
    {
        for (std::size_t c = 0; c < 3; ++c)
        {
            if (std::abs(rgb[c] - expected[c]) > tolerance)
            {
                return false;
            }
        }
        return true;
    };
}

bool lit(const Rgb& rgb)
{
    return rgb[0] + rgb[1] + rgb[2] > 60;
}

// Where a world point lands in the window, in pixels.
std::pair<float, float> project(const RenderView& view, Vec3 p)
{
    const Matrix4x4 m = multiply(view.projection, view.view);
    float clip[4] = {};
    for (int r = 0; r < 4; ++r)
    {
        clip[r] = m.at(r, 0) * p.x + m.at(r, 1) * p.y + m.at(r, 2) * p.z + m.at(r, 3);
    }
    return {static_cast<float>(view.viewportX) +
                (clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(view.viewportWidth),
            static_cast<float>(view.viewportY) +
                (0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(view.viewportHeight)};
}

// How many pixels differ between two pictures in the square of the given half size around a point of the
// interface space.
// With `kept`, only the changed pixels of `a` that it accepts count.
int changedAround(const Image& a, const Image& b, float x, float y, int half,
                  const std::function<bool(const Rgb&)>& kept = {})
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
    {
        return 0;
    }
    const int cx = static_cast<int>(x * static_cast<float>(a.width) / kInterfaceWidth);
    const int cy = static_cast<int>(y * static_cast<float>(a.height) / kInterfaceHeight);
    int changed = 0;
    for (int py = std::max(0, cy - half); py <= std::min(a.height - 1, cy + half); ++py)
    {
        for (int px = std::max(0, cx - half); px <= std::min(a.width - 1, cx + half); ++px)
        {
            const Rgb shown = pixelAt(a, px, py);
            changed += shown != pixelAt(b, px, py) && (!kept || kept(shown)) ? 1 : 0;
        }
    }
    return changed;
}

// The blue of the demo bodies' armour; the ground, the grass and the leaves have none.
bool armourBlue(const Rgb& rgb)
{
    return rgb[2] > rgb[0] + 40 && rgb[2] > rgb[1] + 20;
}

class Road
{
public:
    Road(const DemoRoadOptions& options, test::ScriptedRun& run) : mOptions(options), mRun(run), mLog(options.log)
    {
        std::error_code error;
        fs::create_directories(options.shots, error);
    }

    RoadLog& log() { return mLog; }

    // Runs one stage: its body gives an empty text when the stage holds, else why not.
    bool stage(const std::string& name, const std::function<std::string()>& body)
    {
        const Clock::time_point started = Clock::now();
        std::string failure;
        try
        {
            failure = body();
        }
        catch (const std::exception& error)
        {
            failure = error.what();
        }
        if (failure.empty())
        {
            mLog.line("stage " + name + " passed in " + seconds(Clock::now() - started));
            return true;
        }
        mLog.line("stage " + name + " failed after " + seconds(Clock::now() - started) + ": " + failure);
        return false;
    }

    // Frames until `done` holds, noting every scene change on the way.
    bool waitFor(const std::function<bool()>& done, int frames = test::ScriptedRun::kDefaultFrames)
    {
        return mRun.runUntil(
            [&]
            {
                noteScene();
                return done();
            },
            frames);
    }

    void noteScene()
    {
        const char* name = "other";
        if (mRun.sceneAs<LogoScene>() != nullptr)
        {
            name = "LogoScene";
        }
        else if (mRun.sceneAs<LoginScene>() != nullptr)
        {
            name = "LoginScene";
        }
        else if (mRun.sceneAs<CharacterScene>() != nullptr)
        {
            name = "CharacterScene";
        }
        else if (mRun.sceneAs<WorldScene>() != nullptr)
        {
            name = "WorldScene";
        }
        if (name != mScene)
        {
            mScene = name;
            mLog.line(std::string("scene ") + name);
        }
    }

    // The next frame's picture, saved; its regions checked. Empty when all hold.
    std::string shot(const std::string& file, const std::vector<Region>& regions)
    {
        const Image image = mRun.shot();
        noteScene();
        if (image.width <= 0 || image.height <= 0)
        {
            return "no picture was captured";
        }
        const fs::path path = mOptions.shots / file;
        if (!test::writePng(path, image.width, image.height, image.pixels))
        {
            return "cannot write " + path.string();
        }
        std::string failures;
        for (const Region& region : regions)
        {
            const std::string failure = checkRegion(image, region);
            if (!failure.empty())
            {
                failures += (failures.empty() ? "" : "; ") + failure;
            }
        }
        return failures.empty() ? std::string() : failures + " (picture " + path.string() + ")";
    }

    // The pointer moved to a point of the interface space, out of the way of what a shot checks.
    void pointAt(float x, float y)
    {
        const PixelSize size = mRun.app().window().sizeInPixels();
        mRun.moveMouse(static_cast<int>(x * static_cast<float>(size.width) / kInterfaceWidth),
                       static_cast<int>(y * static_cast<float>(size.height) / kInterfaceHeight));
    }

    // The middle of a character's pick box on the character scene, in window pixels.
    std::pair<int, int> bodyPoint(const CharacterScene& scene, int slot) const
    {
        const PixelSize size = mRun.app().window().sizeInPixels();
        FrameInfo frame;
        frame.width = size.width;
        frame.height = size.height;
        const auto [x, y] =
            project(scene.cameraView(frame),
                    scene.slots[static_cast<std::size_t>(slot)]->body->position + Vec3{-10.0f, -10.0f, 60.0f});
        return {static_cast<int>(x), static_cast<int>(y)};
    }

    // Where the hero's chest is in the world scene, in interface units.
    std::pair<float, float> heroPoint(const WorldScene& scene) const
    {
        const PixelSize size = mRun.app().window().sizeInPixels();
        FrameInfo frame;
        frame.width = size.width;
        frame.height = size.height;
        const auto [x, y] = project(scene.camera(frame), scene.heroPositionAt(1.0f) + Vec3{0.0f, 0.0f, 80.0f});
        return {x * kInterfaceWidth / static_cast<float>(size.width),
                y * kInterfaceHeight / static_cast<float>(size.height)};
    }

    // A click at a point of the interface space.
    bool click(float x, float y)
    {
        const Window& window = mRun.app().window();
        const PixelSize size = window.sizeInPixels();
        return mRun.click(static_cast<int>(x * static_cast<float>(size.width) / kInterfaceWidth),
                          static_cast<int>(y * static_cast<float>(size.height) / kInterfaceHeight));
    }

private:
    const DemoRoadOptions& mOptions;
    test::ScriptedRun& mRun;
    RoadLog mLog;
    const char* mScene = "";
};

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
    catch (const std::exception& error)
    {
        std::cerr << "demo road: the game could not start: " << error.what() << '\n';
        return 1;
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

    const auto logo = [&]
    {
        // The logo lit in the middle, the loading picture at the top right.
        return road.shot("1-logo.png", {{"the logo", 310, 230, 20, 20, near({240, 200, 64}, 32), 80},
                                        {"the loading picture", 596, 16, 8, 8, near({64, 160, 224}, 32), 80},
                                        {"the dark left side", 90, 230, 20, 20, near({0, 0, 0}, 8), 80}});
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
        const UiRect button = ui->groupRect(group);
        const UiRect row = ui->serverRect(0);
        return road.shot("2-server-list.png", {{"the group button", button.x + 27, button.y + 5, 6, 6,
                                                [](const Rgb& c) { return c[1] > 110; }, 60},
                                               {"the demo server's box", row.x + 20, row.y + 2, 20, 4,
                                                [](const Rgb& c) { return c[1] > 110 && c[0] < 90; }, 60}});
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
            run->press(kTab);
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
        return road.shot(
            "3-login-form.png",
            {{"the account's letters", 295, top + 72, 80, 14, [](const Rgb& c) { return c[0] > 150; }, 0, 15},
             {"the form's background", 195, top + 145, 10, 10, near({24, 32, 64}, 20), 80}});
    };

    CharacterScene* scene = nullptr;
    int slot = -1;
    const auto character = [&]() -> std::string
    {
        run->press(kEnter);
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
        // The frame art at the corners, the create panel slid in below the top.
        std::string failure =
            road.shot("4-character.png", {{"the top right frame art", 596, 16, 8, 8, near({50, 70, 50}, 10), 80},
                                          {"the bottom frame art", 316, 466, 8, 8, near({70, 70, 50}, 10), 80},
                                          {"the create panel", 221, 90, 199, 20, near({60, 120, 60}, 12), 60}});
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
            run->press(kEnter);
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
            road.log().line("created " + options.character);
        }
        for (std::size_t i = 0; i < scene->slots.size() && slot < 0; ++i)
        {
            slot = scene->slots[i] ? static_cast<int>(i) : -1;
        }
        // A click on the character selects it; the enter panel slides in.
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

    const auto world = [&]() -> std::string
    {
        road.log().line("entering with " + scene->slots[static_cast<std::size_t>(slot)]->entry.name);
        run->press(kEnter);
        WorldScene* view = nullptr;
        if (!road.waitFor(
                [&]
                {
                    view = run->sceneAs<WorldScene>();
                    return view != nullptr && view->mapLoaded() && view->hero != nullptr;
                }))
        {
            return "the world did not come";
        }
        road.pointAt(630, 300);
        const auto [heroX, heroY] = road.heroPoint(*view);
        // Terrain below the horizon and at the corners above the HUD, the HUD bar, the hero near the middle.
        std::string failure = road.shot("5-world.png", {{"the terrain below the horizon", 0, 300, 640, 120, lit, 80},
                                                        {"the terrain at the top left", 2, 2, 6, 6, lit, 80},
                                                        {"the terrain at the top right", 632, 2, 6, 6, lit, 80},
                                                        {"the HUD bar", 0, 436, 640, 44, lit, 75}});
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
        view->teleportFadeOut = true;
        road.waitFor([&] { return view->heroFade == 0.0f && view->previousHeroFade == 0.0f; }, 200);
        const Image without = run->shot();
        view->teleportFadeOut = false;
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

    const bool passed = road.stage("logo", logo) && road.stage("server-list", serverList) &&
                        road.stage("login-form", loginForm) && road.stage("character", character) &&
                        road.stage("world", world);
    road.log().line(passed ? "road done" : "road stopped");
    // The player goes on from here; the program ends when its window is closed or it is stopped.
    while (run->frame())
    {
    }
    road.log().line("game closed");
    return passed ? 0 : 3;
}

} // namespace zq::demo
