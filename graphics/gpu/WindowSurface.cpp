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
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    const auto h = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> rgb(row * h);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Rows of 3-byte pixels packed without padding. The driver drops alpha as it copies: cheaper than reading
    // RGBA and converting here.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    if (glGetError() != GL_NO_ERROR)
    {
        return {};
    }
    // GL rows run from the bottom; the image runs from the top.
    std::vector<std::uint8_t> spare(row);
    for (std::size_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
    {
        std::uint8_t* upper = rgb.data() + top * row;
        std::uint8_t* lower = rgb.data() + bottom * row;
        std::memcpy(spare.data(), upper, row);
        std::memcpy(upper, lower, row);
        std::memcpy(lower, spare.data(), row);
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
