// The files of one map: folder and file names, and the readers of the tile layers, attributes, object
// placements, heights and light. The readers only parse; they never touch a world.
#pragma once

#include "core/Image.hpp"
#include "core/Math.hpp"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zq
{

/// Cells of the 256 x 256 grid; cell (x, y) is at y * 256 + x.
inline constexpr std::size_t kMapCells = 65536;
inline constexpr int kMapSide = 256;
/// A set of the grid's rows; row y holds the cells y * 256 to y * 256 + 255.
using MapRows = std::bitset<kMapSide>;

/// The tile textures loaded by name into slots 0-13 (slots 14 and 15 stay empty).
inline constexpr std::array<const char*, 14> kTileTextureNames{
    "TileGrass01.jpg", "TileGrass02.jpg", "TileGround01.jpg", "TileGround02.jpg", "TileGround03.jpg",
    "TileWater01.jpg", "TileWood01.jpg",  "TileRock01.jpg",   "TileRock02.jpg",   "TileRock03.jpg",
    "TileRock04.jpg",  "TileRock05.jpg",  "TileRock06.jpg",   "TileRock07.jpg"};
/// The grass textures of slots 0-2.
inline constexpr std::array<const char*, 3> kGrassTextureNames{"TileGrass01.tga", "TileGrass02.tga", "TileGrass03.tga"};

/// The .map file: three 65536-byte layers in cell order.
struct MapLayers
{
    std::uint8_t mapNumber = 0;       // as stored; never compared with anything
    std::vector<std::uint8_t> layer1; // tile texture slot per cell
    std::vector<std::uint8_t> layer2; // second tile slot per cell
    std::vector<std::uint8_t> alpha;  // blend weight of layer 2 per cell
};

/// The .att file: one attribute byte per cell.
struct MapAttributes
{
    std::uint8_t mapNumber = 0;
    std::vector<std::uint8_t> cells;
};

/// One 30-byte record of the .obj file.
struct MapObjectPlacement
{
    std::int16_t type = 0; // offset 0
    Vec3 position;         // offset 2, world units
    Vec3 angles;           // offset 14, degrees
    float scale = 1.0f;    // offset 26

    friend bool operator==(const MapObjectPlacement&, const MapObjectPlacement&) = default;
};

/// The .obj file: placements in file order.
struct MapObjects
{
    std::uint8_t mapNumber = 0;
    std::vector<MapObjectPlacement> placements;
};

/// The folder number M of map N: 12 for maps 11 to 16 (they share one set of files), else N + 1.
std::int32_t mapFolderNumber(std::int32_t mapNumber);

/// Data-relative paths of one map's files, all under "World" + M + "/".
struct MapFilePaths
{
    std::string folder; // "World" + M + "/"
    std::string layers; // EncTerrain M .map
    std::string attributes;
    std::string objects;
    std::string heights; // TerrainHeight.OZB
    std::string light;   // TerrainLight.OZJ
};

/// The paths for folder number M.
MapFilePaths mapFilePaths(std::int32_t folderNumber);

/// Empty when the file is 196609 bytes or shorter. The input is not changed.
std::optional<MapLayers> readMapLayers(std::span<const std::uint8_t> file);
/// Empty unless the file is exactly 65540 bytes (one byte a cell) or 131076 bytes (16 bits a cell, of which
/// the low byte is kept), and its header bytes are 0, map number, 0xFF, 0xFF.
std::optional<MapAttributes> readMapAttributes(std::span<const std::uint8_t> file);
/// Empty when the file is shorter than 4 bytes or its count is negative; a short file gives only its whole
/// records.
std::optional<MapObjects> readMapObjects(std::span<const std::uint8_t> file);
/// 65536 heights (stored byte x 1.5, after a 1084-byte header; missing bytes give 0); empty when the file is
/// 1084 bytes or shorter.
std::optional<std::vector<float>> readTerrainHeights(std::span<const std::uint8_t> file);
/// 65536 colours 0..1 from a 256 x 256 RGBA picture, the picture's top row becoming grid row 255; empty for
/// any other size.
std::optional<std::vector<Vec3>> readTerrainLight(const Image& picture);

} // namespace zq
