// The world's map data: loading through the file readers, the static light of a slope, the height, light,
// attribute and tile queries at the grid's edges, dynamic lights and their exchange per tick, object fading,
// and the demo map's layout.
#include "world/World.hpp"

#include "core/DataFolder.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/Texture.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/MapWriters.hpp"
#include "world/PathFinder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace
{

namespace tk = zq::testkit;
namespace fs = std::filesystem;
using zq::Vec3;

// Index of a cell in the row-by-row grids: (13, 70) gives 70 x 256 + 13 = 17933. Nothing is
// checked, so both coordinates must be 0 to 255; an x of 256 would name the first cell of the next
// row.
std::size_t cell(int x, int y)
{
    return static_cast<std::size_t>(y * 256 + x);
}

// Compares each component on its own, so a failure shows which one is off, with the label telling
// which check it came from.
void expectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A world with every grid at full size and zero, without loading anything.
zq::World gridWorld()
{
    zq::World world;
    world.layers.layer1.assign(zq::kMapCells, 0);
    world.layers.layer2.assign(zq::kMapCells, 0);
    world.layers.alpha.assign(zq::kMapCells, 0);
    world.attributes.cells.assign(zq::kMapCells, 0);
    world.heights.assign(zq::kMapCells, 0.0f);
    world.staticLight.assign(zq::kMapCells, Vec3{});
    // The three working grids need the same size as the static light, since ticks and blends go
    // through them cell by cell. A test that changes staticLight afterwards has to tick once
    // before the current grid follows it.
    world.currentLight = world.staticLight;
    world.previousLight = world.staticLight;
    world.blendedLight = world.staticLight;
    return world;
}

// The services a load needs, on the recording graphics backend.
struct LoadServices
{
    // Members are built in the order they are declared, not as listed here: context, data,
    // textures, models. Each one after the context takes references to those before it, so
    // reordering the declarations would hand out references to members not yet built.
    explicit LoadServices(const fs::path& root) : data(root), textures(data), models(data, textures) {}

    // Gives no world on failure and, if asked, the name of the failing file. The world keeps
    // pointers to models and textures that these services own, so the services must outlive it.
    std::optional<zq::World> load(std::int32_t map, std::string* failing = nullptr)
    {
        return zq::World::load(data, models, textures, map, failing);
    }

    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    zq::DataFolder data;
    zq::TextureCache textures;
    zq::ModelLibrary models;
};

TEST(WorldTest, anEmptyWorldAnswersZeroEverywhere)
{
    // The grids here have no cells at all, unlike those of gridWorld, so every query has to notice
    // that before it indexes.
    zq::World world;
    EXPECT_EQ(world.mapNumber, 0);
    EXPECT_EQ(world.folderNumber, 1);
    EXPECT_TRUE(world.dynamicLightsEnabled);
    EXPECT_EQ(world.heightAt(150, 250), 0.0f);
    EXPECT_EQ(world.lightAt(150, 250), Vec3{});
    EXPECT_EQ(world.attributeAt(150, 250), 0);
    EXPECT_EQ(world.tileAt(150, 250), 0);
    EXPECT_EQ(world.setAttributeBits(1, 2, 4, true), 0);
    // From here on nothing is compared: the calls pass by returning, although there is no grid to
    // write to and no object to visit.
    world.addLight({100, 100, 0}, {1, 1, 1}, 3);
    world.blendLights(0.5f);
    std::mt19937 engine(1);
    world.tick({}, engine);
    world.animateObjects(0.04f);
    world.prepareObjects(1000.0f);
}

TEST(WorldTest, heightsAreBilinearAndWrapWithoutClamping)
{
    zq::World world = gridWorld();
    // The point (150, 250) is the middle of cell (1, 2), so each of its four corners weighs a
    // quarter and the single height of 10 gives 2.5.
    world.heights[cell(1, 2)] = 10.0f;
    EXPECT_FLOAT_EQ(world.heightAt(150, 250), 2.5f);

    world = gridWorld();
    // The numbers behind the checks below: at -50 the fraction -0.5 between 10 and 20 gives 10 -
    // 0.5 x 10 = 5; at -150, between cell 255 at 40 and cell 0 at 10, it gives 40 - 0.5 x (10 -
    // 40) = 55.
    world.heights[cell(0, 0)] = 10.0f;
    world.heights[cell(1, 0)] = 20.0f;
    world.heights[cell(255, 0)] = 40.0f;
    // Between -100 and 0 the cell is 0 and the fraction -0.5: extrapolated from cells 0 and 1.
    EXPECT_NEAR(world.heightAt(-50, 0), 5.0f, 1e-4f);
    // 25600 is column 256, which wraps round to column 0.
    EXPECT_NEAR(world.heightAt(25600, 0), world.heightAt(0, 0), 1e-3f);
    // Below -100 the cell wraps to 255, again with a negative fraction.
    EXPECT_NEAR(world.heightAt(-150, 0), 55.0f, 1e-3f);
    // Far off the map, and not a number at all, still answer (extrapolated, so not finite) without a fault.
    world.heightAt(1e30f, -1e30f);
    world.heightAt(std::nanf(""), 0.0f);
}

TEST(WorldTest, lightBlendsOnlyInsideCellsZeroTo254)
{
    zq::World world = gridWorld();
    // Red in column 254 and blue in column 255, so the result shows how much of each column went
    // into it.
    for (int y = 0; y < 256; ++y)
    {
        world.blendedLight[cell(254, y)] = {1, 0, 0};
        world.blendedLight[cell(255, y)] = {0, 0, 1};
    }
    // Column 255 has no right-hand neighbour inside the grid. Light answers black there, where a
    // height would wrap round to column 0.
    EXPECT_EQ(world.lightAt(25550, 1000), Vec3{});
    // Half way through cell 254 both columns count equally; this is the last cell that blends, and
    // it still reads column 255.
    expectNear(world.lightAt(25450, 1000), {0.5f, 0.0f, 0.5f}, 1e-3f, "between 254 and 255");
    expectNear(world.lightAt(25400, 1000), {1.0f, 0.0f, 0.0f}, 1e-3f, "cell 254");
    EXPECT_EQ(world.lightAt(1000, 25550), Vec3{});
    EXPECT_EQ(world.lightAt(-150, 1000), Vec3{});
}

TEST(WorldTest, attributesAndTilesTruncateTowardZero)
{
    zq::World world = gridWorld();
    world.attributes.cells[cell(0, 0)] = 0x05;
    world.layers.layer1[cell(0, 0)] = 7;
    world.attributes.cells[cell(255, 255)] = 0x04;
    // -50 / 100 is -0.5, which truncates to 0, so up to one cell's width left of the map still
    // reads column 0. At -150 the column is -1, which is off the map and answers 0.
    EXPECT_EQ(world.attributeAt(-50, 10), 0x05);
    EXPECT_EQ(world.tileAt(-50, 10), 7);
    EXPECT_EQ(world.attributeAt(-150, 10), 0);
    EXPECT_EQ(world.tileAt(-150, 10), 0);
    EXPECT_EQ(world.attributeAt(25599, 25599), 0x04);
    // 25599 still falls in cell 255, but 25600 gives 256, which is outside and is not wrapped.
    EXPECT_EQ(world.attributeAt(25600, 100), 0);
}

TEST(WorldTest, setAttributeBitsSetsOrClearsAndAnswersAsDocumented)
{
    zq::World world = gridWorld();
    world.attributes.cells[cell(13, 70)] = 0x0C;
    // Clearing answers the cell's value from before the change, 0x0C, while setting answers the
    // bits passed in, 8, and not the old 0x04 or the new 0x0C. Callers cannot read both answers
    // the same way.
    EXPECT_EQ(world.setAttributeBits(13, 70, 8, false), 0x0C);
    EXPECT_EQ(world.attributes.cells[cell(13, 70)], 0x04);
    EXPECT_EQ(world.setAttributeBits(13, 70, 8, true), 8);
    EXPECT_EQ(world.attributes.cells[cell(13, 70)], 0x0C);
    // One step past each edge. Without a check (256, 5) would land on cell (0, 6) and (-1, 5) on
    // cell (255, 4), changing cells that have nothing to do with the call.
    for (const auto& [x, y] : {std::pair{-1, 5}, std::pair{256, 5}, std::pair{5, -1}, std::pair{5, 256}})
    {
        EXPECT_EQ(world.setAttributeBits(x, y, 0xFF, true), 0) << x << "," << y;
    }
    // Just the cell edited above is not zero, so none of the four rejected calls wrote anything.
    EXPECT_EQ(std::count(world.attributes.cells.begin(), world.attributes.cells.end(), 0), 65535);
}

TEST(WorldTest, addLightWeighsCellsByDistanceAndFloorsAtZero)
{
    zq::World world = gridWorld();
    const Vec3 centre{1050, 1050, 0}; // cell coordinates (10.5, 10.5)
    // Three signs of colour at once: full red, half green, and a negative blue that meets cells
    // already at 0.
    world.addLight(centre, {1, 0.5f, -1}, 2);
    int lit = 0;
    for (int y = 0; y < 256; ++y)
    {
        for (int x = 0; x < 256; ++x)
        {
            const Vec3 c = world.currentLight[cell(x, y)];
            // The weight falls in a straight line from 1 at the centre to 0 at the radius. Cell
            // (10, 10) is 0.707 away and gets (2 - 0.707) / 2 = 0.646; cell (9, 9) is 2.12 away
            // and gets nothing.
            const float d = std::hypot(10.5f - static_cast<float>(x), 10.5f - static_cast<float>(y));
            // The window is the centre's cell 10 plus and minus the radius of 2. Within it the
            // distance still decides.
            const bool inWindow = x >= 8 && x <= 12 && y >= 8 && y <= 12;
            const float w = inWindow && d < 2.0f ? (2.0f - d) / 2.0f : 0.0f;
            lit += c.x > 0.0f ? 1 : 0;
            EXPECT_NEAR(c.x, w, 1e-5f) << x << "," << y;
            EXPECT_NEAR(c.y, 0.5f * w, 1e-5f) << x << "," << y;
            EXPECT_EQ(c.z, 0.0f) << "darkening stops at 0";
        }
    }
    EXPECT_EQ(lit, 12); // the 4 x 4 cells around the centre but its corners
    EXPECT_NEAR(world.currentLight[cell(10, 10)].x, (2.0f - std::sqrt(0.5f)) / 2.0f, 1e-5f);

    // A negative colour darkens a lit cell down to 0 and no further.
    world.addLight(centre, {-5, -5, -5}, 2);
    EXPECT_EQ(world.currentLight[cell(10, 10)], Vec3{});

    // Near the edge the light reaches round to the other side.
    world = gridWorld();
    // The centre is at (0.5, 0.5) in cells. Column 255 stands in for column -1, so cell (255, 0)
    // is 1.58 away and gets a weight of 0.21.
    world.addLight({50, 50, 0}, {1, 1, 1}, 2);
    EXPECT_GT(world.currentLight[cell(255, 0)].x, 0.0f);
    EXPECT_GT(world.currentLight[cell(0, 255)].x, 0.0f);
    EXPECT_EQ(world.currentLight[cell(255, 255)].x, 0.0f); // 2.12 cells away

    world = gridWorld();
    world.dynamicLightsEnabled = false;
    world.addLight(centre, {1, 1, 1}, 2);
    // With dynamic lights switched off addLight leaves every one of the 65536 cells black.
    EXPECT_EQ(std::count(world.currentLight.begin(), world.currentLight.end(), Vec3{}), 65536);
}

TEST(WorldTest, aTickMovesTheLastTicksLightToPreviousAndRestartsFromStatic)
{
    zq::World world = gridWorld();
    world.staticLight.assign(zq::kMapCells, Vec3{0.25f, 0.25f, 0.25f});
    std::mt19937 engine(7);
    // gridWorld started the current grid black. The first tick replaces it with the static light
    // set above, which addLight then builds on.
    world.tick({}, engine);
    EXPECT_EQ(world.currentLight[cell(40, 40)], (Vec3{0.25f, 0.25f, 0.25f}));
    // The light sits in the middle of cell (40, 40), 0.707 cells from that cell's own point. The
    // weight is (3 - 0.707) / 3 = 0.764, so red rises from 0.25 to about 0.63.
    world.addLight({4050, 4050, 0}, {0.5f, 0, 0}, 3);
    // A copy and not a reference, because the next tick overwrites the current grid.
    const Vec3 lit = world.currentLight[cell(40, 40)];
    EXPECT_GT(lit.x, 0.25f);

    world.tick({}, engine);
    EXPECT_EQ(world.previousLight[cell(40, 40)], lit);
    EXPECT_EQ(world.currentLight[cell(40, 40)], (Vec3{0.25f, 0.25f, 0.25f}));
    // An alpha of 0 shows the tick before and 1 the latest one. Anything added with addLight after
    // a tick is therefore faded in over the time until the next.
    world.blendLights(0.0f);
    EXPECT_EQ(world.blendedLight[cell(40, 40)], lit);
    world.blendLights(1.0f);
    EXPECT_EQ(world.blendedLight[cell(40, 40)], (Vec3{0.25f, 0.25f, 0.25f}));
    world.blendLights(0.5f);
    EXPECT_NEAR(world.blendedLight[cell(40, 40)].x, (lit.x + 0.25f) / 2, 1e-6f);
    // (4000, 4000) falls exactly on cell (40, 40), so lightAt returns that cell's blended value
    // without mixing in its neighbours.
    EXPECT_NEAR(world.lightAt(4000, 4000).x, (lit.x + 0.25f) / 2, 1e-6f);
}

// A blend rewrites only the rows a light touched in the last two ticks and those it rewrote the time before. Over
// ticks with lights coming and going (some at the grid's edges, so that they wrap, one darkening, one wider than
// the grid), every blend leaves the whole grid as a blend of every cell would, and answers every row it changed.
TEST(WorldTest, aBlendRewritesTheLitRowsOnlyAndLeavesTheGridAsAWholeBlend)
{
    zq::World world = gridWorld();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> shade(0.0f, 1.0f);
    // Every cell gets its own shade, so a row left out or taken from the wrong place cannot match
    // by chance.
    for (Vec3& c : world.staticLight)
    {
        c = {shade(random), shade(random), shade(random)};
    }
    struct Light
    {
        float x;
        float y;
        Vec3 colour;
        std::int32_t radius;
    };
    struct Step
    {
        const char* what;
        std::vector<Light> lights;
        std::vector<float> alphas;
        bool rowsToRewrite; // whether the first blend of the step has any
    };
    // The order matters, as each step starts from the grids the last one left. The fifth step has
    // equal previous and current light already, but the blended grid still holds the fading light
    // of the fourth, so those rows need one more rewrite. Only the step after it finds nothing to
    // do.
    const Step steps[] = {
        {"no light yet: the first blend rewrites every row", {}, {0.0f, 0.5f}, true},
        {"one light", {{4050, 4050, {0.5f, 0.2f, 0.0f}, 3}}, {0.0f, 0.3f, 1.0f}, true},
        {"lights wrapping at the corners, one darkening",
         {{50, 25550, {0.3f, 0.3f, 0.3f}, 4}, {25550, 100, {-0.4f, -0.4f, -0.4f}, 2}},
         {0.5f},
         true},
        {"lit in the last tick only", {}, {0.25f, 0.75f}, true},
        {"lit two ticks ago: back to the static light", {}, {0.5f}, true},
        {"nothing lit", {}, {0.5f}, false},
        {"a light wider than the grid", {{12800, 12800, {0.1f, 0.1f, 0.1f}, 300}}, {0.6f}, true},
        {"after it", {}, {1.0f}, true},
    };
    std::mt19937 engine(7);
    // The blended grid as the last blend left it, used to find the cells the next one changes. It
    // starts black, which is why the first blend has to rewrite every row.
    std::vector<Vec3> before = world.blendedLight;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        world.tick({}, engine);
        // The current grid must be back to the static light exactly, however the last step lit or
        // darkened it.
        EXPECT_EQ(world.currentLight, world.staticLight);
        for (const Light& light : step.lights)
        {
            world.addLight({light.x, light.y, 0.0f}, light.colour, light.radius);
        }
        for (std::size_t a = 0; a < step.alphas.size(); ++a)
        {
            const float alpha = step.alphas[a];
            const zq::MapRows rows = world.blendLights(alpha);
            if (a == 0)
            {
                EXPECT_EQ(rows.any(), step.rowsToRewrite);
            }
            std::size_t wrong = 0;
            std::size_t unanswered = 0;
            for (std::size_t i = 0; i < zq::kMapCells; ++i)
            {
                const Vec3 p = world.previousLight[i];
                // The blend of one cell done the plain way. Where no light touched either tick, p
                // and the current value are equal and the sum is p for any alpha, which is why
                // such rows can be left alone. The comparison is exact, so a change to the formula
                // in blendLights, even a mere reordering, can fail here by rounding.
                const Vec3 whole = p + (world.currentLight[i] - p) * alpha;
                wrong += world.blendedLight[i] == whole ? 0 : 1;
                // Counts a cell that changed although its row, i / 256, was not answered. A caller
                // that refreshes only the answered rows would go on showing the old light there.
                unanswered += world.blendedLight[i] != before[i] && !rows[i / 256] ? 1 : 0;
            }
            EXPECT_EQ(wrong, 0u) << "alpha " << alpha;
            EXPECT_EQ(unanswered, 0u) << "alpha " << alpha;
            before = world.blendedLight;
        }
    }
}

TEST(WorldTest, tickKeepsPreviousValuesAndAnimateFadesTowardsTheTarget)
{
    zq::World world = gridWorld();
    zq::WorldObject object;
    object.position = {1, 2, 3};
    object.angles = {0, 0, 45};
    object.flicker = 0.8f;
    object.targetFade = 0.0f;
    // Two copies, the first not active and the second active: the tick has to keep the previous
    // values of both.
    world.objects = {object, object};
    world.objects[1].active = true;
    std::mt19937 engine(3);
    world.tick({}, engine);
    for (const zq::WorldObject& o : world.objects)
    {
        EXPECT_EQ(o.previousPosition, (Vec3{1, 2, 3}));
        EXPECT_EQ(o.previousAngles, (Vec3{0, 0, 45}));
        EXPECT_EQ(o.previousFlicker, 0.8f);
    }
    // Every 0.04 leaves nine tenths of the distance to the target: the fade goes from 1 to 0.9.
    // The next call covers twice the time and so takes the factor twice, 0.9 x 0.81 = 0.729. The
    // object checked is the one that is not active, so fading does not wait for that flag.
    world.animateObjects(0.04f);
    EXPECT_EQ(world.objects[0].previousFade, 1.0f);
    EXPECT_NEAR(world.objects[0].fade, 0.9f, 1e-6f);
    world.animateObjects(0.08f);
    EXPECT_NEAR(world.objects[0].previousFade, 0.9f, 1e-6f);
    EXPECT_NEAR(world.objects[0].fade, 0.9f * 0.81f, 1e-6f);
}

TEST(WorldTest, staticLightShadesSlopesFromTheHeights)
{
    std::vector<float> heights(zq::kMapCells);
    // Three different components, so that a factor applied to the wrong channel would show.
    const std::vector<Vec3> colour(zq::kMapCells, Vec3{0.8f, 0.6f, 0.4f});
    // Rising 100 units a cell towards +x: the normal leans 45 degrees back, factor 0.5.
    for (std::size_t i = 0; i < heights.size(); ++i)
    {
        // The remainder is the column, so each row holds the same ramp from 0 to 25500.
        heights[i] = 100.0f * static_cast<float>(i % 256);
    }
    std::vector<Vec3> light = zq::computeStaticLight(heights, colour);
    expectNear(light[cell(10, 20)], {0.4f, 0.3f, 0.2f}, 1e-5f, "rising in x");
    // The last column's neighbour is column 0, far below it: the factor clamps at 1.
    expectNear(light[cell(255, 20)], {0.8f, 0.6f, 0.4f}, 1e-5f, "wrapped column");

    // Falling 100 units a cell towards +y: factor 0.5; rising towards +y clamps at 1.
    for (std::size_t i = 0; i < heights.size(); ++i)
    {
        // The quotient is the row, so this ramp runs along y. The light comes from one fixed side,
        // which is why both directions are tried: falling in y halves the colour, and rising in y
        // would go above 1 without the clamp.
        heights[i] = -100.0f * static_cast<float>(i / 256);
    }
    light = zq::computeStaticLight(heights, colour);
    expectNear(light[cell(10, 20)], {0.4f, 0.3f, 0.2f}, 1e-5f, "falling in y");
    for (std::size_t i = 0; i < heights.size(); ++i)
    {
        heights[i] = 100.0f * static_cast<float>(i / 256);
    }
    light = zq::computeStaticLight(heights, colour);
    expectNear(light[cell(10, 20)], {0.8f, 0.6f, 0.4f}, 1e-5f, "rising in y");

    // Flat ground keeps the light file's colour.
    light = zq::computeStaticLight(std::vector<float>(zq::kMapCells, 30.0f), colour);
    // Equal heights everywhere give a factor of 1, so wrapping at the edges makes no difference
    // either.
    expectNear(light[cell(100, 100)], {0.8f, 0.6f, 0.4f}, 1e-6f, "flat");
}

class WorldLoadTest : public ::testing::Test
{
protected:
    // Only the folder is prepared here. Each test writes the map or assets it needs into it before
    // loading.
    void SetUp() override { mRoot = zq::test::scratchFolder(); }

    fs::path mRoot;
};

TEST_F(WorldLoadTest, aLoadedMapHoldsItsFilesLightTexturesAndGrassPhases)
{
    tk::MapFolderSpec spec;
    // Folder and map number differ on purpose, so that a mix-up of the two would fail the load or
    // the checks on it.
    spec.folderNumber = 12;
    spec.mapNumber = 13;
    spec.layer1.assign(zq::kMapCells, 3);
    spec.attributes.assign(zq::kMapCells, 0x01);
    spec.heightBytes.assign(zq::kMapCells, 20);
    // Three bytes to a cell, one for each colour component, where the other grids take one.
    spec.lightRgb.assign(zq::kMapCells * 3, 200);
    spec.writeObjects = false;
    // Slots 0 and 13 get a tile picture, and grass slots 0 and 2 a grass picture. The gaps check
    // that a missing picture leaves its slot null without failing the load.
    spec.tiles = {{0, {{1, 2, 3}}}, {13, {{4, 5, 6}}}};
    spec.grass = {0, 2};
    tk::writeMapFolder(mRoot, spec);

    LoadServices services(mRoot);
    std::string failing;
    std::optional<zq::World> world = services.load(13, &failing);
    ASSERT_TRUE(world) << failing;
    EXPECT_EQ(world->mapNumber, 13);
    EXPECT_EQ(world->folderNumber, 12);
    EXPECT_EQ(world->layers.layer1[cell(9, 9)], 3);
    EXPECT_EQ(world->attributeAt(950, 950), 0x01);
    // The height byte of 20 becomes 30, a factor of 1.5.
    EXPECT_FLOAT_EQ(world->heightAt(950, 950), 30.0f);
    // The ground is flat, so the shading factor is 1 and the light file's 200 of 255 comes through
    // unchanged.
    expectNear(world->staticLight[cell(50, 60)], {200 / 255.0f, 200 / 255.0f, 200 / 255.0f}, 0.02f, "flat light");
    // All three working grids start as the static light, so a blend or a light query made before
    // the first tick already gives the right picture.
    EXPECT_EQ(world->currentLight, world->staticLight);
    EXPECT_EQ(world->previousLight, world->staticLight);
    EXPECT_EQ(world->blendedLight, world->staticLight);
    EXPECT_TRUE(world->objects.empty());

    for (std::size_t slot = 0; slot < 16; ++slot)
    {
        EXPECT_EQ(world->tileTextures[slot] != nullptr, slot == 0 || slot == 13) << slot;
    }
    EXPECT_NE(world->grassTextures[0], nullptr);
    EXPECT_EQ(world->grassTextures[1], nullptr);
    EXPECT_NE(world->grassTextures[2], nullptr);
    ASSERT_EQ(world->grassPhases.size(), 256u);
    for (const float phase : world->grassPhases)
    {
        EXPECT_TRUE(phase == 0.0f || phase == 0.25f || phase == 0.5f || phase == 0.75f) << phase;
    }

    // Maps 11 to 16 draw no grass; the view still carries the grids.
    const zq::TerrainSource source = world->terrainSource();
    EXPECT_EQ(source.heights.size(), zq::kMapCells);
    // The same address, not just equal contents: the source looks into the world's own grid, so
    // the world has to stay alive and in place while the source is in use.
    EXPECT_EQ(source.attributes.data(), world->attributes.cells.data());
    EXPECT_EQ(source.tileTextures, world->tileTextures);
    // The world did load grass slot 0, as checked above. It is terrainSource that holds it back on
    // this map.
    EXPECT_EQ(source.grassTextures[0], nullptr);
    EXPECT_FALSE(source.underwater);
    EXPECT_EQ(source.grassPhases.size(), 256u);

    // A map without objects ticks, animates and prepares.
    std::mt19937 engine(5);
    std::vector<zq::WorldObjectEvent> events;
    std::vector<std::string_view> sounds;
    // No particles and no ambient effects are given, which is enough as long as there is no object
    // to tick.
    zq::WorldTickContext context;
    context.events = &events;
    context.sounds = &sounds;
    world->tick(context, engine);
    world->animateObjects(0.04f);
    world->prepareObjects(40.0f);
    world->blendLights(0.3f);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(sounds.empty());
}

TEST(WorldTest, grassAndUnderwaterFollowTheMapNumber)
{
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    // One texture fills all three grass slots, since the test only asks whether a slot is null.
    const zq::Texture texture = zq::solidTexture(1, 2, 3, 255);
    // 11 and 16 are the two ends of the range without grass and 17 is the first map past it; 7 has
    // no grass because it is under water.
    for (const std::int32_t map : {0, 7, 11, 16, 17})
    {
        SCOPED_TRACE(map);
        zq::World world;
        world.mapNumber = map;
        world.grassTextures = {&texture, &texture, &texture};
        const zq::TerrainSource source = world.terrainSource();
        const bool grass = map != 7 && (map < 11 || map > 16);
        EXPECT_EQ(source.grassTextures[1] != nullptr, grass);
        EXPECT_EQ(source.underwater, map == 7);
    }
}

TEST_F(WorldLoadTest, onlyActiveVisibleAnimatedObjectsWithAModelAdvance)
{
    zq::demodata::writeDemoAssets(mRoot);
    LoadServices services(mRoot);
    const zq::Model* box = services.models.load(zq::demodata::kDemoBoxModel, "Object1/");
    ASSERT_NE(box, nullptr);

    zq::World world = gridWorld();
    zq::WorldObject object;
    object.model = box;
    object.animationSpeed = 4.0f;
    object.animation.reset(1); // the lid's nine keys
    object.active = true;
    // Five copies, of which the first meets every condition. Each of the others breaks exactly
    // one, so a failure names the condition that was missed.
    world.objects = {object, object, object, object, object};
    world.objects[1].active = false;
    // The target is lowered along with the fade. With the default target the fade would start to
    // rise again during the call.
    world.objects[2].fade = world.objects[2].targetFade = 0.005f;
    world.objects[3].model = nullptr;
    world.objects[4].animationSpeed = 0.0f;
    world.animateObjects(0.04f);
    // 4 keys a second for 0.04 seconds gives 0.16.
    EXPECT_NEAR(world.objects[0].animation.current.frame, 0.16f, 1e-5f);
    for (std::size_t i = 1; i < world.objects.size(); ++i)
    {
        EXPECT_EQ(world.objects[i].animation.current.frame, 0.0f) << i;
    }
}

TEST_F(WorldLoadTest, aFailedLoadGivesNoWorldAndNamesTheFile)
{
    tk::MapFolderSpec spec;
    spec.folderNumber = 3;
    spec.mapNumber = 2;
    tk::writeMapFolder(mRoot, spec);
    // The map is complete but for this one file, so the load has to get as far as the heights
    // before it fails.
    fs::remove(mRoot / "World3" / "TerrainHeight.OZB");
    LoadServices services(mRoot);
    std::string failing;
    EXPECT_FALSE(services.load(2, &failing));
    // The name is relative to the data folder, so it stays the same wherever the scratch folder
    // lies.
    EXPECT_EQ(failing, "World3/TerrainHeight.OZB");
    // Nothing of map 5 was written, and no string is passed: a failing load has to accept a null
    // pointer for the name.
    EXPECT_FALSE(services.load(5));
}

TEST_F(WorldLoadTest, theDemoMapHasItsTownYardHoleAndHill)
{
    using Layout = zq::demodata::DemoMapLayout;
    zq::demodata::writeDemoMap(mRoot);
    LoadServices services(mRoot);
    std::string failing;
    std::optional<zq::World> world = services.load(0, &failing);
    ASSERT_TRUE(world) << failing;
    const auto at = [&](int x, int y) { return world->attributes.cells[cell(x, y)]; };
    EXPECT_EQ(at(Layout::townLow, Layout::townHigh), 0x01);
    // 0x0C holds the wall bit 0x04 together with 0x08, so the hole blocks the way just as the
    // yard's wall does.
    EXPECT_EQ(at(Layout::holeLow, Layout::holeLow), 0x0C);
    EXPECT_EQ(at(Layout::yardLow, Layout::yardLow), 0x04);
    EXPECT_EQ(at(Layout::yardLow, Layout::gate), 0x00);
    EXPECT_GT(world->heightAt(Layout::hillX * 100.0f, Layout::hillY * 100.0f), 200.0f);
    // Forty cells to the side the ground has to be nearly level again, so the hill stays a hill
    // and does not raise the town.
    EXPECT_LT(world->heightAt((Layout::hillX + 40) * 100.0f, Layout::hillY * 100.0f), 20.0f);
    for (std::size_t slot : {0u, 1u, 2u, 5u, 7u})
    {
        EXPECT_NE(world->tileTextures[slot], nullptr) << slot;
    }

    // From west of the yard to a cell inside: the straight line meets the west wall, the path goes along it
    // and in through the gate.
    const int startX = Layout::yardLow - 3;
    const int startY = Layout::gate - 8;
    // The goal is nine cells east of the start in the same row, and the gate is eight rows away.
    // The way through it therefore needs at least eight steps there and eight back.
    const int goalX = Layout::yardLow + 6;
    const int goalY = Layout::gate - 8;
    const std::span<const std::uint8_t> grid = world->attributes.cells;
    EXPECT_FALSE(zq::lineOfSight(grid, startX, startY, goalX, goalY));
    zq::PathFinder finder;
    zq::Path path;
    ASSERT_TRUE(finder.findPath(grid, startX, startY, goalX, goalY, path, 0.0f));
    // The finder keeps the whole route. The path filled in by the call holds at most kMaxCells
    // cells, so it cannot show whether the goal is reached.
    const std::vector<std::uint8_t>& xs = finder.pathX();
    const std::vector<std::uint8_t>& ys = finder.pathY();
    ASSERT_GT(xs.size(), 13u); // longer than the straight line
    EXPECT_EQ(path.count, zq::Path::kMaxCells);
    EXPECT_EQ(xs.back(), goalX);
    EXPECT_EQ(ys.back(), goalY);
    bool throughGate = false;
    for (std::size_t i = 0; i < xs.size(); ++i)
    {
        EXPECT_EQ(grid[cell(xs[i], ys[i])] & 0x04, 0) << "blocked cell " << int{xs[i]} << "," << int{ys[i]};
        if (i > 0)
        {
            // Each step goes to one of the eight neighbouring cells. The bytes are widened to int
            // before the subtraction, so a step to the left gives -1 and not 255.
            EXPECT_LE(std::abs(xs[i] - xs[i - 1]), 1);
            EXPECT_LE(std::abs(ys[i] - ys[i - 1]), 1);
        }
        // The gate is an opening in the wall's column, yardLow, and the route may cross it up to
        // one row from the gate's middle.
        throughGate = throughGate || (xs[i] == Layout::yardLow && std::abs(ys[i] - Layout::gate) <= 1);
    }
    EXPECT_TRUE(throughGate);
}

// The town's houses: the hero walks in by the door alone, and while he stands on the indoor floor the houses'
// upper parts fade so that the walls no longer hide him; the lower walls stay.
TEST_F(WorldLoadTest, theDemoHousesAreEnteredByTheirDoorsAndFadeAboveTheHeroInside)
{
    using zq::demodata::DemoHousePart;
    zq::demodata::writeDemoMap(mRoot);
    LoadServices services(mRoot);
    std::string failing;
    std::optional<zq::World> world = services.load(0, &failing);
    ASSERT_TRUE(world) << failing;
    std::vector<zq::WorldObject*> upper;
    std::vector<zq::WorldObject*> lower;
    for (zq::WorldObject& object : world->objects)
    {
        // Only the houses tick here: the fires would want particles.
        object.active = object.type == 121 || object.type == 125;
        // The pointers lead into world->objects and hold only as long as nothing is added to or
        // removed from it.
        if (object.active)
        {
            (object.type == 125 ? upper : lower).push_back(&object);
        }
    }
    // Each house has one upper part and one lower part, so the checks below speak for every house.
    ASSERT_EQ(upper.size(), zq::demodata::demoHouses().size());
    ASSERT_EQ(lower.size(), upper.size());
    std::mt19937 engine(7);
    zq::WorldTickContext context;
    // Puts the hero in the middle of a cell and lets the fades settle. The tick picks the target
    // from where he stands and animateObjects moves towards it, nine tenths of the distance
    // remaining each time. After 60 rounds that is about 0.002, within the 0.01 allowed below.
    const auto standAt = [&](int x, int y)
    {
        context.heroPosition = {(static_cast<float>(x) + 0.5f) * 100.0f, (static_cast<float>(y) + 0.5f) * 100.0f, 0};
        for (int i = 0; i < 60; ++i)
        {
            world->tick(context, engine);
            world->animateObjects(0.04f);
        }
    };
    // True if every part's fade lies in the range, both ends included.
    const auto fades = [](const std::vector<zq::WorldObject*>& objects, float low, float high)
    {
        return std::all_of(objects.begin(), objects.end(),
                           [&](const zq::WorldObject* object) { return object->fade >= low && object->fade <= high; });
    };

    const std::span<const std::uint8_t> grid = world->attributes.cells;
    zq::PathFinder finder;
    zq::Path path;
    for (const zq::demodata::DemoHouse& house : zq::demodata::demoHouses())
    {
        SCOPED_TRACE(std::to_string(house.x) + "," + std::to_string(house.y));
        int doorX = -1;
        int doorY = -1;
        int walls = 0;
        // Four cells each way cover a house of 7 x 5 whichever way it is turned, with a margin
        // around it.
        for (int y = house.y - 4; y <= house.y + 4; ++y)
        {
            for (int x = house.x - 4; x <= house.x + 4; ++x)
            {
                const DemoHousePart part = zq::demodata::demoHousePart(x, y);
                // Cells that belong to no house part are left out, as the demo map may have
                // blocked them for another reason. The tile check below does include them, so the
                // indoor floor must not spill outside.
                if (part != DemoHousePart::None)
                {
                    EXPECT_EQ((grid[cell(x, y)] & 0x04) != 0,
                              part == DemoHousePart::Wall || part == DemoHousePart::Hedge)
                        << x << "," << y;
                }
                EXPECT_EQ(world->tileAt((x + 0.5f) * 100.0f, (y + 0.5f) * 100.0f) == zq::demodata::kDemoIndoorTile,
                          part == DemoHousePart::Door || part == DemoHousePart::Floor)
                    << x << "," << y;
                walls += part == DemoHousePart::Wall ? 1 : 0;
                if (part == DemoHousePart::Door)
                {
                    doorX = x;
                    doorY = y;
                }
            }
        }
        EXPECT_EQ(walls, 19) << "7 x 5 cells: 20 outer ones, one of them the door";
        // Both door coordinates stay -1 if no door was found, and everything below is worked out
        // from them.
        ASSERT_GE(doorX, 0);
        // From beside the house to its middle: the straight line meets a side wall, the path goes round and in
        // through the door.
        const int besideX = house.x - 5 * (doorY - house.y) / 2;
        // The offset from the middle to the door, turned by a quarter and stretched by 5 / 2. A
        // door at (0, 2) gives a start at (-5, 0), which is level with the middle, outside the
        // side wall.
        const int besideY = house.y + 5 * (doorX - house.x) / 2;
        EXPECT_EQ(zq::demodata::demoHousePart(besideX, besideY), DemoHousePart::None);
        EXPECT_FALSE(zq::lineOfSight(grid, besideX, besideY, house.x, house.y));
        ASSERT_TRUE(finder.findPath(grid, besideX, besideY, house.x, house.y, path, 0.0f));
        const std::vector<std::uint8_t>& xs = finder.pathX();
        const std::vector<std::uint8_t>& ys = finder.pathY();
        EXPECT_EQ(xs.back(), house.x);
        EXPECT_EQ(ys.back(), house.y);
        bool throughDoor = false;
        for (std::size_t i = 0; i < xs.size(); ++i)
        {
            // The route is checked against walls cell by cell, as reaching the middle alone would
            // not show how it got in.
            EXPECT_NE(zq::demodata::demoHousePart(xs[i], ys[i]), DemoHousePart::Wall)
                << int{xs[i]} << "," << int{ys[i]};
            throughDoor = throughDoor || (xs[i] == doorX && ys[i] == doorY);
        }
        EXPECT_TRUE(throughDoor);

        // In the middle and in the doorway the upper parts are gone; a step out of the door brings them back.
        standAt(house.x, house.y);
        // The upper parts of all houses are checked, not just those of the one he is in: standing
        // on any indoor floor fades every one of them together.
        EXPECT_TRUE(fades(upper, 0.0f, 0.01f));
        EXPECT_TRUE(fades(lower, 1.0f, 1.0f));
        standAt(doorX, doorY);
        EXPECT_TRUE(fades(upper, 0.0f, 0.01f));
        // Half the offset again past the door, one cell for a door two cells from the middle,
        // which is enough to be off the indoor floor.
        standAt(doorX + (doorX - house.x) / 2, doorY + (doorY - house.y) / 2);
        EXPECT_TRUE(fades(upper, 0.99f, 1.0f));
    }
}

} // namespace
