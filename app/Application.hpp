// The application object: owns every service and the current scene, and runs the main loop.
#pragma once

#include "core/AppPaths.hpp"
#include "core/Audio.hpp"
#include "core/DataFolder.hpp"
#include "core/FixedStep.hpp"
#include "core/FrameInfo.hpp"
#include "core/FrameLimiter.hpp"
#include "core/Input.hpp"
#include "core/QuitWatch.hpp"
#include "core/Scene.hpp"
#include "core/SceneServices.hpp"
#include "core/Screenshot.hpp"
#include "core/Settings.hpp"
#include "core/TrayIcon.hpp"
#include "core/Window.hpp"
#include "core/WindowMode.hpp"
#include "core/WorkerPool.hpp"
#include "data/GameData.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/RenderDevice.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "platform/ProgramNames.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zq
{

class Application;

/// Seams for tests and benchmarks; the program uses the defaults.
struct ApplicationOptions
{
    /// Clock in nanoseconds for the step clock, the frame rate and FrameInfo::time; empty = the monotonic clock.
    std::function<std::uint64_t()> clock;
    /// Program folder with a trailing separator, also used as the settings folder; empty = the executable's
    /// folder with the usual settings-folder choice.
    std::optional<std::string> basePath;
    /// Builds the first scene; empty = the role's own first scene.
    std::function<std::unique_ptr<Scene>(SceneServices&)> firstScene;
    /// Called at the end of every frame, before the closing event pump.
    std::function<void(Application&)> frameEnd;
    /// Called in every frame right after the session's update, before the scene's input step: a test can look
    /// at the events the update produced (and hand them back to the session for the scene).
    std::function<void(Application&)> sessionUpdated;
    /// Writes the settings file at exit; empty = the crash-safe save of platform/.
    SettingsSaver saveFile;
    /// Shows the player a notice of a failure at exit (title, text); empty = a box over the window, or the
    /// tray's balloon while the window is hidden there. Not called when a signal ended the program.
    std::function<void(const std::string&, const std::string&)> notice;
    /// How often the loads look whether a quit waits (QuitWatch); empty = constants::kQuitLookMs.
    std::optional<std::chrono::milliseconds> quitLookInterval;
};

/// Exactly one exists, on the entry point's stack; its members are handed out by address, so it never moves.
/// The constructor builds the services in a fixed order and throws on any failure (members already built are
/// torn down in reverse); the destructor tears them down in reverse with the scene first.
class Application
{
public:
    static constexpr double kStepSeconds = 1.0 / 75.0;
    static constexpr std::int32_t kMaxStepsPerFrame = 10;

    explicit Application(platform::Role role, ApplicationOptions options = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// The main loop until the window closes or the scene asks to quit; returns 0. Exceptions pass through.
    int run();
    /// run() in two parts, for callers that drive frames themselves: start() is the loop's set-up (false when a
    /// quit is already pending), frame() one iteration (false when the loop ends). The call that gives false has
    /// let the scene say its last word to the server (finishGame). A load that gave way to a quit (QuitWatch)
    /// ends the frame there, and with it the loop.
    bool start();
    bool frame();
    /// The end of the loop: the scene's last word to the server, and a bounded wait for it to go out.
    void finishGame();

    /// One frame's drawing.
    void render();
    FrameInfo frameInfo(PixelSize size) const;
    /// Applies what changed in the settings since the last call.
    void applySettings();
    /// Vsync, present interval and frame limiter from the settings.
    void applyFrameCap();
    /// The canvas's regular and bold faces from the font settings.
    void applyFontSettings();
    /// Sets the window title when it changed.
    void updateTitle();
    /// Hands the captured frame to the worker pool, which writes it as a JPEG file into the screenshot folder. The
    /// scene is told the name of that file, or why there is none (an empty capture among the reasons).
    void saveScreenshot();
    /// Tells the scene of the screenshots written or failed since the last frame, in the order they were taken.
    void reportScreenshots();

    platform::Role role() const { return mRole; }
    Settings& settings() { return mSettings; }
    Window& window() { return mWindow; }
    RenderDevice& renderDevice() { return mRenderDevice; }
    const AppPaths& paths() const { return mPaths; }
    const DataFolder& dataFolder() const { return mDataFolder; }
    const GameData& gameData() const { return mGameData; }
    Audio& audio() { return mAudio; }
    const ModelRenderer& modelRenderer() const { return mModelRenderer; }
    const BodyRenderer& bodyRenderer() const { return mBodyRenderer; }
    SpriteBatch& effects() { return mEffects; }
    UiCanvas& uiCanvas() { return mUiCanvas; }
    ServerSession& session() { return mSession; }
    TrayIcon& tray() { return mTray; }
    const FrameLimiter& limiter() const { return mLimiter; }
    Scene& scene() { return *mScene; }
    const Input& input() const { return mInput; }
    float fps() const { return mFps; }

private:
    // Starts SDL's video in its constructor and shuts SDL down in its destructor, after every other member.
    struct SdlGuard
    {
        SdlGuard();
        ~SdlGuard();
        SdlGuard(const SdlGuard&) = delete;
        SdlGuard& operator=(const SdlGuard&) = delete;
    };

    std::uint64_t now() const;
    bool runFrame();
    // The exit save of the game role; a failure is logged, and shown while the window is still there unless the
    // quit came from outside it.
    void saveSettingsAtExit();

    ApplicationOptions mOptions;
    platform::Role mRole;
    SdlGuard mSdl;
    QuitWatch mQuitWatch; ///< from here on every load gives way to a quit, the start's own included
    AppPaths mPaths;
    bool mSettingsFileKept = false; ///< Config.ini exists but could not be read: it is never written this run
    Settings mSettings;
    DataFolder mDataFolder;
    GameData mGameData;
    Window mWindow;
    TrayIcon mTray;
    RenderDevice mRenderDevice;
    GraphicsContext mGraphicsContext;
    Samplers mSamplers;
    TextureCache mTextureCache;
    ModelLibrary mModelLibrary;
    ModelRenderer mModelRenderer;
    BodyRenderer mBodyRenderer;
    SpriteBatch mEffects;
    UiCanvas mUiCanvas;
    Audio mAudio;
    ServerSession mSession;
    WorkerPool mWorkerPool;
    ScreenshotWriter mScreenshots{mWorkerPool};
    SceneServices mServices;
    Input mInput;
    FrameLimiter mLimiter;
    FixedStep mFixedStep;
    std::unique_ptr<Scene> mScene;
    Settings mApplied;
    std::int32_t mAppliedFrameRate = -1;
    bool mAppliedVsync = true;
    bool mPresentsUnpaced = false; ///< vsynced presents were seen not to wait; cleared when vsync changes
    bool mPacingJudgeable = true;  ///< every frame of this frame-rate second ran vsynced without the limiter
    WindowMode mLastWindowState;
    std::uint64_t mFpsStart = 0;
    std::int32_t mFrameCount = 0;
    float mFps = 0.0f;
    std::string mTitle; ///< this frame's title, rebuilt in place
    std::string mLastTitle;
    bool mScreenshotRequested = false;
    std::uint64_t mLast = 0; ///< clock reading the simulation has caught up to
};

} // namespace zq
