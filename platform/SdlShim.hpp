// SDL calls with the meaning the program expects of them (success as true, nanosecond ticks, precise delay,
// owned path strings, error box mirrored on stderr, the cursors), implemented over SDL2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct SDL_Cursor;

namespace zq::platform
{

/// SDL_INIT_VIDEO, for initSdl().
inline constexpr std::uint32_t kInitVideo = 0x00000020u;

/// Starts the given SDL subsystems; true on success (SDL2 itself returns 0 on success).
bool initSdl(std::uint32_t flags);
/// Shuts SDL down; safe to call when SDL never started.
void quitSdl();
/// SDL's last error text (empty when there is none).
std::string sdlError();

/// Monotonic clock in nanoseconds since the program's start; never 0, never goes back.
std::uint64_t ticksNs();
/// Sleeps until ns nanoseconds have passed: the OS sleep to about 1 ms before the deadline, then a spin on the
/// monotonic clock, so the wake-up is precise to a few microseconds.
void delayPrecise(std::uint64_t ns);
/// Plain sleep in milliseconds.
void delayMs(std::uint32_t ms);

/// The folder of the running executable with a trailing '/', or empty when it cannot be had.
std::string basePath();
/// SDL's per-user preference folder for the application name (created when missing), with a trailing '/', or
/// empty on failure (sdlError() says why). An empty organisation leaves that level out.
std::string prefPath(const std::string& organisation, const std::string& application);

/// The widest line a message box is given, in characters: a box is as wide as its widest line, and at this width
/// it stays inside a 640 x 480 screen.
inline constexpr std::size_t kMessageBoxColumns = 60;
/// The text with every line broken at blanks into lines of at most `columns` characters (UTF-8 code points); a
/// word longer than that is cut. The text's own line breaks stay.
std::string wrapMessageBoxText(std::string_view text, std::size_t columns = kMessageBoxColumns);

/// Writes the message to stderr (always, so it is never lost headless), then shows it in an error message box
/// with no parent window, its lines wrapped to fit a small screen. Returns whether the box could be shown.
bool showErrorBox(const std::string& title, const std::string& message);

/// Opens a web address in the user's browser; false when it cannot, with the reason in `reason`. SDL hands the
/// address to xdg-open in a process it does not wait for, so it reports success even when there is no xdg-open
/// at all: that is looked for on the search path first.
bool openUrl(const std::string& url, std::string& reason);

/// Whether a quit event waits in SDL's queue (SIGINT or SIGTERM, which SDL turns into one, or the last window's
/// close), after taking in what the system has sent meanwhile; the queue stays as it was. Main thread only.
bool quitEventWaiting();

/// Shows or hides the mouse cursor over the program's windows.
void showCursor(bool visible);

/// The system's hand (pointer) cursor over the program's windows, or the default one. The hand is made on first
/// use and released with this object, which must end before SDL stops (SDL frees its cursors when it quits, so
/// one kept past that would dangle in a later run).
class HandCursor
{
public:
    HandCursor() = default;
    HandCursor(const HandCursor&) = delete;
    HandCursor& operator=(const HandCursor&) = delete;
    /// Puts the default cursor back when the hand was made.
    ~HandCursor();

    /// The hand when true, the default cursor when false.
    void show(bool hand);

private:
    SDL_Cursor* mHand = nullptr;
};

/// Asks for an OpenGL 3.3 core context with 24-bit depth and 8-bit stencil for the windows created after
/// this call. SDL must be started.
void requestOpenGlContext();

} // namespace zq::platform
