// The twenty pictures the particle types draw with, borrowed from the texture cache.
#pragma once

#include "world/ParticleKinds.hpp"

#include <array>
#include <cstddef>

namespace zq
{

class Texture;
class TextureCache;

/// Non-owning; valid while the texture cache keeps its entries (the cache never frees these between maps,
/// since they are fetched outside a map load).
class ParticleTextures
{
public:
    static constexpr std::size_t kSlotCount = 20;

    /// Fetches every slot with mipmaps; a missing picture gives the cache's white stand-in.
    explicit ParticleTextures(TextureCache& cache);
    /// Slots given directly, for callers that make their own textures.
    explicit ParticleTextures(const std::array<const Texture*, kSlotCount>& slots) : mSlots(slots) {}

    /// The slot a particle of this type and subtype draws with; null for a number past the types.
    const Texture* forParticle(ParticleType type, int subtype) const;
    const Texture* slot(std::size_t index) const { return mSlots[index]; }

    /// Picture paths in slot order.
    static const std::array<const char*, kSlotCount>& paths();

private:
    std::array<const Texture*, kSlotCount> mSlots{};
};

} // namespace zq
