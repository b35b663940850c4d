// The demo world's monsters and creatures as the client draws them from the demo Data: every model and picture
// they and what they hold ask for is there, each body is drawn shaded, with at most a small part of it lit up, and
// the town's archer stands on the skeleton it is posed with; and the character creation dialog's class pictures,
// which stand in its preview.
#include "app/core/Math.hpp"
#include "graphics/BmdModel.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "net/ViewMessages.hpp"
#include "tests/support/DemoDataCopy.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testserver/WorldRules.hpp"
#include "world/AmbientCreatures.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace zq::test
{
namespace
{

constexpr std::int32_t kAdditive = 2;

// A flat, evenly lit map of the given number, with no cell blocked: enough to add characters and draw them.
World flatWorld(std::int32_t map)
{
    World world;
    world.mapNumber = map;
    world.blendedLight.assign(65536, Vec3{0.5f, 0.5f, 0.5f});
    world.heights.assign(65536, 0.0f);
    world.attributes.cells.assign(65536, 0);
    world.layers.layer1.assign(65536, 0);
    return world;
}

std::size_t triangles(const Model& model, std::int32_t mesh)
{
    return model.bmd.meshes[static_cast<std::size_t>(mesh)].triangles.size();
}

TEST(DemoWorldLooksTest, EveryMonsterOfTheDemoWorldHasItsArtAndIsDrawnShadedWithAtMostASmallPartGlowing)
{
    LogCapture log;
    DummyGraphics g{[](const std::filesystem::path& root) { copyDemoLauncherData(root); }};
    ModelLibrary library{*g.data, *g.cache};
    PlayerModels models{&library, *g.cache, nullptr};
    WorldCharacters characters{&library, &models, nullptr, g.cache.get()};
    World world = flatWorld(3);
    PathFinder finder;
    const std::vector<std::uint8_t> grid(65536, 0);

    // Every monster kind the demo world spawns, each with what its type holds, in a row outside any safe zone.
    std::set<int> types;
    for (const testserver::rules::MonsterSpawn& spawn : testserver::rules::monsterSpawns())
    {
        const testserver::rules::MonsterKind* kind = testserver::rules::monsterKind(spawn.type);
        if (kind != nullptr && !kind->npc)
        {
            types.insert(spawn.type);
        }
    }
    ASSERT_TRUE(types.count(1) != 0 && types.count(5) != 0) << "the hounds are in the demo world";
    std::uint16_t id = 1;
    for (const int type : types)
    {
        ViewportEntry entry;
        entry.kind = kViewportMonster;
        entry.id = id;
        entry.type = static_cast<std::uint16_t>(type);
        entry.x = entry.targetX = static_cast<std::uint8_t>(20 + 3 * id);
        entry.y = entry.targetY = 20;
        entry.direction = 1;
        characters.add(world, entry, finder, grid);
        WorldCharacter& monster = *characters.find(id);
        monster.alpha = monster.previousAlpha = 1.0f;
        monster.movement.savePrevious();
        ++id;
    }
    g.renderer->beginFrame();
    std::vector<Matrix3x4> poseBuffer;
    std::vector<Sprite> sprites;
    characters.draw(*g.renderer, *g.body, world, 1.0f, 1.0f, 0.04f, 1000.0f, true, false, {}, poseBuffer, std::nullopt,
                    &sprites, nullptr, nullptr);
    // The vale's butterflies.
    AmbientCreatures creatures(*g.data, library, *g.cache);
    creatures.load(3, 4);

    EXPECT_EQ(log.linesWith({"is missing"}), std::vector<std::string>{});
    for (std::uint16_t at = 1; at < id; ++at)
    {
        const WorldCharacter& monster = *characters.find(at);
        ASSERT_NE(monster.model, nullptr) << "type " << monster.type;
        // What the body's draws cover, by mesh: shaded, or added onto what lies behind (a glow).
        std::size_t shaded = 0;
        std::size_t glowing = 0;
        for (const ModelRenderer::Item& item : g.renderer->items())
        {
            if (item.draw.mesh != monster.model->mesh.get())
            {
                continue;
            }
            const std::size_t count = triangles(*monster.model, item.draw.meshIndex);
            (item.draw.blend == kAdditive ? glowing : shaded) += count;
        }
        EXPECT_GT(shaded, 0u) << "type " << monster.type << " is drawn without a shaded body";
        EXPECT_LE(glowing * 5, shaded) << "type " << monster.type << " glows over more than a fifth of its body";
    }
}

TEST(DemoWorldLooksTest, EachClassOfTheCreationDialogHasAPictureThatStandsInThePreview)
{
    // The preview's camera looks along +y from 800 units away at height 79 and sees about 140 units high: a face
    // must stand upright across that view, not lie in the plane the camera looks along.
    LogCapture log;
    DummyGraphics g{[](const std::filesystem::path& root) { copyDemoLauncherData(root); }};
    ModelLibrary library{*g.data, *g.cache};
    for (const char* path : {"Logo/Face01.bmd", "Logo/Face02.bmd", "Logo/Face03.bmd", "Logo/Face04.bmd"})
    {
        SCOPED_TRACE(path);
        const Model* face = library.load(path, "Logo/");
        ASSERT_NE(face, nullptr);
        ASSERT_FALSE(face->bmd.meshes.empty());
        EXPECT_GE(face->bmd.actions.size(), 2u) << "the preview switches between two actions";
        Vec3 low{1e9f, 1e9f, 1e9f};
        Vec3 high{-1e9f, -1e9f, -1e9f};
        for (const BmdMesh& mesh : face->bmd.meshes)
        {
            for (const BmdVertex& v : mesh.vertices)
            {
                low = {std::min(low.x, v.position.x), std::min(low.y, v.position.y), std::min(low.z, v.position.z)};
                high = {std::max(high.x, v.position.x), std::max(high.y, v.position.y), std::max(high.z, v.position.z)};
            }
        }
        EXPECT_GE(high.x - low.x, 80.0f) << "as wide as most of the view";
        EXPECT_LE(high.y - low.y, 1.0f) << "upright, facing the camera";
        EXPECT_GE(low.z, 0.0f);
        EXPECT_LE(high.z, 160.0f);
        EXPECT_GE(high.z - low.z, 100.0f) << "as high as most of the view";
        ASSERT_NE(face->textures[0], nullptr);
    }
    EXPECT_EQ(log.linesWith({"is missing"}), std::vector<std::string>{});
}

// The town's archer (type 236) is drawn with the player skeleton's pose, whatever skeleton its model has: a model
// made on bones of its own lies on its side with its head apart. Posed, it stands upright and in one piece.
TEST(DemoWorldLooksTest, TheTownArcherStandsUprightOnThePlayerSkeleton)
{
    LogCapture log;
    DummyGraphics g{[](const std::filesystem::path& root) { copyDemoLauncherData(root); }};
    ModelLibrary library{*g.data, *g.cache};
    PlayerModels models{&library, *g.cache, nullptr};
    WorldCharacters characters{&library, &models, nullptr, g.cache.get()};
    World world = flatWorld(0);
    PathFinder finder;
    const std::vector<std::uint8_t> grid(65536, 0);
    ViewportEntry entry;
    entry.kind = kViewportMonster;
    entry.id = 1;
    entry.type = 236;
    entry.x = entry.targetX = 20;
    entry.y = entry.targetY = 20;
    entry.direction = 1;
    characters.add(world, entry, finder, grid);
    WorldCharacter& archer = *characters.find(1);
    archer.alpha = archer.previousAlpha = 1.0f;
    archer.movement.savePrevious();
    g.renderer->beginFrame();
    std::vector<Matrix3x4> poseBuffer;
    characters.draw(*g.renderer, *g.body, world, 1.0f, 1.0f, 0.04f, 1000.0f, true, false, {}, poseBuffer, std::nullopt,
                    nullptr, nullptr, nullptr);
    EXPECT_EQ(log.linesWith({"is missing"}), std::vector<std::string>{});

    ASSERT_NE(archer.model, nullptr);
    ASSERT_NE(models.body(), nullptr);
    ASSERT_EQ(archer.pose.size(), models.body()->skeleton.boneCount()) << "posed with the player skeleton";
    Vec3 low{1e9f, 1e9f, 1e9f};
    Vec3 high{-1e9f, -1e9f, -1e9f};
    for (const BmdMesh& mesh : archer.model->bmd.meshes)
    {
        for (const BmdVertex& vertex : mesh.vertices)
        {
            ASSERT_LT(static_cast<std::size_t>(vertex.bone), archer.pose.size());
            const Vec3 p = transformPoint(archer.pose[static_cast<std::size_t>(vertex.bone)], vertex.position);
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    }
    EXPECT_GT(high.z - low.z, 150.0f) << "a person's height";
    EXPECT_LT(std::max(high.x - low.x, high.y - low.y), 80.0f) << "no wider than a person with a bow";
    EXPECT_NEAR(low.z, 0.0f, 10.0f) << "its feet on the ground";
}

} // namespace
} // namespace zq::test
