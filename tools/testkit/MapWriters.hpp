// Writers of a map's files (tile layers, attributes, object placements, heights, light, tile pictures) and of
// a whole map folder, made from the byte layouts.
#pragma once

#include "core/Math.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

namespace zq::testkit
{

inline constexpr std::size_t kMapCellCount = 65536;

/// The stored .map file: version, map number, the three layers (65536 bytes each), then `trailing` extra
/// bytes; the whole file scrambled with the running scrambler.
std::vector<std::uint8_t> mapLayersFile(std::uint8_t mapNumber, std::span<const std::uint8_t> layer1,
                                        std::span<const std::uint8_t> layer2, std::span<const std::uint8_t> alpha,
                                        std::size_t trailing = 0);

/// Plain .att bytes (header included) to their stored form: the 3-byte pattern over the whole file, then the
/// running scrambler.
std::vector<std::uint8_t> scrambleMapAttributes(std::vector<std::uint8_t> plain);
/// The stored .att file with one byte a cell (65540 bytes).
std::vector<std::uint8_t> mapAttributesFile(std::uint8_t mapNumber, std::span<const std::uint8_t> cells);
/// The stored .att file with 16 bits a cell (131076 bytes).
std::vector<std::uint8_t> mapAttributesFileWide(std::uint8_t mapNumber, std::span<const std::uint16_t> cells);

/// One 30-byte placement record.
struct MapObjectRecord
{
    std::int16_t type = 0;
    Vec3 position;
    Vec3 angles;
    float scale = 1.0f;
};

/// The stored .obj file: version, map number, the count (the number of records unless given), the records;
/// scrambled with the running scrambler.
std::vector<std::uint8_t> mapObjectsFile(std::uint8_t mapNumber, std::span<const MapObjectRecord> records);
std::vector<std::uint8_t> mapObjectsFile(std::uint8_t mapNumber, std::span<const MapObjectRecord> records,
                                         std::int16_t count);

/// "TerrainHeight.OZB": a 1084-byte header (a pattern the reader skips) and one byte a cell (height / 1.5).
std::vector<std::uint8_t> terrainHeightFile(std::span<const std::uint8_t> heightBytes);

/// "TerrainLight.OZJ" from RGB bytes in cell order (3 a cell, cell (x, y) at y * 256 + x): grid row 255 is the
/// picture's top row. JPEG is lossy, so colours come back only near what was written.
std::vector<std::uint8_t> terrainLightFile(std::span<const std::uint8_t> cellRgb);

/// Everything of one map folder; empty layers are written as zeros, an empty light as white.
struct MapFolderSpec
{
    std::int32_t folderNumber = 1;
    std::uint8_t mapNumber = 0;
    std::vector<std::uint8_t> layer1;
    std::vector<std::uint8_t> layer2;
    std::vector<std::uint8_t> alpha;
    std::vector<std::uint8_t> attributes;
    std::vector<std::uint8_t> heightBytes;
    std::vector<std::uint8_t> lightRgb; // cell order, 3 bytes a cell
    bool writeObjects = true;
    std::vector<MapObjectRecord> objects;
    /// Tile texture slots 0-13 to write as small solid pictures, with their colours (RGB).
    std::vector<std::pair<std::int32_t, std::array<std::uint8_t, 3>>> tiles;
    /// Grass texture slots 0-2 to write (as 32-bit OZT pictures).
    std::vector<std::int32_t> grass;
};

/// Writes the map's files under `root`/World<M>/ with their stored names; throws std::runtime_error when a
/// file cannot be written.
void writeMapFolder(const std::filesystem::path& root, const MapFolderSpec& spec);

} // namespace zq::testkit
