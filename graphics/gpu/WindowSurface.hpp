// What the render device needs of the window's GL surface besides drawing: read-back and frame fences.
#pragma once

#include <cstdint>
#include <vector>

namespace zq::gpu
{

/// Reads the window framebuffer's colour (the frame drawn but not yet presented) as RGB, 3 bytes a pixel,
/// rows from the top. Empty when width or height is below 1 or the read fails.
std::vector<std::uint8_t> readWindowPixelsRgb(int width, int height);

/// A marker in the GL command stream that completes when the GPU has reached it.
struct Fence
{
    void* sync = nullptr;
};

Fence insertFence();
/// Waits until the fence completes or timeoutNs passes; true when it completed. A null fence counts as done.
bool waitFence(Fence fence, std::uint64_t timeoutNs);
void deleteFence(Fence& fence);

/// Version of the current GL context as major * 10 + minor; 0 without a context.
int glVersion();

} // namespace zq::gpu
