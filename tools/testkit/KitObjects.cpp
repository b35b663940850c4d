// Kit world objects: a post with a row of bones above it.
#include "tools/testkit/KitObjects.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace zq::testkit
{

namespace
{

// The corners of face f in order around it.
constexpr std::int16_t kFaceCorners[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};

// Whether p lies in the box spanned from corner 0 along its three edges, or within `slack` units outside it.
bool inside(const KitSolid& box, Vec3 p, float slack)
{
    // Corners 1, 2 and 4 differ from corner 0 in one bit each, so they are its neighbours along
    // the box's own three edges. Measuring along those edges instead of the world axes lets the
    // test work for turned boxes too.
    const Vec3 origin = box.corners[0];
    for (const int corner : {1, 2, 4})
    {
        const Vec3 edge = box.corners[static_cast<std::size_t>(corner)] - origin;
        const float length = std::sqrt(dot(edge, edge));
        // Dividing by the edge length gives a distance in units, comparable with slack. The length
        // must not be zero, which is why visibleBoxFaces asks flat() before it calls this.
        const float along = dot(p - origin, edge) / length;
        if (along < -slack || along > length + slack)
        {
            return false;
        }
    }
    return true;
}

// Whether some edge from corner 0 is shorter than 1e-4 units (squared, 1e-8). Such a box has no
// inside to hide a face in, and inside() would divide by a length near zero.
bool flat(const KitSolid& box)
{
    return std::ranges::any_of(std::array{1, 2, 4},
                               [&](int corner)
                               {
                                   const Vec3 edge = box.corners[static_cast<std::size_t>(corner)] - box.corners[0];
                                   return dot(edge, edge) < 1.0e-8f;
                               });
}

} // namespace

std::array<Vec3, 8> boxCorners(Vec3 low, Vec3 high)
{
    // Swapped ends would turn the box inside out: its faces would be stored facing in.
    const Vec3 a{std::min(low.x, high.x), std::min(low.y, high.y), std::min(low.z, high.z)};
    // The smaller ends are already kept in `a`, so high may be overwritten here; low must wait for
    // the next line, because this one still reads it.
    high = {std::max(low.x, high.x), std::max(low.y, high.y), std::max(low.z, high.z)};
    low = a;
    std::array<Vec3, 8> corners;
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        // Corner 5 is binary 101, so it takes high x, low y and high z.
        corners[i] = {(i & 1) != 0 ? high.x : low.x, (i & 2) != 0 ? high.y : low.y, (i & 4) != 0 ? high.z : low.z};
    }
    return corners;
}

// Starts with all faces visible and clears a face's bit once a single other solid covers it. A
// face covered only by two solids together stays visible, which costs a quad but leaves no hole.
std::vector<std::uint8_t> visibleBoxFaces(std::span<const KitSolid> solids)
{
    // Corners on another box's surface count as inside it; a face's middle stepped this far out along its normal
    // must be inside the other box too, or the face lies on that box's outside (flush and facing the same way).
    constexpr float kSlack = 1.0e-3f;
    constexpr float kStep = 1.0e-2f;
    std::vector<std::uint8_t> visible(solids.size(), kAllBoxFaces);
    for (std::size_t a = 0; a < solids.size(); ++a)
    {
        const KitSolid& box = solids[a];
        Vec3 middle{};
        for (const Vec3& c : box.corners)
        {
            middle = middle + c * 0.125f;
        }
        for (int f = 0; f < 6; ++f)
        {
            Vec3 centre{};
            for (const std::int16_t c : kFaceCorners[f])
            {
                centre = centre + box.corners[static_cast<std::size_t>(c)] * 0.25f;
            }
            const Vec3 out = centre - middle;
            // The lower bound on the length matters for a box without thickness: there the face
            // centre equals the middle, so the step becomes zero instead of a division by zero.
            const Vec3 stepped = centre + out * (kStep / std::max(std::sqrt(dot(out, out)), 1.0e-6f));
            for (std::size_t b = 0; b < solids.size(); ++b)
            {
                const KitSolid& other = solids[b];
                // Hiding across meshes works one way: an always drawn mesh may hide faces of
                // another mesh, but a mesh that can be left out hides nothing outside itself.
                // flat() has to stand before inside() in this chain.
                if (b == a || other.bone != box.bone || (other.mesh != box.mesh && !other.alwaysDrawn) || flat(other) ||
                    !inside(other, stepped, 0.0f))
                {
                    continue;
                }
                // With boxes at x 0 to 10 and x 10 to 20 of equal y and z, the right face of the
                // first has its corners on the second's surface and its stepped middle at x 10.01,
                // inside it, so it is dropped. Two identical boxes keep their faces, as the
                // stepped middle leaves both.
                if (std::ranges::all_of(kFaceCorners[f], [&](std::int16_t c)
                                        { return inside(other, box.corners[static_cast<std::size_t>(c)], kSlack); }))
                {
                    visible[a] = static_cast<std::uint8_t>(visible[a] & ~(1u << f));
                    break;
                }
            }
        }
    }
    return visible;
}

// The caller must have put eight corners, six normals and four texture corners (24 with
// texturePerFace) into the mesh at the given starts; nothing is checked here. Normals and texture
// corners are numbered by face, so leaving a face out does not shift those of the others.
void addBoxFaces(BmdSpecMesh& mesh, std::int16_t first, std::int16_t firstNormal, std::int16_t firstTexCoord,
                 bool texturePerFace, std::uint8_t faces, KitSides sides)
{
    for (int f = 0; f < 6; ++f)
    {
        if ((faces & (1u << f)) == 0)
        {
            continue;
        }
        const auto texCoords = static_cast<std::int16_t>(firstTexCoord + (texturePerFace ? 4 * f : 0));
        for (int copy = 0; copy < (sides == KitSides::Both ? 2 : 1); ++copy)
        {
            const bool reversed = copy == 1;
            BmdSpecTriangle quad;
            quad.corners = 4;
            for (std::size_t c = 0; c < 4; ++c)
            {
                // The reversed copy walks the same corners as 3, 2, 1, 0. Vertex and texture
                // corner both follow `corner`, so each vertex keeps its place in the picture and
                // only the winding changes.
                const std::size_t corner = reversed ? 3 - c : c;
                quad.vertex[c] = static_cast<std::int16_t>(first + kFaceCorners[f][corner]);
                quad.normal[c] = static_cast<std::int16_t>(firstNormal + f);
                quad.texCoord[c] = static_cast<std::int16_t>(texCoords + static_cast<std::int16_t>(corner));
            }
            mesh.triangles.push_back(quad);
        }
    }
}

BmdSpecMesh twoSidedQuad(std::int16_t textureNumber, std::string textureName, const std::array<Vec3, 4>& corners,
                         Vec3 normal, const std::array<std::array<float, 2>, 4>& texCoords)
{
    BmdSpecMesh mesh;
    mesh.textureNumber = textureNumber;
    mesh.textureName = std::move(textureName);
    for (const Vec3& corner : corners)
    {
        mesh.vertices.push_back({0, corner});
    }
    mesh.normals = {{0, normal, 0}};
    mesh.texCoords.assign(texCoords.begin(), texCoords.end());
    // The second winding is the first read backwards; one index serves for vertex and texture
    // corner, so the picture sits the same in both quads.
    const std::int16_t windings[2][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}};
    for (const auto& order : windings)
    {
        BmdSpecTriangle quad;
        quad.corners = 4;
        for (std::size_t c = 0; c < 4; ++c)
        {
            quad.vertex[c] = order[c];
            quad.texCoord[c] = order[c];
        }
        mesh.triangles.push_back(quad);
    }
    return mesh;
}

BmdSpec kitObject(const KitObjectShape& shape)
{
    BmdSpec spec;
    spec.name = "KitObject";
    BmdSpecMesh mesh;
    mesh.textureName = shape.textureName;
    const float w = shape.halfWidth;
    for (const Vec3& corner : boxCorners({-w, -w, 0}, {w, w, shape.height}))
    {
        mesh.vertices.push_back({0, corner});
    }
    for (const Vec3& n : kBoxFaceNormals)
    {
        mesh.normals.push_back({0, n, 0});
    }
    mesh.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    addBoxFaces(mesh, 0, 0, 0, false);
    spec.meshes = {mesh};

    // Counts below 1 are raised to 1, so the spec has at least one action, one key and the root
    // bone.
    const int actions = std::max(shape.actionCount, 1);
    const int keys = std::max(shape.keysPerAction, 1);
    for (int a = 0; a < actions; ++a)
    {
        spec.actions.push_back({static_cast<std::int16_t>(keys), false, {}});
    }
    for (int b = 0; b < std::max(shape.boneCount, 1); ++b)
    {
        BmdSpecBone bone;
        bone.name = "Bone" + std::to_string(b);
        bone.parent = static_cast<std::int16_t>(b == 0 ? -1 : 0);
        const float fb = static_cast<float>(b);
        // With a height of 100, bone 3 stands at (3, 6, 103).
        const Vec3 place = b == 0 ? Vec3{} : Vec3{fb, 2.0f * fb, shape.height + fb};
        for (int a = 0; a < actions; ++a)
        {
            // One list of places and one of rotations, each with an entry per key. kitMonsterPost
            // overwrites the root's rotations entry by entry and relies on that length.
            bone.actions.push_back({std::vector<Vec3>(static_cast<std::size_t>(keys), place),
                                    std::vector<Vec3>(static_cast<std::size_t>(keys), Vec3{})});
        }
        spec.bones.push_back(bone);
    }
    return spec;
}

} // namespace zq::testkit
