// Kit props: boxes on one bone.
#include "tools/testkit/KitProps.hpp"

#include "tools/testkit/KitObjects.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace zq::testkit
{

namespace
{

// Builds a still model from boxes in three steps: the corners of each box are turned about its
// middle, the faces to store are chosen, and each box is appended to its mesh. The choice of faces
// needs the turned corners of all boxes at once, so it stands between two loops over the boxes,
// and solids, kept and boxes share one index. The rotation used for corners and normals goes about
// x, then y, then z; another order would give a different pose when more than one angle is set.
Vec3 turned(Vec3 p, Vec3 centre, Vec3 turn)
{
    Vec3 v = p - centre;
    const float cx = std::cos(turn.x);
    const float sx = std::sin(turn.x);
    v = {v.x, v.y * cx - v.z * sx, v.y * sx + v.z * cx};
    const float cy = std::cos(turn.y);
    const float sy = std::sin(turn.y);
    v = {v.x * cy + v.z * sy, v.y, -v.x * sy + v.z * cy};
    const float cz = std::cos(turn.z);
    const float sz = std::sin(turn.z);
    v = {v.x * cz - v.y * sz, v.x * sz + v.y * cz, v.z};
    return v + centre;
}

} // namespace

BmdSpec kitProp(std::span<const KitPropBox> boxes, const std::string& textureName, int actions, int keys, int boneCount,
                Vec3 otherBones, KitPropFaces faces)
{
    const std::string names[] = {textureName};
    return kitProp(boxes, names, actions, keys, boneCount, otherBones, faces);
}

BmdSpec kitProp(std::span<const KitPropBox> boxes, std::span<const std::string> textureNames, int actions, int keys,
                int boneCount, Vec3 otherBones, KitPropFaces faces)
{
    BmdSpec spec;
    spec.name = "KitProp";
    // At least one mesh is made even without texture names, with an empty name, so that meshOf has
    // a valid range to clamp to.
    std::vector<BmdSpecMesh> meshes(std::max<std::size_t>(textureNames.size(), 1));
    for (std::size_t m = 0; m < meshes.size(); ++m)
    {
        meshes[m].textureNumber = static_cast<std::int16_t>(m);
        meshes[m].textureName = m < textureNames.size() ? textureNames[m] : std::string();
    }
    // With two textures, a box asking for mesh 5 lands in mesh 1 and one asking for -1 in mesh 0.
    const auto meshOf = [&](const KitPropBox& box)
    { return static_cast<std::size_t>(std::clamp(box.mesh, 0, static_cast<int>(meshes.size()) - 1)); };
    std::vector<KitSolid> solids;
    for (const KitPropBox& box : boxes)
    {
        KitSolid solid;
        const Vec3 centre = (box.low + box.high) * 0.5f;
        solid.corners = boxCorners(box.low, box.high);
        for (Vec3& corner : solid.corners)
        {
            corner = turned(corner, centre, box.turn);
        }
        solid.mesh = static_cast<int>(meshOf(box));
        solids.push_back(solid);
    }
    // The solids keep their default alwaysDrawn of false, so a box hides faces only of boxes in
    // its own mesh.
    const std::vector<std::uint8_t> kept =
        faces == KitPropFaces::Seen ? visibleBoxFaces(solids) : std::vector<std::uint8_t>(solids.size(), kAllBoxFaces);
    for (std::size_t b = 0; b < boxes.size(); ++b)
    {
        const KitPropBox& box = boxes[b];
        BmdSpecMesh& mesh = meshes[meshOf(box)];
        // Read before the corners are added: the second box of a mesh starts at vertex 8, normal 6
        // and texture corner 4.
        const auto base = static_cast<std::int16_t>(mesh.vertices.size());
        for (const Vec3& corner : solids[b].corners)
        {
            mesh.vertices.push_back({0, corner});
        }
        const auto normalBase = static_cast<std::int16_t>(mesh.normals.size());
        for (const Vec3& n : kBoxFaceNormals)
        {
            // Normals are directions, so they turn about the origin and not about the box's
            // middle.
            mesh.normals.push_back({0, turned(n, Vec3{}, box.turn), base});
        }
        // Quarter 3 gives u and v from 0.52 to 0.98. The margin of 0.02 on each side keeps
        // filtering from picking up the neighbouring quarters.
        const float u0 = box.whole ? 0.0f : (box.quarter % 2 == 0 ? 0.0f : 0.5f) + 0.02f;
        const float v0 = box.whole ? 0.0f : (box.quarter < 2 ? 0.0f : 0.5f) + 0.02f;
        const float u1 = box.whole ? 1.0f : u0 + 0.46f;
        const float v1 = box.whole ? 1.0f : v0 + 0.46f;
        const auto uvBase = static_cast<std::int16_t>(mesh.texCoords.size());
        // The lower corners of the front face come first and take v1, the bottom of the picture,
        // so it stands upright there.
        mesh.texCoords.push_back({u0, v1});
        mesh.texCoords.push_back({u1, v1});
        mesh.texCoords.push_back({u1, v0});
        mesh.texCoords.push_back({u0, v0});
        addBoxFaces(mesh, base, normalBase, uvBase, false, kept[b]);
    }
    spec.meshes = std::move(meshes);
    for (int a = 0; a < std::max(actions, 1); ++a)
    {
        spec.actions.push_back({static_cast<std::int16_t>(std::max(keys, 1)), false, {}});
    }
    for (int b = 0; b < std::max(boneCount, 1); ++b)
    {
        BmdSpecBone bone;
        bone.name = "Bone" + std::to_string(b);
        bone.parent = static_cast<std::int16_t>(b == 0 ? -1 : 0);
        for (int a = 0; a < std::max(actions, 1); ++a)
        {
            // Bones 1 and up all share the one place otherBones, unlike those of kitObject.
            bone.actions.push_back(
                {std::vector<Vec3>(static_cast<std::size_t>(std::max(keys, 1)), b == 0 ? Vec3{} : otherBones),
                 std::vector<Vec3>(static_cast<std::size_t>(std::max(keys, 1)), Vec3{})});
        }
        spec.bones.push_back(std::move(bone));
    }
    return spec;
}

} // namespace zq::testkit
