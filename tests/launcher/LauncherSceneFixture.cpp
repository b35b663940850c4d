// The launcher scene tests' application, site and recorded process calls.
#include "tests/launcher/LauncherSceneFixture.hpp"

#include "core/Audio.hpp"
#include "core/FrameInfo.hpp"
#include "core/Input.hpp"
#include "core/SceneServices.hpp"
#include "tests/launcher/updater/TestSupport.hpp"
#include "tests/support/DemoDataCopy.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace zq::test
{
namespace fs = std::filesystem;

void LauncherSceneTest::SetUp()
{
    // The final 0 keeps a driver that is already set in the environment, so a run can choose
    // another one.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    UpdaterFixture::SetUp();
    // One served root holds both: the release goes to patches/, the feeds to api/launcher/.
    mWeb = mRoot / "web";
    mSite = mWeb / "patches";
    fs::create_directories(mSite);
    fs::create_directories(mWeb / "api" / "launcher");
    mServer = std::make_unique<tools::UpdateServer>(tools::UpdateServerOptions(mWeb));
    writeFeed("status", R"({"online":3,"max":100,"servers":[{"name":"Alpha","online":true,"players":3}]})");
    writeFeed("news", R"({"news":[]})");
}

// A codeChanged callback may still be waiting on mHoldWake. It is released before stop() destroys
// the application, which could otherwise be held up until the 30 s wait runs out.
void LauncherSceneTest::TearDown()
{
    {
        std::lock_guard lock(mHoldMutex);
        mReleased = true;
    }
    mHoldWake.notify_all();
    stop();
    UpdaterFixture::TearDown();
}

// The callbacks capture this fixture and read its members when called, so a test can still change
// mRelaunchWorks, mLaunch or mBrowserWorks after the setup is built.
LauncherSetup LauncherSceneTest::setup()
{
    LauncherSetup s;
    s.basePath = mGame.string() + "/";
    s.publisherKey = mKey;
    s.siteAddress = siteAddress();
    s.platform = "linux-x64";
    s.launcherSystem = "linux";
    s.relaunch = [this](bool selfUpdated)
    {
        mRelaunches.push_back(selfUpdated);
        return mRelaunchWorks;
    };
    s.launchGame = [this]
    {
        ++mLaunches;
        return mLaunch();
    };
    s.openUrl = [this](const std::string& url, std::string& reason)
    {
        mOpened.push_back(url);
        if (!mBrowserWorks)
        {
            reason = "no browser here";
        }
        return mBrowserWorks;
    };
    s.showHandCursor = [this](bool hand) { mCursor.push_back(hand); };
    s.http.connectTimeout = std::chrono::milliseconds(2000);
    s.http.stallTimeout = std::chrono::seconds(10);
    s.adjustUpdater = [this](UpdaterConfig& config)
    {
        ++mUpdatersMade;
        config.retryDelaySeconds = 0.0f;
        config.gameRunningPollSeconds = 0.0f;
        // Reports 2^40 bytes free for every path, whatever the real disk holds.
        config.availableBytes = [](const fs::path&) { return std::optional<std::uint64_t>(1ull << 40); };
        // Read when an updater's configuration is adjusted, so holdAtDownloading() has no effect
        // on one adjusted earlier.
        if (mHold)
        {
            // Wraps the callback already in the configuration. That one runs first, so the code is
            // passed on before the reporting thread blocks. mReleased is not set back, so a later
            // Downloading passes straight through.
            config.codeChanged = [this, scenes = config.codeChanged](UpdaterStatusCode code)
            {
                if (scenes)
                {
                    scenes(code);
                }
                if (code == UpdaterStatusCode::Downloading)
                {
                    std::unique_lock lock(mHoldMutex);
                    mHoldWake.wait_for(lock, std::chrono::seconds(30), [this] { return mReleased; });
                }
            };
        }
    };
    return s;
}

// `withPlaces` wins when both flags are set. The folder is filled, mAddData's files last, before
// the Application is constructed.
void LauncherSceneTest::start(LauncherSetup launcherSetup, bool withData, bool withPlaces)
{
    const fs::path program = mRoot / (withPlaces ? "program-with-places" : withData ? "program-with-data" : "program");
    mProgram = program;
    fs::create_directories(program / "Data");
    if (withPlaces)
    {
        copyDemoLauncherData(program / "Data");
    }
    else if (withData)
    {
        demodata::writeDemoGameData(program / "Data");
    }
    if (mAddData)
    {
        mAddData(program / "Data");
    }
    ApplicationOptions options;
    options.basePath = program.string() + "/";
    options.clock = mAppClock;
    // `mutable` lets the captured setup be moved out rather than copied, so this factory is good
    // for one call. Recording is switched on first to catch sounds requested in the scene's
    // constructor.
    options.firstScene = [this, launcherSetup = std::move(launcherSetup)](SceneServices& services) mutable
    {
        services.audio.setRecording(true);
        auto scene = std::make_unique<LauncherScene>(services, std::move(launcherSetup));
        // A borrowed pointer: ownership leaves with the return, and stop() clears it.
        mScene = scene.get();
        return scene;
    };
    mApp = std::make_unique<Application>(platform::Role::Launcher, std::move(options));
}

void LauncherSceneTest::stop()
{
    mApp.reset();
    mScene = nullptr;
}

// Needs start() first, as mScene is used unchecked. At least one step runs before `done` is asked.
bool LauncherSceneTest::pumpUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline)
    {
        mScene->simulate(0.0f);
        if (done())
        {
            return true;
        }
        // Comes after the `done` check, so a condition met at Downloading returns with the updater
        // still held; otherwise the hold ends here and later steps can see it progress.
        if (mHold && mScene->status().code == UpdaterStatusCode::Downloading)
        {
            {
                std::lock_guard lock(mHoldMutex);
                mReleased = true;
            }
            mHoldWake.notify_all();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void LauncherSceneTest::click(float x, float y)
{
    Input input{};
    FrameInfo frame;
    frame.width = 640;
    frame.height = 480;
    frame.mouseX = x;
    frame.mouseY = y;
    frame.leftPressed = 1;
    mScene->handleInput(input, frame);
}

void LauncherSceneTest::moveTo(float x, float y)
{
    Input input{};
    FrameInfo frame;
    frame.width = 640;
    frame.height = 480;
    frame.mouseX = x;
    frame.mouseY = y;
    mScene->handleInput(input, frame);
}

// SetUp creates only api/launcher, the folder that `path` is joined to.
void LauncherSceneTest::writeFeed(std::string_view path, std::string_view text)
{
    writeFile(mWeb / "api" / "launcher" / std::string(path), text);
}

void LauncherSceneTest::holdAtDownloading()
{
    mHold = true;
}

// Counts exact targets: "news" matches "/api/launcher/news", but not the same path with a query
// behind it.
std::size_t LauncherSceneTest::feedRequests(std::string_view path) const
{
    std::size_t count = 0;
    for (const auto& request : mServer->requests())
    {
        count += request.target == "/api/launcher/" + std::string(path) ? 1 : 0;
    }
    return count;
}

} // namespace zq::test
