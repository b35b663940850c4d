// Kit bodies: a 20-bone body with a mesh-cloth grid, and a small two-mesh companion.
#include "tools/testkit/KitBodies.hpp"

#include "tools/testkit/KitBoneTurn.hpp"
#include "tools/testkit/KitObjects.hpp"

#include <string>

namespace zq::testkit
{

namespace
{

/// Undoes the kit bones' turn: world (X, Y, Z) relative to the bone is local (Y, Z, X).
Vec3 toBoneSpace(Vec3 world)
{
    // Only the turn is undone, so callers subtract the bone's position first. This order of axes
    // and kBoneTurn must change together.
    return {world.y, world.z, world.x};
}

// A rectangle in the plane x = 0, its corners listed going round the edge so that they form an
// outline and not a crossed shape.
BmdSpecMesh quad(std::int16_t textureNumber, const std::string& name, float y0, float z0, float y1, float z1)
{
    return twoSidedQuad(textureNumber, name, {Vec3{0, y0, z0}, Vec3{0, y1, z0}, Vec3{0, y1, z1}, Vec3{0, y0, z1}},
                        {-1, 0, 0});
}

} // namespace

// Positions are relative to the parent, but as the other bones hang straight from an unturned root
// at the origin, they are model-space positions too. The cloth grid and the monster's sheet rely
// on this when they subtract them.
Vec3 kitBodyBonePosition(int bone)
{
    switch (bone)
    {
    case 0:
        return {};
    case 2:
        return {0, 0, 90};
    case 10:
        return {0, 0, 110};
    case 17:
        return {0, 0, 120};
    case 18:
        return {0, 0, 140};
    case 19:
        return {0, 0, 150};
    default:
        return {0, 0, 100};
    }
}

BmdSpec kitClothBody()
{
    BmdSpec spec;
    spec.name = "KitClothBody";
    spec.actions = {{1, false, {}}};
    for (int b = 0; b < 20; ++b)
    {
        BmdSpecBone bone;
        bone.name = "Bone" + std::to_string(b);
        bone.parent = static_cast<std::int16_t>(b == 0 ? -1 : 0);
        // One position and one rotation, matching the single key the action declares. The root
        // stays unturned so that vertices on it can be stored as model-space points.
        bone.actions = {{{kitBodyBonePosition(b)}, {b == 0 ? Vec3{} : kBoneTurn}}};
        spec.bones.push_back(bone);
    }

    BmdSpecMesh cloth;
    cloth.textureNumber = 0;
    cloth.textureName = "KitCloth.jpg";
    const Vec3 pin = kitBodyBonePosition(18);
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            const Vec3 world{-20.0f + 20.0f * static_cast<float>(column), 10.0f,
                             130.0f - 30.0f * static_cast<float>(row)};
            if (row == 0)
            {
                // In column 0 the world point is (-20, 10, 130); less the bone's (0, 0, 140) that
                // is (-20, 10, -10), stored as (10, -10, -20). The bone's turn and place bring it
                // back in line with the rows on the root.
                cloth.vertices.push_back({18, toBoneSpace(world - pin)});
            }
            else
            {
                cloth.vertices.push_back({0, world});
            }
            cloth.texCoords.push_back({0.5f * static_cast<float>(column), 0.5f * static_cast<float>(row)});
        }
    }
    cloth.normals = {{0, {0, 1, 0}, 0}};
    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 2; ++column)
        {
            // v is the cell's lowest index in rows of three: cell 0 has corners 0, 1, 3 and 4 and
            // gives (0, 1, 4) and (0, 4, 3), which share the edge from 0 to 4.
            const auto v = static_cast<std::int16_t>(row * 3 + column);
            const std::int16_t corners[2][3] = {
                {v, static_cast<std::int16_t>(v + 1), static_cast<std::int16_t>(v + 4)},
                {v, static_cast<std::int16_t>(v + 4), static_cast<std::int16_t>(v + 3)}};
            for (const auto& c : corners)
            {
                BmdSpecTriangle triangle;
                for (std::size_t k = 0; k < 3; ++k)
                {
                    // Vertices and texture coordinates were pushed in pairs, so one index serves
                    // both.
                    triangle.vertex[k] = c[k];
                    triangle.texCoord[k] = c[k];
                }
                cloth.triangles.push_back(triangle);
            }
        }
    }
    spec.meshes = {cloth};
    return spec;
}

namespace
{

/// A quad in the plane y = 0 (facing along y), x0..x1 by z0..z1, in both windings, on bone 0.
BmdSpecMesh frontQuad(std::int16_t textureNumber, float x0, float z0, float x1, float z1)
{
    // The texture's v runs down while z runs up, so the low corners get v 1 and the high ones v 0,
    // which keeps the picture upright.
    return twoSidedQuad(textureNumber, "KitMonster" + std::to_string(textureNumber) + ".jpg",
                        {Vec3{x0, 0, z0}, Vec3{x1, 0, z0}, Vec3{x1, 0, z1}, Vec3{x0, 0, z1}}, {0, 1, 0},
                        {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}});
}

// Builds the sheet from fixed model-space points. `pin` must be the place bone 18 has in the
// finished skeleton, shift included, or the front row comes away from the rows on the root.
BmdSpecMesh levelSheet(Vec3 pin)
{
    BmdSpecMesh sheet;
    sheet.textureNumber = 2;
    sheet.textureName = "KitMonster2.jpg";
    constexpr int kColumns = 5;
    constexpr int kRows = 4;
    for (int row = 0; row < kRows; ++row)
    {
        for (int column = 0; column < kColumns; ++column)
        {
            const Vec3 world{-30.0f + 15.0f * static_cast<float>(column), 20.0f + 25.0f * static_cast<float>(row),
                             130.0f};
            if (row == 0)
            {
                sheet.vertices.push_back({18, toBoneSpace(world - pin)});
            }
            else
            {
                sheet.vertices.push_back({0, world});
            }
            sheet.texCoords.push_back({0.25f * static_cast<float>(column), static_cast<float>(row) / 3.0f});
        }
    }
    sheet.normals = {{0, {0, 0, 1}, 0}};
    for (int row = 0; row + 1 < kRows; ++row)
    {
        for (int column = 0; column + 1 < kColumns; ++column)
        {
            const auto v = static_cast<std::int16_t>(row * kColumns + column);
            const auto right = static_cast<std::int16_t>(v + 1);
            const auto below = static_cast<std::int16_t>(v + kColumns);
            const auto across = static_cast<std::int16_t>(v + kColumns + 1);
            // The last two triangles are the first two with their corners reversed, so the sheet
            // has a face above and below. The 12 cells give 48 triangles.
            const std::int16_t corners[4][3] = {
                {v, right, across}, {v, across, below}, {v, across, right}, {v, below, across}};
            for (const auto& c : corners)
            {
                BmdSpecTriangle triangle;
                for (std::size_t k = 0; k < 3; ++k)
                {
                    triangle.vertex[k] = c[k];
                    triangle.texCoord[k] = c[k];
                }
                sheet.triangles.push_back(triangle);
            }
        }
    }
    return sheet;
}

} // namespace

BmdSpec kitMonster(int boneCount, int meshes, Vec3 shift)
{
    BmdSpec spec;
    spec.name = "KitMonster";
    spec.actions = {{1, false, {}}};
    for (int b = 0; b < boneCount; ++b)
    {
        BmdSpecBone bone;
        bone.name = "Bone" + std::to_string(b);
        bone.parent = static_cast<std::int16_t>(b == 0 ? -1 : 0);
        // Only the bones move with the shift. The torso and head are on the root, and the sheet's
        // pin is shifted alike, so the meshes keep the same rest shape for any shift.
        const Vec3 at = b == 0 ? Vec3{} : kitBodyBonePosition(b) + shift;
        bone.actions = {{{at}, {b == 0 ? Vec3{} : kBoneTurn}}};
        spec.bones.push_back(bone);
    }
    if (meshes > 0)
    {
        spec.meshes.push_back(frontQuad(0, -15, 60, 15, 120));
    }
    if (meshes > 1)
    {
        spec.meshes.push_back(frontQuad(1, -10, 150, 10, 175));
    }
    if (meshes > 2)
    {
        spec.meshes.push_back(levelSheet(kitBodyBonePosition(18) + shift));
    }
    return spec;
}

BmdSpec kitMonster57()
{
    // Bone 18, for example, ends at (0, 0, 140) + (40, 0, 30) = (40, 0, 170), while the torso
    // stays where kitMonster puts it.
    BmdSpec spec = kitMonster(20, 1, {40, 0, 30});
    spec.name = "KitMonster57";
    return spec;
}

BmdSpec kitCompanion()
{
    BmdSpec spec;
    spec.name = "KitCompanion";
    spec.meshes = {quad(0, "KitCompanion0.jpg", -6, -6, 6, 6), quad(1, "KitCompanion1.jpg", -20, 4, 20, 10)};
    spec.actions = {{4, false, {}}};
    BmdSpecBone bone;
    bone.name = "Body";
    bone.parent = -1;
    // One position and one rotation for each of the four declared keys. The angles 0, 0.2, 0.4,
    // 0.2 rise and come back, so the step from the last key to the first is as large as the
    // others.
    bone.actions = {{{Vec3{}, Vec3{}, Vec3{}, Vec3{}}, {Vec3{}, Vec3{0, 0, 0.2f}, Vec3{0, 0, 0.4f}, Vec3{0, 0, 0.2f}}}};
    spec.bones = {bone};
    return spec;
}

} // namespace zq::testkit
