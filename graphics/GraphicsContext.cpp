// Set-up of the graphics layer with the program's pool sizes and its error log.
#include "graphics/GraphicsContext.hpp"

#include "platform/Log.hpp"

#include <stdexcept>

namespace zq
{
namespace
{

void logGpuMessage(const char*, std::uint32_t level, std::uint32_t itemId, const char* message, std::uint32_t line,
                   const char*, void*)
{
    // Panics (0) and errors (1) only; warnings and information are dropped.
    if (level <= 1)
    {
        platform::logRenderError("sokol_gfx error %u (line %u): %s", itemId, line, message != nullptr ? message : "");
    }
}

} // namespace

GraphicsContext::GraphicsContext(const gpu::Environment& environment, gpu::Backend backend)
{
    // Errors of the graphics layer must reach the log.
    platform::showRenderErrors();
    gpu::Desc desc;
    desc.bufferPoolSize = 8192;
    desc.imagePoolSize = 8192;
    // The model renderer makes a shader (and its pipelines) per variant it meets: up to a few hundred.
    desc.shaderPoolSize = 512;
    desc.pipelinePoolSize = 2048;
    desc.viewPoolSize = 8192;
    desc.uniformBufferSize = 0x2000000;
    desc.logger.func = logGpuMessage;
    desc.environment = environment;
    desc.backend = backend;
    gpu::setup(desc);
    if (!gpu::isValid())
    {
        throw std::runtime_error("The graphics library could not be started");
    }
}

GraphicsContext::~GraphicsContext()
{
    gpu::shutdown();
}

void GraphicsContext::beginPass(const gpu::Swapchain& swapchain, const std::array<float, 4>& rgba)
{
    mWidth = swapchain.width;
    mHeight = swapchain.height;
    gpu::Pass pass;
    pass.action.color = {gpu::LoadAction::Clear, {rgba[0], rgba[1], rgba[2], rgba[3]}};
    pass.action.depth = {gpu::LoadAction::Clear, 1.0f};
    pass.swapchain = swapchain;
    gpu::beginPass(pass);
}

void GraphicsContext::endPass()
{
    gpu::endPass();
    gpu::commit();
}

} // namespace zq
