// Reading a map's files from the Data folder in their fixed order, and the tile textures.
#include "world/MapLoad.hpp"

#include "core/DataFolder.hpp"
#include "graphics/GameImage.hpp"
#include "graphics/TextureCache.hpp"

namespace zq
{

// Gathers one map in memory: the map number becomes paths, all five files are read, and only then
// is each parsed and moved into a MapFileSet. A damaged file therefore does not stop the others
// from being read. Layers, attributes, heights and light are required, and the first to fail in
// that order ends the call; the placements are optional. loadTileTexture works apart from this and
// fetches single pictures through the texture cache.
std::optional<MapFileSet> readMapFiles(const DataFolder& data, std::int32_t mapNumber, std::string* failingPath,
                                       bool* failingDamaged)
{
    MapFileSet set;
    set.mapNumber = mapNumber;
    set.folderNumber = mapFolderNumber(mapNumber);
    const MapFilePaths paths = mapFilePaths(set.folderNumber);

    const std::optional<std::vector<std::uint8_t>> layersFile = data.read(paths.layers);
    const std::optional<std::vector<std::uint8_t>> attributesFile = data.read(paths.attributes);
    const std::optional<std::vector<std::uint8_t>> objectsFile = data.read(paths.objects);
    const std::optional<std::vector<std::uint8_t>> heightsFile = data.read(paths.heights);
    const std::optional<std::vector<std::uint8_t>> lightFile = data.read(paths.light);

    // `read`: the file's bytes were there, so it is damaged rather than missing.
    const auto fail = [&](const std::string& path, bool read)
    {
        // Both outputs are optional and are written only on failure; after a success they keep
        // what the caller had in them.
        if (failingPath != nullptr)
        {
            *failingPath = path;
        }
        if (failingDamaged != nullptr)
        {
            *failingDamaged = read;
        }
        return std::nullopt;
    };

    std::optional<MapLayers> layers = layersFile ? readMapLayers(*layersFile) : std::nullopt;
    if (!layers)
    {
        return fail(paths.layers, layersFile.has_value());
    }
    std::optional<MapAttributes> attributes = attributesFile ? readMapAttributes(*attributesFile) : std::nullopt;
    if (!attributes)
    {
        return fail(paths.attributes, attributesFile.has_value());
    }
    std::optional<std::vector<float>> heights = heightsFile ? readTerrainHeights(*heightsFile) : std::nullopt;
    if (!heights)
    {
        return fail(paths.heights, heightsFile.has_value());
    }
    // Light passes two stages, decoding and the size check. A failure in either leaves this empty
    // and is reported as damaged, because the bytes were there.
    std::optional<std::vector<Vec3>> light;
    if (lightFile)
    {
        if (const std::optional<Image> picture = decodeOzj(*lightFile))
        {
            light = readTerrainLight(*picture);
        }
    }
    if (!light)
    {
        return fail(paths.light, lightFile.has_value());
    }

    set.layers = std::move(*layers);
    set.attributes = std::move(*attributes);
    set.heights = std::move(*heights);
    set.light = std::move(*light);
    // Parsed after the required files and never reported through `fail`: a map without valid
    // placements is still returned.
    if (objectsFile)
    {
        set.objects = readMapObjects(*objectsFile);
    }
    return set;
}

const Texture* loadTileTexture(const DataFolder& data, TextureCache& textures, std::string_view path)
{
    // The lookup uses the stored name from gameImagePath, while the cache is asked with the
    // original path.
    if (!data.contains(gameImagePath(path)))
    {
        return nullptr;
    }
    return textures.get(path, true);
}

} // namespace zq
