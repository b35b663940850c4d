// Guild marks as textures: each 8x8 mark scaled to 128x128 once and handed out until the guild registry
// changes, plus the placeholder for a guild without a mark.
#pragma once

#include "core/Image.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace zq
{

class GuildRegistry;
class Texture;

/// Owned by the world scene; owns every texture it made and lends plain pointers. Main thread only.
class GuildMarkCache
{
public:
    static constexpr int kSize = 128;
    static constexpr int kCell = kSize / 8;

    struct Entry
    {
        std::int32_t guildIndex = 0;
        std::uint8_t variant = 0;
        std::uint64_t version = 0; ///< the registry version the texture was made at
        std::unique_ptr<Texture> texture;
    };

    GuildMarkCache();
    ~GuildMarkCache();
    GuildMarkCache(GuildMarkCache&&) noexcept;
    GuildMarkCache& operator=(GuildMarkCache&&) noexcept;

    /// The mark of the registry slot; null for a slot outside 0..999. Variant 0 shows colour index 0 as black
    /// at alpha 128, any other variant leaves it transparent. Rebuilt at the first call after a registry change.
    const Texture* get(const GuildRegistry& registry, int guildIndex, std::uint8_t variant);
    /// An opaque black mark with a grey cross, made at the first call.
    const Texture* emptyMark();

    /// The 8x8 colours (0xAABBGGRR, row order) scaled to the 128x128 RGBA picture a mark texture is made from.
    static Image markPicture(const std::uint32_t* pixels);
    /// The picture of a registry slot's mark for a variant (the slot must lie in 0..999).
    static Image markPicture(const GuildRegistry& registry, int guildIndex, std::uint8_t variant);
    /// The colours of the placeholder.
    static std::vector<std::uint32_t> emptyMarkPixels();
    static std::unique_ptr<Texture> makeMarkTexture(const std::uint32_t* pixels, const char* label);

    std::vector<Entry> entries;
    std::unique_ptr<Texture> placeholder;
};

} // namespace zq
