// Texture cache: request lookup, loading through the picture decoders, generation tags and purging.
#include "graphics/TextureCache.hpp"

#include "graphics/GameImage.hpp"

#include <algorithm>
#include <cstring>

namespace zq
{

namespace
{

// Turns picture names into shared textures. A request is looked up among the names already asked
// for, then by its normalized stored path, and only then read from the data folder and decoded, so
// different spellings of one picture end at one entry. The request and texture maps hold raw
// pointers into the entry map, which dictates the order of a purge. Lookups and touches also renew
// an entry's generation tag, and that tag decides what a purge removes.
bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

std::size_t TextureCache::AddressHash::operator()(const Texture* texture) const noexcept
{
    auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(texture));
    std::uint64_t value = 0xcbf29ce484222325ull;
    for (int i = 0; i < 8; ++i)
    {
        value ^= address & 0xFF;
        value *= 0x100000001b3ull;
        address >>= 8;
    }
    return value;
}

TextureCache::TextureCache(const DataFolder& data) : mData(data), mWhite(solidTexture(255, 255, 255, 255)) {}

TextureCache::~TextureCache() = default;

// Outside a map load the tag becomes 0, which pins the entry for good; during a load an unpinned
// entry moves to the current generation. A pinned entry never becomes purgeable again, so one use
// outside a load is enough to keep it.
void TextureCache::retag(Entry& entry) const
{
    if (!tracking)
    {
        entry.generation = 0;
    }
    else if (entry.generation != 0)
    {
        entry.generation = generation;
    }
}

bool TextureCache::isOld(const Entry& entry) const
{
    return entry.generation != 0 && entry.generation != generation;
}

Texture* TextureCache::get(std::string_view request, bool withMips)
{
    auto found = mRequests.find(request);
    if (found == mRequests.end())
    {
        Entry& entry = load(request, withMips);
        found = mRequests.emplace(std::string(request), &entry).first;
    }
    Entry& entry = *found->second;
    // Done for cached hits and for entries without a texture too, so a failed picture ages like
    // the others and can be retried after a purge.
    retag(entry);
    return entry.texture ? entry.texture.get() : &mWhite;
}

TextureCache::Entry& TextureCache::load(std::string_view request, bool withMips)
{
    const std::string stored = gameImagePath(request);
    std::string key = normalizeDataPath(stored);
    // Another spelling may have loaded this file already; then withMips has no effect and nothing
    // is read.
    if (const auto found = mEntries.find(key); found != mEntries.end())
    {
        return found->second;
    }
    // Taken before the key is moved into the map; it chooses both the decoder and the texture's
    // alpha flag.
    const bool alpha = endsWith(key, ".ozt");
    Entry& entry = mEntries.emplace(std::move(key), Entry{}).first->second;
    entry.generation = tracking ? generation : 0;

    const auto bytes = mData.read(stored);
    // Without any Data folder every file is absent: nothing worth saying per file.
    if (!bytes && mData.fileCount() > 0 && !mData.contains(stored))
    {
        reportMissingDataFile(stored);
    }
    if (bytes)
    {
        const std::optional<Image> image = alpha ? decodeOzt(*bytes) : decodeOzj(*bytes);
        if (image)
        {
            const std::int32_t scale = textureScale(stored);
            // A picture stored larger than it is drawn gets mips even when the caller asked for
            // none.
            entry.texture = std::make_unique<Texture>(*image, withMips || scale > 1, alpha, "game image");
            entry.texture->scale = scale > 1 ? scale : 1;
            mByTexture.emplace(entry.texture.get(), &entry);
        }
    }
    return entry;
}

Texture* TextureCache::addFlat(std::string_view request, std::int32_t width, std::int32_t height, std::int32_t scale,
                               std::uint32_t colour)
{
    Image image;
    image.width = std::max(width, 1);
    image.height = std::max(height, 1);
    const std::uint8_t texel[4] = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                   static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 24)};
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
    {
        std::memcpy(image.pixels.data() + i, texel, 4);
    }
    Texture made(image, false, texel[3] != 255, "flat");
    made.scale = std::max(scale, 1);

    std::string key = normalizeDataPath(gameImagePath(request));
    auto found = mEntries.find(key);
    if (found == mEntries.end())
    {
        found = mEntries.emplace(std::move(key), Entry{}).first;
    }
    Entry& entry = found->second;
    entry.generation = 0;
    // Move assignment keeps the Texture object's address, so the key in mByTexture stays right as
    // well.
    if (entry.texture)
    {
        *entry.texture = std::move(made);
    }
    else
    {
        entry.texture = std::make_unique<Texture>(std::move(made));
        mByTexture.emplace(entry.texture.get(), &entry);
    }
    return entry.texture.get();
}

void TextureCache::touch(const Texture* texture)
{
    if (const auto found = mByTexture.find(texture); found != mByTexture.end())
    {
        retag(*found->second);
    }
}

// With generation 5, an entry tagged 4 goes while those tagged 5 or 0 stay. The two pointer maps
// are filtered first because their test reads the entries, which the last step destroys.
void TextureCache::purge()
{
    std::erase_if(mRequests, [&](const auto& pair) { return isOld(*pair.second); });
    std::erase_if(mByTexture, [&](const auto& pair) { return isOld(*pair.second); });
    std::erase_if(mEntries, [&](const auto& pair) { return isOld(pair.second); });
}

std::int32_t TextureCache::textureScale(std::string_view stored)
{
    const std::size_t separator = stored.find_last_of("/\\");
    const std::string_view folder =
        separator == std::string_view::npos ? std::string_view{} : stored.substr(0, separator + 1);
    const std::string_view file = separator == std::string_view::npos ? stored : stored.substr(separator + 1);
    std::string tableKey = normalizeDataPath(folder);
    auto table = mScaleTables.find(tableKey);
    // A folder without a list gets an empty table of scale 1, which is stored as well, so the
    // absent file is not looked for again.
    if (table == mScaleTables.end())
    {
        TextureScaleTable parsed;
        if (const auto bytes = mData.read(std::string(folder) + "TextureScale.txt"))
        {
            parsed = parseTextureScale(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        }
        table = mScaleTables.emplace(std::move(tableKey), std::move(parsed)).first;
    }
    return table->second.lookup(file);
}

} // namespace zq
