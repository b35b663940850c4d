// The four texture samplers that all drawing shares.
#pragma once

#include "graphics/gpu/Gpu.hpp"

#include <array>
#include <cstdint>

namespace zq
{

class Texture;

enum class SamplerKind : std::int32_t
{
    World = 0,      ///< linear with mipmaps, repeating, anisotropic
    WorldClamp = 1, ///< as World, clamped to the edge
    Interface = 2,  ///< linear with mipmaps, clamped to the edge
    Pixel = 3,      ///< nearest, clamped to the edge
};

/// The anisotropy the game gives the world samplers.
inline constexpr int kWorldAnisotropy = 8;

/// The anisotropy of the world samplers on the current context: kWorldAnisotropy, or 1 under a software rasteriser,
/// whose anisotropic filter walks the whole footprint of a texel-stretched triangle (one frame can take minutes).
int contextWorldAnisotropy();

/// Owns the four samplers; lives between the graphics context's start and its end.
class Samplers
{
public:
    /// Makes the samplers in kind order; maxAnisotropy is clamped to 1..16 and used by World and WorldClamp.
    explicit Samplers(int maxAnisotropy);
    ~Samplers();
    Samplers(const Samplers&) = delete;
    Samplers& operator=(const Samplers&) = delete;

    /// The sampler of a kind; any value outside 1..3 gives the World sampler.
    gpu::Sampler get(SamplerKind kind) const;
    gpu::Sampler get(std::int32_t kind) const { return get(static_cast<SamplerKind>(kind)); }
    /// The sampler of a draw that binds `texture` with sampler `kind`; a draw without a texture (null: the
    /// fallback is bound and not sampled) takes the Pixel sampler. The software driver filters a texture that a
    /// branch not taken would sample all the same. A texture without mip levels keeps the kind's anisotropy:
    /// under a software rasteriser the world samplers have none (contextWorldAnisotropy).
    gpu::Sampler forDraw(const Texture* texture, std::int32_t kind) const;

private:
    /// The kind a draw's value names; a value that names none is World.
    static SamplerKind known(std::int32_t kind);

    std::array<gpu::Sampler, 4> mSamplers;
};

} // namespace zq
