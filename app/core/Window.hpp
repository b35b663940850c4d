// The program's one SDL window: creation from a mode, the per-frame event pump and the few window calls the
// main loop makes.
#pragma once

#include "app/core/WindowMode.hpp"

#include <cstdint>
#include <string>

struct SDL_Window;

namespace zq
{

class Input;

/// Drawable size in pixels.
struct PixelSize
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// Created resizable, high-density and with an OpenGL surface; shown at once. Main thread only.
class Window
{
public:
    /// The drag band's height fraction and the width fraction excluded at its right end.
    struct DragArea
    {
        float top = 0.0f;
        float right = 0.0f;
    };

    /// Throws "Cannot create the window: " + SDL's text on failure. SDL video must be started.
    Window(const std::string& title, const WindowMode& mode, std::uint32_t extraFlags = 0);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Clears the frame's input and folds every pending event into it; false when the program should end
    /// (quit event or close request; the queue is drained either way).
    bool pumpEvents(Input& input);

    bool isFullscreen() const;
    void setFullscreen(bool fullscreen);
    void setBorderless(bool borderless);
    /// Sets the windowed size and remembers it.
    void setSize(std::int32_t width, std::int32_t height);
    /// Full screen and border from the window; width and height are the last windowed size.
    WindowMode state() const;
    void setTitle(const std::string& title);
    std::string title() const;
    /// Starts or stops text input when it differs from wanted.
    void setTextInput(bool wanted);
    void minimize();
    /// 0 x 0 while minimised.
    PixelSize sizeInPixels() const;
    /// Pixels per window unit; 1 when unknown.
    float pixelDensity() const;
    /// Refresh rate of the window's display in Hz; 0 when unknown.
    float displayRefreshRate() const;
    /// Makes the window borderless and fixed-size with a drag band of the given fractions.
    void setDragArea(float top, float right);

    SDL_Window* handle() const { return mHandle; }

private:
    SDL_Window* mHandle = nullptr;
    DragArea mDrag;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
};

} // namespace zq
