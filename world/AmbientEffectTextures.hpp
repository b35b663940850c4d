// The eight pictures of the ambient-effect types, borrowed from the texture cache.
#pragma once

#include <array>
#include <cstddef>

namespace zq
{

class Texture;
class TextureCache;

/// Non-owning, one picture per ambient-effect type.
class AmbientEffectTextures
{
public:
    static constexpr std::size_t kTypeCount = 8;

    /// Fetches every picture with mipmaps; a missing picture gives the cache's white stand-in.
    explicit AmbientEffectTextures(TextureCache& cache);
    /// Pictures given directly, for callers that make their own textures.
    explicit AmbientEffectTextures(const std::array<const Texture*, kTypeCount>& byType) : mByType(byType) {}

    /// Null for a type outside 0..7.
    const Texture* forType(int type) const;

    /// Picture paths by type.
    static const std::array<const char*, kTypeCount>& paths();

private:
    std::array<const Texture*, kTypeCount> mByType{};
};

} // namespace zq
