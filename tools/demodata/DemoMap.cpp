// The demo map 0: tiles, a hill, a walled yard, a town square, a hole and a few placements, and the cells the
// placements close.
#include "tools/demodata/DemoArt.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/demodata/DemoMapGrid.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitObjects.hpp"
#include "tools/testkit/KitProps.hpp"
#include "tools/testkit/MapWriters.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zq::demodata
{

namespace
{

using Layout = DemoMapLayout;

using mapgrid::kSide;
constexpr std::uint8_t kGrass = 0;
constexpr std::uint8_t kGrassDark = 1;
constexpr std::uint8_t kGround = 2;
constexpr std::uint8_t kWater = 5;
constexpr std::uint8_t kRock = 7;

using mapgrid::cell;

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

// The map-0 object models the placements name, each made of boxes with a picture of four materials (top left,
// top right, bottom left, bottom right): trees, a bonfire, a street light, a fire light, a candle, a light (a hidden
// fire), a house's lower and upper parts and the hedge behind it, a fence, a gate, the portal to the second map, the
// fountain in the square and the yard's low stone wall. Bones past the first sit where the object's fire or lamp is.
struct DemoObjectModel
{
    std::int16_t type; // the object type whose model it is on map 0
    const char* name;  // the model under Object1/ and its picture's stem
    std::vector<testkit::KitPropBox> boxes;
    int boneCount;
    Vec3 flame;
    std::array<Rgba, 4> materials;
};

using MapBox = testkit::KitPropBox;
constexpr float kTurn = 3.14159265f;

// The trees' models: a trunk and crowns of leaves up to a little above their height, as wide as twice the crown.
struct TreeSize
{
    float height;
    float crown;
};
constexpr TreeSize kTree01{400, 110};
constexpr TreeSize kTree02{300, 90};

std::vector<MapBox> tree(TreeSize size)
{
    const float height = size.height;
    const float crown = size.crown;
    std::vector<MapBox> boxes{{{-14, -14, 0}, {14, 14, height * 0.55f}, 0}};
    // Crowns of leaves, smaller towards the top, each turned a little.
    for (int k = 0; k < 4; ++k)
    {
        const float f = static_cast<float>(k);
        const float r = crown * (1.0f - 0.2f * f);
        const float z = height * (0.4f + 0.15f * f);
        boxes.push_back({{-r, -r, z}, {r, r, z + height * 0.2f}, k % 2 == 0 ? 1 : 3, {0, 0, f * kTurn / 7.0f}});
    }
    return boxes;
}

std::vector<MapBox> bonfire()
{
    std::vector<MapBox> boxes;
    for (int k = 0; k < 6; ++k)
    {
        const float a = static_cast<float>(k) * kTurn / 3.0f;
        boxes.push_back(
            {{30 * std::cos(a) - 8, 30 * std::sin(a) - 8, 0}, {30 * std::cos(a) + 8, 30 * std::sin(a) + 8, 12}, 2});
    }
    for (int k = 0; k < 3; ++k)
    {
        boxes.push_back({{-26, -4, 4}, {26, 4, 12}, 0, {0, 0.3f, static_cast<float>(k) * kTurn / 3.0f}});
    }
    return boxes;
}

std::vector<MapBox> streetLight()
{
    return {{{-12, -12, 0}, {12, 12, 14}, 2},
            {{-4, -4, 14}, {4, 4, 230}, 2},
            {{-12, -12, 228}, {12, 12, 252}, 1},
            {{-14, -14, 252}, {14, 14, 258}, 2}};
}

std::vector<MapBox> fireLight()
{
    return {{{-10, -10, 0}, {10, 10, 14}, 2},
            {{-4, -4, 14}, {4, 4, 170}, 0},
            {{-16, -16, 170}, {16, 16, 184}, 2},
            {{-12, -12, 184}, {12, 12, 196}, 1}};
}

std::vector<MapBox> candle()
{
    return {{{-5, -5, 0}, {5, 5, 24}, 3}, {{-1, -1, 24}, {1, 1, 30}, 1}};
}

std::vector<MapBox> hiddenLight()
{
    return {{{-5, -5, 0}, {5, 5, 10}, 1}};
}

// A house's cells beside its middle along x and y.
constexpr int kHouseCellsX = 3;
constexpr int kHouseCellsY = 2;
// The hedge behind a house (north and west of it, away from the camera) is this many cells deep.
constexpr int kHedgeCells = 2;

// A town house's walls run through the middles of its outer cells (see DemoHouse), the door's gap in the front.
constexpr float kHouseHalfWidth = 300.0f;
constexpr float kHouseHalfDepth = 200.0f;
constexpr float kHouseWall = 12.0f; // half a wall's thickness
constexpr float kHouseDoor = 50.0f; // half the door's width
constexpr float kHouseLowerTop = 100.0f;
// The eaves stand low enough that a hero a cell behind a house still shows his head and shoulders over them
// from the camera above and behind him.
constexpr float kHouseEaves = 230.0f;

// The four walls of a house between two heights, each `grow` thicker on either side, the front in two pieces
// beside the door's gap.
void houseWalls(std::vector<MapBox>& boxes, float low, float high, float grow, int quarter)
{
    const float w = kHouseHalfWidth + kHouseWall + grow;
    const float d = kHouseHalfDepth;
    const float t = kHouseWall + grow;
    boxes.push_back({{-w, d - t, low}, {w, d + t, high}, quarter});
    boxes.push_back({{-w, -d, low}, {-w + 2 * t, d, high}, quarter});
    boxes.push_back({{w - 2 * t, -d, low}, {w, d, high}, quarter});
    boxes.push_back({{-w, -d - t, low}, {-kHouseDoor, -d + t, high}, quarter});
    boxes.push_back({{kHouseDoor, -d - t, low}, {w, -d + t, high}, quarter});
}

// A house's lower part, which stays while the hero is inside: a stone footing and low plaster walls.
std::vector<MapBox> houseLower()
{
    std::vector<MapBox> boxes;
    houseWalls(boxes, 0, 30, 6, 2);
    houseWalls(boxes, 30, kHouseLowerTop, 0, 0);
    return boxes;
}

// A house's upper part, which fades while the hero is inside: the walls' rest with a timber band, the door's frame,
// windows, a pitched roof along x and a chimney.
std::vector<MapBox> houseUpper()
{
    const float d = kHouseHalfDepth;
    const float t = kHouseWall;
    std::vector<MapBox> boxes;
    houseWalls(boxes, kHouseLowerTop, kHouseEaves, 0, 0);
    houseWalls(boxes, 190, 200, 3, 3);
    boxes.push_back({{-kHouseDoor, -d - t, 200}, {kHouseDoor, -d + t, kHouseEaves}, 0});
    boxes.push_back({{-kHouseDoor - 10, -d - t - 3, 30}, {-kHouseDoor, -d + t + 3, 210}, 3});
    boxes.push_back({{kHouseDoor, -d - t - 3, 30}, {kHouseDoor + 10, -d + t + 3, 210}, 3});
    boxes.push_back({{-kHouseDoor - 10, -d - t - 3, 200}, {kHouseDoor + 10, -d + t + 3, 212}, 3});
    for (const float side : {-1.0f, 1.0f})
    {
        const float y = side * (d + t + 2);
        boxes.push_back({{-220, y - 2, 115}, {-140, y + 2, 175}, 1});
        boxes.push_back({{140, y - 2, 115}, {220, y + 2, 175}, 1});
        const float x = side * (kHouseHalfWidth + t + 2);
        boxes.push_back({{x - 2, -40, 115}, {x + 2, 40, 175}, 1});
    }
    // Each half of the roof runs from its eave (30 past the wall, at the walls' top) up to the ridge, less steep
    // than the camera looks down.
    constexpr float kEave = 30.0f;
    constexpr float kRise = 150.0f;
    const float run = d + kEave;
    const float slope = std::atan2(kRise, run);
    const float half = std::sqrt(run * run + kRise * kRise) / 2.0f + 6.0f;
    for (const float side : {-1.0f, 1.0f})
    {
        const float y = side * run / 2.0f;
        const float z = kHouseEaves + kRise / 2.0f;
        boxes.push_back({{-kHouseHalfWidth - kEave, y - half, z - 8},
                         {kHouseHalfWidth + kEave, y + half, z + 8},
                         3,
                         {-side * slope, 0, 0}});
    }
    boxes.push_back({{160, 40, kHouseEaves}, {210, 90, 420}, 2});
    return boxes;
}

// The hedge behind a house, around its middle cell: two cells deep along its back (north) and its west side, so
// that the hero never stands where the house would hide him from the camera.
std::vector<MapBox> houseHedge()
{
    constexpr float kOuter = (kHouseCellsX + kHedgeCells) * 100.0f + 50.0f;
    constexpr float kBack = (kHouseCellsY + kHedgeCells) * 100.0f + 50.0f;
    constexpr float kInnerX = kHouseCellsX * 100.0f + 50.0f;
    constexpr float kInnerY = kHouseCellsY * 100.0f + 50.0f;
    std::vector<MapBox> boxes{{{-kOuter, kInnerY, 0}, {kInnerX, kBack, 90}, 1},
                              {{-kOuter, -kInnerY, 0}, {-kInnerX, kInnerY, 90}, 1}};
    // Rounded tops: a row of turned bushes on each.
    for (float x = -kOuter + 50; x < kInnerX; x += 100)
    {
        boxes.push_back({{x - 45, kInnerY + 20, 70}, {x + 45, kBack - 20, 120}, 3, {0, 0, 0.3f}});
    }
    for (float y = -kInnerY + 50; y < kInnerY; y += 100)
    {
        boxes.push_back({{-kOuter + 20, y - 45, 70}, {-kInnerX - 20, y + 45, 120}, 3, {0, 0, 0.3f}});
    }
    return boxes;
}

// A fence of two cells along x: three posts and two rails.
std::vector<MapBox> fence()
{
    std::vector<MapBox> boxes;
    for (const float x : {-100.0f, 0.0f, 100.0f})
    {
        boxes.push_back({{x - 6, -6, 0}, {x + 6, 6, 110}, 0});
    }
    boxes.push_back({{-100, -3, 40}, {100, 3, 52}, 0});
    boxes.push_back({{-100, -3, 80}, {100, 3, 92}, 0});
    return boxes;
}

// A gate over three cells along x: capped stone posts in the wall's cells beside the gap and two open wooden wings
// as high as the fences. The camera looks slantwise across the wall, so taller posts or a beam overhead would hide a
// hero on the ground in front of the gap, which cannot be closed as the ground behind a house is. The gate's two fires
// burn 150 units in front of the gap's ends, 140 up, where four cells meet: each in the bowl of a brazier on a foot
// narrow enough to leave those cells to a hero who stands in them. Its feet closing them made the way round the yard
// too long for the path finder to find from the yard's far side.
constexpr std::int16_t kYardGateType = 55;
std::vector<MapBox> gate()
{
    constexpr float kGap = 150.0f; // half the three free cells
    constexpr float kPost = 60.0f;
    constexpr float kPostTop = 140.0f;
    constexpr float kCap = 8.0f; // how far a cap stands out
    constexpr float kWingTop = 110.0f;
    constexpr float kFireFront = -150.0f;
    std::vector<MapBox> boxes{
        {{-kGap - kPost, -kPost / 2, 0}, {-kGap, kPost / 2, kPostTop}, 2},
        {{kGap, -kPost / 2, 0}, {kGap + kPost, kPost / 2, kPostTop}, 2},
        {{-kGap - kPost - kCap, -kPost / 2 - kCap, kPostTop}, {-kGap + kCap, kPost / 2 + kCap, kPostTop + 15}, 2},
        {{kGap - kCap, -kPost / 2 - kCap, kPostTop}, {kGap + kPost + kCap, kPost / 2 + kCap, kPostTop + 15}, 2},
        {{-kGap, -90, 0}, {-kGap + 10, 0, kWingTop}, 0},
        {{kGap - 10, -90, 0}, {kGap, 0, kWingTop}, 0}};
    for (const float x : {-kGap, kGap})
    {
        boxes.push_back({{x - 16, kFireFront - 16, 0}, {x + 16, kFireFront + 16, 20}, 2});
        boxes.push_back({{x - 5, kFireFront - 5, 20}, {x + 5, kFireFront + 5, 126}, 3});
        boxes.push_back({{x - 16, kFireFront - 16, 126}, {x + 16, kFireFront + 16, 140}, 3});
    }
    return boxes;
}

// The ground behind the portal (west of its pane, away from the camera, and further north, where the camera's line
// runs) where its pane and arch would hide a hero: the portal's stone bank closes those cells, as the hedges behind
// the houses do. The pillars' own cells are closed too.
constexpr int kPortalBankLowX = Layout::valeGateX - 3;
constexpr int kPortalBankHighX = Layout::valeGateX - 1;
constexpr int kPortalBankLowY = Layout::valeGateY - 1;
constexpr int kPortalBankHighY = Layout::valeGateY + 3;
constexpr int kPortalPillarCells = 2; // from the pane's middle cell along y

bool closedByPortal(int x, int y)
{
    const bool bank = inRange(x, kPortalBankLowX, kPortalBankHighX) && inRange(y, kPortalBankLowY, kPortalBankHighY);
    const bool pillar = x == Layout::valeGateX && std::abs(y - Layout::valeGateY) == kPortalPillarCells;
    return bank || pillar;
}

// The portal to the second map over three cells along x (placed turned, along y): two stone pillars under an arch
// with a keystone, between them a pane of light the hero walks through, and behind them the bank.
std::vector<MapBox> portal()
{
    // The bank's edges in the portal's own turn: its x runs along the map's y, its y towards the map's -x.
    constexpr float kLeft = (kPortalBankLowY - Layout::valeGateY - 0.5f) * 100.0f;
    constexpr float kRight = (kPortalBankHighY - Layout::valeGateY + 0.5f) * 100.0f;
    constexpr float kNear = (Layout::valeGateX - kPortalBankHighX - 0.5f) * 100.0f;
    constexpr float kFar = (Layout::valeGateX - kPortalBankLowX + 0.5f) * 100.0f;
    return {{{-190, -40, 0}, {-120, 40, 330}, 0},
            {{120, -40, 0}, {190, 40, 330}, 0},
            {{-200, -50, 0}, {-110, 50, 30}, 2},
            {{110, -50, 0}, {200, 50, 30}, 2},
            {{-220, -50, 330}, {220, 50, 380}, 0},
            {{-40, -55, 370}, {40, 55, 420}, 3},
            {{-120, -6, 0}, {120, 6, 330}, 1},
            {{kLeft + 10, kNear + 10, 0}, {kRight - 10, kFar - 10, 80}, 2},
            {{kLeft + 20, kNear + 20, 80}, {kRight - 20, kFar - 20, 95}, 0}};
}

// The fountain in the square, the pivot the launcher's first camera keys turn about: a stone basin with water, a
// pillar and a bowl that spills.
constexpr std::int16_t kFountainType = 105;
std::vector<MapBox> fountain()
{
    return {{{-90, -90, 0}, {90, -70, 40}, 0},   {{-90, 70, 0}, {90, 90, 40}, 0},     {{-90, -70, 0}, {-70, 70, 40}, 0},
            {{70, -70, 0}, {90, 70, 40}, 0},     {{-70, -70, 0}, {70, 70, 30}, 1},    {{-14, -14, 0}, {14, 14, 140}, 0},
            {{-40, -40, 130}, {40, 40, 146}, 0}, {{-34, -34, 140}, {34, 34, 148}, 1}, {{-6, -6, 146}, {6, 6, 180}, 3}};
}

// A piece of the yard's low stone wall along x, as long as a cell: a footing, the wall and a cap, as high as the
// fences of its west side, so that it hides no hero on the ground behind it from the camera.
constexpr std::int16_t kYardWallType = 69;
std::vector<MapBox> yardWall()
{
    return {{{-50, -22, 0}, {50, 22, 18}, 2}, {{-50, -16, 18}, {50, 16, 96}, 0}, {{-52, -20, 96}, {52, 20, 108}, 1}};
}

// A cask behind each town NPC, where its body would hide a hero: staves in an octagon, two iron hoops and a lid, low
// enough to hide no one behind it.
constexpr std::int16_t kCaskType = 151;
std::vector<MapBox> cask()
{
    std::vector<MapBox> boxes;
    for (const float turn : {0.0f, kTurn / 4.0f})
    {
        boxes.push_back({{-26, -26, 0}, {26, 26, 70}, 0, {0, 0, turn}});
        for (const float z : {12.0f, 52.0f})
        {
            boxes.push_back({{-28, -28, z}, {28, 28, z + 5}, 1, {0, 0, turn}});
        }
        boxes.push_back({{-22, -22, 70}, {22, 22, 74}, 3, {0, 0, turn}});
    }
    return boxes;
}

const std::vector<DemoObjectModel>& demoObjectModels()
{
    const std::array<Rgba, 4> wood{{{110, 76, 44, 255}, {60, 130, 50, 255}, {120, 120, 116, 255}, {40, 100, 40, 255}}};
    const std::array<Rgba, 4> lamp{{{110, 76, 44, 255}, {255, 220, 140, 255}, {70, 70, 80, 255}, {250, 240, 220, 255}}};
    const std::array<Rgba, 4> home{
        {{222, 210, 180, 255}, {150, 190, 220, 255}, {124, 120, 112, 255}, {120, 60, 40, 255}}};
    static const std::vector<DemoObjectModel> models{
        {0, "Tree01", tree(kTree01), 1, {}, wood},
        {1,
         "Tree02",
         tree(kTree02),
         1,
         {},
         {{{96, 66, 40, 255}, {90, 140, 50, 255}, {120, 120, 116, 255}, {70, 120, 40, 255}}}},
        {52,
         "Bonfire01",
         bonfire(),
         2,
         {0, 0, 20},
         {{{100, 66, 36, 255}, {250, 160, 60, 255}, {110, 110, 108, 255}, {60, 50, 40, 255}}}},
        {90, "StreetLight01", streetLight(), 2, {0, 0, 240}, lamp},
        {50, "FireLight01", fireLight(), 2, {0, 0, 196}, lamp},
        {150, "Candle01", candle(), 2, {0, 0, 30}, lamp},
        {130, "Light01", hiddenLight(), 2, {0, 0, 10}, lamp},
        {121, "HouseWall01", houseLower(), 1, {}, home},
        {125, "HouseWall05", houseUpper(), 1, {}, home},
        {127, "HouseEtc01", houseHedge(), 1, {}, wood},
        {81, "Fence01", fence(), 1, {}, wood},
        {kYardGateType,
         "DoungeonGate01",
         gate(),
         1,
         {},
         {{{110, 76, 44, 255}, {60, 130, 50, 255}, {132, 128, 120, 255}, {120, 60, 40, 255}}}},
        {68,
         "SteelDoor01",
         portal(),
         1,
         {},
         {{{150, 146, 160, 255}, {120, 190, 255, 255}, {90, 86, 100, 255}, {230, 190, 70, 255}}}},
        {kFountainType,
         "Waterspout01",
         fountain(),
         1,
         {},
         {{{150, 146, 138, 255}, {70, 120, 190, 255}, {138, 134, 126, 255}, {200, 225, 250, 255}}}},
        {kYardWallType,
         "StoneWall01",
         yardWall(),
         1,
         {},
         {{{132, 128, 120, 255}, {150, 146, 138, 255}, {104, 100, 94, 255}, {120, 116, 108, 255}}}},
        {kCaskType,
         "Beer01",
         cask(),
         1,
         {},
         {{{128, 88, 50, 255}, {70, 70, 78, 255}, {96, 64, 36, 255}, {150, 110, 66, 255}}}},
    };
    return models;
}

// Four materials in quarters, each with its grain and a few lines (planks, leaves, stones).
Picture objectPicture(const std::array<Rgba, 4>& m, std::uint32_t seed)
{
    Picture p(64, 64);
    p.fillRect(0, 0, 32, 32, m[0]);
    p.fillRect(32, 0, 32, 32, m[1]);
    p.fillRect(0, 32, 32, 32, m[2]);
    p.fillRect(32, 32, 32, 32, m[3]);
    p.grain(0, 0, 64, 64, 0.18f, seed);
    for (float y = 4; y < 32; y += 7)
    {
        p.fillRect(0, y, 32, 1, shade(m[0], 0.75f));
    }
    for (float y = 38; y < 64; y += 9)
    {
        p.fillRect(0, y, 32, 1, shade(m[2], 0.7f));
    }
    return p;
}

void writeDemoObjectModels(const std::filesystem::path& folder)
{
    std::uint32_t seed = 40;
    for (const DemoObjectModel& model : demoObjectModels())
    {
        const std::string stem = std::string("Object1/") + model.name;
        writeDemoModel(
            folder, stem + ".bmd",
            testkit::kitProp(model.boxes, std::string(model.name) + ".jpg", 1, 1, model.boneCount, model.flame));
        testkit::writeFile((folder / (stem + ".OZJ")).string(), ozjOf(objectPicture(model.materials, seed++)));
    }
}

constexpr std::array<DemoHouse, 3> kHouses{{{120, 140}, {150, 137}, {111, 126}}};

// A tree of map 0: its model (0 Tree01, 1 Tree02), its trunk's place in cells, its turn and its scale.
struct DemoTree
{
    std::int16_t type;
    float x;
    float y;
    float yaw;
    float scale;
};

// Six trees on the hill's foot, then north of the square, where the launcher's camera looks over the town as it
// flies in, tall trees along the square's edge, and beyond them a house.
constexpr std::size_t kHillTrees = 6;

const std::vector<DemoTree>& demoTrees()
{
    static const std::vector<DemoTree> trees = []
    {
        std::vector<DemoTree> list;
        for (int k = 0; k < static_cast<int>(kHillTrees); ++k)
        {
            const float angle = static_cast<float>(k) * 1.0471976f;
            list.push_back({static_cast<std::int16_t>(k % 2), Layout::hillX + 36.0f * std::cos(angle),
                            Layout::hillY + 36.0f * std::sin(angle), static_cast<float>(k * 60),
                            1.0f + 0.1f * static_cast<float>(k)});
        }
        list.push_back({0, 137.5f, 137.5f, 20.0f, 2.5f});
        list.push_back({1, 131.5f, 137.5f, 50.0f, 2.5f});
        list.push_back({0, 135.5f, 140.5f, 40.0f, 2.2f});
        return list;
    }();
    return trees;
}

// The height byte of a cell: gentle ripples, a round hill with a rocky top.
std::uint8_t heightByte(int x, int y)
{
    const float ripple =
        6.0f + 4.0f * std::sin(static_cast<float>(x) * 0.11f) * std::cos(static_cast<float>(y) * 0.07f);
    const float d = hillDistance(x, y);
    const float hill =
        d < Layout::hillRadius ? 180.0f * (0.5f + 0.5f * std::cos(d / Layout::hillRadius * 3.14159265f)) : 0.0f;
    return static_cast<std::uint8_t>(ripple + hill);
}

// The ground's height at a cell's middle, where the client reads it between the four heights around it.
float groundAt(int x, int y)
{
    const auto h = [](int cx, int cy) { return static_cast<float>(heightByte(cx % kSide, cy % kSide)) * 1.5f; };
    return (h(x, y) + h(x + 1, y) + h(x, y + 1) + h(x + 1, y + 1)) / 4.0f;
}

// A box of a placed object where it stands: its middle, its axes (of unit length) and its half sizes along them.
struct PlacedBox
{
    Vec3 centre;
    std::array<Vec3, 3> axes;
    std::array<float, 3> half;
};

// The box's own turn (x, then y, then z, as the kit props turn a box about its middle) and the placement's yaw.
Vec3 turnedBy(Vec3 v, Vec3 turn, float yawDegrees)
{
    const auto about = [](float a, float b, float angle) {
        return std::pair{a * std::cos(angle) - b * std::sin(angle), a * std::sin(angle) + b * std::cos(angle)};
    };
    std::tie(v.y, v.z) = about(v.y, v.z, turn.x);
    std::tie(v.z, v.x) = about(v.z, v.x, turn.y);
    std::tie(v.x, v.y) = about(v.x, v.y, turn.z);
    std::tie(v.x, v.y) = about(v.x, v.y, yawDegrees * kTurn / 180.0f);
    return v;
}

// The boxes of a placement's model where the client draws them: turned by the placement's yaw, scaled and moved.
std::vector<PlacedBox> placedBoxes(const testkit::MapObjectRecord& placement, std::span<const MapBox> boxes)
{
    std::vector<PlacedBox> placed;
    for (const MapBox& box : boxes)
    {
        const Vec3 middle = (box.low + box.high) * 0.5f;
        const Vec3 size = (box.high - box.low) * (0.5f * placement.scale);
        placed.push_back(
            {turnedBy(middle, {}, placement.angles.z) * placement.scale + placement.position,
             {turnedBy({1, 0, 0}, box.turn, placement.angles.z), turnedBy({0, 1, 0}, box.turn, placement.angles.z),
              turnedBy({0, 0, 1}, box.turn, placement.angles.z)},
             {size.x, size.y, size.z}});
    }
    return placed;
}

// Whether the box and an upright box (its middle and half sizes along x, y and z) share a point: no axis separates
// them among the axes of both and the crossings of their axes.
bool boxMeetsUpright(const PlacedBox& box, Vec3 centre, Vec3 half)
{
    const Vec3 between = box.centre - centre;
    const auto separates = [&](Vec3 axis)
    {
        if (dot(axis, axis) < 1e-8f)
        {
            return false;
        }
        float reach = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
        for (std::size_t i = 0; i < 3; ++i)
        {
            reach += box.half[i] * std::fabs(dot(box.axes[i], axis));
        }
        return std::fabs(dot(between, axis)) > reach;
    };
    const std::array<Vec3, 3> upright{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
    for (const Vec3& u : upright)
    {
        if (separates(u))
        {
            return false;
        }
        for (const Vec3& a : box.axes)
        {
            if (separates(a) || separates(cross(u, a)))
            {
                return false;
            }
        }
    }
    return true;
}

// Whether the segment from `from` to `to` meets the box.
bool segmentMeetsBox(Vec3 from, Vec3 to, const PlacedBox& box)
{
    float enter = 0.0f;
    float leave = 1.0f;
    for (std::size_t i = 0; i < 3; ++i)
    {
        const float start = dot(from - box.centre, box.axes[i]);
        const float step = dot(to - from, box.axes[i]);
        if (std::fabs(step) < 1e-6f)
        {
            if (std::fabs(start) > box.half[i])
            {
                return false;
            }
            continue;
        }
        const float a = (-box.half[i] - start) / step;
        const float b = (box.half[i] - start) / step;
        enter = std::max(enter, std::min(a, b));
        leave = std::min(leave, std::max(a, b));
        if (enter > leave)
        {
            return false;
        }
    }
    return true;
}

// A hero standing on a cell: as wide as a player's shoulders and as high as his head.
constexpr float kHeroHalfWidth = 24.0f;
constexpr float kHeroHeight = 180.0f;

// Whether the boxes reach into the room of a hero standing in the middle of the cell.
bool reachesIntoCell(std::span<const PlacedBox> boxes, int x, int y)
{
    const float ground = groundAt(x, y);
    const Vec3 centre{(static_cast<float>(x) + 0.5f) * 100.0f, (static_cast<float>(y) + 0.5f) * 100.0f,
                      ground + 1.0f + kHeroHeight / 2.0f};
    const Vec3 half{kHeroHalfWidth, kHeroHalfWidth, kHeroHeight / 2.0f};
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const PlacedBox& box) { return boxMeetsUpright(box, centre, half); });
}

// Whether the boxes hide a hero standing on the cell from the camera behind him (its default turn, 1000 units back
// towards the south-east and 850 above his feet): his head, or more than a third of the points of his body from his
// feet to his head, across his width, each seen unless the line from it to the eye meets a box.
bool hidesHero(std::span<const PlacedBox> boxes, int x, int y)
{
    constexpr std::array<float, 9> kHeights{15.0f, 35.0f, 55.0f, 75.0f, 95.0f, 115.0f, 135.0f, 155.0f, 175.0f};
    constexpr std::array<float, 5> kAcross{-kHeroHalfWidth, -12.0f, 0.0f, 12.0f, kHeroHalfWidth};
    constexpr int kPoints = static_cast<int>(kHeights.size() * kAcross.size());
    const Vec3 hero{(static_cast<float>(x) + 0.5f) * 100.0f, (static_cast<float>(y) + 0.5f) * 100.0f, groundAt(x, y)};
    const Vec3 eye = hero + Vec3{707.107f, -707.107f, 850.0f};
    const Vec3 across = normalize(cross(eye - hero, Vec3{0.0f, 0.0f, 1.0f}));
    int hidden = 0;
    for (const float height : kHeights)
    {
        for (const float side : kAcross)
        {
            const Vec3 point = hero + Vec3{0.0f, 0.0f, height} + across * side;
            const bool covered = std::any_of(boxes.begin(), boxes.end(),
                                             [&](const PlacedBox& box) { return segmentMeetsBox(point, eye, box); });
            hidden += covered ? 1 : 0;
            const bool head = height == kHeights.back() && side == 0.0f;
            if ((covered && head) || 3 * hidden > kPoints)
            {
                return true;
            }
        }
    }
    return false;
}

bool underPortalPane(int x, int y)
{
    return x == Layout::valeGateX && std::abs(y - Layout::valeGateY) <= 1;
}

// What closes a cell besides the walls, the hedges, the portal's bank and the hole.
enum class Closure : std::uint8_t
{
    Open,
    Object,  // an object stands in it: a hero there would stand in a fountain, a lamp's post, a fire, a cask
    Thicket, // a tree's trunk or crown reaches into it, or the crown would hide a hero there from the camera
};

// The cells the town's objects close. Every placed object closes the cells a hero standing in would reach into it,
// but for the gate cells under the portal's pane, which takes him to the other map. The ground where a tree's crown
// would hide a hero from the camera is a thicket in the crown's shade, closed as the hedges behind the houses are.
const std::vector<Closure>& objectClosures()
{
    static const std::vector<Closure> closures = []
    {
        std::vector<Closure> cells(static_cast<std::size_t>(kSide) * kSide, Closure::Open);
        // Each tree's boxes and how far from its trunk, in cells, its crown may hide a hero.
        struct TreeBoxes
        {
            int x;
            int y;
            int reach;
            std::vector<PlacedBox> boxes;
        };
        std::vector<TreeBoxes> trees;
        for (const testkit::MapObjectRecord& placement : demoMapPlacements())
        {
            const auto model = std::find_if(demoObjectModels().begin(), demoObjectModels().end(),
                                            [&](const DemoObjectModel& m) { return m.type == placement.type; });
            if (model == demoObjectModels().end())
            {
                continue; // the pose box is never drawn
            }
            const bool tree = placement.type == 0 || placement.type == 1;
            const std::vector<PlacedBox> boxes = placedBoxes(placement, model->boxes);
            float lowX = 1e9f;
            float lowY = 1e9f;
            float highX = -1e9f;
            float highY = -1e9f;
            for (const PlacedBox& box : boxes)
            {
                const float reachX = box.half[0] * std::fabs(box.axes[0].x) + box.half[1] * std::fabs(box.axes[1].x) +
                                     box.half[2] * std::fabs(box.axes[2].x);
                const float reachY = box.half[0] * std::fabs(box.axes[0].y) + box.half[1] * std::fabs(box.axes[1].y) +
                                     box.half[2] * std::fabs(box.axes[2].y);
                lowX = std::min(lowX, box.centre.x - reachX);
                highX = std::max(highX, box.centre.x + reachX);
                lowY = std::min(lowY, box.centre.y - reachY);
                highY = std::max(highY, box.centre.y + reachY);
            }
            const auto cellOf = [](float v)
            { return std::clamp(static_cast<int>(std::floor(v / 100.0f)), 0, kSide - 1); };
            for (int y = cellOf(lowY - kHeroHalfWidth); y <= cellOf(highY + kHeroHalfWidth); ++y)
            {
                for (int x = cellOf(lowX - kHeroHalfWidth); x <= cellOf(highX + kHeroHalfWidth); ++x)
                {
                    if (!underPortalPane(x, y) && reachesIntoCell(boxes, x, y))
                    {
                        cells[cell(x, y)] = tree ? Closure::Thicket : Closure::Object;
                    }
                }
            }
            if (tree)
            {
                const TreeSize size = placement.type == 0 ? kTree01 : kTree02;
                trees.push_back({static_cast<int>(placement.position.x / 100.0f),
                                 static_cast<int>(placement.position.y / 100.0f),
                                 static_cast<int>(size.height * placement.scale * 1.5f / 100.0f) + 2, boxes});
            }
        }
        // The camera looks from the south-east: a crown hides the ground behind (north-west of) its tree, and as far
        // sideways as its turned boxes reach, up to a little more than the tree's height away.
        for (const TreeBoxes& tree : trees)
        {
            for (int y = std::max(0, tree.y - tree.reach); y <= std::min(kSide - 1, tree.y + tree.reach); ++y)
            {
                for (int x = std::max(0, tree.x - tree.reach); x <= std::min(kSide - 1, tree.x + tree.reach); ++x)
                {
                    if (cells[cell(x, y)] != Closure::Open)
                    {
                        continue;
                    }
                    std::vector<PlacedBox> near;
                    for (const TreeBoxes& other : trees)
                    {
                        if (std::abs(x - other.x) <= other.reach && std::abs(y - other.y) <= other.reach)
                        {
                            near.insert(near.end(), other.boxes.begin(), other.boxes.end());
                        }
                    }
                    if (hidesHero(near, x, y))
                    {
                        cells[cell(x, y)] = Closure::Thicket;
                    }
                }
            }
        }
        return cells;
    }();
    return closures;
}

} // namespace

std::span<const DemoHouse> demoHouses()
{
    return kHouses;
}

DemoHousePart demoHousePart(int x, int y)
{
    for (const DemoHouse& house : kHouses)
    {
        const int dx = x - house.x;
        const int dy = y - house.y;
        if (std::abs(dx) <= kHouseCellsX && std::abs(dy) <= kHouseCellsY)
        {
            if (dx == 0 && dy == -kHouseCellsY)
            {
                return DemoHousePart::Door;
            }
            if (std::abs(dx) == kHouseCellsX || std::abs(dy) == kHouseCellsY)
            {
                return DemoHousePart::Wall;
            }
            return DemoHousePart::Floor;
        }
        const bool north = dy > kHouseCellsY && dy <= kHouseCellsY + kHedgeCells && dx >= -kHouseCellsX - kHedgeCells &&
                           dx <= kHouseCellsX;
        const bool west = dx < -kHouseCellsX && dx >= -kHouseCellsX - kHedgeCells && dy >= -kHouseCellsY;
        if ((north || west) && dy <= kHouseCellsY + kHedgeCells)
        {
            return DemoHousePart::Hedge;
        }
    }
    return DemoHousePart::None;
}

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
            const DemoHousePart part = demoHousePart(x, y);
            if (onYardWall(x, y) || part == DemoHousePart::Wall || part == DemoHousePart::Hedge ||
                closedByPortal(x, y) || objectClosures()[cell(x, y)] != Closure::Open)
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
    const auto plant = [&](const DemoTree& tree) {
        placements.push_back({tree.type, {tree.x * 100.0f, tree.y * 100.0f, 0.0f}, {0.0f, 0.0f, tree.yaw}, tree.scale});
    };
    // Trees on the hill's foot; in town a bonfire, a street light, a candle and the hidden fire of a light; a pose
    // box (a rest spot) in the yard.
    const std::vector<DemoTree>& trees = demoTrees();
    std::for_each(trees.begin(), trees.begin() + kHillTrees, plant);
    placements.push_back({52, {125.5f * 100.0f, 125.5f * 100.0f, 0.0f}, {}, 1.0f});
    placements.push_back({90, {118.5f * 100.0f, 132.5f * 100.0f, 0.0f}, {0.0f, 0.0f, 90.0f}, 1.0f});
    placements.push_back({133, {150.5f * 100.0f, 150.5f * 100.0f, 0.0f}, {0.0f, 0.0f, 180.0f}, 1.0f});
    placements.push_back({150, {130.5f * 100.0f, 121.5f * 100.0f, 0.0f}, {}, 1.0f});
    placements.push_back({130, {122.5f * 100.0f, 128.5f * 100.0f, 0.0f}, {}, 1.0f});
    // The gate to the second map: its portal, and a fire light on either side.
    const float gateX = (Layout::valeGateX + 0.5f) * 100.0f;
    const float gateY = (Layout::valeGateY + 0.5f) * 100.0f;
    // Turned to face the square's east side, whence a hero walks west through it.
    placements.push_back({68, {gateX, gateY, 0.0f}, {0.0f, 0.0f, 90.0f}, 1.0f});
    for (const float side : {-260.0f, 260.0f})
    {
        placements.push_back({50, {gateX, gateY + side, 0.0f}, {}, 1.0f});
    }
    // The tall trees north of the square.
    std::for_each(trees.begin() + kHillTrees, trees.end(), plant);
    // The houses, each its lower and its upper part and the hedge behind it in one place.
    for (const DemoHouse& house : kHouses)
    {
        for (const std::int16_t part : {121, 125, 127})
        {
            placements.push_back(
                {part,
                 {(static_cast<float>(house.x) + 0.5f) * 100.0f, (static_cast<float>(house.y) + 0.5f) * 100.0f, 0.0f},
                 {},
                 1.0f});
        }
    }
    // The fountain in the square.
    placements.push_back({kFountainType, {kDemoPivotX, kDemoPivotY, 0.0f}, {}, 1.0f});
    // The yard's low stone walls, a piece a cell: the south and north walls along x, the east wall along y.
    for (int k = Layout::yardLow; k <= Layout::yardHigh; ++k)
    {
        const float along = (static_cast<float>(k) + 0.5f) * 100.0f;
        for (const int y : {Layout::yardLow, Layout::yardHigh})
        {
            placements.push_back({kYardWallType, {along, (static_cast<float>(y) + 0.5f) * 100.0f, 0.0f}, {}, 1.0f});
        }
        if (k != Layout::yardLow && k != Layout::yardHigh)
        {
            placements.push_back({kYardWallType,
                                  {(static_cast<float>(Layout::yardHigh) + 0.5f) * 100.0f, along, 0.0f},
                                  {0.0f, 0.0f, 90.0f},
                                  1.0f});
        }
    }
    // A cask behind each town NPC.
    for (const DemoNpcPlace& npc : kDemoTownNpcs)
    {
        placements.push_back(
            {kCaskType,
             {(static_cast<float>(npc.x - 1) + 0.5f) * 100.0f, (static_cast<float>(npc.y + 1) + 0.5f) * 100.0f, 0.0f},
             {0.0f, 0.0f, static_cast<float>(npc.x * 37 % 90)},
             1.0f});
    }
    // The yard's west wall as a fence with a gate in its gap, facing out of the yard: its wings open and its braziers
    // stand on the ground outside, where a hero comes to the gate.
    placements.push_back({kYardGateType,
                          {(Layout::yardLow + 0.5f) * 100.0f, (Layout::gate + 0.5f) * 100.0f, 0.0f},
                          {0.0f, 0.0f, 270.0f},
                          1.0f});
    for (const int y : {Layout::yardLow + 2, Layout::yardLow + 4, Layout::yardLow + 6, Layout::gate + 4,
                        Layout::gate + 6, Layout::gate + 8})
    {
        placements.push_back(
            {81, {(Layout::yardLow + 0.5f) * 100.0f, static_cast<float>(y) * 100.0f, 0.0f}, {0.0f, 0.0f, 90.0f}, 1.0f});
    }
    return placements;
}

std::vector<std::uint8_t> demoLeafPicture()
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
            spec.heightBytes[i] = heightByte(x, y);
            const float d = hillDistance(x, y);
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
            const DemoHousePart part = demoHousePart(x, y);
            if (part == DemoHousePart::Door || part == DemoHousePart::Floor)
            {
                spec.layer1[i] = kDemoIndoorTile;
                spec.alpha[i] = 0;
            }
            else if (part == DemoHousePart::Wall || part == DemoHousePart::Hedge || closedByPortal(x, y))
            {
                spec.layer1[i] = kGround;
                spec.alpha[i] = 0;
            }
            else if (objectClosures()[i] == Closure::Thicket && !town)
            {
                // The thicket lies in the crown's shade.
                spec.alpha[i] = 255;
            }

            // Warm daylight, a little darker inside the yard's walls.
            const float shade = yard ? 0.8f : 1.0f;
            spec.lightRgb[i * 3 + 0] = static_cast<std::uint8_t>(235.0f * shade);
            spec.lightRgb[i * 3 + 1] = static_cast<std::uint8_t>(228.0f * shade);
            spec.lightRgb[i * 3 + 2] = static_cast<std::uint8_t>(210.0f * shade);
        }
    }

    spec.objects = demoMapPlacements();

    spec.tiles = {{kGrass, {{70, 130, 50}}},           {kGrassDark, {{50, 100, 40}}}, {kGround, {{140, 115, 80}}},
                  {kDemoIndoorTile, {{150, 100, 60}}}, {kWater, {{40, 70, 130}}},     {kRock, {{110, 110, 105}}}};
    spec.grass = {0, 1}; // blades on the grass tiles only; the town and the yard stay bare
    testkit::writeMapFolder(folder, spec);
    testkit::writeFile((folder / "World1/leaf01.OZT").string(), demoLeafPicture());
    writeDemoObjectModels(folder);
}

} // namespace zq::demodata
