// Launcher scene: construction, the updater and its retries, the fixed step, input, the game start and the
// small scene operations.
#include "launcher/LauncherScene.hpp"

#include "core/Audio.hpp"
#include "core/DataFolder.hpp"
#include "core/FrameInfo.hpp"
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "launcher/LauncherClock.hpp"
#include "launcher/updater/DeploymentSettings.hpp"
#include "launcher/updater/HttpClient.hpp"
#include "launcher/updater/UpdateSource.hpp"
#include "platform/Log.hpp"
#include "platform/ProgramNames.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

namespace zq
{

namespace
{

// The top band of the borderless window moves it, except where the window's own buttons sit at its right.
constexpr float kDragTop = 0.0625f;
constexpr float kDragRight = 0.075f;

constexpr float kTextHeight = 21.0f;
constexpr float kBrandFactor = 1.25f;
constexpr float kLargeFactor = 1.6f;

constexpr double kStatusInterval = 30.0;
constexpr double kNewsInterval = 300.0;
constexpr double kFeedRetryInterval = 15.0;

// A news page that did not open is said for this long; the line then shows the update's status again.
constexpr double kPassingNoticeSeconds = 6.0;

// The world runs in ticks of 0.04 s, counted exactly in units of 1/600000 s.
using launcherclock::kUnitsPerSecond;
constexpr std::int64_t kTickUnits = 24000;

constexpr ClearColor kInkClear{13.0f / 255.0f, 15.0f / 255.0f, 22.0f / 255.0f, 1.0f};

} // namespace

LauncherScene::LauncherScene(SceneServices& services) : LauncherScene(services, programLauncherSetup()) {}

LauncherScene::LauncherScene(SceneServices& services, LauncherSetup setup)
    : mServices(services), mSetup(std::move(setup)), mEngine(nextSeed()),
      mPlayerModels(&services.modelLibrary, services.textureCache, &services.gameData),
      mCharacters(&services.modelLibrary, &mPlayerModels, &services.gameData, &services.textureCache),
      mCreatures(services.dataFolder, services.modelLibrary, services.textureCache), mParticles(nextSeed()),
      mParticleTextures(services.textureCache), mGlowTextures(services.textureCache),
      mAmbientEffectTextures(services.textureCache)
{
    mCharacters.isTwoHanded = [&data = mServices.gameData](int type)
    {
        const ItemDefinition* definition = data.item(type);
        return definition != nullptr && definition->flag;
    };

    // Without game data there is no world to show; the first installation then relaunches when done.
    mBackgroundEnabled = mServices.gameData.loaded;
    if (mBackgroundEnabled)
    {
        showPlace(0);
        mPose = cameraPose(0.0);
        mServices.audio.playLoop("Sound/aWind.wav");
    }

    mServices.uiCanvas.setFont(embeddedFont(1), kTextHeight, false, false);
    mServices.uiCanvas.setBoldFont(embeddedFont(2));
    mServices.uiCanvas.setBrandFont(embeddedFont(0), kBrandFactor, kLargeFactor);

    mGameFolder = std::filesystem::path(mSetup.basePath);
    mPublisherKey = mSetup.publisherKey;
    if (!mPublisherKey)
    {
        mStatus.code = UpdaterStatusCode::Failed;
        mStatus.error = std::string(kMissingPublisherKeyMessage);
        return;
    }
    startUpdate();
}

std::uint32_t LauncherScene::nextSeed()
{
    // The engine is seeded first and the particles second; a fixed seed gives both from one value.
    if (mSetup.seed)
    {
        return (*mSetup.seed)++;
    }
    std::random_device device;
    return device();
}

LauncherScene::~LauncherScene()
{
    // A running fetch ends at once; the tasks' futures, destroyed after this, then wait only briefly.
    if (mFeedClient)
    {
        mFeedClient->cancel();
    }
}

void LauncherScene::startUpdate()
{
    if (!mPublisherKey)
    {
        return;
    }
    UpdaterConfig config;
    config.gameFolder = mGameFolder;
    config.platform = mSetup.platform;
    // The updater's own client, apart from the feeds', so that cancelling one never touches the other.
    config.source = httpUpdateSource(std::make_shared<HttpClient>(std::string(kLauncherUserAgent), mSetup.http),
                                     updateBaseUrl(mSetup.siteAddress));
    config.publisherKey = *mPublisherKey;
    config.workerThreads = 4;
    config.downloadAttempts = 4;
    config.retryDelaySeconds = 1.0f;
    config.isGameRunning = mSetup.isGameRunning;
    config.gameRunningPollSeconds = 1.0f;
    config.launcherPath = mSetup.launcherPath;
    config.launcherSystem = mSetup.launcherSystem;
    config.selfUpdated = mSetup.selfUpdated;
    config.codeChanged = [started = mDownloadStarted](UpdaterStatusCode code)
    {
        if (code == UpdaterStatusCode::Downloading)
        {
            *started = true;
        }
    };
    if (mSetup.adjustUpdater)
    {
        mSetup.adjustUpdater(config);
    }
    mUpdater.reset();
    mUpdater = std::make_unique<Updater>(std::move(config));
    mUpdater->start();
    mStatus = mUpdater->status();
}

void LauncherScene::simulate(float step)
{
    mClock += static_cast<double>(step);
    pollSite();

    // The next place is loaded in the middle of a transition, while the veil is darkest.
    const unsigned wanted = wantedPlace(placePhase(mClock));
    if (mBackgroundEnabled && wanted != mCurrentPlace)
    {
        showPlace(wanted);
    }
    if (mWorld)
    {
        mTickAccumulator += std::llround(static_cast<double>(step) * kUnitsPerSecond);
        int ticks = 0;
        while (mTickAccumulator >= kTickUnits)
        {
            mTickAccumulator -= kTickUnits;
            ++ticks;
        }
        for (int i = 0; i < ticks; ++i)
        {
            worldTick();
        }
        mWorld->animateObjects(step);
        mCreatures.animate(step);
        mCharacters.animate(step, mEngine);
    }

    if (mUpdater)
    {
        mStatus = mUpdater->status();
    }
    const UpdaterStatusCode code = mStatus.code;
    if (code == UpdaterStatusCode::Downloading || *mDownloadStarted)
    {
        mSawDownload = true;
    }

    // A first installation (begun without game data) relaunches so the new data is loaded; a replaced
    // launcher relaunches so the new file runs. A resumed one that began with the texts but without the places'
    // maps shows no world and never would: its Data folder was indexed at start, so it relaunches as well.
    bool installed = false;
    if (code == UpdaterStatusCode::UpToDate && mSawDownload && !mRelaunched)
    {
        installed = !mBackgroundEnabled || (!mWorld && installedUnseenData());
    }
    const bool replaced = code == UpdaterStatusCode::RestartingLauncher;
    if ((installed || replaced) && !mRelaunched)
    {
        mRelaunched = true;
        if (mSetup.relaunch && mSetup.relaunch(replaced))
        {
            mQuit = true;
        }
        else
        {
            mNotice = "Please start the launcher again.";
        }
    }

    if (mSetup.play && playReady(code) && !mRelaunched && !mAutoPlayed)
    {
        mAutoPlayed = true;
        startGame();
    }

    if (mUpdater && code == UpdaterStatusCode::Failed)
    {
        if (!mRetryArmed)
        {
            mRetryArmed = true;
            mRetryCountdown = std::min(60.0f, 10.0f * static_cast<float>(1 << std::min(mRetryCount, 3)));
            ++mRetryCount;
        }
        mRetryCountdown -= step;
        if (mRetryCountdown <= 0.0f)
        {
            mRetryArmed = false;
            startUpdate();
        }
    }

    // The updater keeps its check's count for the rest of its run, so a check that ended between two steps
    // still shows; a new run's count replaces the last once it has one.
    if (mStatus.filesChecked != 0)
    {
        mFilesChecked = mStatus.filesChecked;
    }

    if (mClock - mSpeedTime >= 0.5)
    {
        const std::uint64_t done = mStatus.bytesDone;
        const std::uint64_t gained = done - std::min(done, mSpeedBytes);
        const double rate = static_cast<double>(gained) / (mClock - mSpeedTime);
        mSpeed += (rate - mSpeed) * 0.3;
        mSpeedBytes = done;
        mSpeedTime = mClock;
    }

    easeHovers(step);

    const bool overLink = std::any_of(mNewsLinks.begin(), mNewsLinks.end(),
                                      [this](const HoverRect& link) { return link.contains(mMouseX, mMouseY); });
    if (overLink != mHandCursorShown)
    {
        if (mSetup.showHandCursor)
        {
            mSetup.showHandCursor(overLink);
        }
        mHandCursorShown = overLink;
    }
}

bool LauncherScene::installedUnseenData()
{
    if (!mUnseenData)
    {
        const DataFolder& data = mServices.dataFolder;
        try
        {
            mUnseenData = DataFolder(data.root()).fileCount() > data.fileCount();
        }
        catch (const std::filesystem::filesystem_error&)
        {
            mUnseenData = false; // a folder that cannot be walked now brings no world either
        }
    }
    return *mUnseenData;
}

void LauncherScene::easeHovers(float step)
{
    const float k = 1.0f - std::exp(-10.0f * step);
    const auto ease = [this, k](HoverRect& rect)
    {
        const float target = rect.contains(mMouseX, mMouseY) ? 1.0f : 0.0f;
        rect.hover += (target - rect.hover) * k;
    };
    ease(mPlayButton);
    ease(mMinimizeButton);
    ease(mCloseButton);
    for (HoverRect& link : mNewsLinks)
    {
        ease(link);
    }
}

void LauncherScene::handleInput(const Input& /*input*/, const FrameInfo& frame)
{
    const float sx = static_cast<float>(std::max<std::uint32_t>(1, frame.width)) / UiCanvas::kVirtualWidth;
    const float sy = static_cast<float>(std::max<std::uint32_t>(1, frame.height)) / UiCanvas::kVirtualHeight;
    mMouseX = frame.mouseX / sx;
    mMouseY = frame.mouseY / sy;
    if (frame.leftPressed == 0)
    {
        return;
    }
    if (mCloseButton.contains(mMouseX, mMouseY))
    {
        mQuit = true;
    }
    else if (mMinimizeButton.contains(mMouseX, mMouseY))
    {
        mMinimizeRequest = true;
    }
    else if (mPlayButton.contains(mMouseX, mMouseY) && playReady(mStatus.code))
    {
        mServices.audio.play("Sound/iButtonClick.wav");
        startGame();
    }
    const std::size_t shown = std::min(mNewsLinks.size(), mFeeds.news.size());
    for (std::size_t i = 0; i < shown; ++i)
    {
        const std::string& url = mFeeds.news[i].url;
        // Only pages of the publisher's own site open: a feed cannot send the player elsewhere.
        if (mNewsLinks[i].contains(mMouseX, mMouseY) && !mSetup.siteAddress.empty() &&
            url.compare(0, mSetup.siteAddress.size(), mSetup.siteAddress) == 0 && mSetup.openUrl)
        {
            std::string reason;
            if (!mSetup.openUrl(url, reason))
            {
                platform::logWarning("The news page %s could not be opened: %s", url.c_str(), reason.c_str());
                mPassingNotice = "The news page could not be opened.";
                mPassingNoticeUntil = mClock + kPassingNoticeSeconds;
            }
        }
    }
}

const std::string& LauncherScene::shownNotice() const
{
    return !mPassingNotice.empty() && mClock < mPassingNoticeUntil ? mPassingNotice : mNotice;
}

void LauncherScene::startGame()
{
    if (mSetup.launchGame && mSetup.launchGame())
    {
        mQuit = true;
        return;
    }
    mNotice = "The game was not found next to the launcher.";
}

LauncherScene::FetchTask LauncherScene::fetch(std::string_view path)
{
    std::string url = mSetup.siteAddress + std::string(path);
    try
    {
        return std::async(std::launch::async, [client = mFeedClient, url = std::move(url)]
                          { return client->get(url, kFeedBodyLimit, nullptr); });
    }
    catch (const std::system_error&)
    {
        // No thread to run it on: the same as a fetch that failed.
        return {};
    }
}

std::optional<std::string> LauncherScene::takeIfReady(FetchTask& task)
{
    if (task.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    {
        return std::nullopt;
    }
    const std::optional<std::vector<std::uint8_t>> body = task.get();
    return body ? std::string(body->begin(), body->end()) : std::string();
}

void LauncherScene::pollSite()
{
    if (!mFeedClient)
    {
        mFeedClient = std::make_shared<HttpClient>(std::string(kLauncherUserAgent), mSetup.http);
    }

    if (!mStatusTask.valid() && mClock >= mFeeds.nextStatusPoll)
    {
        mStatusTask = fetch(kStatusFeedPath);
        if (!mStatusTask.valid())
        {
            mFeeds.statusFailed = true;
            mFeeds.nextStatusPoll = mClock + kFeedRetryInterval;
        }
    }
    if (mStatusTask.valid())
    {
        if (const std::optional<std::string> text = takeIfReady(mStatusTask))
        {
            if (std::optional<ServerStatus> status = parseServerStatus(*text))
            {
                mFeeds.serverStatus = std::move(status);
                mFeeds.statusFailed = false;
                mFeeds.nextStatusPoll = mClock + kStatusInterval;
            }
            else
            {
                mFeeds.statusFailed = true;
                mFeeds.nextStatusPoll = mClock + kFeedRetryInterval;
            }
        }
    }

    if (!mNewsTask.valid() && mClock >= mFeeds.nextNewsPoll)
    {
        mNewsTask = fetch(kNewsFeedPath);
        if (!mNewsTask.valid())
        {
            mFeeds.newsFailed = true;
            mFeeds.nextNewsPoll = mClock + kFeedRetryInterval;
        }
    }
    if (mNewsTask.valid())
    {
        if (const std::optional<std::string> text = takeIfReady(mNewsTask))
        {
            if (std::optional<std::vector<NewsItem>> news = parseNews(*text))
            {
                mFeeds.news = std::move(*news);
                mFeeds.newsLoaded = true;
                mFeeds.newsFailed = false;
                mFeeds.nextNewsPoll = mClock + kNewsInterval;
            }
            else
            {
                mFeeds.newsFailed = true;
                mFeeds.nextNewsPoll = mClock + kFeedRetryInterval;
            }
        }
    }
}

void LauncherScene::prepare(const FrameInfo& frame)
{
    UiCanvas& canvas = mServices.uiCanvas;
    mServices.modelRenderer.beginFrame();
    mServices.effects.clear();
    canvas.beginFrame(static_cast<std::int32_t>(frame.width), static_cast<std::int32_t>(frame.height));
    layoutNewsLinks();
    if (mWorld)
    {
        prepareWorld(frame);
    }
    drawInterface(frame);
    mServices.modelRenderer.upload();
    mServices.effects.upload();
    canvas.upload();
}

void LauncherScene::render(const FrameInfo& frame)
{
    const Texture& white = mServices.textureCache.white();
    if (mWorld)
    {
        const RenderView camera = cameraAt(frame);
        const double t = mClock + static_cast<double>(frame.alpha * frame.step);
        mTerrain.draw(camera, terrainAnimation(mWorld->mapNumber, static_cast<std::int64_t>(t * 1000.0), false),
                      mServices.samplers);
        mServices.modelRenderer.render(camera, mServices.samplers, white, 0);
        mServices.effects.render(multiply(camera.projection, camera.view), camera.viewportX, camera.viewportY,
                                 camera.viewportWidth, camera.viewportHeight, mServices.samplers, white, -1);
    }
    mServices.uiCanvas.render(mServices.samplers, white, -1);
}

ClearColor LauncherScene::clearColor() const
{
    if (mWorld)
    {
        return {mSkyColour.x, mSkyColour.y, mSkyColour.z, 1.0f};
    }
    return kInkClear;
}

std::string_view LauncherScene::windowTitle(float /*fps*/) const
{
    return platform::kProgramTitle;
}

std::unique_ptr<Scene> LauncherScene::nextScene()
{
    // The launcher starts the game as a separate process; it never switches scene.
    return nullptr;
}

std::optional<std::pair<float, float>> LauncherScene::dragArea() const
{
    return std::pair{kDragTop, kDragRight};
}

bool LauncherScene::takeMinimizeRequest()
{
    return std::exchange(mMinimizeRequest, false);
}

} // namespace zq
