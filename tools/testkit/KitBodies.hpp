// Small skinned models for tests of cloth and the companion, written as .bmd specs.
#pragma once

#include "tools/testkit/AssetWriters.hpp"

namespace zq::testkit
{

/// Where the kit body's bones sit: every bone except the root is a child of bone 0 (the identity at the
/// origin) and turned so that its local x points along +y, its local y up (+z) and its local z along +x.
/// The cloth presets' bones: 2 at height 90, 10 at 110, 17 at 120, 18 at 140, 19 at 150; the others at 100.
Vec3 kitBodyBonePosition(int bone);

/// A body of 20 bones (one action of one key) for the cloth presets, with one mesh for a mesh cloth: a grid
/// of 3 x 3 vertices 20 units apart across (x, -20 to 20) and 30 units apart down (z 130, 100, 70), at y 10.
/// The top row is carried by bone 18 (stored in that bone's space), the others by the root (stored as
/// they stand). Its triangles split each cell along the falling diagonal. Texture "KitCloth.jpg".
BmdSpec kitClothBody();

/// A monster for the monster effects and cloth: `boneCount` bones placed and turned like the kit body's
/// (kitBodyBonePosition), every bone but the root moved by `shift`; one action of one key. Up to `meshes`
/// meshes, each stored in both windings, mesh n with texture number n and the picture "KitMonsterN.jpg": mesh 0
/// the torso (x -15 to 15, z 60 to 120 in the plane y = 0), mesh 1 the head (x -10 to 10, z 150 to 175, y = 0),
/// mesh 2 a sheet of 5 x 4 vertices sticking out level behind the body at height 130 (x -30 to 30 in steps of
/// 15, y 20 to 95 in steps of 25), its front row carried by bone 18 (stored in that bone's space, so it needs
/// 19 bones or more), the others by the root.
BmdSpec kitMonster(int boneCount = 90, int meshes = 3, Vec3 shift = {});

/// The extra model of the narrow-streamer monsters ("Monster/Monster57.bmd"): kitMonster with 20 bones and
/// only the torso, its bones moved by (40, 0, 30).
BmdSpec kitMonster57();

/// A companion creature of one bone with one looping action of four keys that turn it about z, and two
/// quads in the x = 0 plane (both windings): mesh 0 the body (texture number 0, "KitCompanion0.jpg"), mesh 1
/// the wings (texture number 1, "KitCompanion1.jpg").
BmdSpec kitCompanion();

} // namespace zq::testkit
