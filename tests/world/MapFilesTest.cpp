// Map files: the folder rule, the five readers against the test kit's writers (sizes, headers, counts, the
// light picture's flip), the load order with its failing path, and the tile textures.
#include "world/MapFiles.hpp"

#include "core/DataFolder.hpp"
#include "graphics/GameImage.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/MapWriters.hpp"
#include "world/MapLoad.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{

namespace tk = zq::testkit;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Fills a buffer with values that depend on the index and the seed. Different seeds give different
// buffers, so a reader that mixes up two layers fails the comparison.
Bytes pattern(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        // i * 7 alone repeats every 256 cells, which would make all grid rows equal and hide a
        // shift by whole rows; i >> 8 adds the row number. With seed 1, cell 0 holds 1, cell 1
        // holds 8 and cell 256 holds 2 (1792 + 1 + 1, cut to a byte).
        bytes[i] = static_cast<std::uint8_t>(i * 7 + seed + (i >> 8));
    }
    return bytes;
}

// Maps 0, 2, 10 and 17 use the folder one above their number, while 11, 13 and 16 share folder 12.
// Cases 10 and 17 pin the numbers just outside the shared range.
TEST(MapFilesTest, folderAndFileNamesFollowTheMapNumber)
{
    struct Case
    {
        std::int32_t map;
        std::int32_t folder;
        const char* layers;
        const char* attributes;
        const char* objects;
    };
    const Case cases[] = {
        {0, 1, "World1/EncTerrain1.map", "World1/EncTerrain1.att", "World1/EncTerrain1.obj"},
        {2, 3, "World3/EncTerrain3.map", "World3/EncTerrain3.att", "World3/EncTerrain3.obj"},
        {10, 11, "World11/EncTerrain11.map", "World11/EncTerrain11.att", "World11/EncTerrain11.obj"},
        {11, 12, "World12/EncTerrain12.map", "World12/EncTerrain12.att", "World12/EncTerrain12.obj"},
        {13, 12, "World12/EncTerrain12.map", "World12/EncTerrain12.att", "World12/EncTerrain12.obj"},
        {16, 12, "World12/EncTerrain12.map", "World12/EncTerrain12.att", "World12/EncTerrain12.obj"},
        {17, 18, "World18/EncTerrain18.map", "World18/EncTerrain18.att", "World18/EncTerrain18.obj"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.map);
        const std::int32_t folder = zq::mapFolderNumber(c.map);
        EXPECT_EQ(folder, c.folder);
        // The paths are built from the folder number, not the map number, so maps that share a
        // folder also share its files.
        const zq::MapFilePaths paths = zq::mapFilePaths(folder);
        EXPECT_EQ(paths.layers, c.layers);
        EXPECT_EQ(paths.attributes, c.attributes);
        EXPECT_EQ(paths.objects, c.objects);
    }
    // The height and light file names carry no number of their own, only the folder does, so one
    // folder is enough to check them.
    EXPECT_EQ(zq::mapFilePaths(3).heights, "World3/TerrainHeight.OZB");
    EXPECT_EQ(zq::mapFilePaths(3).light, "World3/TerrainLight.OZJ");
}

// Which files each reader accepts, by size, header and count.
TEST(MapFilesTest, readersAcceptOnlyWellFormedFiles)
{
    // A layer is 65536 cells of one byte. The sizes in the names below follow from that: 2 + 3 *
    // 65536 = 196610 for .map and 4 + 65536 = 65540 for .att.
    const Bytes layer(tk::kMapCellCount, 1);
    // Builds an .att file of the accepted size with chosen header bytes, so only the header can
    // make the reader refuse it. The bytes are scrambled after the header is written, because the
    // reader expects the whole file in that form.
    const auto attributesWithHeader = [](std::uint8_t first, std::uint8_t third, std::uint8_t fourth)
    {
        tk::ByteWriter w;
        w.u8(first).u8(0).u8(third).u8(fourth).zeros(tk::kMapCellCount);
        return tk::scrambleMapAttributes(w.take());
    };
    // The file holds two records whatever the count says; the last argument replaces the count in
    // the header, which allows 0 and -1 here.
    const auto objectsWithCount = [](std::int16_t count)
    {
        const std::vector<tk::MapObjectRecord> records(2);
        return tk::mapObjectsFile(0, records, count);
    };
    const Bytes map196610 = tk::mapLayersFile(0, layer, layer, layer);
    // One byte short of the three full layers, the nearest size that must be refused.
    const Bytes map196609(map196610.begin(), map196610.end() - 1);
    const Bytes att65540 = tk::mapAttributesFile(0, layer);
    Bytes att65541 = att65540;
    att65541.push_back(0);

    // The read is kept as a function so that it runs inside the loop, next to the name that is
    // printed when it fails.
    struct Case
    {
        const char* name;
        std::function<bool()> accepted;
        bool expected;
    };
    // The lambdas capture the buffers above by reference, so they may only run while this test's
    // locals exist. The sizes differ in kind: .map may have bytes after its layers, while .att at
    // 65541 is refused and passes again at 131076, which is 4 + 2 * 65536.
    const std::vector<Case> cases = {
        {".map of 196609 bytes", [&] { return zq::readMapLayers(map196609).has_value(); }, false},
        {".map of 196610 bytes", [&] { return zq::readMapLayers(map196610).has_value(); }, true},
        {".map with trailing bytes",
         [&] { return zq::readMapLayers(tk::mapLayersFile(0, layer, layer, layer, 9)).has_value(); }, true},
        {".att of 65540 bytes", [&] { return zq::readMapAttributes(att65540).has_value(); }, true},
        {".att of 65541 bytes", [&] { return zq::readMapAttributes(att65541).has_value(); }, false},
        {".att of 131076 bytes", [&] { return zq::readMapAttributes(tk::mapAttributesFileWide(0, {})).has_value(); },
         true},
        {".att of 4 bytes", [&] { return zq::readMapAttributes(Bytes(4, 0)).has_value(); }, false},
        {".att first byte 1", [&] { return zq::readMapAttributes(attributesWithHeader(1, 0xFF, 0xFF)).has_value(); },
         false},
        {".att third byte 0xFE", [&] { return zq::readMapAttributes(attributesWithHeader(0, 0xFE, 0xFF)).has_value(); },
         false},
        {".att fourth byte 0", [&] { return zq::readMapAttributes(attributesWithHeader(0, 0xFF, 0)).has_value(); },
         false},
        {".obj of 3 bytes", [&] { return zq::readMapObjects(Bytes(3, 0)).has_value(); }, false},
        {".obj of 4 bytes, count 0", [&] { return zq::readMapObjects(objectsWithCount(0)).has_value(); }, true},
        {".obj count -1", [&] { return zq::readMapObjects(objectsWithCount(-1)).has_value(); }, false},
        {"heights of 1084 bytes", [&] { return zq::readTerrainHeights(Bytes(1084, 5)).has_value(); }, false},
        {"heights of 1085 bytes", [&] { return zq::readTerrainHeights(Bytes(1085, 5)).has_value(); }, true},
        {"light 256 x 256",
         [&] {
             return zq::readTerrainLight({256, 256, Bytes(256 * 256 * 4, 9)}).has_value();
         },
         true},
        {"light 256 x 128",
         [&] {
             return zq::readTerrainLight({256, 128, Bytes(256 * 128 * 4, 9)}).has_value();
         },
         false},
        {"light 128 x 512",
         [&] {
             // 128 * 512 is 65536 pixels, as many as 256 * 256, so this case fails only if the
             // reader looks at width and height and not just at the amount of data.
             return zq::readTerrainLight({128, 512, Bytes(128 * 512 * 4, 9)}).has_value();
         },
         false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.accepted(), c.expected) << c.name;
    }
}

TEST(MapFilesTest, layersComeBackInCellOrderAndTheInputStaysAsItWas)
{
    const Bytes layer1 = pattern(tk::kMapCellCount, 1);
    const Bytes layer2 = pattern(tk::kMapCellCount, 2);
    const Bytes alpha = pattern(tk::kMapCellCount, 3);
    const Bytes file = tk::mapLayersFile(42, layer1, layer2, alpha);
    // The copy is compared after the read: the reader has to decode into its own buffers and leave
    // the caller's bytes alone.
    const Bytes copy = file;
    const std::optional<zq::MapLayers> layers = zq::readMapLayers(file);
    ASSERT_TRUE(layers);
    EXPECT_EQ(layers->mapNumber, 42);
    EXPECT_EQ(layers->layer1, layer1);
    EXPECT_EQ(layers->layer2, layer2);
    EXPECT_EQ(layers->alpha, alpha);
    EXPECT_EQ(file, copy);
}

TEST(MapFilesTest, attributesKeepOneByteACellInBothWidths)
{
    const Bytes cells = pattern(tk::kMapCellCount, 5);
    const std::optional<zq::MapAttributes> narrow = zq::readMapAttributes(tk::mapAttributesFile(7, cells));
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->mapNumber, 7);
    EXPECT_EQ(narrow->cells, cells);

    // Each wide cell is two bytes and only the low one is kept: 0x0104 must come back as 0x04,
    // with the high 0x01 dropped.
    const std::vector<std::uint16_t> wideCells(tk::kMapCellCount, 0x0104);
    const Bytes wideFile = tk::mapAttributesFileWide(9, wideCells);
    ASSERT_EQ(wideFile.size(), 131076u);
    const std::optional<zq::MapAttributes> wide = zq::readMapAttributes(wideFile);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->mapNumber, 9);
    EXPECT_EQ(wide->cells, Bytes(tk::kMapCellCount, 0x04));
}

TEST(MapFilesTest, objectsReadOnlyTheWholeRecordsAFileHolds)
{
    std::vector<tk::MapObjectRecord> records;
    for (int i = 0; i < 5; ++i)
    {
        const auto f = static_cast<float>(i);
        // Types run from -2 to 2 so that a type read as unsigned shows up, and the other fields
        // change with i so that a wrong record stride does too. A record takes 30 bytes: 2 for the
        // type, 12 for the position, 12 for the angles and 4 for the scale.
        records.push_back({static_cast<std::int16_t>(i - 2), {f * 100, f * 200, f}, {f, -f, f * 90}, 1 + f});
    }
    Bytes file = tk::mapObjectsFile(3, records);
    // Count 5, but only 100 bytes after the header: three whole records and 10 bytes of the fourth.
    file.resize(4 + 100);
    const std::optional<zq::MapObjects> objects = zq::readMapObjects(file);
    ASSERT_TRUE(objects);
    EXPECT_EQ(objects->mapNumber, 3);
    ASSERT_EQ(objects->placements.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
    {
        const tk::MapObjectRecord& r = records[i];
        EXPECT_EQ(objects->placements[i], (zq::MapObjectPlacement{r.type, r.position, r.angles, r.scale})) << i;
    }
    EXPECT_EQ(objects->placements[0].type, -2);

    // A count below the records present reads only the counted ones.
    const std::optional<zq::MapObjects> counted = zq::readMapObjects(tk::mapObjectsFile(3, records, 2));
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->placements.size(), 2u);
}

TEST(MapFilesTest, heightsAreStoredBytesTimesOneAndAHalf)
{
    // The smallest accepted file: 1084 bytes before the heights and then a single height of 200.
    // Cell 0 becomes 200 * 1.5 = 300 and the cells the file doesn't reach are 0.
    const Bytes short1085 = []
    {
        Bytes bytes(1085, 0);
        bytes.back() = 200;
        return bytes;
    }();
    const std::optional<std::vector<float>> one = zq::readTerrainHeights(short1085);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), zq::kMapCells);
    EXPECT_FLOAT_EQ((*one)[0], 300.0f);
    // 65535 is the whole grid less the one stored cell.
    EXPECT_EQ(std::count((*one).begin(), (*one).end(), 0.0f), 65535);

    Bytes bytes = pattern(tk::kMapCellCount, 11);
    Bytes file = tk::terrainHeightFile(bytes);
    file.push_back(77); // after the last height: ignored
    const std::optional<std::vector<float>> all = zq::readTerrainHeights(file);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), zq::kMapCells);
    // The first cell, one in the second row and the last. With seed 11 their bytes are 11, 19 and
    // 3, giving heights of 16.5, 28.5 and 4.5; a header offset that is off by one would change
    // them.
    for (const std::size_t i : {std::size_t{0}, std::size_t{257}, std::size_t{65535}})
    {
        EXPECT_FLOAT_EQ((*all)[i], bytes[i] * 1.5f) << i;
    }
}

TEST(MapFilesTest, lightPictureTopRowIsTheGridsLastRow)
{
    zq::Image picture{256, 256, Bytes(256 * 256 * 4, 0)};
    picture.pixels[0] = 255; // top-left pixel pure red
    picture.pixels[3] = 17;  // alpha is ignored
    // Bottom-right pixel (row 255, column 255) grey.
    const std::size_t last = (255 * 256 + 255) * 4;
    picture.pixels[last] = picture.pixels[last + 1] = picture.pixels[last + 2] = 51;
    const std::optional<std::vector<zq::Vec3>> light = zq::readTerrainLight(picture);
    ASSERT_TRUE(light);
    // Picture row 0 lands in grid row 255, so the top-left pixel is cell 65280. Its alpha of 17
    // must not dim the red.
    EXPECT_EQ((*light)[255 * 256 + 0], (zq::Vec3{1.0f, 0.0f, 0.0f}));
    // The picture's last row is grid row 0 and the columns keep their order, so the bottom-right
    // pixel is cell 255. Its value is 51 / 255 = 0.2.
    EXPECT_EQ((*light)[0 * 256 + 255], (zq::Vec3{0.2f, 0.2f, 0.2f}));
    EXPECT_EQ((*light)[0], (zq::Vec3{}));
}

TEST(MapFilesTest, writtenLightFileDecodesNearItsColours)
{
    // Cell order in, so the writer's own flip is checked against the reader's.
    Bytes rgb(tk::kMapCellCount * 3);
    for (std::size_t cell = 0; cell < tk::kMapCellCount; ++cell)
    {
        const std::size_t y = cell / 256;
        // Red rises and blue falls with the row, so a flip done by only one of writer and reader
        // would swap them. If neither flipped, this test would still pass; the reader's direction
        // is fixed by the test before it.
        rgb[cell * 3 + 0] = static_cast<std::uint8_t>(y);
        rgb[cell * 3 + 1] = 128;
        rgb[cell * 3 + 2] = static_cast<std::uint8_t>(255 - y);
    }
    const std::optional<zq::Image> picture = zq::decodeOzj(tk::terrainLightFile(rgb));
    ASSERT_TRUE(picture);
    const std::optional<std::vector<zq::Vec3>> light = zq::readTerrainLight(*picture);
    ASSERT_TRUE(light);
    // Near is enough, because the colours have been through picture encoding; 0.03 is a little
    // under 8 steps of 255. Row 100 should give red of about 0.39 and blue of about 0.61.
    for (const std::size_t y : {std::size_t{0}, std::size_t{100}, std::size_t{255}})
    {
        const zq::Vec3 c = (*light)[y * 256 + 40];
        EXPECT_NEAR(c.x, static_cast<float>(y) / 255.0f, 0.03f) << y;
        EXPECT_NEAR(c.y, 128.0f / 255.0f, 0.03f) << y;
        EXPECT_NEAR(c.z, static_cast<float>(255 - y) / 255.0f, 0.03f) << y;
    }
}

// Fixture for tests that read a whole map folder from disk. SetUp only fills the spec; nothing is
// written until writeMap, so a test can change mSpec first. The members are public because the
// damage functions in the case table reach them through a MapLoadTest reference, which protected
// access would not allow.
class MapLoadTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        mRoot = zq::test::scratchFolder();
        // Folder 3 and map 2 belong together: read asks for map 2 and file looks in World3, so all
        // of these have to change as one.
        mSpec.folderNumber = 3;
        mSpec.mapNumber = 2;
        mSpec.heightBytes.assign(tk::kMapCellCount, 10);
        mSpec.objects = {{5, {100, 200, 0}, {0, 0, 90}, 1}};
    }

    void writeMap() { tk::writeMapFolder(mRoot, mSpec); }
    fs::path file(const std::string& name) const { return mRoot / "World3" / name; }
    void replace(const std::string& name, const Bytes& bytes) { tk::writeFile(file(name).string(), bytes); }

    // Makes a new DataFolder on each call, so files removed or replaced since the last read are
    // seen as they are now. Both pointers may be null when the caller doesn't need the reason.
    std::optional<zq::MapFileSet> read(std::string* failing, bool* damaged = nullptr)
    {
        const zq::DataFolder data(mRoot);
        return zq::readMapFiles(data, 2, failing, damaged);
    }

    fs::path mRoot;
    tk::MapFolderSpec mSpec;
};

TEST_F(MapLoadTest, aCompleteMapReadsEveryFile)
{
    writeMap();
    // A successful load must leave the caller's string alone, which an empty start value could not
    // show.
    std::string failing = "untouched";
    const std::optional<zq::MapFileSet> set = read(&failing);
    ASSERT_TRUE(set);
    EXPECT_EQ(failing, "untouched");
    EXPECT_EQ(set->mapNumber, 2);
    EXPECT_EQ(set->folderNumber, 3);
    EXPECT_EQ(set->heights.size(), zq::kMapCells);
    // The spec's height byte of 10 times 1.5.
    EXPECT_FLOAT_EQ(set->heights[1234], 15.0f);
    ASSERT_TRUE(set->objects);
    ASSERT_EQ(set->objects->placements.size(), 1u);
    EXPECT_EQ(set->objects->placements[0].type, 5);
}

// The first failing required file, in the order .map, .att, heights, light, names the load's failure (missing,
// or there but damaged); a missing or broken .obj file never does.
TEST_F(MapLoadTest, theFirstFailingRequiredFileIsNamedAsMissingOrDamaged)
{
    // objects is looked at only when the map loads, and damaged only when it doesn't.
    struct Case
    {
        const char* name;
        std::function<void(MapLoadTest&)> damage;
        const char* failing; // null: the map loads
        bool objects;
        bool damaged = false; // the failing file was there but invalid
    };
    const std::vector<Case> cases = {
        {"no .map", [](MapLoadTest& t) { fs::remove(t.file("EncTerrain3.map")); }, "World3/EncTerrain3.map", false},
        {"short .map", [](MapLoadTest& t) { t.replace("EncTerrain3.map", Bytes(196609, 0)); }, "World3/EncTerrain3.map",
         false, true},
        {"no .att and no heights",
         [](MapLoadTest& t)
         {
             // Both files are gone, but only .att may be named, since it comes before the heights
             // in the order.
             fs::remove(t.file("EncTerrain3.att"));
             fs::remove(t.file("TerrainHeight.OZB"));
         },
         "World3/EncTerrain3.att", false},
        {"bad .att header",
         [](MapLoadTest& t)
         {
             // The size is right and only the first header byte is wrong, so the file counts as
             // damaged because of its header, not its length.
             tk::ByteWriter w;
             w.u8(1).u8(2).u8(0xFF).u8(0xFF).zeros(tk::kMapCellCount);
             t.replace("EncTerrain3.att", tk::scrambleMapAttributes(w.take()));
         },
         "World3/EncTerrain3.att", false, true},
        {"short heights", [](MapLoadTest& t) { t.replace("TerrainHeight.OZB", Bytes(1084, 0)); },
         "World3/TerrainHeight.OZB", false, true},
        {"no light", [](MapLoadTest& t) { fs::remove(t.file("TerrainLight.OZJ")); }, "World3/TerrainLight.OZJ", false},
        {"light not a picture", [](MapLoadTest& t) { t.replace("TerrainLight.OZJ", Bytes(400, 0xEE)); },
         "World3/TerrainLight.OZJ", false, true},
        {"light of 128 x 128",
         [](MapLoadTest& t) { t.replace("TerrainLight.OZJ", tk::ozjFromRgb(128, 128, Bytes(128 * 128 * 3, 90))); },
         "World3/TerrainLight.OZJ", false, true},
        {"no .obj", [](MapLoadTest& t) { fs::remove(t.file("EncTerrain3.obj")); }, nullptr, false},
        {"short .obj", [](MapLoadTest& t) { t.replace("EncTerrain3.obj", Bytes(3, 0)); }, nullptr, false},
        {".obj count -1",
         [](MapLoadTest& t) { t.replace("EncTerrain3.obj", tk::mapObjectsFile(2, {}, std::int16_t{-1})); }, nullptr,
         false},
        {"nothing damaged", [](MapLoadTest&) {}, nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The folder is rebuilt for each case, otherwise the damage of an earlier case would
        // decide the result of a later one.
        fs::remove_all(mRoot);
        writeMap();
        c.damage(*this);
        std::string failing;
        // Starts as the opposite of the expected value, so a failing load passes only if the
        // reader really sets the flag, to false for a missing file as well as to true for a
        // damaged one.
        bool damaged = !c.damaged;
        const std::optional<zq::MapFileSet> set = read(&failing, &damaged);
        if (c.failing != nullptr)
        {
            EXPECT_FALSE(set);
            EXPECT_EQ(failing, c.failing);
            EXPECT_EQ(damaged, c.damaged);
        }
        else
        {
            ASSERT_TRUE(set);
            EXPECT_EQ(set->objects.has_value(), c.objects);
            EXPECT_EQ(failing, "");
        }
    }
    // Without an out-pointer a failure is only the empty result.
    fs::remove(file("EncTerrain3.map"));
    EXPECT_FALSE(read(nullptr));
}

TEST_F(MapLoadTest, tileTexturesComeOnlyFromIndexedPictures)
{
    // The tiles and grass are added to the spec before writeMap, which writes the folder from it.
    mSpec.tiles = {{0, {{10, 200, 10}}}};
    mSpec.grass = {1};
    writeMap();
    // Declared before the cache so that it is destroyed after it: the textures need the context
    // for as long as they exist. The Dummy backend draws nothing, so no window or graphics card is
    // needed.
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    const zq::DataFolder data(mRoot);
    zq::TextureCache cache(data);
    const zq::Texture* tile = zq::loadTileTexture(data, cache, "World3/TileGrass01.jpg");
    ASSERT_NE(tile, nullptr);
    EXPECT_NE(tile, &cache.white());
    EXPECT_EQ(tile->width, 16);
    const zq::Texture* grass = zq::loadTileTexture(data, cache, "World3/TileGrass02.tga");
    ASSERT_NE(grass, nullptr);
    EXPECT_TRUE(grass->hasAlpha);
    // The grass picture exists only as .tga and the rock picture not at all. Both requests must
    // give null and not the white texture, so a caller can tell that there is no tile.
    EXPECT_EQ(zq::loadTileTexture(data, cache, "World3/TileGrass02.jpg"), nullptr);
    EXPECT_EQ(zq::loadTileTexture(data, cache, "World3/TileRock01.jpg"), nullptr);
}

} // namespace
