// World objects: model paths, placement with models and rest spots, the start and per-frame values by map and
// type, and the time-wave functions.
#include "world/WorldObjects.hpp"

#include "core/DataFolder.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/Texture.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/KitObjects.hpp"
#include "world/AmbientEffects.hpp"
#include "world/Particles.hpp"
#include "world/TimeWaves.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

namespace tk = zq::testkit;
namespace fs = std::filesystem;

// Wraps the kit's one object body in a model file. The fixture below writes these same bytes under
// three names, so its tests tell the models apart by path and placement, not by content.
std::vector<std::uint8_t> kitObjectFile()
{
    return tk::bmdFile(tk::bmdBody(tk::kitObject()), 10);
}

TEST(ObjectModelPathTest, namesModelsByMapFolderAndType)
{
    struct Row
    {
        std::int32_t map;
        std::int32_t folder;
        std::int32_t type;
        const char* path;
    };
    // The folder number, not the map number, picks the folder: map 0 reads from Object1/. Map 0
    // gives its types names of their own and answers an empty path for a type without one, such as
    // 13 or 154. The other maps listed number their files from 1 with at least two digits, so type
    // 4 gives Object05 and type 122 gives Object123. A negative type gives an empty path both
    // ways.
    const Row rows[] = {
        {0, 1, 0, "Object1/Tree01.bmd"},
        {0, 1, 12, "Object1/Tree13.bmd"},
        {0, 1, 13, ""},
        {0, 1, 52, "Object1/Bonfire01.bmd"},
        {0, 1, 122, "Object1/HouseWall02.bmd"},
        {0, 1, 133, "Object1/PoseBox01.bmd"},
        {0, 1, 153, "Object1/Beer03.bmd"},
        {0, 1, 154, ""},
        {0, 1, 55, "Object1/DoungeonGate01.bmd"},
        {0, 1, -1, ""},
        {1, 2, 0, "Object2/Object01.bmd"},
        {2, 3, 4, "Object3/Object05.bmd"},
        {12, 12, 9, "Object12/Object10.bmd"},
        {8, 9, 122, "Object9/Object123.bmd"},
        {3, 4, -3, ""},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(zq::objectModelPath(row.map, row.folder, row.type), row.path)
            << "map " << row.map << " type " << row.type;
    }
    // The trailing slash is part of the answer, and the folder number is not padded the way the
    // file numbers are.
    EXPECT_EQ(zq::objectFolder(12), "Object12/");
}

class ObjectPlacementTest : public ::testing::Test
{
protected:
    // The models present: map 0's tree and bonfire, map 1's first object (with its picture in Object2/).
    void SetUp() override
    {
        mGraphics = std::make_unique<zq::test::DummyGraphics>(
            [](const fs::path& root)
            {
                zq::test::writeFile(root / "Object1/Tree01.bmd", kitObjectFile());
                zq::test::writeFile(root / "Object1/Bonfire01.bmd", kitObjectFile());
                zq::test::writeFile(root / "Object2/Object01.bmd", kitObjectFile());
                // The width of 8 is what the texture check in the numbered-models test looks for,
                // so the two must change together.
                zq::test::writeFile(root / "Object2/KitObject.OZJ", tk::solidOzj(8, 10, 200, 30));
            });
        // The library is built on the data folder and cache that mGraphics owns, so the graphics
        // have to exist first.
        mModels = std::make_unique<zq::ModelLibrary>(*mGraphics->data, *mGraphics->cache);
    }

    // Declared before mModels so that it is destroyed after it: members go in reverse order, and
    // the library was given references into this object.
    std::unique_ptr<zq::test::DummyGraphics> mGraphics;
    std::unique_ptr<zq::ModelLibrary> mModels;
};

TEST_F(ObjectPlacementTest, placesLoadedModelsAndRestSpotsAndSkipsTheRest)
{
    zq::World world;
    world.mapNumber = 0;
    world.folderNumber = 1;
    zq::MapObjects placements;
    // Seven placements go in and four come out, in the same order: 0, 133, 6 and 52. An object is
    // kept if its model loads or if its type is a rest spot on this map; 13, 122 and -7 are
    // neither.
    placements.placements = {
        {0, {100, 200, 30}, {0, 0, 45}, 2.0f},   // tree with a model
        {13, {1, 1, 0}, {}, 1.0f},               // no model path, no rest spot
        {122, {1, 1, 0}, {}, 1.0f},              // a path whose model is missing
        {133, {300, 400, 0}, {0, 0, 180}, 1.0f}, // rest spot without a model
        {6, {500, 600, 0}, {}, 1.0f},            // rest spot whose model is missing
        {52, {700, 800, 0}, {}, 1.0f},           // bonfire
        {-7, {1, 1, 0}, {}, 1.0f},               // a negative type has no model
    };
    world.placeObjects(placements, *mModels);
    // Stops the test on a wrong count, since the checks below index up to objects[3].
    ASSERT_EQ(world.objects.size(), 4u);

    const zq::WorldObject& tree = world.objects[0];
    EXPECT_EQ(tree.type, 0);
    EXPECT_NE(tree.model, nullptr);
    EXPECT_EQ(tree.position, (zq::Vec3{100, 200, 30}));
    // The previous values start equal to the present ones, so a blend between two ticks has
    // nothing to move before the first tick.
    EXPECT_EQ(tree.previousPosition, tree.position);
    EXPECT_EQ(tree.homePosition, tree.position);
    EXPECT_EQ(tree.previousAngles, (zq::Vec3{0, 0, 45}));
    EXPECT_EQ(tree.scale, 2.0f);
    EXPECT_FLOAT_EQ(tree.animationSpeed, 5.0f) << "0.4 / scale 2 x 25";
    EXPECT_EQ(tree.previousFlicker, 1.0f);

    EXPECT_EQ(world.objects[1].type, 133);
    EXPECT_EQ(world.objects[1].model, nullptr);
    // This -2 and the bright mesh 1 of type 52 below are the values startValuesByMapAndType
    // expects of initObject, so placing an object also gives it its start values.
    EXPECT_EQ(world.objects[1].hiddenMesh, -2);
    EXPECT_EQ(world.objects[2].type, 6);
    EXPECT_EQ(world.objects[2].model, nullptr);
    EXPECT_EQ(world.objects[3].type, 52);
    EXPECT_EQ(world.objects[3].brightMesh, 1);
}

TEST_F(ObjectPlacementTest, otherMapsTakeNumberedModelsAndTexturesFromTheirFolder)
{
    zq::World world;
    world.mapNumber = 1;
    world.folderNumber = 2;
    zq::MapObjects placements;
    // Type 0 finds Object2/Object01.bmd. Type 1 would need Object02.bmd, which the fixture does
    // not write, so it is dropped, while 59 stays as a rest spot without a model.
    placements.placements = {{0, {}, {}, 1.0f}, {1, {}, {}, 1.0f}, {59, {}, {}, 1.0f}};
    world.placeObjects(placements, *mModels);
    ASSERT_EQ(world.objects.size(), 2u) << "type 1 has no model and is no rest spot; map 1 type 59 is one";
    const zq::Model* model = world.objects[0].model;
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->path, "Object2/Object01.bmd");
    ASSERT_EQ(model->textures.size(), 1u);
    ASSERT_NE(model->textures[0], nullptr);
    EXPECT_EQ(model->textures[0]->width, 8) << "the picture from Object2/, not the cache's white";
    EXPECT_EQ(world.objects[1].type, 59);
    EXPECT_EQ(world.objects[1].model, nullptr);
}

TEST(DemoMapObjectsTest, theDemoMapPlacesItsTreesFiresLampsHousesFencesAndGate)
{
    const fs::path root = zq::test::scratchFolder();
    zq::demodata::writeDemoMap(root);
    // Declared ahead of the cache, the library and the world, so the graphics context outlives
    // them all when the test ends.
    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    zq::DataFolder data(root);
    zq::TextureCache textures(data);
    zq::ModelLibrary models(data, textures);
    std::string failing;
    std::optional<zq::World> world = zq::World::load(data, models, textures, 0, &failing);
    ASSERT_TRUE(world) << failing;
    std::vector<std::int32_t> types;
    for (zq::WorldObject& object : world->objects)
    {
        types.push_back(object.type);
        // The pose box, type 133, is the one type here without a model; a file missing from the
        // demo map would show up as a second one.
        EXPECT_EQ(object.model != nullptr, object.type != 133) << object.type;
        // Set by hand, because the tick runs the effects of active objects only and nothing else
        // in this test marks them.
        object.active = true;
    }
    // The trees on the hill, the fires and lamps, the pose box, the portal, the tall trees, the houses, the fountain,
    // the yard's stone wall (61 pieces), a cask behind each of the 8 town NPCs, the yard's gate and its fences.
    std::vector<std::int32_t> expected{0, 1, 0, 1,   0,   1,   52,  90,  133, 150, 130, 68,  50, 50,
                                       0, 1, 0, 121, 125, 127, 121, 125, 127, 121, 125, 127, 105};
    // The count comes first, then the type: 61 pieces of type 69. With the 27 listed above, these
    // four calls make 103 objects, and the comparison below also checks their order.
    expected.insert(expected.end(), 61, 69);
    expected.insert(expected.end(), 8, 151);
    expected.push_back(55);
    expected.insert(expected.end(), 6, 81);
    EXPECT_EQ(types, expected);

    // In a few ticks the fires burn and every fire and lamp lights the ground around it.
    std::mt19937 engine(3);
    zq::Particles particles(4);
    zq::AmbientEffects ambient;
    std::vector<zq::WorldObjectEvent> events;
    std::vector<std::string_view> sounds;
    zq::WorldTickContext tick;
    // The hero stands at the corner of cell (125, 125), as a cell is 100 units wide.
    tick.heroPosition = {12500, 12500, 0};
    tick.particles = &particles;
    // The tick reports through these pointers. The fires need the particles, while the two lists
    // are passed to prove that this map's objects leave them empty.
    tick.ambientEffects = &ambient;
    tick.events = &events;
    tick.sounds = &sounds;
    for (int i = 0; i < 10; ++i)
    {
        // Ten ticks, 40 apart, run the clock from 0 to 360.
        tick.time = 40.0f * static_cast<float>(i);
        world->tick(tick, engine);
    }
    // Lights are added to the current grid, but lightAt reads the blended one. An alpha of 1
    // copies the last tick's light over in full; without this call the loop below would not see
    // it.
    world->blendLights(1.0f);
    for (const zq::WorldObject& object : world->objects)
    {
        if (object.type == 52 || object.type == 90 || object.type == 50 || object.type == 150 || object.type == 130)
        {
            // Samples 60 units beside the object, which is still within the reach of its light.
            const zq::Vec3 lit = world->lightAt(object.position.x + 60.0f, object.position.y);
            // The static light of the object's own cell, row times 256 plus column: a position of
            // (12550, 300) gives 3 x 256 + 125 = 893. The casts drop the fraction and need
            // positions that are not negative.
            const zq::Vec3 base = world->staticLight[static_cast<std::size_t>(object.position.y / 100.0f) * 256 +
                                                     static_cast<std::size_t>(object.position.x / 100.0f)];
            EXPECT_GT(lit.x, base.x + 0.05f) << "type " << object.type;
        }
    }
    EXPECT_GT(particles.size(), 5u);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(sounds.empty());
    const auto light = std::find_if(world->objects.begin(), world->objects.end(),
                                    [](const zq::WorldObject& object) { return object.type == 130; });
    // Guards the dereference below in case the map has no object of type 130.
    ASSERT_NE(light, world->objects.end());
    EXPECT_EQ(light->hiddenMesh, -2) << "a light shows only its fire";
}

TEST(InitObjectTest, startValuesByMapAndType)
{
    struct Row
    {
        std::int32_t map;
        std::int32_t type;
        float scale;
        float yaw;
        std::int32_t brightMesh;
        std::int32_t hiddenMesh;
        std::int32_t scrollMesh;
        float speed;
        float yawAfter;
        float homeYaw;
    };
    // The same type starts differently by map: 52 has bright mesh 1 on map 0 and none (-1) on map
    // 1. Scales of 0 and -3 both expect a finite speed of 1000 instead of a division by zero or a
    // negative speed. On map 2, types 20, 86 and 88 get their yaw cut to whole degrees and reduced
    // by full turns, so -90.7 gives -90, 450 gives 90 and 719.9 gives 359; type 21 keeps 450 and a
    // home yaw of 0.
    const Row rows[] = {
        {0, 0, 2.0f, 10.5f, -1, -1, -1, 5.0f, 10.5f, 0.0f},    {0, 1, 0.0f, 0.0f, -1, -1, -1, 1000.0f, 0.0f, 0.0f},
        {0, 1, -3.0f, 0.0f, -1, -1, -1, 1000.0f, 0.0f, 0.0f},  {0, 52, 1.0f, 0.0f, 1, -1, -1, 4.0f, 0.0f, 0.0f},
        {0, 59, 1.0f, 0.0f, -1, -1, -1, 0.0f, 0.0f, 0.0f},     {0, 90, 1.0f, 0.0f, 1, -1, -1, 7.5f, 0.0f, 0.0f},
        {0, 97, 1.0f, 0.0f, -1, -1, -1, 7.5f, 0.0f, 0.0f},     {0, 118, 1.0f, 0.0f, 8, -1, -1, 4.0f, 0.0f, 0.0f},
        {0, 133, 1.0f, 0.0f, -1, -2, -1, 4.0f, 0.0f, 0.0f},    {1, 60, 1.0f, 0.0f, -1, -2, -1, 4.0f, 0.0f, 0.0f},
        {1, 52, 1.0f, 0.0f, -1, -1, -1, 4.0f, 0.0f, 0.0f},     {2, 78, 1.0f, 0.0f, 3, -1, -1, 4.0f, 0.0f, 0.0f},
        {2, 100, 1.0f, 0.0f, -1, -2, -1, 4.0f, 0.0f, 0.0f},    {2, 20, 1.0f, -90.7f, -1, -1, -1, 4.0f, -90.0f, -90.0f},
        {2, 86, 1.0f, 450.0f, -1, -1, -1, 4.0f, 90.0f, 90.0f}, {2, 88, 1.0f, 719.9f, -1, -1, -1, 4.0f, 359.0f, 359.0f},
        {2, 21, 1.0f, 450.0f, -1, -1, -1, 4.0f, 450.0f, 0.0f}, {3, 18, 1.0f, 0.0f, 2, -1, -1, 4.0f, 0.0f, 0.0f},
        {7, 40, 1.0f, 0.0f, -1, -1, -1, 1.25f, 0.0f, 0.0f},    {8, 8, 1.0f, 0.0f, -1, -1, -1, 16.0f, 0.0f, 0.0f},
        {8, 79, 1.0f, 0.0f, -1, -1, 0, 4.0f, 0.0f, 0.0f},      {5, 0, 1.0f, 0.0f, -1, -1, -1, 4.0f, 0.0f, 0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "map " << row.map << " type " << row.type);
        zq::WorldObject object;
        object.type = row.type;
        object.scale = row.scale;
        object.angles = {0, 0, row.yaw};
        // Both yaws start equal and must change together. If initObject reduced only the present
        // one, a blend between them would turn the object from 450 to 90 in its first tick.
        object.previousAngles = object.angles;
        zq::initObject(row.map, object);
        EXPECT_EQ(object.brightMesh, row.brightMesh);
        EXPECT_EQ(object.hiddenMesh, row.hiddenMesh);
        EXPECT_EQ(object.scrollMesh, row.scrollMesh);
        EXPECT_FLOAT_EQ(object.animationSpeed, row.speed);
        EXPECT_FLOAT_EQ(object.angles.z, row.yawAfter);
        EXPECT_FLOAT_EQ(object.previousAngles.z, row.yawAfter);
        EXPECT_FLOAT_EQ(object.homeYaw, row.homeYaw);
    }
}

TEST(PrepareObjectTest, scrollAndBrightnessFollowTheClock)
{
    struct Row
    {
        std::int32_t map;
        std::int32_t type;
        float clock;
        float scrollU;
        float scrollV;
        float brightness;
    };
    // The sine of 3 serves two speeds: a clock of 1500 at 0.002 and one of 750 at 0.004 both reach
    // 3.
    const float sin3 = std::sin(3.0f);
    // A scroll is the remainder of the clock as a fraction: for type 118 on map 0, 1500 leaves 500
    // of 1000, so -0.5. The clock is cut to a whole number first, as 1999.9 gives 0.999 and not
    // 0.9999; the tolerance of 1e-5 tells the two apart. Types without an entry expect no scroll
    // and full brightness.
    const Row rows[] = {
        {0, 118, 1500.0f, 0.0f, -0.5f, 1.0f},
        {0, 118, -1500.0f, 0.0f, 0.5f, 1.0f}, // the remainder keeps the clock's sign
        {0, 119, 1999.9f, 0.0f, -0.999f, 1.0f},
        {0, 105, 250.0f, 0.0f, -0.25f, 1.0f},
        {1, 23, 1250.0f, 0.0f, -0.25f, 1.0f},
        {3, 18, 1250.0f, 0.0f, 0.25f, 1.0f},
        {3, 41, 3000.0f, 0.0f, 0.5f, 1.0f},
        {3, 42, 1100.0f, -0.2f, 0.0f, 1.0f},
        {3, 43, 1100.0f, 0.2f, 0.0f, 1.0f},
        {4, 20, 2600.0f, -0.6f, 0.0f, 1.0f},
        {6, 21, 2600.0f, 0.0f, -0.6f, 1.0f},
        {7, 23, 1500.0f, 0.0f, 0.0f, sin3 * 0.3f + 0.5f},
        {7, 34, 750.0f, 0.0f, 0.0f, (sin3 + 1.0f) * 0.5f},
        {7, 40, 750.0f, 0.0f, 0.0f, sin3 * 0.3f + 0.5f},
        {8, 2, 400.0f, -0.4f, 0.0f, 1.0f},
        {8, 4, 12500.0f, 0.0f, -0.25f, 0.65f + 0.35f * std::sin(25.0f)},
        {8, 73, 12500.0f, 0.0f, -0.5f, 1.0f},
        {8, 12, 60000.0f, -0.5f, -0.5f, 1.0f},
        {8, 66, 1300.0f, 0.0f, -0.3f, 1.0f},
        {2, 118, 1500.0f, 0.0f, 0.0f, 1.0f}, // not listed on this map
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "map " << row.map << " type " << row.type << " at " << row.clock);
        zq::WorldObject object;
        object.type = row.type;
        zq::prepareObject(row.map, object, row.clock);
        EXPECT_NEAR(object.scrollU, row.scrollU, 1e-5f);
        EXPECT_NEAR(object.scrollV, row.scrollV, 1e-5f);
        EXPECT_NEAR(object.brightness, row.brightness, 1e-5f);
    }

    // Taking the phase from the yaw lets lamps that face different ways flicker out of step.
    zq::WorldObject lamp;
    lamp.type = 7;
    lamp.angles.z = 30.0f;
    zq::prepareObject(8, lamp, 1000.0f);
    EXPECT_NEAR(lamp.brightness, zq::flickerFactor(1000.0f, 3000.0f), 1e-6f) << "phased by yaw x 100";
    // Neither this object nor the wheel below has been through initObject, so the mesh numbers
    // checked must not depend on it.
    zq::WorldObject fall;
    fall.type = 41;
    zq::prepareObject(3, fall, 0.0f);
    EXPECT_EQ(fall.brightMesh, 0);
    zq::WorldObject wheel;
    wheel.type = 43;
    zq::prepareObject(3, wheel, 0.0f);
    EXPECT_EQ(wheel.scrollMesh, 0);
}

TEST(TimeWavesTest, blinkStepRunsItsCycleAndRestarts)
{
    float timer = 0.0f;
    // Runs one full cycle on the shared timer, which blinkStep advances and sets back to exactly 0
    // at the end. The test sits at the bottom because the timer also starts at 0, and the cap of
    // 1000 stops a timer that never restarts.
    const auto cycle = [&]
    {
        std::vector<bool> results;
        do
        {
            results.push_back(zq::blinkStep(timer));
        } while (timer != 0.0f && results.size() < 1000);
        return results;
    };
    const std::vector<bool> first = cycle();
    // A step of about 0.1 needs some 100 calls to reach 10 and one more to pass it. The range
    // allows for the rounding that adds up over those steps.
    ASSERT_GE(first.size(), 100u);
    ASSERT_LE(first.size(), 102u);
    EXPECT_FALSE(first.back()) << "the call that passes 10 answers false and restarts";
    std::size_t falses = 0;
    while (falses < first.size() && !first[falses])
    {
        ++falses;
    }
    EXPECT_NEAR(static_cast<double>(falses), 50.0, 1.0) << "false until the timer passes 5";
    // Leaves out the last answer, checked above, which is false again. Writing i + 1 on the left
    // avoids subtracting from an unsigned size that could be 0.
    for (std::size_t i = falses; i + 1 < first.size(); ++i)
    {
        EXPECT_TRUE(first[i]) << i;
    }
    // The timer is back at 0, so a second cycle has to repeat the first answer for answer.
    EXPECT_EQ(cycle(), first);
}

TEST(TimeWavesTest, scrollFlickerGapAndRestActions)
{
    // With true, 100500 leaves 500 of 1000 and gives 0.5. A fraction of the clock is dropped, a
    // negative clock keeps its sign, and a clock that is not a number gives 0.
    EXPECT_FLOAT_EQ(zq::scrollOffset(true, 100500.0f), 0.5f);
    EXPECT_FLOAT_EQ(zq::scrollOffset(true, 500.9f), 0.5f);
    EXPECT_FLOAT_EQ(zq::scrollOffset(false, 100500.0f), 0.1f);
    EXPECT_FLOAT_EQ(zq::scrollOffset(true, -100500.0f), -0.5f);
    EXPECT_FLOAT_EQ(zq::scrollOffset(true, std::nanf("")), 0.0f);

    // Yaw 2 moves the window to 3520..4020, both ends excluded.
    EXPECT_FALSE(zq::isFlickerGap(2.7f, 3520.0f));
    // Yaw 2.7 has the same lower edge as yaw 2, so the yaw's fraction does not count. The window
    // also comes round again: 23600 is 20000 after 3600, which lies inside it.
    EXPECT_TRUE(zq::isFlickerGap(2.7f, 3521.0f));
    EXPECT_TRUE(zq::isFlickerGap(2.0f, 4019.0f));
    EXPECT_FALSE(zq::isFlickerGap(2.0f, 4020.0f));
    EXPECT_TRUE(zq::isFlickerGap(2.0f, 23600.0f));
    // A yaw this large fits no integer, and converting it unchecked is undefined in C++, so it has
    // to be caught and answered with false.
    EXPECT_FALSE(zq::isFlickerGap(1e30f, 3600.0f));

    EXPECT_FLOAT_EQ(zq::pulse01(0.0f, 0.0f), 0.5f);
    EXPECT_NEAR(zq::pulse01(10.0f, 1370.8f), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(zq::flickerFactor(0.0f, 0.0f), 0.65f);
    // 785.398 x 0.002 is a quarter turn, where the sine is 1, so the factor peaks at 0.65 + 0.35 =
    // 1.
    EXPECT_NEAR(zq::flickerFactor(785.398f, 0.0f), 1.0f, 1e-5f);
    EXPECT_TRUE(zq::isLightningTime(4999.0f));
    EXPECT_FALSE(zq::isLightningTime(5000.0f));

    struct Row
    {
        std::int32_t state;
        std::int32_t plain;
        std::int32_t alternate;
    };
    // Only states 2 to 4 have actions, each with its own alternate. Any other state listed, the
    // negative one included, answers -1 whichever flag is passed.
    const Row rows[] = {{0, -1, -1},   {1, -1, -1}, {2, 133, 135}, {3, 139, 140},
                        {4, 137, 138}, {5, -1, -1}, {-1, -1, -1}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(zq::restActionForState(row.state, false), row.plain) << row.state;
        EXPECT_EQ(zq::restActionForState(row.state, true), row.alternate) << row.state;
    }
}

} // namespace
