// The test kit's boxes leave out the faces other boxes on their bone hide, keep every face a picture may show, and
// store each face of a solid model once, facing out.
#include "tools/testkit/KitCreatures.hpp"
#include "tools/testkit/KitHero.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitMonsterPosts.hpp"
#include "tools/testkit/KitObjects.hpp"
#include "tools/testkit/KitProps.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

namespace zq::test
{
namespace
{

using testkit::KitSolid;

constexpr std::uint8_t kBottom = 1 << 0;
constexpr std::uint8_t kTop = 1 << 1;
constexpr std::uint8_t kLeft = 1 << 4;
constexpr std::uint8_t kRight = 1 << 5;
constexpr std::uint8_t kAll = testkit::kAllBoxFaces;

KitSolid solid(Vec3 low, Vec3 high, int bone = 0, int mesh = 0, bool alwaysDrawn = false)
{
    return {testkit::boxCorners(low, high), bone, mesh, alwaysDrawn};
}

// The box turned by `angle` about z through its middle.
KitSolid turnedAboutZ(KitSolid s, float angle)
{
    Vec3 middle{};
    for (const Vec3& c : s.corners)
    {
        middle = middle + c * 0.125f;
    }
    for (Vec3& c : s.corners)
    {
        const Vec3 v = c - middle;
        c = middle +
            Vec3{v.x * std::cos(angle) - v.y * std::sin(angle), v.x * std::sin(angle) + v.y * std::cos(angle), v.z};
    }
    return s;
}

TEST(KitFacesTest, OnlyFacesInsideOrFlushAgainstABoxThatAlwaysGoesWithThemAreLeftOut)
{
    const KitSolid big = solid({0, 0, 0}, {10, 10, 10});
    struct Case
    {
        const char* what;
        KitSolid box;
        KitSolid other;
        std::uint8_t visible; // of `box`
    };
    const Case cases[] = {
        {"wholly inside", solid({2, 2, 2}, {8, 8, 8}), big, 0},
        {"inside, on the other's outside where it touches its walls", solid({0, 0, 0}, {10, 10, 5}), big, kAll & ~kTop},
        {"half out through the top", solid({2, 2, 5}, {8, 8, 15}), big, kAll & ~kBottom},
        {"standing on it: the face it stands on", solid({2, 2, 10}, {8, 8, 12}), big, kAll & ~kBottom},
        {"overhanging its edge", solid({2, 2, 10}, {12, 8, 12}), big, kAll},
        {"flush beside it, facing away", solid({10, 0, 0}, {12, 10, 10}), solid({0, 0, 0}, {10, 10, 10}),
         kAll & ~kLeft},
        {"another bone", solid({2, 2, 2}, {8, 8, 8}), solid({0, 0, 0}, {10, 10, 10}, 1), kAll},
        {"another mesh, which a type may leave out", solid({2, 2, 2}, {8, 8, 8}), solid({0, 0, 0}, {10, 10, 10}, 0, 1),
         kAll},
        {"another mesh that is always drawn", solid({2, 2, 2}, {8, 8, 8}), solid({0, 0, 0}, {10, 10, 10}, 0, 1, true),
         0},
        {"a flat other", solid({2, 2, 2}, {8, 8, 8}), solid({0, 0, 5}, {10, 10, 5}), kAll},
        {"inside a turned box", solid({4, 4, 2}, {6, 6, 8}), turnedAboutZ(big, 0.6f), 0},
        {"out through a turned box's wall", solid({-1, 4, 2}, {11, 6, 8}), turnedAboutZ(big, 0.6f), kAll},
    };
    for (const Case& c : cases)
    {
        const std::array<KitSolid, 2> solids{c.box, c.other};
        EXPECT_EQ(testkit::visibleBoxFaces(solids)[0], c.visible) << c.what;
    }
    // Two equal boxes side by side hide each other's face between them; one box alone keeps all.
    const std::array<KitSolid, 2> pair{solid({0, 0, 0}, {5, 5, 5}), solid({5, 0, 0}, {10, 5, 5})};
    EXPECT_EQ(testkit::visibleBoxFaces(pair), (std::vector<std::uint8_t>{kAll & ~kRight, kAll & ~kLeft}));
    EXPECT_EQ(testkit::visibleBoxFaces(std::span(pair).first(1)), std::vector<std::uint8_t>{kAll});
}

// Quads stored per bone of a mesh.
std::map<int, int> quadsByBone(const testkit::BmdSpecMesh& mesh)
{
    std::map<int, int> quads;
    for (const testkit::BmdSpecTriangle& t : mesh.triangles)
    {
        ++quads[mesh.vertices[static_cast<std::size_t>(t.vertex[0])].bone];
    }
    return quads;
}

TEST(KitFacesTest, ACreatureKeepsItsBodyWholeUnderTheArmourAndLosesTheFacesItsFeetAndHeadHide)
{
    // 6 quads are a box's six faces, each stored once.
    testkit::KitCreatureShape armoured;
    armoured.armour = true;
    const testkit::BmdSpec goblin = testkit::kitCreature(armoured);
    ASSERT_EQ(goblin.meshes.size(), 2u);
    // The shin's bottom lies in the foot on the same bone; every other body box is alone on its bone, and the faces
    // under the helm and the shoulder plates stay, since a type may leave the armour out.
    std::map<int, int> boxesWithQuads;
    for (const auto& [bone, quads] : quadsByBone(goblin.meshes[1]))
    {
        ++boxesWithQuads[quads];
    }
    EXPECT_EQ(boxesWithQuads, (std::map<int, int>{{6, 10}, {11, 2}}));
    // The armour keeps all its faces: helm and horns on the head, a plate on each upper arm.
    const std::map<int, int> armour = quadsByBone(goblin.meshes[0]);
    EXPECT_EQ(armour.at(armoured.headBone), 18);
    EXPECT_EQ(armour.size(), 3u);

    // The eyes' backs lie inside the head, which is drawn whenever they are.
    testkit::KitCreatureShape eyed;
    eyed.glowingEyes = true;
    const testkit::BmdSpec walker = testkit::kitCreature(eyed);
    EXPECT_EQ(quadsByBone(walker.meshes[0]), (std::map<int, int>{{eyed.headBone, 2 * 5}}));
}

TEST(KitFacesTest, APropLeavesOutHiddenFacesOnlyWhenDrawnOpaqueAndOnlyWithinAMesh)
{
    // A shaft whose end stands in a collar, and a glowing part of another mesh around the collar.
    const testkit::KitPropBox boxes[] = {
        {{-2, -40, -2}, {2, 10, 2}, 0}, {{-4, -42, -4}, {4, -36, 4}, 1}, {{-6, -43, -6}, {6, -35, 6}, 2, {}, 1}};
    const std::string textures[] = {"Body.jpg", "Glow.jpg"};
    const auto quads = [](const testkit::BmdSpec& spec) {
        return std::array{spec.meshes[0].triangles.size(), spec.meshes[1].triangles.size()};
    };
    EXPECT_EQ(quads(testkit::kitProp(boxes, textures)), (std::array<std::size_t, 2>{12, 6}));
    EXPECT_EQ(quads(testkit::kitProp(boxes, textures, 1, 1, 1, {}, testkit::KitPropFaces::Seen)),
              (std::array<std::size_t, 2>{11, 6}));
}

// How often each face of a model's boxes is stored facing out and facing in, over all its meshes, and how many
// faces disagree with their stored normal. The kit stores a box's eight corners together, so corner v belongs to
// the box of corners v / 8 * 8 onward; a mesh of fewer corners is an open quad, whose front its normal tells.
struct Windings
{
    std::map<int, int> outwardCopies; // faces by how many copies face out
    std::map<int, int> inwardCopies;  // faces by how many copies face in
    int againstNormal = 0;
};

Windings windings(const testkit::BmdSpec& spec)
{
    Windings out;
    for (const testkit::BmdSpecMesh& mesh : spec.meshes)
    {
        std::map<std::array<std::int16_t, 4>, std::array<int, 2>> faces; // sorted corners: copies out, in
        for (const testkit::BmdSpecTriangle& t : mesh.triangles)
        {
            const auto at = [&](std::size_t c)
            { return mesh.vertices[static_cast<std::size_t>(t.vertex[c])].position; };
            const Vec3 turning = cross(at(1) - at(0), at(2) - at(0)); // counter-clockwise: towards the viewer
            const Vec3 normal = mesh.normals[static_cast<std::size_t>(t.normal[0])].normal;
            bool outward = dot(turning, normal) > 0.0f;
            const std::size_t first = static_cast<std::size_t>(t.vertex[0]) / 8 * 8;
            if (first + 8 <= mesh.vertices.size())
            {
                Vec3 boxMiddle{};
                for (std::size_t v = first; v < first + 8; ++v)
                {
                    boxMiddle = boxMiddle + mesh.vertices[v].position * 0.125f;
                }
                const Vec3 faceMiddle = (at(0) + at(1) + at(2) + at(3)) * 0.25f;
                outward = dot(turning, faceMiddle - boxMiddle) > 0.0f;
                out.againstNormal += outward && dot(turning, normal) <= 0.0f ? 1 : 0;
            }
            std::array<std::int16_t, 4> key = t.vertex;
            std::ranges::sort(key);
            ++faces[key][outward ? 0 : 1];
        }
        for (const auto& [key, copies] : faces)
        {
            ++out.outwardCopies[copies[0]];
            ++out.inwardCopies[copies[1]];
        }
    }
    return out;
}

// Closed shapes are never seen from inside: their opaque draws cull the faces turned away, and their blended draws,
// which cull nothing, would blend a reversed copy over its face a second time. Open quads are seen from both sides.
TEST(KitFacesTest, ClosedModelsStoreEachFaceOnceFacingOutAndOpenQuadsBothWays)
{
    testkit::KitCreatureShape armoured;
    armoured.armour = true;
    testkit::KitCreatureShape crawler;
    crawler.legPairs = 3;
    crawler.glowingEyes = true;
    testkit::KitCreatureShape robed;
    robed.robe = 20.0f;
    testkit::KitCreatureShape reference = armoured;
    reference.allFaces = true;
    // Boxes turned every way, one given with its ends swapped.
    const testkit::KitPropBox boxes[] = {{{-2, -40, -2}, {2, 10, 2}, 0, {0.3f, 0, 0}},
                                         {{4, 8, 6}, {-4, -8, -6}, 1},
                                         {{10, 0, 0}, {20, 5, 6}, 2, {0, 1.2f, 2.5f}}};
    struct Case
    {
        const char* what;
        testkit::BmdSpec spec;
        bool bothWays;
    };
    const Case cases[] = {
        {"armoured biped", testkit::kitCreature(armoured), false},
        {"crawler with eyes", testkit::kitCreature(crawler), false},
        {"robed person", testkit::kitCreature(robed), false},
        {"creature with all its faces", testkit::kitCreature(reference), true},
        {"solid prop", testkit::kitProp(boxes, "Prop.jpg", 1, 1, 1, {}, testkit::KitPropFaces::Seen), false},
        {"prop that may be drawn blended alone", testkit::kitProp(boxes, "Prop.jpg"), false},
        {"hero's gloves", testkit::kitPlayerPart(3, "Glove.jpg"), false},
        {"monster post", testkit::kitMonsterPost(120.0f, "Post.jpg"), false},
        {"sword of quads", testkit::kitSword(), true},
        {"wings", testkit::kitWings(1, 1, "Wings.jpg"), true},
    };
    for (const Case& c : cases)
    {
        const Windings w = windings(c.spec);
        ASSERT_EQ(w.outwardCopies.size(), 1u) << c.what;
        EXPECT_EQ(w.outwardCopies.begin()->first, 1) << c.what;
        EXPECT_EQ(w.inwardCopies, (std::map<int, int>{{c.bothWays ? 1 : 0, w.outwardCopies.begin()->second}}))
            << c.what;
        EXPECT_EQ(w.againstNormal, 0) << c.what;
    }
}

} // namespace
} // namespace zq::test
