// What the launcher's background world needs beyond the game's demo: the pivot object on map 0, the maps 3
// and 2, stand-ins for the place characters and the places' sounds.
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitMonsterPosts.hpp"
#include "tools/testkit/KitObjects.hpp"
#include "tools/testkit/SoundWriters.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace zq::demodata
{

namespace
{

constexpr int kSide = 256;

std::size_t cell(int x, int y)
{
    return static_cast<std::size_t>(y * kSide + x);
}

struct PlaceMap
{
    std::int32_t folderNumber;
    std::uint8_t mapNumber;
    std::array<std::uint8_t, 3> base;    // tile 0
    std::array<std::uint8_t, 3> blended; // tile 1, blended over it in waves
    std::array<std::uint8_t, 3> path;    // tile 2, the paths
    std::array<std::uint8_t, 3> light;
    bool grass;
    std::function<float(int, int)> height; // in height bytes (x 1.5 world units)
    std::function<bool(int, int)> onPath;
};

void writePlaceMap(const std::filesystem::path& folder, const PlaceMap& place)
{
    testkit::MapFolderSpec spec;
    spec.folderNumber = place.folderNumber;
    spec.mapNumber = place.mapNumber;
    spec.layer1.assign(testkit::kMapCellCount, 0);
    spec.layer2.assign(testkit::kMapCellCount, 1);
    spec.alpha.assign(testkit::kMapCellCount, 0);
    spec.attributes.assign(testkit::kMapCellCount, 0);
    spec.heightBytes.assign(testkit::kMapCellCount, 0);
    spec.lightRgb.assign(testkit::kMapCellCount * 3, 0);
    for (int y = 0; y < kSide; ++y)
    {
        for (int x = 0; x < kSide; ++x)
        {
            const std::size_t i = cell(x, y);
            spec.heightBytes[i] = static_cast<std::uint8_t>(std::clamp(place.height(x, y), 0.0f, 255.0f));
            spec.alpha[i] =
                static_cast<std::uint8_t>(127.5f + 127.5f * std::sin(static_cast<float>(2 * x - y) * 0.06f));
            if (place.onPath(x, y))
            {
                spec.layer1[i] = 2;
                spec.alpha[i] = 0;
            }
            for (std::size_t c = 0; c < 3; ++c)
            {
                spec.lightRgb[i * 3 + c] = place.light[c];
            }
        }
    }
    spec.tiles = {{0, place.base}, {1, place.blended}, {2, place.path}};
    if (place.grass)
    {
        spec.grass = {0};
    }
    testkit::writeMapFolder(folder, spec);
}

// The NPC models of the place characters that the game's demo does not carry, each a kit post of its own
// height; the human parts some of them wear are left out.
constexpr std::array<std::pair<const char*, float>, 13> kPlaceNpcs{{
    {"NPC/Female01.bmd", 150.0f},
    {"NPC/Duskhold02.bmd", 190.0f},
    {"NPC/DevilNpc01.bmd", 170.0f},
    {"NPC/Man01.bmd", 165.0f},
    {"NPC/MixNpc01.bmd", 155.0f},
    {"NPC/Storage01.bmd", 160.0f},
    {"NPC/SnowMerchant01.bmd", 160.0f},
    {"NPC/SnowWizard01.bmd", 175.0f},
    {"NPC/SnowSmith01.bmd", 170.0f},
    {"NPC/Sevina01.bmd", 165.0f},
    {"NPC/Master01.bmd", 180.0f},
    {"NPC/ElfWizard01.bmd", 170.0f},
    {"NPC/ElfMerchant01.bmd", 160.0f},
}};

void write(const std::filesystem::path& folder, const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    testkit::writeFile((folder / path).string(), bytes);
}

} // namespace

void writeDemoPlaces(const std::filesystem::path& folder)
{
    // Map 0 again with the pivot of the first camera keys: a waterspout in the town square.
    std::vector<testkit::MapObjectRecord> placements = demoMapPlacements();
    placements.push_back({105, {kDemoPivotX, kDemoPivotY, 0.0f}, {}, 1.0f});
    write(folder, "World1/EncTerrain1.obj", testkit::mapObjectsFile(0, placements));
    testkit::KitObjectShape spout;
    spout.height = 180.0f;
    spout.halfWidth = 30.0f;
    spout.textureName = "Waterspout01.jpg";
    write(folder, "Object1/Waterspout01.bmd", testkit::bmdFile(testkit::bmdBody(testkit::kitObject(spout)), 10));
    write(folder, "Object1/Waterspout01.OZJ", testkit::solidOzj(8, 150, 170, 190));

    // Map 3: a green valley with a ridge in the north and paths through the camp around (180, 110).
    writePlaceMap(folder, {4,
                           3,
                           {60, 120, 45},
                           {90, 140, 60},
                           {130, 105, 70},
                           {230, 235, 215},
                           true,
                           [](int x, int y)
                           {
                               const float ridge = y > 150 ? static_cast<float>(y - 150) * 1.5f : 0.0f;
                               return 10.0f +
                                      8.0f * std::sin(static_cast<float>(x) * 0.09f) *
                                          std::cos(static_cast<float>(y) * 0.05f) +
                                      ridge;
                           },
                           [](int x, int y) { return std::abs(x - 180) <= 1 || std::abs(y - 112) <= 1; }});

    // Map 2: a snowfield, rising to the east, with trodden paths around the village near (210, 45).
    writePlaceMap(
        folder, {3,
                 2,
                 {225, 230, 240},
                 {190, 205, 225},
                 {160, 160, 170},
                 {210, 220, 255},
                 false,
                 [](int x, int y)
                 { return 20.0f + static_cast<float>(x) * 0.2f + 6.0f * std::sin(static_cast<float>(x + y) * 0.08f); },
                 [](int x, int y) { return std::abs(x - 212) <= 1 || std::abs(y - 45) <= 1; }});

    // The place characters: kit posts at the catalog's paths (the types 247 and 249 wear the player body).
    for (const auto& [path, height] : kPlaceNpcs)
    {
        write(folder, path,
              testkit::bmdFile(testkit::bmdBody(testkit::kitMonsterPost(height, "KitMonsterPost.jpg")), 10));
    }
    write(folder, "Skill/Skeleton02.bmd",
          testkit::bmdFile(testkit::bmdBody(testkit::kitMonsterPost(170.0f, "KitMonsterPost.jpg")), 10));
    write(folder, "Skill/KitMonsterPost.OZJ", testkit::solidOzj(8, 200, 200, 190));

    // The places' music and the wind that loops behind them.
    write(folder, "Music/Zudir.mp3", testkit::silentMp3(200));
    write(folder, "Music/Zezodu.mp3", testkit::silentMp3(200));
    write(folder, "Sound/aWind.wav", testkit::toneWav(90.0, 1.0, 2000));
}

void writeDemoLauncherData(const std::filesystem::path& folder)
{
    writeDemoData(folder);
    writeDemoPlaces(folder);
}

} // namespace zq::demodata
