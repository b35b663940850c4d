// The files of one map: folder and file names, and the readers of the tile layers, attributes, object
// placements, heights and light.
#include "world/MapFiles.hpp"

#include "core/BinaryReader.hpp"
#include "core/DataScrambling.hpp"

#include <algorithm>

namespace zq
{

namespace
{

// Turns a map number into file paths, and each file's contents into plain arrays. mapFolderNumber
// supplies the number that mapFilePaths builds its names from; the readers are independent of each
// other and share no state. The tile layers, attributes and placements are descrambled into a copy
// and then walked front to back with a BinaryReader, while heights are read straight from the
// input and light comes from a decoded picture. Input of an unusable size is refused with an empty
// optional before any parsing.
constexpr std::size_t kLayersFileMinimum = 2 + 3 * kMapCells;
constexpr std::size_t kAttributeHeader = 4;
constexpr std::size_t kObjectHeader = 4;
// A 16-bit type, two vectors of three floats and a float scale: 2 + 12 + 12 + 4 bytes, without
// padding.
constexpr std::size_t kObjectRecord = 30;
constexpr std::size_t kHeightHeader = 1084;
constexpr float kHeightUnit = 1.5f;

std::vector<std::uint8_t> takeLayer(BinaryReader& reader)
{
    // The span owns nothing, so the bytes are copied into a vector that outlives the calling
    // reader's local buffer.
    const std::span<const std::uint8_t> bytes = reader.take(kMapCells);
    return {bytes.begin(), bytes.end()};
}

} // namespace

std::int32_t mapFolderNumber(std::int32_t mapNumber)
{
    // Map 10 gives 11 and map 17 gives 18, so folder numbers 13 to 17 never come out.
    if (mapNumber >= 11 && mapNumber <= 16)
    {
        return 12;
    }
    return mapNumber + 1;
}

MapFilePaths mapFilePaths(std::int32_t folderNumber)
{
    const std::string m = std::to_string(folderNumber);
    MapFilePaths paths;
    paths.folder = "World" + m + "/";
    paths.layers = paths.folder + "EncTerrain" + m + ".map";
    paths.attributes = paths.folder + "EncTerrain" + m + ".att";
    paths.objects = paths.folder + "EncTerrain" + m + ".obj";
    paths.heights = paths.folder + "TerrainHeight.OZB";
    paths.light = paths.folder + "TerrainLight.OZJ";
    return paths;
}

std::optional<MapLayers> readMapLayers(std::span<const std::uint8_t> file)
{
    // Two header bytes and three layers make 196610 bytes; a longer file passes and its extra
    // bytes are ignored.
    if (file.size() < kLayersFileMinimum)
    {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> plain = descrambleRunning(file);
    BinaryReader reader(plain);
    reader.readU8(); // version
    MapLayers layers;
    layers.mapNumber = reader.readU8();
    // Each call moves the reader on by one layer, so the order of these three calls is the layer
    // order of the file.
    layers.layer1 = takeLayer(reader);
    layers.layer2 = takeLayer(reader);
    layers.alpha = takeLayer(reader);
    if (reader.failed)
    {
        return std::nullopt;
    }
    return layers;
}

std::optional<MapAttributes> readMapAttributes(std::span<const std::uint8_t> file)
{
    // The exact length alone decides how wide a cell is; the header is not consulted for it.
    const bool narrow = file.size() == kAttributeHeader + kMapCells;
    const bool wide = file.size() == kAttributeHeader + 2 * kMapCells;
    if (!narrow && !wide)
    {
        return std::nullopt;
    }
    std::vector<std::uint8_t> plain = descrambleRunning(file);
    // The second pass works in place on the result of the first, so the two must stay in this
    // order.
    descrambleXor3(plain);
    BinaryReader reader(plain);
    const std::uint8_t first = reader.readU8();
    MapAttributes attributes;
    attributes.mapNumber = reader.readU8();
    const std::uint8_t third = reader.readU8();
    const std::uint8_t fourth = reader.readU8();
    // These fixed bytes can only be compared after both descrambling passes.
    if (first != 0 || third != 0xFF || fourth != 0xFF)
    {
        return std::nullopt;
    }
    if (narrow)
    {
        attributes.cells = takeLayer(reader);
    }
    else
    {
        attributes.cells.resize(kMapCells);
        for (std::uint8_t& cell : attributes.cells)
        {
            cell = static_cast<std::uint8_t>(reader.readU16() & 0xFF);
        }
    }
    if (reader.failed)
    {
        return std::nullopt;
    }
    return attributes;
}

std::optional<MapObjects> readMapObjects(std::span<const std::uint8_t> file)
{
    if (file.size() < kObjectHeader)
    {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> plain = descrambleRunning(file);
    BinaryReader reader(plain);
    reader.readU8(); // version
    MapObjects objects;
    objects.mapNumber = reader.readU8();
    // Read as signed: a stored 0xFFFF becomes -1 and is refused, instead of asking for 65535
    // records.
    const auto count = static_cast<std::int16_t>(reader.readU16());
    if (count < 0)
    {
        return std::nullopt;
    }
    // A file of 100 bytes has room for (100 - 4) / 30 = 3 records, so a count of 5 yields 3
    // placements. The size test above keeps the subtraction from wrapping.
    const std::size_t whole = (file.size() - kObjectHeader) / kObjectRecord;
    const std::size_t records = std::min(static_cast<std::size_t>(count), whole);
    objects.placements.resize(records);
    for (MapObjectPlacement& placement : objects.placements)
    {
        placement.type = static_cast<std::int16_t>(reader.readU16());
        placement.position = readVec3(reader);
        placement.angles = readVec3(reader);
        placement.scale = reader.readF32();
    }
    if (reader.failed)
    {
        return std::nullopt;
    }
    return objects;
}

std::optional<std::vector<float>> readTerrainHeights(std::span<const std::uint8_t> file)
{
    if (file.size() <= kHeightHeader)
    {
        return std::nullopt;
    }
    // Starting from zeros lets a short file pass: with 1184 bytes only the first 100 cells receive
    // a stored height.
    std::vector<float> heights(kMapCells, 0.0f);
    BinaryReader reader(file);
    reader.skip(kHeightHeader);
    const std::size_t stored = std::min(kMapCells, reader.remaining());
    const std::span<const std::uint8_t> bytes = reader.take(stored);
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        heights[i] = static_cast<float>(bytes[i]) * kHeightUnit;
    }
    return heights;
}

std::optional<std::vector<Vec3>> readTerrainLight(const Image& picture)
{
    if (picture.width != kMapSide || picture.height != kMapSide || picture.pixels.size() != kMapCells * 4)
    {
        return std::nullopt;
    }
    std::vector<Vec3> light(kMapCells);
    for (std::size_t row = 0; row < static_cast<std::size_t>(kMapSide); ++row)
    {
        // Rows are mirrored, columns are not: the pixel at x 3 in picture row 10 lands in grid row
        // 245, index 245 * 256 + 3 = 62723.
        const std::size_t y = static_cast<std::size_t>(kMapSide) - 1 - row;
        for (std::size_t x = 0; x < static_cast<std::size_t>(kMapSide); ++x)
        {
            // Four bytes a pixel; the fourth, alpha, is not used.
            const std::uint8_t* pixel = &picture.pixels[(row * kMapSide + x) * 4];
            light[y * kMapSide + x] = {pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f};
        }
    }
    return light;
}

} // namespace zq
