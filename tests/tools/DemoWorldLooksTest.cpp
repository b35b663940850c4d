// The demo world's monsters and creatures as the client draws them from the demo Data: every model and picture
// they and what they hold ask for is there, each body is drawn shaded, with at most a small part of it lit up, and
// the town's archer stands on the skeleton it is posed with; the character creation dialog's class pictures,
// which stand in its preview; and no ground of the town a hero can stand on hides him from the camera.
#include "app/core/Math.hpp"
#include "data/DataTables.hpp"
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
#include "world/CameraController.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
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

// A placed object's model where it stands, as triangles, and the box around them.
struct Solid
{
    std::int32_t type = 0;
    std::vector<std::array<Vec3, 3>> triangles;
    Vec3 low{1e9f, 1e9f, 1e9f};
    Vec3 high{-1e9f, -1e9f, -1e9f};
};

Solid solidOf(const WorldObject& object)
{
    const Skeleton& skeleton = object.model->skeleton;
    std::vector<Matrix3x4> pose(skeleton.boneCount());
    PoseOptions options;
    options.angles = object.angles;
    options.useTransform = true;
    options.scale = object.scale;
    options.position = object.position;
    skeleton.evaluate(ActionFrame{}, options, pose);
    Solid solid;
    solid.type = object.type;
    for (std::size_t m = 0; m < object.model->bmd.meshes.size(); ++m)
    {
        const BmdMesh& mesh = object.model->bmd.meshes[m];
        for (const BmdTriangle& triangle : mesh.triangles)
        {
            std::array<Vec3, 3> corners;
            for (std::size_t c = 0; c < corners.size(); ++c)
            {
                const BmdVertex& vertex = mesh.vertices.at(static_cast<std::size_t>(triangle.vertex[c]));
                const Vec3 p = transformPoint(pose.at(static_cast<std::size_t>(vertex.bone)), vertex.position);
                corners[c] = p;
                solid.low = {std::min(solid.low.x, p.x), std::min(solid.low.y, p.y), std::min(solid.low.z, p.z)};
                solid.high = {std::max(solid.high.x, p.x), std::max(solid.high.y, p.y), std::max(solid.high.z, p.z)};
            }
            solid.triangles.push_back(corners);
        }
    }
    return solid;
}

// Whether the segment from `from` to `to` meets the box.
bool meetsBox(Vec3 from, Vec3 to, Vec3 low, Vec3 high)
{
    const std::array<float, 3> start{from.x, from.y, from.z};
    const std::array<float, 3> step{to.x - from.x, to.y - from.y, to.z - from.z};
    const std::array<float, 3> lows{low.x, low.y, low.z};
    const std::array<float, 3> highs{high.x, high.y, high.z};
    float enter = 0.0f;
    float leave = 1.0f;
    for (std::size_t axis = 0; axis < 3; ++axis)
    {
        if (std::fabs(step[axis]) < 1e-6f)
        {
            if (start[axis] < lows[axis] || start[axis] > highs[axis])
            {
                return false;
            }
            continue;
        }
        const float a = (lows[axis] - start[axis]) / step[axis];
        const float b = (highs[axis] - start[axis]) / step[axis];
        enter = std::max(enter, std::min(a, b));
        leave = std::min(leave, std::max(a, b));
    }
    return enter <= leave;
}

// Whether the segment from `from` to `to` passes through the triangle, from either side.
bool meetsTriangle(Vec3 from, Vec3 to, const std::array<Vec3, 3>& t)
{
    const Vec3 direction = to - from;
    const Vec3 edge1 = t[1] - t[0];
    const Vec3 edge2 = t[2] - t[0];
    const Vec3 p = cross(direction, edge2);
    const float determinant = dot(edge1, p);
    if (std::fabs(determinant) < 1e-9f)
    {
        return false;
    }
    const Vec3 s = from - t[0];
    const float u = dot(s, p) / determinant;
    const Vec3 q = cross(s, edge1);
    const float v = dot(direction, q) / determinant;
    const float along = dot(edge2, q) / determinant;
    return u >= 0.0f && v >= 0.0f && u + v <= 1.0f && along > 1e-4f && along < 1.0f;
}

// The town seen from the camera behind the hero (its default turn, height and distance): at every cell a hero can
// stand on, at least a third of him shows. Where a house, a tree's crown or the portal would stand between him and
// the camera the ground is closed (the hedges behind the houses, the portal's bank, the thickets under the crowns), so
// that neither a walk nor a click on what hides the ground takes him out of sight. The yard's gate and fences, whose
// ground in front of the gap stays open, are low enough to hide no one. The portal's gate cells take him away at
// once; a house's upper walls and roof fade while he is inside.
TEST(DemoWorldLooksTest, NoCellAHeroCanStandOnHidesHimBehindAHouseATreeThePortalOrTheYardGate)
{
    DummyGraphics g{[](const std::filesystem::path& root) { copyDemoLauncherData(root); }};
    ModelLibrary library{*g.data, *g.cache};
    const std::optional<World> world = World::load(*g.data, library, *g.cache, 0);
    ASSERT_TRUE(world);
    const auto tree = [](std::int32_t type) { return type >= 0 && type <= 12; };
    constexpr std::int32_t kPortal = 68;
    constexpr std::int32_t kHouseUpper = 125;
    constexpr std::int32_t kYardGate = 55;
    constexpr std::int32_t kFence = 81;
    std::vector<Solid> solids;
    for (const WorldObject& object : world->objects)
    {
        const bool tall = tree(object.type) || object.type == kPortal || (object.type >= 121 && object.type <= 127) ||
                          object.type == kYardGate || object.type == kFence;
        if (tall && object.model != nullptr)
        {
            solids.push_back(solidOf(object));
        }
    }
    ASSERT_EQ(std::count_if(solids.begin(), solids.end(), [&](const Solid& s) { return tree(s.type); }), 9);
    ASSERT_EQ(std::count_if(solids.begin(), solids.end(), [&](const Solid& s) { return s.type == kPortal; }), 1);
    ASSERT_EQ(std::count_if(solids.begin(), solids.end(), [&](const Solid& s) { return s.type == kYardGate; }), 1);
    ASSERT_EQ(std::count_if(solids.begin(), solids.end(), [&](const Solid& s) { return s.type == kFence; }), 6);
    std::vector<GateDefinition> gates;
    for (const GateDefinition& gate : demodata::demoGates())
    {
        if (gate.kind == 1 && gate.map == world->mapNumber)
        {
            gates.push_back(gate);
        }
    }
    ASSERT_FALSE(gates.empty());
    const GroundHeight ground = [&](float x, float y) { return world->heightAt(x, y); };
    // Points of the hero's body from his feet to the top of his head, across his width as the camera sees him.
    constexpr std::array<float, 9> kHeights{15.0f, 35.0f, 55.0f, 75.0f, 95.0f, 115.0f, 135.0f, 155.0f, 175.0f};
    constexpr std::array<float, 5> kAcross{-24.0f, -12.0f, 0.0f, 12.0f, 24.0f};
    constexpr int kInSight = static_cast<int>(kHeights.size() * kAcross.size()) / 3;
    constexpr float kReach = 1600.0f; // nothing stands higher than the camera's line from further away
    std::vector<std::string> hidden;
    for (int y = 0; y < 256; ++y)
    {
        for (int x = 0; x < 256; ++x)
        {
            const bool gate =
                std::any_of(gates.begin(), gates.end(),
                            [&](const GateDefinition& d) { return x >= d.x1 && x <= d.x2 && y >= d.y1 && y <= d.y2; });
            if ((world->attributes.cells[static_cast<std::size_t>(y * 256 + x)] & 0x04) != 0 || gate)
            {
                continue;
            }
            Vec3 hero{(static_cast<float>(x) + 0.5f) * 100.0f, (static_cast<float>(y) + 0.5f) * 100.0f, 0.0f};
            hero.z = world->heightAt(hero.x, hero.y);
            const bool indoors = world->tileAt(hero.x, hero.y) == demodata::kDemoIndoorTile;
            std::vector<const Solid*> near;
            for (const Solid& solid : solids)
            {
                if (!(indoors && solid.type == kHouseUpper) && hero.x > solid.low.x - kReach &&
                    hero.x < solid.high.x + kReach && hero.y > solid.low.y - kReach && hero.y < solid.high.y + kReach)
                {
                    near.push_back(&solid);
                }
            }
            if (near.empty())
            {
                continue;
            }
            CameraController camera;
            camera.setYaw(-45.0f);
            const Vec3 eye = camera.eyePosition(hero, ground).position;
            const Vec3 across = normalize(cross(eye - hero, Vec3{0.0f, 0.0f, 1.0f}));
            int seen = 0;
            std::set<std::int32_t> between;
            for (const float height : kHeights)
            {
                for (std::size_t k = 0; k < kAcross.size() && seen < kInSight; ++k)
                {
                    const Vec3 point = hero + Vec3{0.0f, 0.0f, height} + across * kAcross[k];
                    bool covered = false;
                    for (const Solid* solid : near)
                    {
                        if (meetsBox(point, eye, solid->low, solid->high) &&
                            std::any_of(solid->triangles.begin(), solid->triangles.end(),
                                        [&](const std::array<Vec3, 3>& t) { return meetsTriangle(point, eye, t); }))
                        {
                            covered = true;
                            between.insert(solid->type);
                        }
                    }
                    seen += covered ? 0 : 1;
                }
            }
            if (seen < kInSight)
            {
                std::string types;
                for (const std::int32_t type : between)
                {
                    types += " " + std::to_string(type);
                }
                hidden.push_back(std::to_string(x) + "," + std::to_string(y) + " (" + std::to_string(seen) +
                                 " points seen, behind type" + types + ")");
            }
        }
    }
    EXPECT_EQ(hidden, std::vector<std::string>{});
}

} // namespace
} // namespace zq::test
