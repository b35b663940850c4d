// The single owner of every texture made from a Data-folder picture: one texture per stored file, a white
// stand-in for pictures that cannot be loaded, map-generation tags and the purge of older maps' pictures.
#pragma once

#include "core/DataFolder.hpp"
#include "graphics/Texture.hpp"
#include "graphics/TextureScale.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zq
{

/// Main thread only; needs the graphics context for its whole life.
class TextureCache
{
public:
    explicit TextureCache(const DataFolder& data);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// Never null. The request is a picture name as the game data writes it (".jpg", ".tga", either slash,
    /// any case); withMips matters only when this request loads the picture. A picture that cannot be read or
    /// decoded gives the white texture, and is not tried again until a purge removes it; one a Data folder of
    /// any files lacks is logged by reportMissingDataFile.
    Texture* get(std::string_view request, bool withMips);
    /// Registers a texture of one colour (0xAABBGGRR) under a picture name, reading no file: later requests of
    /// that name get it. It is kept for good, has alpha unless the colour is opaque, and replaces in place what
    /// the name held (pointers handed out stay valid). width and height are texels; scale is at least 1.
    Texture* addFlat(std::string_view request, std::int32_t width, std::int32_t height, std::int32_t scale,
                     std::uint32_t colour);
    /// Re-tags the entry of a texture the caller already holds; unknown textures are ignored.
    void touch(const Texture* texture);
    /// Frees every entry whose generation is neither 0 (kept for good) nor the current one.
    void purge();
    /// The scale of a stored picture name from its folder's "TextureScale.txt" (read once per folder).
    std::int32_t textureScale(std::string_view stored);

    const Texture& white() const { return mWhite; }
    std::size_t entryCount() const { return mEntries.size(); }

    /// The number of the current map load; the world scene raises it before each load.
    std::int32_t generation = 0;
    /// True while a map is being loaded; set and cleared by the world scene around the load.
    bool tracking = false;

private:
    struct Entry
    {
        std::unique_ptr<Texture> texture; // none when the picture could not be loaded
        std::int32_t generation = 0;      // 0: kept for good; else the last map load that used it
    };

    // 64-bit FNV-1a over the address's 8 bytes, least significant first.
    struct AddressHash
    {
        std::size_t operator()(const Texture* texture) const noexcept;
    };

    Entry& load(std::string_view request, bool withMips);
    void retag(Entry& entry) const;
    bool isOld(const Entry& entry) const;

    const DataFolder& mData;
    Texture mWhite;
    // Node-based maps: entries keep their addresses while others come and go.
    std::unordered_map<std::string, Entry, Fnv1aHash, std::equal_to<>> mEntries;
    std::unordered_map<std::string, Entry*, Fnv1aHash, std::equal_to<>> mRequests;
    std::unordered_map<const Texture*, Entry*, AddressHash> mByTexture;
    std::unordered_map<std::string, TextureScaleTable, Fnv1aHash, std::equal_to<>> mScaleTables;
};

} // namespace zq
