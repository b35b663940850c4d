// The program's one SDL window: creation from a mode, the per-frame event pump, modes, size, title, text input,
// pixel density, refresh rate and the drag band of a borderless window.
#pragma once

#include "core/WindowMode.hpp"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace zq
{

class Input;

/// Drawable size in pixels.
struct PixelSize
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// Created resizable, high-density and with an OpenGL surface, and shown at once. Remembers the last windowed
/// size (also while full screen). Main thread only.
class Window
{
public:
    /// The drag band's height fraction and the width fraction excluded at its right end.
    struct DragArea
    {
        float top = 0.0f;
        float right = 0.0f;
    };

    /// Throws std::runtime_error "Cannot create the window: " + SDL's text on failure. SDL video must run.
    Window(const std::string& title, const WindowMode& mode, std::uint32_t extraFlags = 0);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Clears the frame's input and folds the pending events into it, up to the first that starts the next frame
    /// (startsNextFrame), which opens the next pump; false when the program should end (quit event or close
    /// request). Mouse motion counts only while the pointer is over this window.
    bool pumpEvents(Input& input);
    /// Whether an event belongs to the next frame: a frame's input holds one click of each button, at the place it
    /// was given. So a second press of a button that went down in this frame, and a move after a button went down
    /// or up in it, wait; at a low frame rate two quick clicks became one, at the second one's place.
    static bool startsNextFrame(const Input& frame, const SDL_Event& event);
    /// Whether the end a pump reported came from outside the window: a quit event without the window's close
    /// request (SIGTERM or SIGINT, which SDL turns into one, or the desktop's session ending). Nobody may be
    /// there to answer a box then.
    bool quitFromOutside() const { return mQuitFromOutside; }

    bool isFullscreen() const;
    /// Desktop full screen on, or back to the remembered windowed size.
    void setFullscreen(bool fullscreen);
    void setBorderless(bool borderless);
    /// Sets the windowed size and remembers it.
    void setSize(std::int32_t width, std::int32_t height);
    /// Full screen and border from the window's flags; width and height are the last windowed size.
    WindowMode state() const;
    void setTitle(const std::string& title);
    /// The current title; empty when SDL gives none.
    std::string title() const;
    /// Starts or stops text input when its state differs from wanted.
    void setTextInput(bool wanted);
    void minimize();
    /// A warning box over the window that the player confirms, its lines wrapped to fit a small screen; blocks until
    /// then. False when no box could be shown (no display).
    bool showNotice(const std::string& title, const std::string& text) const;
    /// The drawable size; 0 x 0 while minimised.
    PixelSize sizeInPixels() const;
    /// Pixels per window unit; 1 when unknown.
    float pixelDensity() const;
    /// Refresh rate of the display that holds the window, in Hz; 0 when unknown.
    float displayRefreshRate() const;
    /// Makes the window borderless and fixed-size; points in the top `top` fraction of its height, left of the
    /// rightmost `right` fraction of its width, drag the window. Stays for the window's life.
    void setDragArea(float top, float right);
    /// The drag band's rule for a point of a window of the given size (window coordinates).
    static bool isInDragBand(int x, int y, int width, int height, DragArea area);

    SDL_Window* handle() const { return mHandle; }

private:
    // The pointer is over this window: it has the mouse focus and the global position lies inside it.
    bool pointerInside() const;
    void refreshMousePosition(Input& input) const;
    void foldEvent(const SDL_Event& event, Input& input, bool& quit, bool& closed);

    SDL_Window* mHandle = nullptr;
    DragArea mDrag;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    bool mQuitFromOutside = false;
    std::unique_ptr<SDL_Event> mHeldBack; ///< the event that opens the next frame
    bool mHolding = false;
};

} // namespace zq
