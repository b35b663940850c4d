// The demo map 0: tiles, a hill, a walled yard, a town square, a hole and a few placements.
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitObjects.hpp"
#include "tools/testkit/MapWriters.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zq::demodata
{

namespace
{

using Layout = DemoMapLayout;

constexpr int kSide = 256;
constexpr std::uint8_t kGrass = 0;
constexpr std::uint8_t kGrassDark = 1;
constexpr std::uint8_t kGround = 2;
constexpr std::uint8_t kWater = 5;
constexpr std::uint8_t kRock = 7;

std::size_t cell(int x, int y)
{
    return static_cast<std::size_t>(y * kSide + x);
}

bool inRange(int v, int low, int high)
{
    return v >= low && v <= high;
}

bool onYardWall(int x, int y)
{
    const bool alongX =
        (x == Layout::yardLow || x == Layout::yardHigh) && inRange(y, Layout::yardLow, Layout::yardHigh);
    const bool alongY =
        (y == Layout::yardLow || y == Layout::yardHigh) && inRange(x, Layout::yardLow, Layout::yardHigh);
    const bool gate = x == Layout::yardLow && inRange(y, Layout::gate - 1, Layout::gate + 1);
    return (alongX || alongY) && !gate;
}

// Distance of a cell from the hill's top, in cells.
float hillDistance(int x, int y)
{
    const auto dx = static_cast<float>(x - Layout::hillX);
    const auto dy = static_cast<float>(y - Layout::hillY);
    return std::sqrt(dx * dx + dy * dy);
}

// The map-0 object models the placements name, each a post in its own colour: trees, a bonfire, a street light,
// a fire light, a candle and the hidden fire of a light.
struct DemoObjectModel
{
    const char* name; // the model under Object1/ and its picture's stem
    float height;
    float halfWidth;
    std::array<std::uint8_t, 3> rgb;
};

constexpr DemoObjectModel kDemoObjectModels[] = {
    {"Tree01", 400.0f, 20.0f, {70, 50, 30}},      {"Tree02", 300.0f, 25.0f, {60, 45, 25}},
    {"Bonfire01", 40.0f, 40.0f, {90, 60, 40}},    {"StreetLight01", 250.0f, 8.0f, {60, 60, 70}},
    {"FireLight01", 200.0f, 10.0f, {80, 70, 60}}, {"Candle01", 30.0f, 4.0f, {230, 220, 200}},
    {"Light01", 10.0f, 5.0f, {255, 200, 100}},
};

void writeDemoObjectModels(const std::filesystem::path& folder)
{
    for (const DemoObjectModel& model : kDemoObjectModels)
    {
        testkit::KitObjectShape shape;
        shape.height = model.height;
        shape.halfWidth = model.halfWidth;
        shape.textureName = std::string(model.name) + ".jpg";
        const std::string stem = std::string("Object1/") + model.name;
        testkit::writeFile((folder / (stem + ".bmd")).string(),
                           testkit::bmdFile(testkit::bmdBody(testkit::kitObject(shape)), 10));
        testkit::writeFile((folder / (stem + ".OZJ")).string(),
                           testkit::solidOzj(8, model.rgb[0], model.rgb[1], model.rgb[2]));
    }
}

// The map's falling leaves: an olive leaf on a clear ground (their quads drop what is clear).
std::vector<std::uint8_t> leafPicture()
{
    constexpr int kSize = 16;
    std::vector<std::uint8_t> rgba;
    rgba.reserve(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            // An ellipse along the diagonal.
            const float u = (static_cast<float>(x + y) - 15.0f) / 15.0f;
            const float v = static_cast<float>(x - y) / 6.0f;
            const bool inside = u * u + v * v <= 1.0f;
            rgba.insert(rgba.end(), {110, 130, 40, static_cast<std::uint8_t>(inside ? 255 : 0)});
        }
    }
    return testkit::oztFromRgba(kSize, kSize, 32, rgba);
}

} // namespace

std::vector<std::uint8_t> demoMapAttributes()
{
    std::vector<std::uint8_t> attributes(static_cast<std::size_t>(kSide) * kSide, 0);
    for (int y = 0; y < kSide; ++y)
    {
        for (int x = 0; x < kSide; ++x)
        {
            std::uint8_t& cellBits = attributes[cell(x, y)];
            if (inRange(x, Layout::townLow, Layout::townHigh) && inRange(y, Layout::townLow, Layout::townHigh))
            {
                cellBits |= 0x01;
            }
            if (onYardWall(x, y))
            {
                cellBits |= 0x04;
            }
            if (inRange(x, Layout::holeLow, Layout::holeHigh) && inRange(y, Layout::holeLow, Layout::holeHigh))
            {
                cellBits |= 0x0C;
            }
        }
    }
    return attributes;
}

std::vector<testkit::MapObjectRecord> demoMapPlacements()
{
    std::vector<testkit::MapObjectRecord> placements;
    // Trees on the hill's foot; in town a bonfire, a street light, a fire light, a candle and the hidden fire of a
    // light; a pose box (a rest spot) in the yard.
    for (int k = 0; k < 6; ++k)
    {
        const float angle = static_cast<float>(k) * 1.0471976f;
        placements.push_back({static_cast<std::int16_t>(k % 2),
                              {(Layout::hillX + 36.0f * std::cos(angle)) * 100.0f,
                               (Layout::hillY + 36.0f * std::sin(angle)) * 100.0f, 0.0f},
                              {0.0f, 0.0f, static_cast<float>(k * 60)},
                              1.0f + 0.1f * static_cast<float>(k)});
    }
    placements.push_back({52, {125.5f * 100.0f, 125.5f * 100.0f, 0.0f}, {}, 1.0f});
    placements.push_back({90, {118.5f * 100.0f, 132.5f * 100.0f, 0.0f}, {0.0f, 0.0f, 90.0f}, 1.0f});
    placements.push_back({133, {150.5f * 100.0f, 150.5f * 100.0f, 0.0f}, {0.0f, 0.0f, 180.0f}, 1.0f});
    placements.push_back({50, {120.5f * 100.0f, 120.5f * 100.0f, 0.0f}, {}, 1.0f});
    placements.push_back({150, {130.5f * 100.0f, 121.5f * 100.0f, 0.0f}, {}, 1.0f});
    placements.push_back({130, {122.5f * 100.0f, 128.5f * 100.0f, 0.0f}, {}, 1.0f});
    return placements;
}

void writeDemoMap(const std::filesystem::path& folder)
{
    testkit::MapFolderSpec spec;
    spec.folderNumber = 1;
    spec.mapNumber = 0;
    spec.layer1.assign(testkit::kMapCellCount, kGrass);
    spec.layer2.assign(testkit::kMapCellCount, kGrassDark);
    spec.alpha.assign(testkit::kMapCellCount, 0);
    spec.attributes = demoMapAttributes();
    spec.heightBytes.assign(testkit::kMapCellCount, 0);
    spec.lightRgb.assign(testkit::kMapCellCount * 3, 0);

    for (int y = 0; y < kSide; ++y)
    {
        for (int x = 0; x < kSide; ++x)
        {
            const std::size_t i = cell(x, y);
            // Gentle ripples, a round hill with a rocky top.
            const float ripple =
                6.0f + 4.0f * std::sin(static_cast<float>(x) * 0.11f) * std::cos(static_cast<float>(y) * 0.07f);
            const float d = hillDistance(x, y);
            const float hill =
                d < Layout::hillRadius ? 180.0f * (0.5f + 0.5f * std::cos(d / Layout::hillRadius * 3.14159265f)) : 0.0f;
            spec.heightBytes[i] = static_cast<std::uint8_t>(ripple + hill);
            spec.alpha[i] =
                static_cast<std::uint8_t>(127.5f + 127.5f * std::sin(static_cast<float>(x + 2 * y) * 0.05f));
            if (d < 6.0f)
            {
                spec.layer1[i] = kRock;
            }

            const bool town =
                inRange(x, Layout::townLow, Layout::townHigh) && inRange(y, Layout::townLow, Layout::townHigh);
            const bool yard =
                inRange(x, Layout::yardLow, Layout::yardHigh) && inRange(y, Layout::yardLow, Layout::yardHigh);
            const bool hole =
                inRange(x, Layout::holeLow, Layout::holeHigh) && inRange(y, Layout::holeLow, Layout::holeHigh);
            if (town || yard)
            {
                spec.layer1[i] = kGround;
                spec.alpha[i] = 0;
            }
            if (onYardWall(x, y))
            {
                spec.layer1[i] = kRock;
            }
            if (hole)
            {
                spec.layer1[i] = kWater;
            }

            // Warm daylight, a little darker inside the yard's walls.
            const float shade = yard ? 0.8f : 1.0f;
            spec.lightRgb[i * 3 + 0] = static_cast<std::uint8_t>(235.0f * shade);
            spec.lightRgb[i * 3 + 1] = static_cast<std::uint8_t>(228.0f * shade);
            spec.lightRgb[i * 3 + 2] = static_cast<std::uint8_t>(210.0f * shade);
        }
    }

    spec.objects = demoMapPlacements();

    spec.tiles = {{kGrass, {{70, 130, 50}}},
                  {kGrassDark, {{50, 100, 40}}},
                  {kGround, {{140, 115, 80}}},
                  {kWater, {{40, 70, 130}}},
                  {kRock, {{110, 110, 105}}}};
    spec.grass = {0, 1}; // blades on the grass tiles only; the town and the yard stay bare
    testkit::writeMapFolder(folder, spec);
    testkit::writeFile((folder / "World1/leaf01.OZT").string(), leafPicture());
    writeDemoObjectModels(folder);
}

} // namespace zq::demodata
