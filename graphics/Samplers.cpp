// Creation of the four shared samplers.
#include "graphics/Samplers.hpp"

#include "graphics/Texture.hpp"

#include <algorithm>

namespace zq
{

int contextWorldAnisotropy()
{
    return gpu::softwareRasteriser() ? 1 : kWorldAnisotropy;
}

Samplers::Samplers(int maxAnisotropy)
{
    const auto anisotropy = static_cast<std::uint32_t>(std::clamp(maxAnisotropy, 1, 16));
    const auto make = [](gpu::Filter filter, gpu::Wrap wrap, std::uint32_t aniso, const char* label)
    {
        gpu::SamplerDesc desc;
        desc.minFilter = filter;
        desc.magFilter = filter;
        desc.mipmapFilter = filter;
        desc.wrapU = wrap;
        desc.wrapV = wrap;
        desc.maxAnisotropy = aniso;
        desc.label = label;
        return gpu::makeSampler(desc);
    };
    mSamplers[0] = make(gpu::Filter::Linear, gpu::Wrap::Repeat, anisotropy, "world");
    mSamplers[1] = make(gpu::Filter::Linear, gpu::Wrap::ClampToEdge, anisotropy, "world-clamp");
    mSamplers[2] = make(gpu::Filter::Linear, gpu::Wrap::ClampToEdge, 0, "interface");
    mSamplers[3] = make(gpu::Filter::Nearest, gpu::Wrap::ClampToEdge, 0, "pixel");
    mSamplers[4] = make(gpu::Filter::Linear, gpu::Wrap::Repeat, 0, "world-plain");
}

Samplers::~Samplers()
{
    for (const gpu::Sampler sampler : mSamplers)
    {
        gpu::destroySampler(sampler);
    }
}

gpu::Sampler Samplers::get(SamplerKind kind) const
{
    const auto index = static_cast<std::int32_t>(kind);
    return index >= 1 && index <= 3 ? mSamplers[static_cast<std::size_t>(index)] : mSamplers[0];
}

gpu::Sampler Samplers::forDraw(const Texture* texture, std::int32_t kind) const
{
    if (texture == nullptr)
    {
        return get(SamplerKind::Pixel);
    }
    const gpu::Sampler wanted = get(kind);
    if (texture->mipLevels > 1)
    {
        return wanted;
    }
    // Interface is WorldClamp without anisotropy.
    if (wanted.id == mSamplers[0].id)
    {
        return mSamplers[4];
    }
    return wanted.id == mSamplers[1].id ? mSamplers[2] : wanted;
}

} // namespace zq
