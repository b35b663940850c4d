// The OpenGL context on the window: resize, clear, present with vsync, and back-buffer capture.
#pragma once

#include "app/core/Image.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

struct SDL_Window;

namespace zq
{

/// Owns an OpenGL 3.3 core context made current on the window. Main thread only.
class RenderDevice
{
public:
    /// Throws "OpenGL: <call> failed (<reason>)" when no suitable context can be made.
    RenderDevice(SDL_Window* window, bool vsync);
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    /// False, changing nothing, when a dimension is below 1; else true with the frame size set.
    bool resize(std::int32_t width, std::int32_t height);
    /// Starts the frame on the window's framebuffer: colour cleared to rgba, depth to 1, stencil to 0.
    void clear(const std::array<float, 4>& rgba);
    /// Captures the back buffer when asked, then swaps.
    void present();
    /// The next present copies the back buffer first.
    void requestCapture();
    /// The last capture not yet taken (RGB, rows top-down), moved out.
    std::optional<Image> takeCapture();
    /// Takes effect at the next present.
    void setVsync(bool vsync);
    /// Stores the present interval clamped to 1..4; used while vsync is on. Always true.
    bool setSyncInterval(std::int32_t interval);
    /// Bounds how far the CPU runs ahead of the GPU.
    void waitForFrameLatency();

    std::int32_t width() const;
    std::int32_t height() const;
    bool vsync() const;
    std::int32_t syncInterval() const;

private:
    struct State;
    std::unique_ptr<State> mState;
};

} // namespace zq
