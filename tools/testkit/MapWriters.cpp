// Writers of a map's files and of a whole map folder, made from the byte layouts.
#include "tools/testkit/MapWriters.hpp"

#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/DataScrambler.hpp"
#include "tools/testkit/MapGrid.hpp"

#include <string>

namespace zq::testkit
{

namespace
{

// Lays out the bytes of a map's files and writes them as one World folder. The layer, attribute
// and object files are first built plain in a ByteWriter and then scrambled as a whole, so bytes
// must be added before that last step; the height file stays plain, and light, tiles and grass are
// encoded as pictures. writeMapFolder calls the other writers and puts zeros in place of most
// grids that were left empty, while an empty light grid comes out white.
constexpr std::uint8_t kVersion = 1;
// Length of the block in front of the height bytes.
constexpr std::size_t kHeightHeader = 1084;
using mapgrid::kSide;
constexpr int kTileSize = 16;

// Stored names of the tile pictures by slot, and of the grass pictures.
constexpr std::array<const char*, 14> kTileFiles{
    "TileGrass01.OZJ", "TileGrass02.OZJ", "TileGround01.OZJ", "TileGround02.OZJ", "TileGround03.OZJ",
    "TileWater01.OZJ", "TileWood01.OZJ",  "TileRock01.OZJ",   "TileRock02.OZJ",   "TileRock03.OZJ",
    "TileRock04.OZJ",  "TileRock05.OZJ",  "TileRock06.OZJ",   "TileRock07.OZJ"};
constexpr std::array<const char*, 3> kGrassFiles{"TileGrass01.OZT", "TileGrass02.OZT", "TileGrass03.OZT"};

// The result points into one of the two vectors, so both must outlive it. Only an empty grid is
// replaced; a short one passes through as it is.
std::span<const std::uint8_t> orZeros(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& zeros)
{
    return bytes.empty() ? std::span<const std::uint8_t>(zeros) : std::span<const std::uint8_t>(bytes);
}

// Cells beyond kMapCellCount are dropped, so what follows in the file keeps its offset whatever
// the caller gave.
void layer(ByteWriter& w, std::span<const std::uint8_t> cells)
{
    // Exactly one layer's worth, padded with zeros when the caller gave less.
    const std::size_t n = std::min(cells.size(), kMapCellCount);
    w.bytes(cells.first(n));
    w.zeros(kMapCellCount - n);
}

} // namespace

std::vector<std::uint8_t> mapLayersFile(std::uint8_t mapNumber, std::span<const std::uint8_t> layer1,
                                        std::span<const std::uint8_t> layer2, std::span<const std::uint8_t> alpha,
                                        std::size_t trailing)
{
    ByteWriter w;
    w.u8(kVersion).u8(mapNumber);
    layer(w, layer1);
    layer(w, layer2);
    layer(w, alpha);
    for (std::size_t i = 0; i < trailing; ++i)
    {
        // The extra bytes count up from 0xC0, so the third is 0xC2, and they are scrambled along
        // with the rest.
        w.u8(static_cast<std::uint8_t>(0xC0 + i));
    }
    return scrambleRunning(w.data());
}

// The XOR comes first and the running scramble over its result; a reader has to undo them in the
// opposite order.
std::vector<std::uint8_t> scrambleMapAttributes(std::vector<std::uint8_t> plain)
{
    scrambleXor3(plain);
    return scrambleRunning(plain);
}

std::vector<std::uint8_t> mapAttributesFile(std::uint8_t mapNumber, std::span<const std::uint8_t> cells)
{
    ByteWriter w;
    w.u8(0).u8(mapNumber).u8(0xFF).u8(0xFF);
    layer(w, cells);
    return scrambleMapAttributes(w.take());
}

// Has the same four leading bytes as the narrow form but two bytes per cell, so the two forms
// differ in length. Missing cells become 0.
std::vector<std::uint8_t> mapAttributesFileWide(std::uint8_t mapNumber, std::span<const std::uint16_t> cells)
{
    ByteWriter w;
    w.u8(0).u8(mapNumber).u8(0xFF).u8(0xFF);
    for (std::size_t i = 0; i < kMapCellCount; ++i)
    {
        w.u16(i < cells.size() ? cells[i] : std::uint16_t{0});
    }
    return scrambleMapAttributes(w.take());
}

std::vector<std::uint8_t> mapObjectsFile(std::uint8_t mapNumber, std::span<const MapObjectRecord> records)
{
    return mapObjectsFile(mapNumber, records, static_cast<std::int16_t>(records.size()));
}

// The count is written as given and does not limit the loop, so a test can make a file whose count
// disagrees with its records; -1 is stored as 0xFFFF. A record takes 2 + 12 + 12 + 4 = 30 bytes.
std::vector<std::uint8_t> mapObjectsFile(std::uint8_t mapNumber, std::span<const MapObjectRecord> records,
                                         std::int16_t count)
{
    ByteWriter w;
    w.u8(kVersion).u8(mapNumber).u16(static_cast<std::uint16_t>(count));
    for (const MapObjectRecord& record : records)
    {
        w.u16(static_cast<std::uint16_t>(record.type));
        w.f32(record.position.x).f32(record.position.y).f32(record.position.z);
        w.f32(record.angles.x).f32(record.angles.y).f32(record.angles.z);
        w.f32(record.scale);
    }
    return scrambleRunning(w.data());
}

std::vector<std::uint8_t> terrainHeightFile(std::span<const std::uint8_t> heightBytes)
{
    ByteWriter w;
    for (std::size_t i = 0; i < kHeightHeader; ++i)
    {
        // Fills the header with a running pattern that wraps at 256: 7, 38, 69 and so on, with
        // byte 9 being 286 - 256 = 30.
        w.u8(static_cast<std::uint8_t>(i * 31 + 7));
    }
    w.bytes(heightBytes);
    return w.take();
}

std::vector<std::uint8_t> terrainLightFile(std::span<const std::uint8_t> cellRgb)
{
    // Starts white, so cells beyond the end of cellRgb stay fully lit.
    std::vector<std::uint8_t> picture(kMapCellCount * 3, 255);
    for (int row = 0; row < kSide; ++row)
    {
        // The picture is stored with its rows flipped: its top row, 0, takes map row 255, and its
        // last takes map row 0.
        const int y = kSide - 1 - row;
        for (int x = 0; x < kSide; ++x)
        {
            const auto from = static_cast<std::size_t>(y * kSide + x) * 3;
            const auto to = static_cast<std::size_t>(row * kSide + x) * 3;
            for (std::size_t c = 0; c < 3 && from + c < cellRgb.size(); ++c)
            {
                picture[to + c] = cellRgb[from + c];
            }
        }
    }
    return ozjFromRgb(kSide, kSide, picture);
}

// The folder number goes into the folder and file names and the map number into the file bytes;
// the two may differ, as for map 8 in folder 9.
void writeMapFolder(const std::filesystem::path& root, const MapFolderSpec& spec)
{
    const std::string m = std::to_string(spec.folderNumber);
    const std::filesystem::path folder = root / ("World" + m);
    const std::vector<std::uint8_t> zeros(kMapCellCount, 0);
    const auto file = [&](const std::string& name, std::span<const std::uint8_t> bytes)
    { writeFile((folder / name).string(), bytes); };

    file("EncTerrain" + m + ".map", mapLayersFile(spec.mapNumber, orZeros(spec.layer1, zeros),
                                                  orZeros(spec.layer2, zeros), orZeros(spec.alpha, zeros)));
    file("EncTerrain" + m + ".att", mapAttributesFile(spec.mapNumber, orZeros(spec.attributes, zeros)));
    // Lets a test have a folder without an object file, which is not the same as a file with no
    // records.
    if (spec.writeObjects)
    {
        file("EncTerrain" + m + ".obj", mapObjectsFile(spec.mapNumber, spec.objects));
    }
    file("TerrainHeight.OZB", terrainHeightFile(orZeros(spec.heightBytes, zeros)));
    file("TerrainLight.OZJ", terrainLightFile(spec.lightRgb));

    for (const auto& [slot, colour] : spec.tiles)
    {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kTileSize * kTileSize) * 3);
        for (std::size_t i = 0; i < rgb.size(); ++i)
        {
            rgb[i] = colour[i % 3];
        }
        // at() throws for a slot outside 0 to 13; a negative slot turns into a huge index and
        // throws as well.
        file(kTileFiles.at(static_cast<std::size_t>(slot)), ozjFromRgb(kTileSize, kTileSize, rgb));
    }
    for (const std::int32_t slot : spec.grass)
    {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kTileSize * kTileSize) * 4);
        for (std::size_t i = 0; i < rgba.size(); ++i)
        {
            // Green blades over transparent ground, striped by column.
            const std::size_t pixel = i / 4;
            const bool blade = pixel % 3 == 0;
            const std::size_t channel = i % 4;
            // Every pixel has the same green colour (40, 160, 40); only alpha tells a blade, 255,
            // from a gap, 0.
            rgba[i] = static_cast<std::uint8_t>(channel == 1 ? 160 : channel == 3 ? (blade ? 255 : 0) : 40);
        }
        // Only slots 0 to 2 have a name; at() throws for others.
        file(kGrassFiles.at(static_cast<std::size_t>(slot)), oztFromRgba(kTileSize, kTileSize, 32, rgba));
    }
}

} // namespace zq::testkit
