// What the launcher's background world needs beyond the game's demo: the maps 3 and 2, stand-ins for the place
// characters and the places' sounds.
#include "tools/demodata/DemoArt.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/demodata/DemoFiles.hpp"
#include "tools/demodata/DemoMapGrid.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitObjects.hpp"
#include "tools/testkit/KitProps.hpp"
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

using mapgrid::cell;
using mapgrid::kSide;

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

// The NPC models of the place characters that the game's demo does not carry: people in robes or trousers, each
// dressed in its own colour (those built of human parts: writeDemoNpcParts).
struct PlaceNpc
{
    const char* path;
    const char* texture;
    float robe;
    Rgba cloth;
};

constexpr std::array<PlaceNpc, 11> kPlaceNpcs{{
    {"NPC/Duskhold02.bmd", "PlaceDusk", 0.0f, {60, 60, 70, 255}},
    {"NPC/DevilNpc01.bmd", "PlaceDevil", 66.0f, {120, 20, 30, 255}},
    {"NPC/MixNpc01.bmd", "PlaceMix", 56.0f, {60, 130, 120, 255}},
    {"NPC/Storage01.bmd", "PlaceStorage", 0.0f, {130, 100, 60, 255}},
    {"NPC/SnowMerchant01.bmd", "PlaceSnowMerchant", 40.0f, {200, 200, 215, 255}},
    {"NPC/SnowWizard01.bmd", "PlaceSnowWizard", 70.0f, {60, 100, 190, 255}},
    {"NPC/SnowSmith01.bmd", "PlaceSnowSmith", 0.0f, {90, 70, 50, 255}},
    {"NPC/Sevina01.bmd", "PlaceSevina", 62.0f, {210, 170, 60, 255}},
    {"NPC/Master01.bmd", "PlaceMaster", 66.0f, {40, 40, 50, 255}},
    {"NPC/ElfWizard01.bmd", "PlaceElfWizard", 64.0f, {60, 150, 80, 255}},
    {"NPC/ElfMerchant01.bmd", "PlaceElfMerchant", 30.0f, {150, 120, 70, 255}},
}};

using demofiles::write;

} // namespace

void writeDemoPlaces(const std::filesystem::path& folder)
{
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
    // Its grass lets leaves fall, as the town's does; without their picture they would fall as white squares.
    write(folder, "World4/leaf01.OZT", demoLeafPicture());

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
    // What falls there is snow: flakes on a clear ground, and big ones drawn added onto the view (black vanishes).
    Picture flake(16, 16);
    flake.ellipse(8, 8, 5.5f, 5.5f, Rgba{240, 246, 255, 255});
    write(folder, "World3/leaf01.OZT", oztOf(flake));
    Picture bigFlake(32, 32, Rgba{0, 0, 0, 255});
    for (const float turn : {0.0f, 1.047f, 2.094f})
    {
        const Point tip{16 + 13 * std::cos(turn), 16 + 13 * std::sin(turn)};
        bigFlake.line({32 - tip.x, 32 - tip.y}, tip, 2.5f, Rgba{230, 240, 255, 255});
    }
    write(folder, "World3/leaf02.OZJ", ozjOf(bigFlake));

    // The place characters at the catalog's paths (the types 247 and 249 wear the player body; 236 is the town's
    // archer of writeDemoBodies).
    std::uint32_t seed = 500;
    for (const PlaceNpc& npc : kPlaceNpcs)
    {
        writeCreature(folder, npc.path, npc.texture, personShape(npc.robe),
                      {{226, 190, 160, 255}, npc.cloth, {50, 40, 34, 255}, {70, 90, 60, 255}, CreatureFace::Person},
                      seed++);
    }
    writeDemoNpcParts(folder);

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
