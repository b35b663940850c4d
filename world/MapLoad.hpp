// Reading a map's files from the Data folder in their fixed order, and the tile textures.
#pragma once

#include "world/MapFiles.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class DataFolder;
class Texture;
class TextureCache;

/// Every file of a usable map, parsed.
struct MapFileSet
{
    std::int32_t mapNumber = 0;
    std::int32_t folderNumber = 1;
    MapLayers layers;
    MapAttributes attributes;
    std::vector<float> heights;
    std::vector<Vec3> light;
    std::optional<MapObjects> objects; // empty when the .obj file is missing or invalid
};

/// Reads the .map, .att, .obj, height and light files of map N in that order. Empty when a required file is
/// missing or invalid; then `failingPath`, when given, receives the data-relative path of the first of .map,
/// .att, heights and light that failed, and `failingDamaged`, when given, whether that file was there and read
/// but is not a valid file of its kind (false: it is missing or cannot be read).
std::optional<MapFileSet> readMapFiles(const DataFolder& data, std::int32_t mapNumber, std::string* failingPath,
                                       bool* failingDamaged = nullptr);

/// A tile or grass texture by its data-relative picture name (".jpg" or ".tga"): null when the stored picture
/// is not in the Data folder, else the cache's texture, made with mipmaps.
const Texture* loadTileTexture(const DataFolder& data, TextureCache& textures, std::string_view path);

} // namespace zq
