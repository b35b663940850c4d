// Hiding the window to the notification area (F12) and balloon notices while it is hidden.
#pragma once

#include <memory>
#include <string_view>

struct SDL_Window;

namespace zq
{
namespace platform
{
class TrayLayer;
}

/// The window's notification-area icon. Hiding shows the icon and hides the window only when the icon could
/// be added; otherwise the window stays visible (there is always a way back). Clicking the icon or its
/// balloon restores the window on the next `poll`. Main thread only.
class TrayIcon
{
public:
    /// `window` is the game window (not owned); it must outlive the tray icon.
    explicit TrayIcon(SDL_Window* window);
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;
    /// Removes the icon when hidden; the window is not shown again.
    ~TrayIcon();

    /// Restores the window when hidden, else hides it to the tray under `title`.
    void toggle(std::string_view title);
    /// Adds the icon (tooltip and first balloon title `title`, balloon text "I'm Here") and hides the
    /// window. False, with nothing changed, when the icon cannot be added.
    bool hide(std::string_view title);
    /// Once per frame: restores the window after a click on the icon or its balloon.
    void poll();
    /// Shows a balloon notice while hidden; while visible the notice is dropped.
    void balloon(std::string_view title, std::string_view text);

    bool hidden() const { return mHidden; }

private:
    SDL_Window* mWindow;
    std::unique_ptr<platform::TrayLayer> mState;
    bool mHidden = false;
};

} // namespace zq
