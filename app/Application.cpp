// Application object and main loop.
#include "app/Application.hpp"

#include "core/Constants.hpp"
#include "core/FrameRate.hpp"
#include "core/Input.hpp"
#include "core/Screenshot.hpp"
#include "core/WindowTitle.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/gpu/Gpu.hpp"
#include "launcher/LauncherScene.hpp"
#include "net/MachineId.hpp"
#include "platform/Log.hpp"
#include "platform/SdlShim.hpp"
#include "scenes/LogoScene.hpp"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <utility>

namespace zq
{

namespace
{

constexpr const char* kFallenNotice = "Your character has fallen. Click here to return to the game.";

// A window that cannot be drawn waits this long instead of spinning.
constexpr std::uint32_t kIdleDelayMs = 16;

// The launcher's window: borderless 1280 x 720, whatever the settings say.
WindowMode launcherWindowMode()
{
    WindowMode mode;
    mode.borderless = true;
    return mode;
}

// The program's folders; a test names the program folder, which then also holds the settings.
AppPaths pathsFor(const std::optional<std::string>& base)
{
    if (!base)
    {
        return appPaths();
    }
    AppPaths paths;
    paths.base = *base;
    paths.settingsFolder = *base;
    paths.configPath = *base + "Config.ini";
    return paths;
}

// The game cannot run without its Data folder; the launcher starts without one.
std::string dataFolderFor(platform::Role role, const AppPaths& paths)
{
    return role == platform::Role::Game ? findDataFolder(paths) : paths.base + "Data";
}

// The game cannot run on a Data folder it cannot list; the launcher, the tool that repairs the installation,
// starts without one (a failed data load: it shows no background world).
DataFolder openDataFolder(platform::Role role, const std::string& path)
{
    try
    {
        return DataFolder(path);
    }
    catch (const std::filesystem::filesystem_error& error)
    {
        const std::string message =
            "The game's Data folder cannot be read:\n" + error.path1().string() + "\n(" + error.code().message() + ")";
        if (role == platform::Role::Game)
        {
            throw std::runtime_error(message);
        }
        std::cerr << message << "\n";
        return DataFolder(std::filesystem::path());
    }
}

// The game cannot run without its tables; the launcher goes on with empty ones.
GameData loadGameData(platform::Role role, const DataFolder& folder, const std::string& language)
{
    if (role == platform::Role::Game)
    {
        return GameData(folder, language);
    }
    try
    {
        return GameData(folder, language);
    }
    catch (const std::exception&)
    {
        return GameData();
    }
}

} // namespace

Application::SdlGuard::SdlGuard()
{
    if (!platform::initSdl(platform::kInitVideo))
    {
        const std::string reason = platform::sdlError();
        platform::quitSdl();
        throw std::runtime_error("Cannot start SDL: " + reason);
    }
}

Application::SdlGuard::~SdlGuard()
{
    platform::quitSdl();
}

Application::Application(platform::Role role, ApplicationOptions options)
    : mOptions(std::move(options)), mRole(role),
      mQuitWatch(platform::quitEventWaiting,
                 mOptions.quitLookInterval.value_or(std::chrono::milliseconds(constants::kQuitLookMs))),
      mPaths(pathsFor(mOptions.basePath)), mSettings(loadSettings(mPaths.configPath, &mSettingsFileKept)),
      mDataFolder(openDataFolder(role, dataFolderFor(role, mPaths))),
      mGameData(loadGameData(role, mDataFolder, mSettings.language)),
      mWindow(std::string(platform::kProgramTitle),
              role == platform::Role::Launcher ? launcherWindowMode() : mSettings.window),
      mTray(mWindow.handle()), mRenderDevice(mWindow.handle(), mSettings.vsync),
      mGraphicsContext(mRenderDevice.environment()), mSamplers(contextWorldAnisotropy()), mTextureCache(mDataFolder),
      mModelLibrary(mDataFolder, mTextureCache), mBodyRenderer(mModelRenderer, mTextureCache),
      mEffects(16384, true, "effects"), mUiCanvas(FontBytes{}, static_cast<float>(mSettings.fontHeight)),
      mAudio(mDataFolder), mSession(mGameData.clientInfo, mGameData.encryptionKeys, mGameData.decryptionKeys,
                                    languageIndex(mSettings.language), machineId()),
      mWorkerPool(defaultWorkerCount()),
      mServices{
          mDataFolder, mGameData, mTextureCache, mModelLibrary, mModelRenderer, mBodyRenderer, mEffects,
          mUiCanvas,   mAudio,    mSession,      mSamplers,     mSettings,      mWindow,       mWorkerPool,
      },
      mFixedStep(kStepSeconds, kMaxStepsPerFrame)
{
    // The player's font comes first, so that a scene with faces of its own (the launcher) keeps them.
    applyFontSettings();
    if (mOptions.firstScene)
    {
        mScene = mOptions.firstScene(mServices);
    }
    else if (role == platform::Role::Launcher)
    {
        mScene = std::make_unique<LauncherScene>(mServices);
    }
    else
    {
        mScene = std::make_unique<LogoScene>(mServices);
    }
    if (!mScene)
    {
        throw std::runtime_error("No first scene was built");
    }

    if (role == platform::Role::Launcher)
    {
        // In memory only: the launcher never saves, so the player's own window settings stay in the file.
        mSettings.window = launcherWindowMode();
    }
    if (const auto area = mScene->dragArea())
    {
        mWindow.setDragArea(area->first, area->second);
    }
    applyFrameCap();
    mAudio.setSoundVolume(volumeGain(mSettings.soundVolume));
    mAudio.setMusicVolume(volumeGain(mSettings.musicVolume));
    mApplied = mSettings;
    mLastWindowState = mWindow.state();
    updateTitle();
    if (role == platform::Role::Game)
    {
        // The game draws its own cursor.
        platform::showCursor(false);
    }
}

Application::~Application()
{
    // Whatever ended the loop, the teardown may read on.
    mQuitWatch.disarm();
    if (mRole == platform::Role::Game && !mSettingsFileKept)
    {
        saveSettingsAtExit();
    }
}

void Application::saveSettingsAtExit()
{
    mSettings.window = mWindow.state();
    const SettingsSaveOutcome outcome = saveSettings(mSettings, mPaths.configPath, mOptions.saveFile);
    if (outcome.saved)
    {
        return;
    }
    const std::string text = "The settings could not be saved to " + mPaths.configPath + ": " + outcome.reason +
                             ". The changes made to them in this session are lost.";
    platform::logError("%s", text.c_str());
    if (mWindow.quitFromOutside())
    {
        // Asked to end by a signal or the session: a box would wait for an answer nobody may give.
        return;
    }
    const std::string title(platform::kProgramTitle);
    if (mOptions.notice)
    {
        mOptions.notice(title, text);
    }
    else if (mTray.hidden())
    {
        mTray.balloon(title, text);
    }
    else
    {
        mWindow.showNotice(title, text);
    }
}

std::uint64_t Application::now() const
{
    return mOptions.clock ? mOptions.clock() : platform::ticksNs();
}

int Application::run()
{
    if (!start())
    {
        return 0;
    }
    while (frame())
    {
    }
    return 0;
}

bool Application::start()
{
    mLast = now();
    mFpsStart = mLast;
    if (!mWindow.pumpEvents(mInput))
    {
        finishGame();
        return false;
    }
    return true;
}

void Application::finishGame()
{
    mQuitWatch.disarm();
    mScene->finishGame();
    // A server that stopped reading must not hold the end up: what has not gone by then is dropped.
    mSession.flush(std::chrono::steady_clock::now() + std::chrono::milliseconds(constants::kLastRequestsWaitMs));
}

bool Application::frame()
{
    try
    {
        return runFrame();
    }
    catch (const QuitDuringLoad&)
    {
        // The rest of the frame is left undone. The quit's events are taken, so that the window knows whether the
        // quit came from outside it.
        mWindow.pumpEvents(mInput);
        finishGame();
        return false;
    }
}

bool Application::runFrame()
{
    if (mScene->quitRequested())
    {
        finishGame();
        return false;
    }

    if (mInput.altEnterPressed)
    {
        mWindow.setFullscreen(!mWindow.isFullscreen());
        // The Enter that switched the window is used up: the scene would open or send the chat line with it.
        for (const int key : {keys::kReturn, keys::kKeypadEnter})
        {
            mInput.pressed[static_cast<std::size_t>(key)] = false;
            mInput.repeated[static_cast<std::size_t>(key)] = false;
        }
    }
    if (mInput.pressed[keys::kPrintScreen])
    {
        // A second press before a frame was drawn cancels the first.
        mScreenshotRequested = !mScreenshotRequested;
    }
    if (mInput.released[keys::function(12)])
    {
        mTray.toggle(mWindow.title());
    }

    const std::uint64_t frameStart = now();
    const std::int32_t steps = mFixedStep.advance(static_cast<double>(frameStart - mLast) / 1e9);
    for (std::int32_t i = 0; i < steps; ++i)
    {
        mScene->simulate(static_cast<float>(mFixedStep.step));
    }

    mSession.update(frameStart / 1'000'000);
    if (mOptions.sessionUpdated)
    {
        mOptions.sessionUpdated(*this);
    }
    mTray.poll();
    if (mScene->takeMinimizeRequest())
    {
        mWindow.minimize();
    }
    if (const std::optional<std::string> notice = mScene->takeTrayNotice())
    {
        mTray.balloon(*notice, kFallenNotice);
    }
    mLast = frameStart;

    mScene->handleInput(mInput, frameInfo(mWindow.sizeInPixels()));
    applySettings();
    mWindow.setTextInput(mScene->wantsTextInput());
    mAudio.releaseFinished();
    render();
    reportScreenshots();

    if (std::unique_ptr<Scene> next = mScene->nextScene())
    {
        // The successor is current before its predecessor's destructor runs.
        std::unique_ptr<Scene> old = std::exchange(mScene, std::move(next));
        old.reset();
        // Building and tearing down scenes is not simulated; the accumulator keeps its fraction.
        mLast = now();
    }

    const double sinceFpsStart = static_cast<double>(frameStart - mFpsStart) / 1e9;
    if (sinceFpsStart >= 1.0)
    {
        mFps = static_cast<float>(mFrameCount / sinceFpsStart);
        mFpsStart = frameStart;
        mFrameCount = 0;
        if (mPacingJudgeable && presentsOutrunVsync(mFps, mWindow.displayRefreshRate(), mRenderDevice.syncInterval()))
        {
            mPresentsUnpaced = true;
        }
        mPacingJudgeable = true;
    }
    updateTitle();

    mLimiter.wait();
    mRenderDevice.waitForFrameLatency();
    if (mOptions.frameEnd)
    {
        mOptions.frameEnd(*this);
    }
    if (!mWindow.pumpEvents(mInput))
    {
        finishGame();
        return false;
    }
    return true;
}

void Application::render()
{
    if (!mScene->shouldRender())
    {
        return;
    }
    if (mTray.hidden())
    {
        platform::delayMs(kIdleDelayMs);
        return;
    }
    const PixelSize size = mWindow.sizeInPixels();
    if (!mRenderDevice.resize(static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height)))
    {
        platform::delayMs(kIdleDelayMs);
        return;
    }
    const FrameInfo info = frameInfo(size);
    const bool shot = std::exchange(mScreenshotRequested, false);
    if (shot)
    {
        mRenderDevice.requestCapture();
    }
    mScene->prepare(info);
    const ClearColor colour = mScene->clearColor();
    mGraphicsContext.beginPass(mRenderDevice.swapchain(), colour);
    mScene->render(info);
    mGraphicsContext.endPass();
    mRenderDevice.present();
    ++mFrameCount;
    if (shot)
    {
        saveScreenshot();
    }
}

void Application::saveScreenshot()
{
    // An empty capture (the driver failed the read-back) is told as a failed write is.
    std::optional<Image> image = mRenderDevice.takeCapture();
    std::filesystem::path folder = screenshotFolder(mPaths.settingsFolder, mGameData.clientInfo.screenshotFolder);
    // The chat names the file the player will find: the writer reports the name the picture got.
    mScreenshots.save(std::move(image), std::move(folder), localTimeNow());
}

void Application::reportScreenshots()
{
    while (std::optional<ScreenshotOutcome> report = mScreenshots.takeFinished())
    {
        if (report->saved)
        {
            mScene->screenshotTaken(report->fileName);
        }
        else
        {
            mScene->screenshotFailed(report->fileName, report->reason);
        }
    }
}

FrameInfo Application::frameInfo(PixelSize size) const
{
    FrameInfo info;
    info.width = size.width;
    info.height = size.height;
    info.alpha = static_cast<float>(mFixedStep.accumulator / mFixedStep.step);
    info.step = static_cast<float>(mFixedStep.step);
    const float density = mWindow.pixelDensity();
    info.mouseX = mInput.mouseX * density;
    info.mouseY = mInput.mouseY * density;
    info.leftHeld = mInput.buttonHeld[0] ? 1 : 0;
    info.doubleClick = mInput.doubleClick ? 1 : 0;
    info.leftPressed = mInput.buttonPressed[0] ? 1 : 0;
    info.time = static_cast<double>(now()) / 1e9;
    return info;
}

void Application::applyFrameCap()
{
    if (mSettings.vsync != mAppliedVsync)
    {
        mRenderDevice.setVsync(mSettings.vsync);
        mAppliedVsync = mSettings.vsync;
        mPresentsUnpaced = false;
    }
    const float refresh = mWindow.displayRefreshRate();
    std::int32_t rate = 0;
    if (mSettings.vsync)
    {
        mRenderDevice.setSyncInterval(syncIntervalFor(mSettings.frameRate, refresh));
        // Where the driver refuses the interval or its presents return at once, the frames would otherwise
        // run as fast as they can and burn a core.
        if (mRenderDevice.vsyncRefused() || mPresentsUnpaced)
        {
            rate = unpacedFrameCap(mSettings.frameRate, refresh);
        }
    }
    else
    {
        mRenderDevice.setSyncInterval(1);
        rate = mSettings.frameRate;
    }
    if (!mSettings.vsync || rate != 0)
    {
        mPacingJudgeable = false;
    }
    if (rate != mAppliedFrameRate)
    {
        mLimiter.setRate(rate);
        mAppliedFrameRate = rate;
    }
}

void Application::applyFontSettings()
{
    InterfaceFonts fonts = interfaceFonts(mSettings.fontName);
    mUiCanvas.setFont(std::move(fonts.regular), static_cast<float>(mSettings.fontHeight), mSettings.fontBold,
                      mSettings.fontItalic);
    mUiCanvas.setBoldFont(std::move(fonts.bold));
}

void Application::applySettings()
{
    applyFrameCap();

    if (mSettings.soundVolume != mApplied.soundVolume)
    {
        mAudio.setSoundVolume(volumeGain(mSettings.soundVolume));
    }
    if (mSettings.musicVolume != mApplied.musicVolume)
    {
        mAudio.setMusicVolume(volumeGain(mSettings.musicVolume));
    }
    if (mSettings.language != mApplied.language)
    {
        if (mGameData.loadTexts(mDataFolder, mSettings.language))
        {
            mSession.setLanguage(languageIndex(mSettings.language));
        }
        else
        {
            // The text table stays; so does the language it belongs to.
            mSettings.language = mApplied.language;
        }
    }
    if (mSettings.fontName != mApplied.fontName || mSettings.fontHeight != mApplied.fontHeight ||
        mSettings.fontBold != mApplied.fontBold || mSettings.fontItalic != mApplied.fontItalic)
    {
        applyFontSettings();
    }

    const WindowMode state = mWindow.state();
    if (mSettings.window == mApplied.window)
    {
        // Nobody changed the settings: they follow what the player did to the window.
        if (state != mLastWindowState)
        {
            mSettings.window = state;
        }
    }
    else
    {
        const WindowMode& wanted = mSettings.window;
        if (wanted.width != mApplied.window.width || wanted.height != mApplied.window.height)
        {
            mWindow.setSize(wanted.width, wanted.height);
        }
        if (wanted.borderless != mApplied.window.borderless)
        {
            mWindow.setBorderless(wanted.borderless);
        }
        if (wanted.fullscreen != mApplied.window.fullscreen)
        {
            mWindow.setFullscreen(wanted.fullscreen);
        }
    }
    mLastWindowState = state;
    mApplied = mSettings;
}

void Application::updateTitle()
{
    windowTitleFor(mTitle, mScene->windowTitle(mFps), mGameData.clientInfo.windowTitle, mSettings.showFps, mFps);
    if (mTitle != mLastTitle)
    {
        mWindow.setTitle(mTitle);
        mLastTitle = mTitle;
    }
}

} // namespace zq
