// Small world-object models for tests of object placement, behaviours and glow sprites, written as .bmd specs.
#pragma once

#include "tools/testkit/AssetWriters.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zq::testkit
{

/// What a kit object looks like.
struct KitObjectShape
{
    int boneCount = 2;       ///< at least 1
    int actionCount = 1;     ///< at least 1
    int keysPerAction = 1;   ///< at least 1
    float height = 100.0f;   ///< the post's height
    float halfWidth = 10.0f; ///< the post's half width along x and y
    std::string textureName = "KitObject.jpg";
};

/// The outward normals of the six box faces in the order addBoxFaces stores them.
inline constexpr std::array<Vec3, 6> kBoxFaceNormals{
    {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}}};

/// The corners of the box between `low` and `high`, numbered as addBoxFaces takes them; the two may be given in
/// any order along each axis (a face stored once must still face out).
std::array<Vec3, 8> boxCorners(Vec3 low, Vec3 high);

/// Every face of a box, as a mask of faces (bit f for face f in addBoxFaces' order).
inline constexpr std::uint8_t kAllBoxFaces = 0x3F;

/// How a box face is stored: once, counter-clockwise seen from outside, as a solid model's faces are (its opaque
/// draws cull back faces, so a reversed copy would only cost); or also reversed, seen from inside too.
enum class KitSides
{
    Outside,
    Both,
};

/// The six quads of a box whose eight corners stand in the mesh from `first` on (corner i high in x with bit 0 of
/// i, in y with bit 1, in z with bit 2): bottom, top, front (-y), back (+y), left (-x), right (+x), each stored as
/// `sides` says; only the faces `faces` holds. Face f takes the normal `firstNormal + f`; its texture corners are
/// `firstTexCoord` onward, four more for every face when `texturePerFace`, else the same four for every face (seen
/// from outside, the corners of the front face are low x low z, high x low z, high x high z, low x high z).
void addBoxFaces(BmdSpecMesh& mesh, std::int16_t first, std::int16_t firstNormal, std::int16_t firstTexCoord,
                 bool texturePerFace, std::uint8_t faces = kAllBoxFaces, KitSides sides = KitSides::Outside);

/// One box of a model for visibleBoxFaces: its eight corners numbered as addBoxFaces takes them (turned or not), the
/// bone that carries it, the mesh it is in, and whether that mesh is drawn whenever any of the model is (a
/// creature's body, which every type draws, where a type may leave out its armour).
struct KitSolid
{
    std::array<Vec3, 8> corners;
    int bone = 0;
    int mesh = 0;
    bool alwaysDrawn = false;
};

/// The faces of each solid that can be seen, as addBoxFaces masks: all but those lying wholly inside another solid
/// on the same bone, or flush against one that lies on their outer side, where that solid is in the same mesh or in
/// one always drawn (boxes on one bone move together, so what one hides stays hidden in every pose). Meant for
/// opaque pictures: through a see-through or blended face the left-out faces would be missed.
std::vector<std::uint8_t> visibleBoxFaces(std::span<const KitSolid> solids);

/// The texture corners of a quad drawn upright: (0, 0), (1, 0), (1, 1), (0, 1).
inline constexpr std::array<std::array<float, 2>, 4> kQuadTexCoords{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

/// A mesh of one quad on bone 0, its corners in order around it, stored in both windings (seen from either side)
/// with one normal; corner c takes texture corner c.
BmdSpecMesh twoSidedQuad(std::int16_t textureNumber, std::string textureName, const std::array<Vec3, 4>& corners,
                         Vec3 normal, const std::array<std::array<float, 2>, 4>& texCoords = kQuadTexCoords);

/// A square post standing on the origin (from z 0 to the height), one mesh on bone 0 with texture number 0,
/// its six faces each stored once, facing out. Bone 0 is the root at the origin; every bone b of 1 and up is a child
/// of bone 0 at (b, 2 b, height + b), so a bone's place tells its number. Every bone keeps its place in every
/// key of every action.
BmdSpec kitObject(const KitObjectShape& shape = {});

} // namespace zq::testkit
