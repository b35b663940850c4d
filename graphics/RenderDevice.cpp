// OpenGL render device over an SDL window.
#include "graphics/RenderDevice.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace zq
{

struct RenderDevice::State
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool captureRequested = false;
    std::optional<Image> capture;
    bool vsync = true;
    std::int32_t syncInterval = 1;
    std::int32_t appliedInterval = -2; ///< swap interval last given to SDL; -2 = none yet
    std::int32_t width = 0;
    std::int32_t height = 0;
};

namespace
{

[[noreturn]] void fail(const std::string& call, const std::string& reason)
{
    throw std::runtime_error("OpenGL: " + call + " failed (" + reason + ")");
}

// Reads the back buffer as top-down RGB.
Image readBackBuffer(std::int32_t width, std::int32_t height)
{
    Image image;
    image.width = width;
    image.height = height;
    const auto rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    image.pixels.resize(bottomUp.size());
    for (std::int32_t y = 0; y < height; ++y)
    {
        const auto src = bottomUp.begin() + static_cast<std::ptrdiff_t>(rowBytes) * (height - 1 - y);
        std::copy(src, src + static_cast<std::ptrdiff_t>(rowBytes),
                  image.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes) * y);
    }
    return image;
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
    const int version = epoxy_gl_version();
    if (!epoxy_is_desktop_gl() || version < 33)
    {
        SDL_GL_DeleteContext(mState->context);
        fail("OpenGL 3.3 core", "version " + std::to_string(version / 10) + "." + std::to_string(version % 10));
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    mState->width = w < 1 ? 1 : w;
    mState->height = h < 1 ? 1 : h;
}

RenderDevice::~RenderDevice()
{
    SDL_GL_DeleteContext(mState->context);
}

bool RenderDevice::resize(std::int32_t width, std::int32_t height)
{
    if (width < 1 || height < 1)
    {
        return false;
    }
    mState->width = width;
    mState->height = height;
    return true;
}

void RenderDevice::clear(const std::array<float, 4>& rgba)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, mState->width, mState->height);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderDevice::present()
{
    if (mState->captureRequested)
    {
        mState->captureRequested = false;
        mState->capture = readBackBuffer(mState->width, mState->height);
    }
    const std::int32_t interval = mState->vsync ? mState->syncInterval : 0;
    if (interval != mState->appliedInterval)
    {
        // Software GL may refuse a swap interval; the frame limiter still paces such frames.
        SDL_GL_SetSwapInterval(interval);
        mState->appliedInterval = interval;
    }
    SDL_GL_SwapWindow(mState->window);
}

void RenderDevice::requestCapture()
{
    mState->captureRequested = true;
}

std::optional<Image> RenderDevice::takeCapture()
{
    std::optional<Image> image = std::move(mState->capture);
    mState->capture.reset();
    return image;
}

void RenderDevice::setVsync(bool vsync)
{
    mState->vsync = vsync;
}

bool RenderDevice::setSyncInterval(std::int32_t interval)
{
    mState->syncInterval = interval < 1 ? 1 : (interval > 4 ? 4 : interval);
    return true;
}

void RenderDevice::waitForFrameLatency()
{
    // The swap itself blocks on the driver's queue here; a fence-based bound comes with the full device.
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

} // namespace zq
