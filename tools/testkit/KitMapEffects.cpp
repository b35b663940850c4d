/*
 * Writes small stand-alone data for map effects below a root folder: simple post models,
 * single-colour pictures and three generated maps. One entry point writes the models and effect
 * pictures, the other the maps and the numbered object models. They share only the root folder and
 * do not call each other. Each map is built in memory by its own function and then handed to
 * writeMapFolder.
 */
#include "tools/testkit/KitMapEffects.hpp"

#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitFiles.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitObjects.hpp"
#include "tools/testkit/MapGrid.hpp"
#include "tools/testkit/MapWriters.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace zq::testkit
{

namespace
{

using kitfiles::put;

// The folder must end in a slash, since the file name is simply appended. The picture has the same
// name for every post, so a second post in one folder would replace the first one's picture; each
// call below uses its own folder.
void putPost(const std::filesystem::path& root, const std::string& folder, const std::string& file, int bones,
             int actions, float height, const std::vector<std::uint8_t>& picture)
{
    KitObjectShape shape;
    shape.boneCount = bones;
    shape.actionCount = actions;
    shape.height = height;
    shape.halfWidth = height / 2.0f;
    shape.textureName = "KitCreature.jpg";
    put(root, folder + file, bmdFile(bmdBody(kitObject(shape)), 10));
    put(root, folder + "KitCreature.OZJ", picture);
}

using mapgrid::kSide;
constexpr int kCentre = 128;

// Row by row, x running fastest. Nothing checks the range, so both numbers must lie from 0 to
// kSide - 1.
std::size_t cell(int x, int y)
{
    return static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x);
}

MapFolderSpec forestMap()
{
    MapFolderSpec spec;
    spec.folderNumber = 9;
    spec.mapNumber = 8;
    spec.attributes.assign(kMapCellCount, 0);
    spec.heightBytes.resize(kMapCellCount);
    for (int y = 0; y < kSide; ++y)
    {
        for (int x = 0; x < kSide; ++x)
        {
            // The ground rises with x by one step every two cells: columns 100 and 101 both get
            // 50.
            spec.heightBytes[cell(x, y)] = static_cast<std::uint8_t>(x / 2);
        }
    }
    for (int y = 120; y <= 136; ++y)
    {
        spec.attributes[cell(131, y)] = 0x04;
    }
    return spec;
}

MapFolderSpec stormMap()
{
    MapFolderSpec spec;
    spec.folderNumber = 11;
    spec.mapNumber = 10;
    spec.lightRgb.assign(kMapCellCount * 3, 51);
    // Types 0 to 6 stand evenly on a circle of radius 600 round (12800, 12800), each turned 40
    // further than the last. Type 0 lands at (13400, 12800) with no turn, type 6 has a turn of
    // 240.
    for (std::int16_t type = 0; type <= 6; ++type)
    {
        const double angle = type * 2.0 * 3.14159265358979 / 7.0;
        const float x = static_cast<float>(kCentre * 100 + 600.0 * std::cos(angle));
        const float y = static_cast<float>(kCentre * 100 + 600.0 * std::sin(angle));
        spec.objects.push_back({type, {x, y, 0.0f}, {0.0f, 0.0f, static_cast<float>(type) * 40.0f}, 1.0f});
    }
    return spec;
}

MapFolderSpec castleMap()
{
    MapFolderSpec spec;
    spec.folderNumber = 12;
    spec.mapNumber = 12;
    spec.attributes.assign(kMapCellCount, 0);
    spec.heightBytes.resize(kMapCellCount);
    for (int y = 0; y < kSide; ++y)
    {
        for (int x = 0; x < kSide; ++x)
        {
            const double distance = std::hypot(x - kCentre, y - kCentre);
            // A cone, 100 at the centre and 4 lower per cell: 3 across and 4 up is distance 5, so
            // 80. From 25 cells out it would go below zero, which a byte cannot hold, hence the
            // max.
            spec.heightBytes[cell(x, y)] = static_cast<std::uint8_t>(std::max(0.0, 100.0 - 4.0 * distance));
        }
    }
    for (int y = 124; y <= 132; ++y)
    {
        for (int x = 124; x <= 132; ++x)
        {
            spec.attributes[cell(x, y)] = 0x01;
        }
    }
    return spec;
}

} // namespace

void writeMapEffectsKit(const std::filesystem::path& root)
{
    putPost(root, "Object12/", "Crow01.bmd", 2, 2, 30.0f, solidOzj(4, 255, 40, 40));
    putPost(root, "Monster/", "Monster32.bmd", 12, 8, 60.0f, solidOzj(4, 40, 255, 40));
    putPost(root, "Object9/", "Bug02.bmd", 1, 1, 10.0f, solidOzj(4, 255, 40, 40));
    putPost(root, "Object11/", "cloud.bmd", 1, 1, 200.0f, solidOzj(4, 128, 128, 128));
    const std::vector<std::uint8_t> white = solidOzj(16, 255, 255, 255);
    for (const char* name : {"flare01.OZJ", "cloudLight.OZJ", "Shiny02.OZJ", "lightning2.OZJ", "JointThunder01.OZJ",
                             "JointLaser01.OZJ", "JointSpirit01.OZJ"})
    {
        put(root, std::string("Effect/") + name, white);
    }
    for (const char* name : {"Chrome01.OZJ", "Chrome02.OZJ", "Shiny01.OZJ"})
    {
        put(root, std::string("Effect/") + name, solidOzj(8, 100, 100, 100));
    }
}

void writeMapEffectsMaps(const std::filesystem::path& root)
{
    writeMapFolder(root, forestMap());
    writeMapFolder(root, stormMap());
    writeMapFolder(root, castleMap());
    const std::vector<std::uint8_t> post = bmdFile(bmdBody(kitObject()), 10);
    // Seven files, Object01 to Object07, as many as the types stormMap places, all with the same
    // model bytes. The longest path has 21 characters, so it fits the buffer.
    for (int n = 1; n <= 7; ++n)
    {
        char path[32];
        std::snprintf(path, sizeof path, "Object11/Object%02d.bmd", n);
        put(root, path, post);
    }
    put(root, "Object11/KitObject.OZJ", solidOzj(4, 120, 120, 120));
}

} // namespace zq::testkit
