// One immutable GPU texture made from an RGBA picture, optionally with a CPU-made mip chain.
#pragma once

#include "core/Image.hpp"
#include "graphics/gpu/Gpu.hpp"

#include <cstdint>

namespace zq
{

/// Owned by exactly one owner (a cache, a font, a window) and lent out as a plain pointer. Only exists while
/// the graphics context is set up. A picture the GPU refuses (for example wider than 16384) gives a texture
/// whose image and view are in the failed state: the graphics layer logs it and skips draws that use it.
class Texture
{
public:
    /// The picture is RGBA, 4 bytes a texel, rows from the top; it is not kept.
    Texture(const Image& image, bool withMips, bool hasAlpha, const char* label);
    ~Texture();
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    gpu::Image image;
    gpu::View view;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool hasAlpha = false;
    /// Texel size divisor from the texture scale list; at least 1.
    std::int32_t scale = 1;
    /// Levels uploaded, the picture itself included: 1 for a texture made without mips.
    std::int32_t mipLevels = 1;

private:
    void release();
};

/// A 1x1 texture of one RGBA texel, without mips, labelled "solid"; it has alpha unless a is 255.
Texture solidTexture(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

} // namespace zq
