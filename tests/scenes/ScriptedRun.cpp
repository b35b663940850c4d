// The scripted-run driver.
#include "tests/scenes/ScriptedRun.hpp"

#include "net/ServerSession.hpp"
#include "scenes/LogoScene.hpp"
#include "tools/demodata/DemoData.hpp"

#include <SDL.h>

#include <algorithm>
#include <fstream>

namespace zq::test
{

namespace fs = std::filesystem;

namespace
{
// Drives a whole game application from a test, one frame at a time. The constructor prepares the
// program folder and hooks the application's clock, first scene and session updates to this
// object; start() must come before the first frame. Input helpers queue SDL events and run frames
// through frame(), which steps the clock, calls the hook and notes whether the loop ended. Waiting
// is built on the same call, so once the loop has ended no helper runs another frame.
constexpr const char* kDefaultConfig = "[Window]\nWidth=640\nHeight=480\nFullscreen=0\n[Graphics]\nVSync=0\n"
                                       "FrameRate=0\n[Sound]\nSoundVolume=0\nMusicVolume=0\n";
} // namespace

void writeScriptedRunData(const fs::path& dataFolder, std::uint16_t connectPort)
{
    demodata::writeDemoData(dataFolder);
    demodata::writeDemoClientInfo(dataFolder, connectPort);
}

ScriptedRun::ScriptedRun(const ScriptedRunSetup& setup) : mFolder(setup.folder)
{
    if (setup.writeData)
    {
        // This empties the whole program folder, so an earlier "Config.ini" survives only when
        // writeData is false as well as writeConfig.
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "Data");
        writeScriptedRunData(mFolder / "Data", setup.connectPort);
    }
    if (setup.writeConfig)
    {
        std::ofstream config(mFolder / "Config.ini", std::ios::binary | std::ios::trunc);
        config << (setup.config.empty() ? std::string(kDefaultConfig) : setup.config);
    }
    ApplicationOptions options;
    options.basePath = mFolder.string() + "/";
    options.clock = [this] { return clockNs(); };
    options.firstScene = [this](SceneServices& services)
    {
        mServices = &services;
        return std::make_unique<LogoScene>(services);
    };
    options.sessionUpdated = [this](Application& app)
    {
        // The scene takes the events later in the frame (or later still, under a flood): look at the new ones
        // where they wait.
        const ServerSession& session = app.session();
        const std::vector<SessionEvent>& pending = session.pendingEvents();
        // The newest events sit at the back of the pending list. With 12 pushed in total, 9 seen
        // and 5 pending, fresh is 3 and indices 2 to 4 are recorded. Capping at the list's size
        // keeps the start index from wrapping below zero when some new events are no longer
        // pending.
        const auto fresh =
            static_cast<std::size_t>(std::min<std::uint64_t>(session.pushedEventCount() - mPushedSeen, pending.size()));
        for (std::size_t i = pending.size() - fresh; i < pending.size(); ++i)
        {
            mSeen.push_back({pending[i].kind, pending[i].code});
        }
        mPushedSeen = session.pushedEventCount();
    };
    mApp = std::make_unique<Application>(platform::Role::Game, std::move(options));
}

ScriptedRun::~ScriptedRun()
{
    // The application's callbacks use this object, and mSeen and mPushedSeen are declared after
    // mApp, so they would be destroyed before it. Resetting here ends the application while every
    // member still exists.
    mApp.reset();
}

bool ScriptedRun::start()
{
    const bool running = mApp->start();
    mEnded = !running;
    return running;
}

bool ScriptedRun::frame()
{
    if (mEnded)
    {
        return false;
    }
    if (!mRealClock)
    {
        // Stepping comes first, so the hook and the application read the same time: by default the
        // first frame runs at 1,000,016,666,666 ns.
        mClockNs += mFrameStepNs;
    }
    if (mFrameStart)
    {
        mFrameStart(clockNs());
    }
    ++mFrames;
    mEnded = !mApp->frame();
    return !mEnded;
}

std::uint64_t ScriptedRun::clockNs() const
{
    return mRealClock ? mClockNs + (mRealClock() - mRealStart) : mClockNs;
}

void ScriptedRun::useRealClock(std::function<std::uint64_t()> source)
{
    if (!source)
    {
        source = []
        {
            return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                  std::chrono::steady_clock::now().time_since_epoch())
                                                  .count());
        };
    }
    // The current time is taken through the old clock before the source is replaced; mRealStart
    // then makes the elapsed part zero, so time neither jumps nor runs back, even on a second
    // call.
    mClockNs = clockNs();
    mRealClock = std::move(source);
    mRealStart = mRealClock();
}

bool ScriptedRun::runUntil(const std::function<bool()>& done, int maxFrames)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (int i = 0; i < maxFrames && std::chrono::steady_clock::now() < deadline; ++i)
    {
        if (!frame())
        {
            // The last frame may have met the condition as it ended the loop, so it is still
            // checked.
            return done();
        }
        if (done())
        {
            return true;
        }
    }
    return false;
}

Image ScriptedRun::shot()
{
    // The request must precede the frame that is to be captured.
    mApp->renderDevice().requestCapture();
    frame();
    return mApp->renderDevice().takeCapture().value_or(Image{});
}

bool ScriptedRun::moveMouse(int x, int y)
{
    SDL_Window* window = mApp->window().handle();
    const auto target = [&]
    { return mApp->input().mouseX == static_cast<float>(x) && mApp->input().mouseY == static_cast<float>(y); };
    // The pointer may need a second warp once the window has taken the mouse focus.
    for (int attempt = 0; attempt < 5 && !target(); ++attempt)
    {
        SDL_WarpMouseInWindow(window, x, y);
        if (runUntil(target, 30))
        {
            return true;
        }
    }
    return target();
}

bool ScriptedRun::click(int x, int y)
{
    return clickWith(x, y, SDL_BUTTON_LEFT);
}

bool ScriptedRun::rightClick(int x, int y)
{
    return clickWith(x, y, SDL_BUTTON_RIGHT);
}

bool ScriptedRun::clickWith(int x, int y, int button)
{
    if (!moveMouse(x, y))
    {
        return false;
    }
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = static_cast<Uint8>(button);
    down.button.state = SDL_PRESSED;
    down.button.clicks = 1;
    down.button.x = x;
    down.button.y = y;
    SDL_PushEvent(&down);
    // A frame between press and release keeps the two from reaching the application in one pump.
    if (!frame())
    {
        return false;
    }
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.state = SDL_RELEASED;
    SDL_PushEvent(&up);
    return frame() && frame();
}

bool ScriptedRun::type(std::string_view text)
{
    for (const char c : text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // The zeroed event supplies the terminator. Each byte becomes its own event, so a
        // multi-byte UTF-8 character would be split.
        event.text.text[0] = c;
        SDL_PushEvent(&event);
    }
    // The first frame's closing pump takes the events; the second frame's input step sees them.
    return frame() && frame();
}

bool ScriptedRun::press(int scancode)
{
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    SDL_PushEvent(&down);
    if (!frame())
    {
        return false;
    }
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    SDL_PushEvent(&up);
    return frame() && frame();
}

void ScriptedRun::requestQuit()
{
    // Only queues the event; the caller must run frames for it to take effect.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

bool ScriptedRun::sawEvent(SessionEventKind kind) const
{
    // Searches the whole run's record, so an event from long before also counts.
    for (const SeenEvent& seen : mSeen)
    {
        if (seen.kind == kind)
        {
            return true;
        }
    }
    return false;
}

} // namespace zq::test
