// Starts and stops the graphics layer on the render device and opens and closes each frame's one pass.
#pragma once

#include "graphics/gpu/Gpu.hpp"

#include <array>
#include <cstdint>

namespace zq
{

/// Exactly one exists, built after the render device. Graphics-layer errors go to SDL's error log in the
/// RENDER category as "sokol_gfx error <id> (line <line>): <message>".
class GraphicsContext
{
public:
    /// Throws "The graphics library could not be started" when the layer does not start (no usable GL
    /// context, for instance). The dummy backend draws nothing and lets renderers be tested without a GPU.
    explicit GraphicsContext(const gpu::Environment& environment, gpu::Backend backend = gpu::Backend::Default);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    /// Begins the window pass: colour cleared to rgba, depth to 1, stencil to 0.
    void beginPass(const gpu::Swapchain& swapchain, const std::array<float, 4>& rgba);
    /// Ends the pass and commits the frame.
    void endPass();

    std::int32_t width() const { return mWidth; }
    std::int32_t height() const { return mHeight; }

private:
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
};

} // namespace zq
