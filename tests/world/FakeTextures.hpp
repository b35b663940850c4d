// Textures on the recording backend with chosen nominal sizes, for checking sprite sizes without a GPU.
#pragma once

#include "graphics/GraphicsContext.hpp"
#include "graphics/Texture.hpp"

#include <cstdint>
#include <deque>

namespace zq::test
{

/// Owns a recording graphics context and the textures made on it.
class FakeTextures
{
public:
    /// A texture that reports the given pixel size, alpha flag and texture scale.
    const Texture* make(std::int32_t width, std::int32_t height, bool hasAlpha = false, std::int32_t scale = 1)
    {
        Texture& texture = mTextures.emplace_back(solidTexture(255, 255, 255, 255));
        texture.width = width;
        texture.height = height;
        texture.hasAlpha = hasAlpha;
        texture.scale = scale;
        return &texture;
    }

private:
    GraphicsContext mContext{gpu::Environment{}, gpu::Backend::Dummy};
    std::deque<Texture> mTextures; // stable addresses
};

} // namespace zq::test
