// GPU textures from RGBA pictures.
#include "graphics/Texture.hpp"

#include "graphics/MipChain.hpp"

#include <utility>
#include <vector>

namespace zq
{

// Owns a GPU image and the view onto it, made from RGBA pixels with optional smaller mip levels.
// Moving hands both handles over and leaves empty ones behind, so release, which the destructor
// and move assignment share, destroys each resource once.
Texture::Texture(const Image& source, bool withMips, bool hasAlphaChannel, const char* label)
    : width(source.width), height(source.height), hasAlpha(hasAlphaChannel)
{
    // Declared outside the branch because desc points into these pixels until makeImage has read
    // them.
    std::vector<Image> levels;
    if (withMips)
    {
        levels = makeMipLevels(source);
    }
    gpu::ImageDesc desc;
    desc.width = source.width;
    desc.height = source.height;
    // The source is level 0 and is not in the list, so 3 generated levels make 4.
    desc.numMipmaps = static_cast<int>(levels.size()) + 1;
    mipLevels = desc.numMipmaps;
    desc.pixelFormat = gpu::PixelFormat::Rgba8;
    desc.data.mipLevels[0] = {source.pixels.data(), source.pixels.size()};
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        desc.data.mipLevels[i + 1] = {levels[i].pixels.data(), levels[i].pixels.size()};
    }
    desc.label = label;
    image = gpu::makeImage(desc);
    gpu::ViewDesc viewDesc;
    viewDesc.image = image;
    viewDesc.label = label;
    view = gpu::makeView(viewDesc);
}

Texture::~Texture()
{
    release();
}

Texture::Texture(Texture&& other) noexcept
    : image(std::exchange(other.image, {})), view(std::exchange(other.view, {})), width(other.width),
      height(other.height), hasAlpha(other.hasAlpha), scale(other.scale), mipLevels(other.mipLevels)
{
}

Texture& Texture::operator=(Texture&& other) noexcept
{
    // Self-assignment would otherwise destroy the handles it is about to keep.
    if (this != &other)
    {
        release();
        image = std::exchange(other.image, {});
        view = std::exchange(other.view, {});
        width = other.width;
        height = other.height;
        hasAlpha = other.hasAlpha;
        scale = other.scale;
        mipLevels = other.mipLevels;
    }
    return *this;
}

void Texture::release()
{
    // Id 0 means nothing is held, so a second call does nothing. The view goes before the image it
    // refers to.
    if (view.id != 0)
    {
        gpu::destroyView(view);
        view = {};
    }
    if (image.id != 0)
    {
        gpu::destroyImage(image);
        image = {};
    }
}

Texture solidTexture(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    Image texel;
    texel.width = 1;
    texel.height = 1;
    texel.pixels = {r, g, b, a};
    return Texture(texel, false, a != 255, "solid");
}

} // namespace zq
