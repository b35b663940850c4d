// The test kit's boxes leave out the faces other boxes on their bone hide, and keep every face a picture may show.
#include "tools/testkit/KitCreatures.hpp"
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
    // 12 quads are a box's six faces in both windings.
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
    EXPECT_EQ(boxesWithQuads, (std::map<int, int>{{12, 10}, {22, 2}}));
    // The armour keeps all its faces: helm and horns on the head, a plate on each upper arm.
    const std::map<int, int> armour = quadsByBone(goblin.meshes[0]);
    EXPECT_EQ(armour.at(armoured.headBone), 36);
    EXPECT_EQ(armour.size(), 3u);

    // The eyes' backs lie inside the head, which is drawn whenever they are.
    testkit::KitCreatureShape eyed;
    eyed.glowingEyes = true;
    const testkit::BmdSpec walker = testkit::kitCreature(eyed);
    EXPECT_EQ(quadsByBone(walker.meshes[0]), (std::map<int, int>{{eyed.headBone, 2 * 10}}));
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
    EXPECT_EQ(quads(testkit::kitProp(boxes, textures)), (std::array<std::size_t, 2>{24, 12}));
    EXPECT_EQ(quads(testkit::kitProp(boxes, textures, 1, 1, 1, {}, true)), (std::array<std::size_t, 2>{22, 12}));
}

} // namespace
} // namespace zq::test
