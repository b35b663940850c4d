// The launcher role's only scene: the updater and its retries, the web feeds, the interface, and starting
// the game or the launcher again.
#pragma once

#include "app/core/Scene.hpp"
#include "launcher/LauncherInterface.hpp"
#include "launcher/LauncherSetup.hpp"
#include "launcher/WebFeeds.hpp"
#include "launcher/updater/Updater.hpp"

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zq
{

class HttpClient;
struct SceneServices;

/// The feeds' state: what was accepted last and when the next fetches are due.
struct LauncherFeeds
{
    double nextStatusPoll = 0.0; ///< scene clock of the next status fetch
    double nextNewsPoll = 0.0;
    std::optional<ServerStatus> serverStatus; ///< last accepted status document
    bool statusFailed = false;                ///< the last status fetch gave no usable document
    std::vector<NewsItem> news;               ///< last accepted news list
    bool newsLoaded = false;                  ///< a news document was accepted once
    bool newsFailed = false;                  ///< the last news fetch failed
};

/// Runs on the main thread only. Nothing here throws once built: failed feeds, updates, relaunches and game
/// starts all end as texts on the screen. Without a background world (not built yet) the interface draws
/// embers behind it.
class LauncherScene : public Scene
{
public:
    /// The program's scene, with the build's key and site address.
    explicit LauncherScene(SceneServices& services);
    LauncherScene(SceneServices& services, LauncherSetup setup);
    /// Cancels the feeds' requests before waiting for their tasks, then cancels and joins the updater.
    ~LauncherScene() override;
    LauncherScene(const LauncherScene&) = delete;
    LauncherScene& operator=(const LauncherScene&) = delete;

    void simulate(float step) override;
    void handleInput(const Input& input, const FrameInfo& frame) override;
    void prepare(const FrameInfo& frame) override;
    void render(const FrameInfo& frame) override;
    ClearColor clearColor() const override;
    std::string windowTitle(float fps) const override;
    bool quitRequested() const override { return mQuit; }
    std::unique_ptr<Scene> nextScene() override;
    std::optional<std::pair<float, float>> dragArea() const override;
    bool takeMinimizeRequest() override;

    /// (Re)makes and starts the updater with a fresh configuration and HTTP client.
    void startUpdate();
    /// Starts the game; on success the launcher quits, else the notice says the game was not found.
    void startGame();
    /// Starts due feed fetches and takes finished ones without waiting.
    void pollSite();
    /// Rebuilds the news links' rectangles (their hover stays).
    void layoutNewsLinks();
    /// Draws the whole interface onto the canvas.
    void drawInterface(const FrameInfo& frame);
    /// The rising embers drawn while no world is shown.
    void drawEmbers(float t);

    // What the interface reads, for tests and tools.
    const UpdaterStatus& status() const { return mStatus; }
    const LauncherFeeds& feeds() const { return mFeeds; }
    bool hasUpdater() const { return mUpdater != nullptr; }
    bool retryArmed() const { return mRetryArmed; }
    float retryCountdown() const { return mRetryCountdown; }
    int retryCount() const { return mRetryCount; }
    const std::string& notice() const { return mNotice; }
    bool backgroundEnabled() const { return mBackgroundEnabled; }
    double clock() const { return mClock; }
    bool statusFetching() const { return mStatusTask.valid(); }
    bool newsFetching() const { return mNewsTask.valid(); }
    const HoverRect& playButton() const { return mPlayButton; }
    const std::vector<HoverRect>& newsLinks() const { return mNewsLinks; }

private:
    using FetchTask = std::future<std::optional<std::vector<std::uint8_t>>>;

    // Starts a fetch of `path` under the site address; an invalid task when no thread could be started.
    FetchTask fetch(std::string_view path);
    // The text of a finished fetch, or nothing when it is not finished (the task stays).
    static std::optional<std::string> takeIfReady(FetchTask& task);
    void easeHovers(float step);

    SceneServices& mServices;
    LauncherSetup mSetup;
    float mMouseX = 0.0f; // in interface units, set by every input step
    float mMouseY = 0.0f;
    unsigned mCurrentPlace = 0;
    double mClock = 0.0; // seconds of simulate steps since construction
    HoverRect mPlayButton{494.0f, 418.0f, 132.0f, 34.0f, 0.0f};
    HoverRect mMinimizeButton{592.0f, 0.0f, 24.0f, 30.0f, 0.0f};
    HoverRect mCloseButton{616.0f, 0.0f, 24.0f, 30.0f, 0.0f};
    std::vector<HoverRect> mNewsLinks;
    bool mHandCursorShown = false;
    std::unique_ptr<Updater> mUpdater;
    std::filesystem::path mGameFolder;
    std::optional<PublisherKey> mPublisherKey;
    bool mRetryArmed = false;
    float mRetryCountdown = 0.0f;
    int mRetryCount = 0; // never reset in a run
    UpdaterStatus mStatus;
    std::uint64_t mFilesChecked = 0;
    double mSpeed = 0.0; // smoothed bytes per second
    std::uint64_t mSpeedBytes = 0;
    double mSpeedTime = 0.0;
    std::string mNotice; // replaces the first status line once set
    bool mQuit = false;
    bool mMinimizeRequest = false;
    bool mBackgroundEnabled = false;
    bool mRelaunched = false;
    bool mAutoPlayed = false;
    bool mSawDownload = false;
    // Set from the updater's thread when it enters Downloading: a download shorter than one step would
    // otherwise never be seen in a status copy, and a first installation would not relaunch.
    std::shared_ptr<std::atomic<bool>> mDownloadStarted = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<HttpClient> mFeedClient;
    FetchTask mStatusTask;
    FetchTask mNewsTask;
    LauncherFeeds mFeeds;
};

} // namespace zq
