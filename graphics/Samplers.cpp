// Creation of the four shared samplers.
#include "graphics/Samplers.hpp"

#include <algorithm>

namespace zq
{

// Builds the shared samplers once and picks one per draw. The constructor fills the array in
// SamplerKind order, and lookups go through known(), which turns an unnamed number into World
// before it is used as an index. contextWorldAnisotropy() supplies a value suited to the driver
// for the constructor.
int contextWorldAnisotropy()
{
    return gpu::softwareRasteriser() ? 1 : kWorldAnisotropy;
}

Samplers::Samplers(int maxAnisotropy)
{
    // Clamped while still signed: a negative value cast first would become a huge unsigned one.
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
    // Slot numbers must equal the SamplerKind values, since get() indexes with them.
    mSamplers[0] = make(gpu::Filter::Linear, gpu::Wrap::Repeat, anisotropy, "world");
    mSamplers[1] = make(gpu::Filter::Linear, gpu::Wrap::ClampToEdge, anisotropy, "world-clamp");
    mSamplers[2] = make(gpu::Filter::Linear, gpu::Wrap::ClampToEdge, 0, "interface");
    mSamplers[3] = make(gpu::Filter::Nearest, gpu::Wrap::ClampToEdge, 0, "pixel");
}

Samplers::~Samplers()
{
    for (const gpu::Sampler sampler : mSamplers)
    {
        gpu::destroySampler(sampler);
    }
}

SamplerKind Samplers::known(std::int32_t kind)
{
    // No default here nor in forDraw: the compiler names a kind either leaves out.
    const auto named = static_cast<SamplerKind>(kind);
    switch (named)
    {
    case SamplerKind::World:
    case SamplerKind::WorldClamp:
    case SamplerKind::Interface:
    case SamplerKind::Pixel:
        return named;
    }
    // Reached by values such as -1 or 7, which the enum's fixed underlying type can hold.
    return SamplerKind::World;
}

gpu::Sampler Samplers::get(SamplerKind kind) const
{
    return mSamplers[static_cast<std::size_t>(known(static_cast<std::int32_t>(kind)))];
}

gpu::Sampler Samplers::forDraw(const Texture* texture, std::int32_t kind) const
{
    return texture != nullptr ? get(kind) : get(SamplerKind::Pixel);
}

} // namespace zq
