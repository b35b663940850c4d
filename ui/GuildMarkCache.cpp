// Guild mark textures.
#include "ui/GuildMarkCache.hpp"

#include "data/GuildRegistry.hpp"
#include "graphics/Texture.hpp"

#include <algorithm>

namespace zq
{

// Turns 8x8 guild marks into 128x128 textures and keeps one entry per pair of slot and variant. A
// lookup through get finds or adds the entry, then rebuilds it through guildMarkPixels,
// makeMarkTexture and markPicture when the registry version has moved on. A rebuild destroys the
// old texture, so a pointer lent for that pair must be fetched again after a registry change. The
// placeholder takes the same path from fixed colours and is built once.
GuildMarkCache::GuildMarkCache() = default;
GuildMarkCache::~GuildMarkCache() = default;
GuildMarkCache::GuildMarkCache(GuildMarkCache&&) noexcept = default;
GuildMarkCache& GuildMarkCache::operator=(GuildMarkCache&&) noexcept = default;

Image GuildMarkCache::markPicture(const std::uint32_t* pixels)
{
    Image image;
    image.width = kSize;
    image.height = kSize;
    image.pixels.assign(static_cast<std::size_t>(kSize * kSize * 4), 0);
    for (int r = 0; r < kSize; ++r)
    {
        for (int c = 0; c < kSize; ++c)
        {
            // Integer division repeats each colour over a 16x16 block: r 20 and c 40 read index 1
            // * 8 + 2 = 10.
            const std::uint32_t colour = pixels[(r / kCell) * 8 + c / kCell];
            const std::size_t at = static_cast<std::size_t>((r * kSize + c) * 4);
            for (std::size_t b = 0; b < 4; ++b)
            {
                // The lowest byte goes first, so 0xAABBGGRR lands as R, G, B, A whatever the
                // machine's byte order.
                image.pixels[at + b] = static_cast<std::uint8_t>(colour >> (8 * b));
            }
        }
    }
    return image;
}

Image GuildMarkCache::markPicture(const GuildRegistry& registry, int guildIndex, std::uint8_t variant)
{
    const std::array<std::uint32_t, 64> pixels = guildMarkPixels(registry.slot(guildIndex).mark.data(), variant != 0);
    return markPicture(pixels.data());
}

std::unique_ptr<Texture> GuildMarkCache::makeMarkTexture(const std::uint32_t* pixels, const char* label)
{
    return std::make_unique<Texture>(markPicture(pixels), false, true, label);
}

const Texture* GuildMarkCache::get(const GuildRegistry& registry, int guildIndex, std::uint8_t variant)
{
    // As unsigned, a negative index becomes huge, so one comparison rejects both ends of the
    // range.
    if (static_cast<unsigned>(guildIndex) >= static_cast<unsigned>(GuildRegistry::kSlotCount))
    {
        return nullptr;
    }
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [&](const Entry& e) { return e.guildIndex == guildIndex && e.variant == variant; });
    if (entry == entries.end())
    {
        entries.push_back(Entry{guildIndex, variant, 0, nullptr});
        // push_back may reallocate, which invalidates the old iterator. Textures sit behind
        // unique_ptr, so pointers already lent survive the move.
        entry = entries.end() - 1;
    }
    // The null test forces the first build even if the registry's version is still 0, the value a
    // new entry starts with.
    if (entry->texture && entry->version == registry.version())
    {
        return entry->texture.get();
    }
    const std::array<std::uint32_t, 64> pixels = guildMarkPixels(registry.slot(guildIndex).mark.data(), variant != 0);
    entry->texture = makeMarkTexture(pixels.data(), "guild mark");
    entry->version = registry.version();
    return entry->texture.get();
}

std::vector<std::uint32_t> GuildMarkCache::emptyMarkPixels()
{
    std::vector<std::uint32_t> pixels(64, 0xff000000u);
    for (int i = 0; i < 8; ++i)
    {
        // Row i sets columns i and 7 - i, so row 0 gets cells 0 and 7 and row 7 gets cells 63 and
        // 56.
        pixels[static_cast<std::size_t>(i * 8 + i)] = 0xff808080u;
        pixels[static_cast<std::size_t>(i * 8 + 7 - i)] = 0xff808080u;
    }
    return pixels;
}

const Texture* GuildMarkCache::emptyMark()
{
    if (!placeholder)
    {
        placeholder = makeMarkTexture(emptyMarkPixels().data(), "guild mark colour 0");
    }
    return placeholder.get();
}

} // namespace zq
