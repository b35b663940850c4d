/*
 * Writes small made-up models, pictures and a castle map under a root folder for tests to load.
 * Both writers build a kit object's model bytes in memory, put the same bytes under each path that
 * needs them, and add plain one-colour pictures to the same folders. The castle writer first
 * writes the map folder from its description, then a model for each object type placed there. No
 * state is kept between calls, and neither writer needs the other to have run.
 */
#include "tools/testkit/KitAmbient.hpp"

#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitFiles.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitObjects.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace zq::testkit
{

namespace
{

// Repeats one opaque colour for size x size pixels. The depth of 32 matches the four bytes pushed
// per pixel, so size 4 gives 64 bytes.
std::vector<std::uint8_t> solidOzt(int size, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < size * size; ++i)
    {
        rgba.insert(rgba.end(), {r, g, b, 255});
    }
    return oztFromRgba(size, size, 32, rgba);
}

using kitfiles::put;

} // namespace

void writeAmbientKit(const std::filesystem::path& root)
{
    KitObjectShape creature;
    creature.actionCount = 2;
    creature.height = 40.0f;
    creature.halfWidth = 20.0f;
    creature.textureName = "KitCreature.jpg";
    const std::vector<std::uint8_t> model = bmdFile(bmdBody(kitObject(creature)), 10);
    const std::vector<std::uint8_t> red = solidOzj(4, 255, 40, 40);
    for (const char* path : {"Object1/Bird01.bmd", "Object1/Fish01.bmd", "Object1/Butterfly01.bmd", "Object2/Bat01.bmd",
                             "Object2/Rat01.bmd", "Object7/Bug01.bmd"})
    {
        put(root, path, model);
    }
    for (int n = 2; n <= 9; ++n)
    {
        char path[32];
        std::snprintf(path, sizeof path, "Object8/Fish%02d.bmd", n);
        put(root, path, model);
    }
    // The shared model names its texture without a folder, so each folder that holds a copy gets
    // its own picture, stored as .OZJ for the .jpg name.
    for (const char* folder : {"Object1/", "Object2/", "Object7/", "Object8/"})
    {
        put(root, std::string(folder) + "KitCreature.OZJ", red);
    }
    for (int n = 0; n < 32; ++n)
    {
        char path[32];
        std::snprintf(path, sizeof path, "Object8/wt%02d.OZJ", n);
        // The last frame has blue 31 x 8 = 248, so the cast to a byte loses nothing and the 32
        // frames all differ.
        put(root, path, solidOzj(4, 20, 60, static_cast<std::uint8_t>(n * 8)));
    }
    KitObjectShape pond;
    pond.textureName = "WT00.JPG";
    put(root, "Object8/Pond.bmd", bmdFile(bmdBody(kitObject(pond)), 10));

    put(root, "World1/leaf01.OZJ", solidOzj(4, 60, 255, 60));
    put(root, "World3/leaf01.OZJ", solidOzj(4, 60, 255, 60));
    put(root, "World4/leaf01.OZT", solidOzt(4, 200, 160, 40));
    put(root, "World3/leaf02.OZJ", solidOzj(4, 220, 120, 40));
    put(root, "World1/rain01.OZT", solidOzt(4, 200, 200, 255));
    put(root, "Effect/flare01.OZJ", solidOzj(4, 255, 255, 255));
}

MapFolderSpec castleMapSpec(std::uint8_t mapNumber)
{
    MapFolderSpec spec;
    spec.folderNumber = 12;
    spec.mapNumber = mapNumber;
    spec.attributes.assign(kMapCellCount, 0);
    for (int y = 69; y <= 76; ++y)
    {
        for (int x = 12; x <= 16; ++x)
        {
            // Cells are stored row by row, 256 to a row: x 12, y 69 is index 69 x 256 + 12 =
            // 17676.
            spec.attributes[static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)] = 0x0C;
        }
    }
    spec.objects = {{36, {1450.0f, 7250.0f, 0.0f}, {35.0f, 0.0f, 0.0f}, 1.0f},
                    {9, {1400.0f, 7000.0f, 0.0f}, {}, 1.0f},
                    {10, {1500.0f, 7000.0f, 0.0f}, {}, 1.0f},
                    {5, {2000.0f, 7000.0f, 0.0f}, {}, 1.0f}};
    return spec;
}

void writeCastleKit(const std::filesystem::path& root, std::uint8_t mapNumber)
{
    writeMapFolder(root, castleMapSpec(mapNumber));
    const std::vector<std::uint8_t> post = bmdFile(bmdBody(kitObject()), 10);
    // File numbers are the placed types plus one: types 36, 9, 10 and 5 in castleMapSpec go with
    // Object37, 10, 11 and 06.
    for (const char* path :
         {"Object12/Object37.bmd", "Object12/Object10.bmd", "Object12/Object11.bmd", "Object12/Object06.bmd"})
    {
        put(root, path, post);
    }
    put(root, "Object12/KitObject.OZJ", solidOzj(4, 120, 120, 120));
}

} // namespace zq::testkit
