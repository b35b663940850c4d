// The pictures of the monsters' glow sprites, trails and ground circles.
#pragma once

#include <array>
#include <cstddef>

namespace zq
{

class Texture;
class TextureCache;

struct MonsterEffectTextures
{
    static constexpr std::size_t kCount = 12;

    MonsterEffectTextures() = default;
    /// Requests every picture with mipmaps; the cache answers its stand-in for one it cannot read.
    explicit MonsterEffectTextures(TextureCache& cache);

    std::array<const Texture*, kCount> textures{};
};

} // namespace zq
