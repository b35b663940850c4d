// The demo world's monsters and creatures as the client draws them from the demo Data: every model and picture
// they and what they hold ask for is there, each body is drawn shaded, with at most a small part of it lit up, and
// the town's archer stands on the skeleton it is posed with; the character creation dialog's class pictures,
// which stand in its preview; and the town and the Vale as a hero walks them: no ground he can stand on hides him
// from the camera, no object stands where he stands, the cells he stops on to talk to an NPC are in view, and from
// the town's start each character in view stands whole above the interface's bar, with each name in town and the
// archer's balloon over their own character.
#include "core/Math.hpp"
#include "core/Settings.hpp"
#include "data/DataTables.hpp"
#include "graphics/BmdModel.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ViewMessages.hpp"
#include "tests/support/DemoDataCopy.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testserver/NpcRules.hpp"
#include "tools/testserver/WorldRules.hpp"
#include "ui/UiMouse.hpp"
#include "ui/chat/ChatBalloons.hpp"
#include "world/AmbientCreatures.hpp"
#include "world/CameraController.hpp"
#include "world/PathFinder.hpp"
#include "world/PlayerModels.hpp"
#include "world/World.hpp"
#include "world/WorldCharacters.hpp"
#include "world/WorldConstants.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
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

// The town's NPCs as the client shows them: each at its place, facing its way and fully faded in, drawn once, which
// poses it as it stands.
struct TownNpcs
{
    explicit TownNpcs(DummyGraphics& g)
        : library{*g.data, *g.cache}, models{&library, *g.cache, nullptr}, characters{&library, &models, nullptr,
                                                                                      g.cache.get()}
    {
    }

    // Adds the NPCs with the ids from 1 on, in the order of their list, and draws them; returns the id after the last.
    std::uint16_t addAndDraw(DummyGraphics& g, const World& world)
    {
        PathFinder finder;
        const std::vector<std::uint8_t> grid(65536, 0);
        std::uint16_t id = 1;
        for (const demodata::DemoNpcPlace& place : demodata::kDemoTownNpcs)
        {
            ViewportEntry entry;
            entry.kind = kViewportMonster;
            entry.id = id++;
            entry.type = place.type;
            entry.x = entry.targetX = static_cast<std::uint8_t>(place.x);
            entry.y = entry.targetY = static_cast<std::uint8_t>(place.y);
            entry.direction = place.direction;
            characters.add(world, entry, finder, grid);
            WorldCharacter& npc = *characters.find(entry.id);
            npc.alpha = npc.previousAlpha = 1.0f;
            npc.movement.savePrevious();
        }
        g.renderer->beginFrame();
        std::vector<Matrix3x4> poseBuffer;
        characters.draw(*g.renderer, *g.body, world, 1.0f, 1.0f, 0.04f, 1000.0f, true, false, {}, poseBuffer,
                        std::nullopt, nullptr, nullptr, nullptr);
        return id;
    }

    ModelLibrary library;
    PlayerModels models;
    WorldCharacters characters;
};

// The town's NPCs under their names: the world scene shows a character's name (and what it says) 60 units over its
// label anchor, which the client sets by kind (120 over a player's feet, where a player's head ends, and 150 over any
// other character's). Each NPC's body reaches up to at most 30 units below that point, as a player's does, so that
// its name stands over its own head and not in the air above it, beside the NPCs behind it on the screen.
TEST(DemoWorldLooksTest, EachTownNpcsNameStandsJustOverItsHead)
{
    DummyGraphics g{[](const std::filesystem::path& root) { copyDemoLauncherData(root); }};
    TownNpcs town{g};
    const World world = flatWorld(0);
    const std::uint16_t id = town.addAndDraw(g, world);
    WorldCharacters& characters = town.characters;
    constexpr float kNameAbove = 60.0f;
    constexpr float kHeadRoom = 30.0f;
    for (std::uint16_t at = 1; at < id; ++at)
    {
        const WorldCharacter& npc = *characters.find(at);
        SCOPED_TRACE("NPC type " + std::to_string(npc.type));
        ASSERT_NE(npc.model, nullptr);
        float top = -1e9f;
        std::vector<const Model*> parts{npc.model};
        parts.insert(parts.end(), npc.extraModels.begin(), npc.extraModels.end());
        for (const Model* part : parts)
        {
            for (const BmdMesh& mesh : part->bmd.meshes)
            {
                for (const BmdVertex& vertex : mesh.vertices)
                {
                    ASSERT_LT(static_cast<std::size_t>(vertex.bone), npc.pose.size());
                    top = std::max(top,
                                   transformPoint(npc.pose[static_cast<std::size_t>(vertex.bone)], vertex.position).z *
                                       npc.modelInfo.scale);
                }
            }
        }
        const std::optional<LabelAnchor> anchor = characters.labelAnchor(at, 1.0f);
        ASSERT_TRUE(anchor);
        const float name = anchor->height + kNameAbove;
        EXPECT_LE(top, name) << "the name stands in its head";
        EXPECT_GE(top, name - kHeadRoom) << "the name floats " << name - top << " units over its head";
    }
}

// A placed object's model where it stands, as triangles, and the box around them.
struct Solid
{
    std::int32_t type = 0;
    std::vector<std::array<Vec3, 3>> triangles;
    Vec3 low{1e9f, 1e9f, 1e9f};
    Vec3 high{-1e9f, -1e9f, -1e9f};
};

// The object as the renderer draws it: its model posed and turned by its angles, then scaled as a whole and moved to
// its place (the pose's own transform would scale only the rotation's diagonal, which stretches a turned model).
Solid solidOf(const WorldObject& object)
{
    const Skeleton& skeleton = object.model->skeleton;
    std::vector<Matrix3x4> pose(skeleton.boneCount());
    PoseOptions options;
    options.angles = object.angles;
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
                const Vec3 p =
                    transformPoint(pose.at(static_cast<std::size_t>(vertex.bone)), vertex.position) * object.scale +
                    object.position;
                corners[c] = p;
                solid.low = {std::min(solid.low.x, p.x), std::min(solid.low.y, p.y), std::min(solid.low.z, p.z)};
                solid.high = {std::max(solid.high.x, p.x), std::max(solid.high.y, p.y), std::max(solid.high.z, p.z)};
            }
            solid.triangles.push_back(corners);
        }
    }
    return solid;
}

// Every object the world draws: those with a model that is not left out whole.
std::vector<Solid> drawnSolids(const World& world)
{
    std::vector<Solid> solids;
    for (const WorldObject& object : world.objects)
    {
        if (object.model != nullptr && object.hiddenMesh != -2)
        {
            solids.push_back(solidOf(object));
        }
    }
    return solids;
}

// The map's gate cells, which take a hero elsewhere at once.
bool onGate(std::int32_t map, int x, int y)
{
    const std::vector<GateDefinition> gates = demodata::demoGates();
    return std::any_of(gates.begin(), gates.end(),
                       [&](const GateDefinition& d)
                       { return d.kind == 1 && d.map == map && x >= d.x1 && x <= d.x2 && y >= d.y1 && y <= d.y2; });
}

bool closed(const World& world, int x, int y)
{
    return (world.attributes.cells[static_cast<std::size_t>(y * 256 + x)] & 0x04) != 0;
}

// The maps a hero walks on: the town and the Vale.
constexpr std::array<std::int32_t, 2> kWalkedMaps{0, 3};

// The hero: as wide as a player's shoulders and as high as his head.
constexpr float kHeroHalfWidth = 24.0f;
constexpr float kHeroHeight = 180.0f;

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

// Whether the triangle and the axis-aligned box share a point: no axis separates them among the box's three, the
// triangle's normal and the nine crossings of the box's axes with the triangle's edges.
bool triangleMeetsBox(const std::array<Vec3, 3>& t, Vec3 low, Vec3 high)
{
    const Vec3 centre = (low + high) * 0.5f;
    const Vec3 half = (high - low) * 0.5f;
    const std::array<Vec3, 3> v{t[0] - centre, t[1] - centre, t[2] - centre};
    const std::array<Vec3, 3> edges{v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    const auto separates = [&](Vec3 axis)
    {
        const float a = dot(v[0], axis);
        const float b = dot(v[1], axis);
        const float c = dot(v[2], axis);
        const float reach = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
        return std::min({a, b, c}) > reach || std::max({a, b, c}) < -reach;
    };
    for (const Vec3 axis : {Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}})
    {
        if (separates(axis) ||
            std::any_of(edges.begin(), edges.end(), [&](const Vec3& edge) { return separates(cross(axis, edge)); }))
        {
            return false;
        }
    }
    return !separates(cross(edges[0], edges[1]));
}

// The game's camera once it has settled behind a hero standing at `hero`: the scene's default turn, stepped frame by
// frame (it rises and pulls in at once, then swings back out over several frames) until the eye stops moving.
CameraEye settle(CameraController& camera, Vec3 hero, const GroundHeight& ground)
{
    camera.setYaw(-45.0f);
    CameraEye eye = camera.eyePosition(hero, ground);
    for (int frame = 0; frame < 600; ++frame)
    {
        camera.tick(1.0f / 60.0f);
        const CameraEye next = camera.eyePosition(hero, ground);
        if (next.position.x == eye.position.x && next.position.y == eye.position.y && next.position.z == eye.position.z)
        {
            break;
        }
        eye = next;
    }
    return eye;
}

// Where that camera's eye stands.
Vec3 settledEye(Vec3 hero, const GroundHeight& ground)
{
    CameraController camera;
    return settle(camera, hero, ground).position;
}

// Points of a hero's body from his feet to the top of his head, across his width as the camera sees him.
constexpr std::array<float, 9> kBodyHeights{15.0f, 35.0f, 55.0f, 75.0f, 95.0f, 115.0f, 135.0f, 155.0f, 175.0f};
constexpr std::array<float, 5> kBodyAcross{-kHeroHalfWidth, -12.0f, 0.0f, 12.0f, kHeroHalfWidth};
constexpr int kBodyPoints = static_cast<int>(kBodyHeights.size() * kBodyAcross.size());
constexpr float kReach = 1600.0f; // nothing stands higher than the camera's line from further away

// The solids near enough to a hero at `hero` to stand between him and the camera.
std::vector<const Solid*> solidsNear(const std::vector<Solid>& solids, Vec3 hero)
{
    std::vector<const Solid*> near;
    for (const Solid& solid : solids)
    {
        if (hero.x > solid.low.x - kReach && hero.x < solid.high.x + kReach && hero.y > solid.low.y - kReach &&
            hero.y < solid.high.y + kReach)
        {
            near.push_back(&solid);
        }
    }
    return near;
}

// Whether the solids stand between the point and the eye; those that do go into `between`.
bool covered(Vec3 point, Vec3 eye, const std::vector<const Solid*>& near, std::set<std::int32_t>& between)
{
    bool hidden = false;
    for (const Solid* solid : near)
    {
        if (meetsBox(point, eye, solid->low, solid->high) &&
            std::any_of(solid->triangles.begin(), solid->triangles.end(),
                        [&](const std::array<Vec3, 3>& t) { return meetsTriangle(point, eye, t); }))
        {
            hidden = true;
            between.insert(solid->type);
        }
    }
    return hidden;
}

// How many points of the hero's body the eye sees past the solids, counting up to `enough`; what hides the others goes
// into `between`.
int pointsSeen(Vec3 hero, Vec3 eye, const std::vector<const Solid*>& near, int enough, std::set<std::int32_t>& between)
{
    const Vec3 across = normalize(cross(eye - hero, Vec3{0.0f, 0.0f, 1.0f}));
    int seen = 0;
    for (const float height : kBodyHeights)
    {
        for (std::size_t k = 0; k < kBodyAcross.size() && seen < enough; ++k)
        {
            seen += covered(hero + Vec3{0.0f, 0.0f, height} + across * kBodyAcross[k], eye, near, between) ? 0 : 1;
        }
    }
    return seen;
}

// Whether the eye sees the top of the hero's head past the solids.
bool headSeen(Vec3 hero, Vec3 eye, const std::vector<const Solid*>& near, std::set<std::int32_t>& between)
{
    return !covered(hero + Vec3{0.0f, 0.0f, kBodyHeights.back()}, eye, near, between);
}

// The hero standing in the middle of the cell.
Vec3 heroOn(const World& world, int x, int y)
{
    Vec3 hero{(static_cast<float>(x) + 0.5f) * 100.0f, (static_cast<float>(y) + 0.5f) * 100.0f, 0.0f};
    hero.z = world.heightAt(hero.x, hero.y);
    return hero;
}

std::string typesText(const std::set<std::int32_t>& types)
{
    std::string text;
    for (const std::int32_t type : types)
    {
        text += " " + std::to_string(type);
    }
    return text;
}

// The town and the Vale seen from where the game's camera settles behind the hero (its default turn, height and
// distance): at every cell a hero can stand on, his head and at least a third of him show, whatever object stands
// between him and the camera. Where a house, a tree's crown or the portal would hide him the ground is closed (the
// hedges behind the houses, the portal's bank, the thickets under the crowns), so that neither a walk nor a click on
// what hides the ground takes him out of sight; the yard's walls, gate and fences are low enough to hide no one. The
// portal's gate cells take him away at once; a house's upper walls and roof fade while he is inside.
TEST(DemoWorldLooksTest, NoCellAHeroCanStandOnHidesHimFromTheCameraWhereItSettles)
{
    DummyGraphics g{[](const std::filesystem::path& root) { copyDemoLauncherData(root); }};
    ModelLibrary library{*g.data, *g.cache};
    constexpr std::int32_t kHouseUpper = 125;
    constexpr int kInSight = kBodyPoints / 3;
    for (const std::int32_t map : kWalkedMaps)
    {
        SCOPED_TRACE("map " + std::to_string(map));
        const std::optional<World> world = World::load(*g.data, library, *g.cache, map);
        ASSERT_TRUE(world);
        const std::vector<Solid> solids = drawnSolids(*world);
        const GroundHeight ground = [&](float x, float y) { return world->heightAt(x, y); };
        std::vector<std::string> hidden;
        for (int y = 0; y < 256; ++y)
        {
            for (int x = 0; x < 256; ++x)
            {
                if (closed(*world, x, y) || onGate(map, x, y))
                {
                    continue;
                }
                const Vec3 hero = heroOn(*world, x, y);
                const bool indoors = world->tileAt(hero.x, hero.y) == demodata::kDemoIndoorTile;
                std::vector<const Solid*> near = solidsNear(solids, hero);
                std::erase_if(near, [&](const Solid* s) { return indoors && s->type == kHouseUpper; });
                if (near.empty())
                {
                    continue;
                }
                std::set<std::int32_t> between;
                const Vec3 eye = settledEye(hero, ground);
                const int seen = pointsSeen(hero, eye, near, kInSight, between);
                const bool head = headSeen(hero, eye, near, between);
                if (seen < kInSight || !head)
                {
                    hidden.push_back(std::to_string(x) + "," + std::to_string(y) + " (" + std::to_string(seen) +
                                     " points seen" + (head ? "" : ", not his head") + ", behind type" +
                                     typesText(between) + ")");
                }
            }
        }
        EXPECT_EQ(hidden, std::vector<std::string>{});
    }
}

// No object of the town or the Vale stands where a hero stands: every cell whose middle, as wide as the hero and as
// high as his head, some drawn object reaches into is closed, so that he never walks into a fountain's pillar, a
// lamp's post or a fire. Only the gate cells stay open, under the portal's pane, which takes him to the other map.
TEST(DemoWorldLooksTest, EveryObjectOfTheTownAndTheValeClosesTheCellsItStandsOn)
{
    DummyGraphics g{[](const std::filesystem::path& root) { copyDemoLauncherData(root); }};
    ModelLibrary library{*g.data, *g.cache};
    for (const std::int32_t map : kWalkedMaps)
    {
        SCOPED_TRACE("map " + std::to_string(map));
        const std::optional<World> world = World::load(*g.data, library, *g.cache, map);
        ASSERT_TRUE(world);
        std::vector<std::string> walkedInto;
        for (const Solid& solid : drawnSolids(*world))
        {
            const int lowX = std::max(0, static_cast<int>(std::floor((solid.low.x - kHeroHalfWidth) / 100.0f)));
            const int highX = std::min(255, static_cast<int>(std::floor((solid.high.x + kHeroHalfWidth) / 100.0f)));
            const int lowY = std::max(0, static_cast<int>(std::floor((solid.low.y - kHeroHalfWidth) / 100.0f)));
            const int highY = std::min(255, static_cast<int>(std::floor((solid.high.y + kHeroHalfWidth) / 100.0f)));
            for (int y = lowY; y <= highY; ++y)
            {
                for (int x = lowX; x <= highX; ++x)
                {
                    if (closed(*world, x, y) || onGate(map, x, y))
                    {
                        continue;
                    }
                    const float cx = (static_cast<float>(x) + 0.5f) * 100.0f;
                    const float cy = (static_cast<float>(y) + 0.5f) * 100.0f;
                    const float ground = world->heightAt(cx, cy);
                    const Vec3 low{cx - kHeroHalfWidth, cy - kHeroHalfWidth, ground + 2.0f};
                    const Vec3 high{cx + kHeroHalfWidth, cy + kHeroHalfWidth, ground + kHeroHeight};
                    if (std::any_of(solid.triangles.begin(), solid.triangles.end(),
                                    [&](const std::array<Vec3, 3>& t) { return triangleMeetsBox(t, low, high); }))
                    {
                        walkedInto.push_back(std::to_string(x) + "," + std::to_string(y) + " (type " +
                                             std::to_string(solid.type) + ")");
                    }
                }
            }
        }
        EXPECT_EQ(walkedInto, std::vector<std::string>{});
    }
}

// Where an NPC's model stands: its feet on its cell, raised by its kind's offset.
Vec3 npcPlace(const WorldCharacter& npc)
{
    Vec3 place = npc.movement.positionAt(1.0f);
    place.z += npc.modelInfo.heightOffset;
    return place;
}

// An NPC's body as it is drawn (its model and what it holds), posed, standing on its cell and facing its way.
Solid npcBody(const WorldCharacter& npc)
{
    const Vec3 place = npcPlace(npc);
    Solid body;
    body.type = npc.type;
    std::vector<const Model*> parts{npc.model};
    parts.insert(parts.end(), npc.extraModels.begin(), npc.extraModels.end());
    for (const Model* part : parts)
    {
        for (const BmdMesh& mesh : part->bmd.meshes)
        {
            for (const BmdTriangle& triangle : mesh.triangles)
            {
                std::array<Vec3, 3> corners;
                for (std::size_t c = 0; c < corners.size(); ++c)
                {
                    const BmdVertex& vertex = mesh.vertices.at(static_cast<std::size_t>(triangle.vertex[c]));
                    const Vec3 p = transformPoint(npc.pose.at(static_cast<std::size_t>(vertex.bone)), vertex.position) *
                                       npc.modelInfo.scale +
                                   place;
                    corners[c] = p;
                    body.low = {std::min(body.low.x, p.x), std::min(body.low.y, p.y), std::min(body.low.z, p.z)};
                    body.high = {std::max(body.high.x, p.x), std::max(body.high.y, p.y), std::max(body.high.z, p.z)};
                }
                body.triangles.push_back(corners);
            }
        }
    }
    return body;
}

// The town's NPCs as the camera sees them. A hero who walks up to an NPC to talk stops on a cell beside it; on every
// open cell beside one, at least two thirds of him show from where the camera settles, past the NPC's body and
// everything else that stands there, and the NPC does not stand on his line to the camera, where its body and the name
// label over it would stand before him. The cell behind each NPC holds a cask.
TEST(DemoWorldLooksTest, EveryCellAHeroStopsOnToTalkToATownNpcIsInView)
{
    DummyGraphics g{[](const std::filesystem::path& root) { copyDemoLauncherData(root); }};
    TownNpcs town{g};
    std::optional<World> world = World::load(*g.data, town.library, *g.cache, 0);
    ASSERT_TRUE(world);
    const std::uint16_t id = town.addAndDraw(g, *world);
    WorldCharacters& characters = town.characters;

    // Every object of the town, and each NPC's body as it is drawn, standing on its cell and facing its way.
    std::vector<Solid> solids = drawnSolids(*world);
    std::vector<std::pair<Vec3, const Solid*>> npcs;
    for (std::uint16_t at = 1; at < id; ++at)
    {
        const WorldCharacter& npc = *characters.find(at);
        ASSERT_NE(npc.model, nullptr) << "type " << npc.type;
        solids.push_back(npcBody(npc));
        npcs.emplace_back(npcPlace(npc), nullptr);
    }
    for (std::size_t k = 0; k < npcs.size(); ++k)
    {
        npcs[k].second = &solids[solids.size() - npcs.size() + k];
    }

    const GroundHeight ground = [&](float x, float y) { return world->heightAt(x, y); };
    constexpr int kInView = 2 * kBodyPoints / 3;
    std::vector<std::string> outOfView;
    for (const demodata::DemoNpcPlace& place : demodata::kDemoTownNpcs)
    {
        for (int dy = -1; dy <= 1; ++dy)
        {
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int x = place.x + dx;
                const int y = place.y + dy;
                const bool npcThere =
                    std::any_of(demodata::kDemoTownNpcs.begin(), demodata::kDemoTownNpcs.end(),
                                [&](const demodata::DemoNpcPlace& p) { return p.x == x && p.y == y; });
                if (npcThere || closed(*world, x, y))
                {
                    continue;
                }
                const Vec3 hero = heroOn(*world, x, y);
                const Vec3 eye = settledEye(hero, ground);
                const std::string where =
                    "beside NPC " + std::to_string(place.type) + " at " + std::to_string(x) + "," + std::to_string(y);
                std::set<std::int32_t> between;
                const int seen = pointsSeen(hero, eye, solidsNear(solids, hero), kInView, between);
                if (seen < kInView)
                {
                    outOfView.push_back(where + " (" + std::to_string(seen) + " points seen, behind type" +
                                        typesText(between) + ")");
                }
                // Across and along the camera's line, on the ground.
                const Vec3 towardsEye = normalize(Vec3{eye.x - hero.x, eye.y - hero.y, 0.0f});
                const Vec3 across{-towardsEye.y, towardsEye.x, 0.0f};
                {
                    const auto& [at, body] = npcs[static_cast<std::size_t>(&place - demodata::kDemoTownNpcs.data())];
                    float half = 0.0f;
                    for (const float cx : {body->low.x, body->high.x})
                    {
                        for (const float cy : {body->low.y, body->high.y})
                        {
                            half = std::max(half, std::fabs(dot(Vec3{cx - at.x, cy - at.y, 0.0f}, across)));
                        }
                    }
                    const Vec3 offset{at.x - hero.x, at.y - hero.y, 0.0f};
                    if (dot(offset, towardsEye) > 0.0f && std::fabs(dot(offset, across)) < kHeroHalfWidth + half)
                    {
                        outOfView.push_back(where + " (behind NPC " + std::to_string(body->type) + ")");
                    }
                }
            }
        }
    }
    EXPECT_EQ(outOfView, std::vector<std::string>{});
}

// The game's view of the world from where the camera settles behind a hero: the view and projection the world scene
// builds (its 40 degree field of view over the 3D band, the top 432 of the interface's 480 rows), and a world point
// on the screen in interface units.
class SettledView
{
public:
    SettledView(Vec3 hero, const GroundHeight& ground, int width, int height)
    {
        CameraController camera;
        const CameraEye eye = settle(camera, hero, ground);
        const auto turn = [](Vec3 axis, float degrees)
        { return toMatrix4x4(quaternionFromAxisAngle(axis, degrees * worldconstants::kRadiansPerDegree)); };
        const Matrix4x4 view = multiply(turn({1.0f, 0.0f, 0.0f}, -eye.viewPitch),
                                        multiply(turn({0.0f, 0.0f, 1.0f}, eye.yaw), translationMatrix(-eye.position)));
        const float band = static_cast<float>(height) * 432.0f / 480.0f;
        mViewProjection =
            multiply(perspective(0.6981317f, static_cast<float>(width) / band, 20.0f, camera.farDistance * 1.4f), view);
    }

    Vec2 onScreen(Vec3 p) const
    {
        std::array<float, 4> clip{};
        for (int r = 0; r < 4; ++r)
        {
            clip[static_cast<std::size_t>(r)] = mViewProjection.at(r, 0) * p.x + mViewProjection.at(r, 1) * p.y +
                                                mViewProjection.at(r, 2) * p.z + mViewProjection.at(r, 3);
        }
        return {(clip[0] / clip[3] * 0.5f + 0.5f) * 640.0f, (0.5f - clip[1] / clip[3] * 0.5f) * 432.0f};
    }

private:
    Matrix4x4 mViewProjection;
};

// The town's NPCs as a player reads them from the default camera, standing where a new hero enters the town, at
// 640 x 480 and in a wide 1366 x 768 window. Each character in view stands there whole, above the interface's bar.
// Each NPC's name and the companion's, which show while the pointer rests on them, and the archer's balloon of town
// chatter (each of its lines, on two rows), laid out by the game's balloons over the points the scene gives them,
// stand over their own character: on no other's body (an NPC's, the hero's, the companion's) and not in the space over
// another's head where that one's own name stands, where it would read as that one's.
TEST(DemoWorldLooksTest, EachCharacterInTownStandsWholeInViewWithItsNameAndTheArchersBalloonOverItsOwn)
{
    constexpr int kArcherType = 236;
    constexpr float kNameAbove = 60.0f; // the scene lays a name out this far over the character's label anchor
    constexpr float kPlayerLabel = 120.0f;
    constexpr float kGuildMark = 21.0f; // the scene draws a guild's mark this far left of its member's name
    DummyGraphics g{[](const std::filesystem::path& root) { copyDemoLauncherData(root); }};
    TownNpcs town{g};
    std::optional<World> world = World::load(*g.data, town.library, *g.cache, 0);
    ASSERT_TRUE(world);
    const std::uint16_t end = town.addAndDraw(g, *world);
    const GroundHeight ground = [&](float x, float y) { return world->heightAt(x, y); };
    const Vec3 hero = heroOn(*world, testserver::rules::kTownX, testserver::rules::kTownY);
    const Vec3 companion = heroOn(*world, testserver::rules::kCompanionX, testserver::rules::kCompanionY);
    const auto heroId = end;
    const auto companionId = static_cast<std::uint16_t>(end + 1);

    std::map<int, std::string> names;
    for (const NpcName& name : demodata::demoNpcNames())
    {
        names[name.type] = name.name;
    }
    // The archer's town chatter: the game's texts 700 to 704, as the demo's text table words them.
    constexpr std::size_t kChatter = 700;
    std::vector<std::string> chatter(kChatter + 5);
    demodata::addDemoNpcTexts(chatter);
    chatter.erase(chatter.begin(), chatter.begin() + kChatter);

    const Settings defaults;
    UiCanvas canvas(loadFontFile(defaults.fontName).value_or(FontBytes{}), static_cast<float>(defaults.fontHeight));
    canvas.recording = true;
    std::vector<std::string> misread;
    for (const std::pair<int, int>& size : {std::pair{640, 480}, std::pair{1366, 768}})
    {
        const std::string window = std::to_string(size.first) + " x " + std::to_string(size.second) + ": ";
        canvas.beginFrame(size.first, size.second);
        const SettledView view(hero, ground, size.first, size.second);
        // Each character on the screen: what it is called, the box of its body, and the point its name is laid out
        // from. The NPCs by their ids; the hero and the companion, as wide and as high as a player, after them.
        struct OnScreen
        {
            std::string name;
            UiRect body;
            Vec2 anchor;
        };
        const auto boxOf = [&](const std::vector<Vec3>& corners)
        {
            float left = 1e9f;
            float top = 1e9f;
            float right = -1e9f;
            float bottom = -1e9f;
            for (const Vec3& corner : corners)
            {
                const Vec2 p = view.onScreen(corner);
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
            }
            return UiRect{left, top, right - left, bottom - top};
        };
        std::map<std::uint16_t, OnScreen> shown;
        for (std::uint16_t id = 1; id < end; ++id)
        {
            const WorldCharacter& npc = *town.characters.find(id);
            std::vector<Vec3> corners;
            for (const std::array<Vec3, 3>& triangle : npcBody(npc).triangles)
            {
                corners.insert(corners.end(), triangle.begin(), triangle.end());
            }
            const std::optional<LabelAnchor> anchor = town.characters.labelAnchor(id, 1.0f);
            ASSERT_TRUE(anchor);
            shown[id] = {names[npc.type], boxOf(corners),
                         view.onScreen(anchor->position + Vec3{0.0f, 0.0f, anchor->height + kNameAbove})};
        }
        for (const auto& [id, at, name] :
             {std::tuple{heroId, hero, std::string("the hero")},
              std::tuple{companionId, companion, std::string(testserver::rules::kCompanionName)}})
        {
            std::vector<Vec3> corners;
            for (const float dx : {-kHeroHalfWidth, kHeroHalfWidth})
            {
                for (const float dy : {-kHeroHalfWidth, kHeroHalfWidth})
                {
                    for (const float dz : {0.0f, kHeroHeight})
                    {
                        corners.push_back(at + Vec3{dx, dy, dz});
                    }
                }
            }
            shown[id] = {name, boxOf(corners), view.onScreen(at + Vec3{0.0f, 0.0f, kPlayerLabel + kNameAbove})};
        }
        const ChatBalloons::ScreenPoint screenPoint = [&](std::uint16_t id) -> std::optional<std::pair<float, float>>
        {
            const auto found = shown.find(id);
            if (found == shown.end())
            {
                return std::nullopt;
            }
            return std::pair{found->second.anchor.x, found->second.anchor.y};
        };
        // Where a name reads as a character's own: over its body, and up to the top of its own name's row.
        const auto ownSpace = [](const OnScreen& s)
        {
            const float top = std::min(s.body.y, s.anchor.y - 36.0f);
            return UiRect{s.body.x, top, s.body.width, s.body.y + s.body.height - top};
        };
        // The 3D band above the HUD, where the pointer picks characters.
        const UiRect band{0.0f, 0.0f, 640.0f, 432.0f};
        const auto archer = std::find_if(shown.begin(), shown.end(),
                                         [&](const auto& s) { return s.second.name == names[kArcherType]; });
        ASSERT_NE(archer, shown.end());
        // The archer speaks unasked: off the screen its balloon would be drawn at the edge, over whoever stands there.
        const UiRect& bow = archer->second.body;
        if (bow.x < band.x || bow.y < band.y || bow.x + bow.width > band.width || bow.y + bow.height > band.height)
        {
            misread.push_back(window + archer->second.name + " stands out of view");
        }
        // Whoever stands in view from the town's start stands there whole: not partly under the interface's bar or
        // the ornaments over its ends, nor past the window's sides.
        const std::array<UiRect, 2> ornaments{UiRect{0.0f, 387.0f, 108.0f, 45.0f},
                                              UiRect{532.0f, 387.0f, 108.0f, 45.0f}};
        for (const auto& [id, character] : shown)
        {
            const UiRect& b = character.body;
            if (id != heroId && overlap(b, band) &&
                (b.x < band.x || b.y < band.y || b.x + b.width > band.width || b.y + b.height > band.height ||
                 overlap(b, ornaments[0]) || overlap(b, ornaments[1])))
            {
                misread.push_back(window + character.name + " stands partly under the interface (" +
                                  std::to_string(b.x) + ", " + std::to_string(b.y) + " to " +
                                  std::to_string(b.x + b.width) + ", " + std::to_string(b.y + b.height) + ")");
            }
        }
        for (const std::string& line : chatter)
        {
            for (const auto& [pointed, character] : shown)
            {
                // No name shows over the hero, nor over one out of view, where the pointer cannot rest on it.
                if (pointed == heroId || !overlap(character.body, band))
                {
                    continue;
                }
                ChatBalloons balloons;
                // The companion leads its guild: the scene puts the guild's name before hers, and its mark before that.
                balloons.guildTagOf = [&](std::uint16_t id) -> std::optional<ChatBalloons::GuildTag>
                {
                    if (id != companionId)
                    {
                        return std::nullopt;
                    }
                    return ChatBalloons::GuildTag{"[" + std::string(testserver::rules::kCompanionGuild) + "] ", 0};
                };
                balloons.say(archer->first, archer->second.name, 0, line, false);
                balloons.showName(pointed, character.name, 0);
                balloons.draw(canvas, screenPoint, UiMouse{}, ChatBalloons::Hero{}, 0);
                for (const ChatBubble& slot : balloons.slots)
                {
                    if (!slot.placed)
                    {
                        continue;
                    }
                    UiRect at = balloons.drawnExtent(slot);
                    if (!slot.guildText.empty())
                    {
                        at.x -= kGuildMark;
                        at.width += kGuildMark;
                    }
                    for (const auto& [id, other] : shown)
                    {
                        if (id != slot.id && overlap(at, ownSpace(other)))
                        {
                            misread.push_back(window + "\"" + line + "\" said, " + character.name +
                                              " pointed at: " + slot.name + " over " + other.name);
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(misread, std::vector<std::string>{});
}

} // namespace
} // namespace zq::test
