// The scripted-run driver: a whole game-role application on the demo Data, driven frame by frame on a stepped
// clock, with input pushed as SDL events from the test's script and waits on conditions checked every frame.
#pragma once

#include "app/Application.hpp"
#include "core/Image.hpp"
#include "net/SessionEvent.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zq::test
{

/// What the program folder holds besides the demo Data.
struct ScriptedRunSetup
{
    std::filesystem::path folder;  ///< the program folder; made fresh
    std::uint16_t connectPort = 0; ///< written into the demo client information's connect-server address
    std::string config;            ///< the text of "Config.ini"; empty: a 640 x 480 window without vsync
    bool writeData = true;         ///< false: the folder's Data is left as it is
    bool writeConfig = true;       ///< false: the folder's own "Config.ini" (if any) is kept
};

/// One session event the driver saw pass: its kind and code (the scene still gets the event itself).
struct SeenEvent
{
    SessionEventKind kind = SessionEventKind::ConnectServerFailed;
    int code = 0;
};

/// Owns the application. Every frame advances the application's clock by one frame step, so the simulation
/// sees the same times on every run; waits are conditions checked after every frame, bounded by a frame count
/// and, as a last guard against a hang, by wall time, never by sleeping.
class ScriptedRun
{
public:
    static constexpr std::uint64_t kFrameNs = 1'000'000'000ull / 60;
    static constexpr int kDefaultFrames = 3000;
    static constexpr std::chrono::seconds kPatience{60};

    explicit ScriptedRun(const ScriptedRunSetup& setup);
    ~ScriptedRun();
    ScriptedRun(const ScriptedRun&) = delete;
    ScriptedRun& operator=(const ScriptedRun&) = delete;

    Application& app() { return *mApp; }
    SceneServices& services() { return *mServices; }
    const std::filesystem::path& folder() const { return mFolder; }
    /// The current scene as S, or null when it is another kind.
    template <class S> S* sceneAs() { return dynamic_cast<S*>(&mApp->scene()); }

    /// The main loop's set-up; false when it would end at once.
    bool start();
    /// One frame after advancing the clock; false when the loop ended (then no more frames run).
    bool frame();
    /// Frames until `done` holds after one of them; false when the loop ends or the budget runs out first.
    bool runUntil(const std::function<bool()>& done, int maxFrames = kDefaultFrames);
    /// The next frame's picture (RGB rows from the top); empty when the frame was not drawn.
    Image shot();
    bool ended() const { return mEnded; }

    // The input script. A frame's closing event pump takes what was pushed before it, and the next frame's input
    // step acts on it: each call below runs frames until its input has been acted on.
    /// Moves the pointer into the window at (x, y) pixels and runs frames until the application sees it there.
    bool moveMouse(int x, int y);
    /// Moves there, then presses and releases the left button.
    bool click(int x, int y);
    /// The same with the right button.
    bool rightClick(int x, int y);
    /// Text typed, as one text-input event per character.
    bool type(std::string_view text);
    /// One key press and release (an SDL scancode).
    bool press(int scancode);
    /// Asks the program to quit, as closing its window does.
    void requestQuit();

    /// Every session event that the session's update produced so far, in order.
    const std::vector<SeenEvent>& seenEvents() const { return mSeen; }
    bool sawEvent(SessionEventKind kind) const;
    /// The application's clock now.
    std::uint64_t clockNs() const;

    /// Hands the clock back to real time, for a person who plays on once the script is done: from here the
    /// application's clock runs on from where the stepped clock stands, as `source` (nanoseconds; empty: the
    /// steady clock) advances, and frames no longer step it. Keep-alive and reconnect timers then follow the
    /// clock on the wall, not the frame count.
    void useRealClock(std::function<std::uint64_t()> source = {});
    /// How far each frame steps the clock from now on (kFrameNs at start): a script that waits on the
    /// session's timers (a reconnect's 30 s) lets game time pass faster, the simulation still running at most
    /// ten fixed steps a frame; 0 holds game time still while the script waits on something outside the game.
    void setFrameStep(std::uint64_t ns) { mFrameStepNs = ns; }
    /// Called at the start of every frame with the clock that frame runs on, before the frame acts.
    void onFrameStart(std::function<void(std::uint64_t clockNs)> hook) { mFrameStart = std::move(hook); }
    int frames() const { return mFrames; }

private:
    bool clickWith(int x, int y, int button);

    std::filesystem::path mFolder;
    std::uint64_t mClockNs = 1'000'000'000'000ull;
    std::uint64_t mFrameStepNs = kFrameNs;
    std::function<std::uint64_t()> mRealClock; ///< set once the clock runs with real time
    std::uint64_t mRealStart = 0;              ///< the real clock's reading when it took over
    std::function<void(std::uint64_t)> mFrameStart;
    std::unique_ptr<Application> mApp;
    SceneServices* mServices = nullptr;
    std::vector<SeenEvent> mSeen;
    std::uint64_t mPushedSeen = 0; ///< the session's pushed-event count at the last look
    int mFrames = 0;
    bool mEnded = false;
};

/// The demo Data (the whole demo folder) with the client information's connect server moved to the given port.
void writeScriptedRunData(const std::filesystem::path& dataFolder, std::uint16_t connectPort);

} // namespace zq::test
