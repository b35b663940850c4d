// The window's OpenGL context: resize, present with vsync, frame-latency wait and back-buffer capture.
#pragma once

#include "core/Image.hpp"
#include "graphics/gpu/Gpu.hpp"
#include "graphics/gpu/WindowSurface.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct SDL_Window;

namespace zq
{

/// Owns an OpenGL 3.3 core context made current on the window (created with SDL_WINDOW_OPENGL). Everything
/// else draws through the graphics layer on this context. Main thread only.
class RenderDevice
{
public:
    /// How long waitForFrameLatency waits at most for the frame two presents back.
    static constexpr std::uint64_t kLatencyWaitLimitNs = 100'000'000;

    /// Throws "OpenGL: <call> failed (<reason>)" when no suitable context can be made.
    RenderDevice(SDL_Window* window, bool vsync);
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    /// False, changing nothing, when a dimension is below 1; else true with the frame size set.
    bool resize(std::int32_t width, std::int32_t height);
    /// Captures the frame if asked, then swaps with the current swap interval and marks a fence.
    void present();
    /// The next present reads the frame back first.
    void requestCapture();
    /// The last capture not yet taken (RGB, rows from the top), moved out; empty when there is none.
    std::optional<Image> takeCapture();
    /// Gives the driver the swap interval at once.
    void setVsync(bool vsync);
    /// Stores the present interval clamped to 1..4; used while vsync is on. Always true.
    bool setSyncInterval(std::int32_t interval);
    /// True while vsync is on and the driver refused the swap interval (Xvfb, software GL, some virtual
    /// machines): the presents then do not pace the frames, and the caller has to.
    bool vsyncRefused() const;
    /// After a present, waits at most kLatencyWaitLimitNs until the GPU has finished the frame before it,
    /// so no more than two frames are queued. Does nothing before the second present.
    void waitForFrameLatency();

    /// Formats of the window's buffers for the graphics layer.
    gpu::Environment environment() const;
    /// The window's buffers at the current size, fetched anew each frame.
    gpu::Swapchain swapchain() const;

    std::int32_t width() const;
    std::int32_t height() const;
    bool vsync() const;
    std::int32_t syncInterval() const;

    /// Replaces the fence wait (for tests that check the bound it is given).
    using FenceWait = std::function<bool(gpu::Fence, std::uint64_t timeoutNs)>;
    void setFenceWaitForTesting(FenceWait wait);
    /// Replaces SDL's swap-interval call (true = accepted) and gives it the current interval at once (for tests that
    /// check the intervals asked for, or that refuse one).
    using SwapIntervalSetter = std::function<bool(std::int32_t interval)>;
    void setSwapIntervalForTesting(SwapIntervalSetter setter);

private:
    struct State;
    // Gives the driver the interval the flags ask for when it changed, remembering whether it was refused.
    void applySwapInterval();

    std::unique_ptr<State> mState;
};

} // namespace zq
