// Read-back of the window framebuffer and GL fences for the render device.
#include "graphics/gpu/WindowSurface.hpp"

#include <epoxy/gl.h>

#include <cstring>

namespace zq::gpu
{

std::vector<std::uint8_t> readWindowPixelsRgb(int width, int height)
{
    if (width < 1 || height < 1)
    {
        return {};
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> rgba(w * h * 4);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR)
    {
        return {};
    }
    // GL rows run from the bottom; the image runs from the top.
    std::vector<std::uint8_t> rgb(w * h * 3);
    for (std::size_t y = 0; y < h; ++y)
    {
        const std::uint8_t* src = rgba.data() + (h - 1 - y) * w * 4;
        std::uint8_t* dst = rgb.data() + y * w * 3;
        for (std::size_t x = 0; x < w; ++x)
        {
            std::memcpy(dst + x * 3, src + x * 4, 3);
        }
    }
    return rgb;
}

Fence insertFence()
{
    return {glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)};
}

bool waitFence(Fence fence, std::uint64_t timeoutNs)
{
    if (fence.sync == nullptr)
    {
        return true;
    }
    const GLenum result = glClientWaitSync(static_cast<GLsync>(fence.sync), GL_SYNC_FLUSH_COMMANDS_BIT, timeoutNs);
    return result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED;
}

void deleteFence(Fence& fence)
{
    if (fence.sync != nullptr)
    {
        glDeleteSync(static_cast<GLsync>(fence.sync));
        fence.sync = nullptr;
    }
}

int glVersion()
{
    return epoxy_gl_version();
}

} // namespace zq::gpu
