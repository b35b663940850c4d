// The launcher scene inside a real application (offscreen video, no sound) over a signed release served with
// its feeds by the loopback update server, with the process calls recorded.
#pragma once

#include "app/Application.hpp"
#include "launcher/LauncherScene.hpp"
#include "tests/launcher/updater/UpdaterFixture.hpp"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zq::test
{

class LauncherSceneTest : public UpdaterFixture
{
public:
    void SetUp() override;
    void TearDown() override;

    /// The setup of a launcher over this test's site and game folder; process calls are recorded.
    LauncherSetup setup();
    /// Builds the application with the launcher scene; `withData` gives it a loadable Data folder, `withPlaces`
    /// also the maps, models and sounds of the background world. The audio records its requests from the start.
    void start(LauncherSetup launcherSetup, bool withData = false, bool withPlaces = false);
    /// The Data folder of the running application.
    std::filesystem::path dataFolder() const { return mProgram / "Data"; }
    /// Ends the application and its scene.
    void stop();

    /// Runs zero-length steps until `done` holds; false after 30 s. Steps of zero leave the scene's clock,
    /// countdowns and poll times alone, so only the updater's and the fetches' own progress shows.
    bool pumpUntil(const std::function<bool()>& done);
    /// One press of the left button at a point of the 640x480 interface.
    void click(float x, float y);
    /// Moves the mouse without pressing.
    void moveTo(float x, float y);
    /// Writes a feed document under the site.
    void writeFeed(std::string_view path, std::string_view text);

    /// Holds the updater once it reaches Downloading until the scene has seen that code.
    void holdAtDownloading();

    LauncherScene& scene() { return *mScene; }
    std::string siteAddress() const { return mServer->baseUrl(); }
    std::size_t feedRequests(std::string_view path) const;

    std::filesystem::path mWeb; ///< the served root: feeds under api/launcher/, the release under patches/
    std::unique_ptr<Application> mApp;
    std::function<std::uint64_t()> mAppClock; ///< the application's clock when set (frames on a stepped clock)
    /// Writes more files into the Data folder after the demo's, before the application indexes it.
    std::function<void(const std::filesystem::path&)> mAddData;
    LauncherScene* mScene = nullptr;
    std::filesystem::path mProgram;

    std::vector<bool> mRelaunches; ///< the flag of every relaunch asked for
    bool mRelaunchWorks = true;
    int mLaunches = 0;
    std::function<bool()> mLaunch = [] { return true; };
    std::vector<std::string> mOpened;
    bool mBrowserWorks = true; ///< whether opening a page succeeds
    std::vector<bool> mCursor;
    std::atomic<int> mUpdatersMade{0};

private:
    std::mutex mHoldMutex;
    std::condition_variable mHoldWake;
    bool mHold = false;
    bool mReleased = false;
};

} // namespace zq::test
