// OpenGL render device over an SDL window.
#include "graphics/RenderDevice.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

namespace zq
{

// Owns the window's GL context and paces frames on it. A frame draws at the size swapchain()
// reports, then present() reads back a requested capture, swaps and queues a fence, and
// waitForFrameLatency() waits on the oldest fences until one is left. The vsync flag and the sync
// interval are stored separately and meet in applySwapInterval(), which calls the setter when the
// resulting number changes. All of it lives in one State, whose fence ring must be emptied before
// the context goes.
struct RenderDevice::State
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool presentPending = true;
    bool captureRequested = false;
    std::optional<Image> capture;
    bool vsync = true;
    std::int32_t syncInterval = 1;
    std::int32_t appliedInterval = -2; ///< swap interval last given to SDL; -2 = none yet
    bool intervalRefused = false;      ///< SDL refused appliedInterval
    SwapIntervalSetter setSwapInterval = [](std::int32_t interval) { return SDL_GL_SetSwapInterval(interval) == 0; };
    std::int32_t width = 0;
    std::int32_t height = 0;
    // One fence per present not yet waited for, oldest first, in a ring: a frame allocates nothing.
    std::array<gpu::Fence, 4> fences{};
    std::size_t oldestFence = 0;
    std::size_t fenceCount = 0;
    FenceWait fenceWait = gpu::waitFence;

    void pushFence(gpu::Fence fence)
    {
        // The slot after the newest fence, wrapping round: with oldestFence 3 and fenceCount 2
        // this writes slot 1. A full ring would overwrite its oldest fence, so present() makes
        // room first.
        fences[(oldestFence + fenceCount) % fences.size()] = fence;
        ++fenceCount;
    }

    // Waits for the oldest fence within the bound and deletes it.
    void waitOldestFence()
    {
        gpu::Fence oldest = fences[oldestFence];
        oldestFence = (oldestFence + 1) % fences.size();
        --fenceCount;
        // The result is ignored and the fence deleted even after a timeout, so a stalled GPU costs
        // a bounded delay per fence rather than a hang.
        fenceWait(oldest, kLatencyWaitLimitNs);
        gpu::deleteFence(oldest);
    }
};

namespace
{

[[noreturn]] void fail(const std::string& call, const std::string& reason)
{
    throw std::runtime_error("OpenGL: " + call + " failed (" + reason + ")");
}

} // namespace

RenderDevice::RenderDevice(SDL_Window* window, bool vsync) : mState(std::make_unique<State>())
{
    mState->window = window;
    mState->vsync = vsync;
    mState->context = SDL_GL_CreateContext(window);
    if (mState->context == nullptr)
    {
        fail("SDL_GL_CreateContext", SDL_GetError());
    }
    // Two digits, major then minor: 33 is 3.3, and 21 is reported as "version 2.1".
    const int version = gpu::glVersion();
    if (version < 33)
    {
        // The destructor does not run when a constructor throws, so the context has to be deleted
        // here.
        SDL_GL_DeleteContext(mState->context);
        fail("OpenGL 3.3 core", "version " + std::to_string(version / 10) + "." + std::to_string(version % 10));
    }
    int w = 0;
    int h = 0;
    // Drawable size is in pixels and can differ from the window size on high-density displays. The
    // lower bound of 1 keeps the frame size valid when the window reports 0.
    SDL_GL_GetDrawableSize(window, &w, &h);
    mState->width = std::max(w, 1);
    mState->height = std::max(h, 1);
    applySwapInterval();
}

RenderDevice::~RenderDevice()
{
    State& s = *mState;
    // Fences belong to the context, so the ones still queued are deleted while it exists.
    for (std::size_t i = 0; i < s.fenceCount; ++i)
    {
        gpu::deleteFence(s.fences[(s.oldestFence + i) % s.fences.size()]);
    }
    SDL_GL_DeleteContext(mState->context);
}

bool RenderDevice::resize(std::int32_t width, std::int32_t height)
{
    if (width < 1 || height < 1)
    {
        return false;
    }
    // The window's framebuffer follows the window by itself; only the pass size changes.
    mState->width = width;
    mState->height = height;
    return true;
}

void RenderDevice::present()
{
    State& s = *mState;
    if (s.captureRequested)
    {
        // Cleared before the read, so a failed read is not retried on the next present; an earlier
        // capture not yet taken then stays in place.
        s.captureRequested = false;
        // Must come before the swap, after which the back buffer's contents are undefined.
        std::vector<std::uint8_t> pixels = gpu::readWindowPixelsRgb(s.width, s.height);
        if (!pixels.empty())
        {
            s.capture = Image{s.width, s.height, std::move(pixels)};
        }
    }
    SDL_GL_SwapWindow(s.window);
    // Presents without a latency wait between them (tests, tools) keep at most the ring's worth queued.
    if (s.fenceCount == s.fences.size())
    {
        s.waitOldestFence();
    }
    s.pushFence(gpu::insertFence());
    s.presentPending = true;
}

void RenderDevice::requestCapture()
{
    mState->captureRequested = true;
}

std::optional<Image> RenderDevice::takeCapture()
{
    // Exchanged rather than moved from, because a moved-from optional still holds a value and the
    // next call would return an emptied image.
    return std::exchange(mState->capture, std::nullopt);
}

void RenderDevice::setVsync(bool vsync)
{
    mState->vsync = vsync;
    applySwapInterval();
}

bool RenderDevice::setSyncInterval(std::int32_t interval)
{
    mState->syncInterval = std::clamp(interval, 1, 4);
    applySwapInterval();
    return true;
}

void RenderDevice::applySwapInterval()
{
    State& s = *mState;
    // Turning vsync off asks for 0 but keeps syncInterval, so turning it on again restores, say,
    // 2.
    const std::int32_t interval = s.vsync ? s.syncInterval : 0;
    if (interval != s.appliedInterval)
    {
        s.intervalRefused = !s.setSwapInterval(interval);
        // Recorded even when refused, so the same interval is not asked for again until another
        // one has been applied.
        s.appliedInterval = interval;
    }
}

bool RenderDevice::vsyncRefused() const
{
    return mState->vsync && mState->intervalRefused;
}

void RenderDevice::waitForFrameLatency()
{
    State& s = *mState;
    if (!s.presentPending)
    {
        return;
    }
    s.presentPending = false;
    // Up to two frames may be queued: wait for the older one, never longer than the bound.
    while (s.fenceCount >= 2)
    {
        s.waitOldestFence();
    }
}

gpu::Environment RenderDevice::environment() const
{
    gpu::Environment env;
    env.colorFormat = gpu::PixelFormat::Rgba8;
    env.depthFormat = gpu::PixelFormat::DepthStencil;
    env.sampleCount = 1;
    return env;
}

gpu::Swapchain RenderDevice::swapchain() const
{
    gpu::Swapchain chain;
    chain.width = mState->width;
    chain.height = mState->height;
    chain.sampleCount = 1;
    chain.colorFormat = gpu::PixelFormat::Rgba8;
    chain.depthFormat = gpu::PixelFormat::DepthStencil;
    // Framebuffer 0 is the window's own. Formats and sample count here repeat those in
    // environment(), so change both together.
    chain.glFramebuffer = 0;
    return chain;
}

std::int32_t RenderDevice::width() const
{
    return mState->width;
}

std::int32_t RenderDevice::height() const
{
    return mState->height;
}

bool RenderDevice::vsync() const
{
    return mState->vsync;
}

std::int32_t RenderDevice::syncInterval() const
{
    return mState->syncInterval;
}

void RenderDevice::setFenceWaitForTesting(FenceWait wait)
{
    mState->fenceWait = std::move(wait);
}

void RenderDevice::setSwapIntervalForTesting(SwapIntervalSetter setter)
{
    mState->setSwapInterval = std::move(setter);
    // Back to "none yet", so the new setter is called even though the interval itself has not
    // changed.
    mState->appliedInterval = -2;
    applySwapInterval();
}

} // namespace zq
