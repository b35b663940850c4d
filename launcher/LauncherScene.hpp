// The launcher role's only scene: the updater and its retries, the web feeds, the interface, and starting
// the game or the launcher again.
#pragma once

#include "core/Scene.hpp"
#include "graphics/RenderView.hpp"
#include "graphics/Sprite.hpp"
#include "launcher/LauncherInterface.hpp"
#include "launcher/LauncherPlaces.hpp"
#include "launcher/LauncherSetup.hpp"
#include "launcher/WebFeeds.hpp"
#include "launcher/updater/Updater.hpp"
#include "world/AmbientCreatures.hpp"
#include "world/AmbientEffectTextures.hpp"
#include "world/AmbientEffects.hpp"
#include "world/ObjectGlowSprites.hpp"
#include "world/ParticleTextures.hpp"
#include "world/Particles.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/TerrainRenderer.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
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
/// starts all end as texts on the screen, and a place whose map does not load shows embers for its turn.
/// Without game data there is no background world at all: the interface draws embers behind it.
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
    std::string_view windowTitle(float fps) const override;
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

    // The background world (LauncherWorld.cpp).
    /// Loads place `index` and populates it: characters at home, empty effect lists, its camera path, its music.
    void showPlace(unsigned index);
    /// Adds the place's characters and wanderers.
    void spawnPlaceCharacters();
    /// The shown place's camera path in world space.
    std::vector<CameraKey> buildCameraKeys() const;
    /// The camera at a scene time.
    CameraPose cameraPose(double time) const;
    /// The frame's view.
    RenderView cameraAt(const FrameInfo& frame) const;
    /// The darkness of a transition at a scene time, drawn over the world by the interface.
    static float transitionVeil(double time) { return transitionVeilAt(time); }
    /// One 0.04 s tick of the world.
    void worldTick();
    /// The world's part of a frame: marks, lights, objects, creatures, characters, effects and sprites.
    void prepareWorld(const FrameInfo& frame);
    /// The world objects of a frame, through the pass the world scene shares.
    void prepareWorldObjects(float tickFactor, float frameAlpha, float clockMs);

    // The background world's state, for tests and tools.
    unsigned currentPlace() const { return mCurrentPlace; }
    const World* world() const { return mWorld ? &*mWorld : nullptr; }
    const WorldCharacters& characters() const { return mCharacters; }
    const std::vector<Wanderer>& wanderers() const { return mWanderers; }
    const std::vector<CameraKey>& cameraKeys() const { return mCameraKeys; }
    std::int64_t tickAccumulator() const { return mTickAccumulator; }
    const CameraPose& pose() const { return mPose; }
    Vec3 skyColour() const { return mSkyColour; }
    const Particles& particles() const { return mParticles; }
    /// The sprites collected since the last frame's billboards.
    const std::vector<Sprite>& sprites() const { return mSprites; }

    // What the interface reads, for tests and tools.
    const UpdaterStatus& status() const { return mStatus; }
    std::uint64_t filesChecked() const { return mFilesChecked; }
    const LauncherFeeds& feeds() const { return mFeeds; }
    bool hasUpdater() const { return mUpdater != nullptr; }
    bool retryArmed() const { return mRetryArmed; }
    float retryCountdown() const { return mRetryCountdown; }
    int retryCount() const { return mRetryCount; }
    const std::string& notice() const { return mNotice; }
    /// What the status line shows in place of its first line: a passing notice (a news page that did not open)
    /// while it lasts, else the notice that stays; empty for none.
    const std::string& shownNotice() const;
    bool backgroundEnabled() const { return mBackgroundEnabled; }
    double clock() const { return mClock; }
    bool statusFetching() const { return mStatusTask.valid(); }
    bool newsFetching() const { return mNewsTask.valid(); }
    const std::vector<HoverRect>& newsLinks() const { return mNewsLinks; }

private:
    using FetchTask = std::future<std::optional<std::vector<std::uint8_t>>>;

    // Starts a fetch of `path` under the site address; an invalid task when no thread could be started.
    FetchTask fetch(std::string_view path);
    // The text of a finished fetch, or nothing when it is not finished (the task stays).
    static std::optional<std::string> takeIfReady(FetchTask& task);
    void easeHovers(float step);
    bool installedUnseenData();
    std::uint32_t nextSeed();

    SceneServices& mServices;
    LauncherSetup mSetup;
    // The background world, in building order (destroyed in reverse).
    std::mt19937 mEngine;
    PlayerModels mPlayerModels;
    WorldCharacters mCharacters;
    PathFinder mPathFinder;
    std::vector<std::uint8_t> mAttributeCopy; // the shown map's attributes with the characters' cells marked
    std::vector<Wanderer> mWanderers;
    std::optional<World> mWorld; // empty while no map is loaded
    unsigned mCurrentPlace = 0;
    std::vector<CameraKey> mCameraKeys;
    TerrainRenderer mTerrain;
    AmbientCreatures mCreatures;
    Particles mParticles;
    ParticleTextures mParticleTextures;
    ObjectGlowTextures mGlowTextures;
    AmbientEffects mAmbientEffects;
    AmbientEffectTextures mAmbientEffectTextures;
    std::vector<WorldObjectEvent> mWorldRequests; // filled by the world's tick, never used here
    std::vector<std::string_view> mSoundQueue;    // static paths of the running tick's sounds, played at its end
    std::vector<std::string_view> mCreatureSounds;
    std::vector<Sprite> mSprites;
    std::vector<Matrix3x4> mBones;
    std::vector<Matrix3x4> mWorldBones;  // the same poses placed in the world, for the objects' glow sprites
    std::vector<Matrix3x4> mExtrasBones; // the special objects' extra poses
    std::int64_t mTickAccumulator = 0;   // world time not yet ticked, in units of 1/600000 s
    double mClock = 0.0;                 // seconds of simulate steps since construction
    Vec3 mSkyColour;
    CameraPose mPose;     // of the last prepared frame
    float mMouseX = 0.0f; // in interface units, set by every input step
    float mMouseY = 0.0f;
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
    std::string mNotice;        // replaces the first status line once set
    std::string mPassingNotice; // replaces it until mPassingNoticeUntil (scene clock)
    double mPassingNoticeUntil = 0.0;
    bool mQuit = false;
    bool mMinimizeRequest = false;
    bool mBackgroundEnabled = false;
    bool mRelaunched = false;
    bool mAutoPlayed = false;
    bool mSawDownload = false;
    // Whether this run's install added files to the Data folder that its index, made at start, cannot see;
    // looked at once, when the install is done.
    std::optional<bool> mUnseenData;
    // Set from the updater's thread when it enters Downloading: a download shorter than one step would
    // otherwise never be seen in a status copy, and a first installation would not relaunch.
    std::shared_ptr<std::atomic<bool>> mDownloadStarted = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<HttpClient> mFeedClient;
    FetchTask mStatusTask;
    FetchTask mNewsTask;
    LauncherFeeds mFeeds;
};

} // namespace zq
