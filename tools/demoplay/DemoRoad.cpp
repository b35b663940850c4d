// The demo road on the scripted-run driver.
#include "tools/demoplay/DemoRoad.hpp"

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
    if (matched * 100 >= total * region.percent)
    {
        return {};
    }
    std::ostringstream seen;
    seen << region.what << ": " << (matched * 100 / total) << "% of " << total << " pixels match (need "
         << region.percent << "%), mean colour " << sum[0] / total << "," << sum[1] / total << "," << sum[2] / total;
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
        return road.shot("3-login-form.png",
                         {{"the account's letters", 295, top + 72, 80, 14, [](const Rgb& c) { return c[0] > 150; }, 2},
                          {"the form's background", 195, top + 145, 10, 10, near({24, 32, 64}, 20), 80}});
    };

    const auto character = [&]() -> std::string
    {
        run->press(kEnter);
        if (!road.waitFor([&] { return run->sceneAs<CharacterScene>() != nullptr; }))
        {
            return "the character scene did not come (login refused?)";
        }
        auto* scene = run->sceneAs<CharacterScene>();
        if (!road.waitFor([&] { return scene->listReceived(); }))
        {
            return "no character list came";
        }
        return road.shot("4-character.png", {});
    };

    const auto world = [&]() -> std::string
    {
        if (!road.waitFor(
                [&]
                {
                    auto* scene = run->sceneAs<WorldScene>();
                    return scene != nullptr && scene->mapLoaded();
                }))
        {
            return "the world did not come";
        }
        // Terrain below the horizon, the hero around the centre, the HUD bar.
        return road.shot("5-world.png", {{"the terrain", 20, 330, 600, 60, lit, 60},
                                         {"the hero", 300, 180, 40, 60, lit, 10},
                                         {"the HUD bar", 0, 440, 640, 40, lit, 50}});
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
