// Kit props: still models made of boxes (items, trees, houses, fences, gates), written as .bmd specs.
#pragma once

#include "tools/testkit/AssetWriters.hpp"

#include <span>
#include <string>

namespace zq::testkit
{

/// One box of a prop: its corners before the turn, the quarter of the picture its faces show (0 top left, 1 top
/// right, 2 bottom left, 3 bottom right) and a turn about its own middle (Euler radians, x then y then z).
struct KitPropBox
{
    Vec3 low;
    Vec3 high;
    int quarter = 0;
    Vec3 turn{};
    /// The mesh it belongs to (meshes are numbered from 0 and take their textures in order); with `whole`, every
    /// face shows the mesh's whole picture instead of a quarter.
    int mesh = 0;
    bool whole = false;
};

/// Which faces a prop stores, each once, counter-clockwise seen from outside (a prop is never seen from inside: its
/// opaque draws cull back faces, and its blended draws cull nothing and show the far faces through the near ones).
/// `Outside`: every face. `Seen`: without the faces another box of the same mesh hides (see visibleBoxFaces), for a
/// prop whose every picture is without see-through parts and which is never drawn blended alone.
enum class KitPropFaces
{
    Outside,
    Seen,
};

/// A prop: every box on bone 0 (each face stored as `faces` says, with its outward normal); `boneCount` bones, the
/// others children of bone 0 at `otherBones` (where a lamp's flame or a fire's effects sit); `actions` actions of
/// `keys` keys in which nothing moves.
BmdSpec kitProp(std::span<const KitPropBox> boxes, const std::string& textureName, int actions = 1, int keys = 1,
                int boneCount = 1, Vec3 otherBones = {}, KitPropFaces faces = KitPropFaces::Outside);
/// The same with a mesh per texture name (a box's `mesh` picks one).
BmdSpec kitProp(std::span<const KitPropBox> boxes, std::span<const std::string> textureNames, int actions = 1,
                int keys = 1, int boneCount = 1, Vec3 otherBones = {}, KitPropFaces faces = KitPropFaces::Outside);

} // namespace zq::testkit
