// Small item models for tests of item drawing, glow sprites and particles, written as .bmd specs.
#pragma once

#include "tools/testkit/AssetWriters.hpp"

#include <cstdint>
#include <vector>

namespace zq::testkit
{

/// A sword along -y with the hilt at the origin, every mesh a flat quad in the x = 0 plane stored in both
/// windings (seen from either side) with normals along -x: mesh 0 the blade (y 0 to -120, z -8 to 8), mesh 1
/// the guard, mesh 2 the grip, mesh 3 the pommel. Mesh n has texture number n and the picture name
/// "KitSwordN.jpg". Bone 0 is the root; bones 1 and up sit every 10 units down the blade, children of bone 0.
/// One action of one key.
BmdSpec kitSword(int boneCount = 2);

/// A square OZJ picture of one colour.
std::vector<std::uint8_t> solidOzj(int size, std::uint8_t r, std::uint8_t g, std::uint8_t b);

} // namespace zq::testkit
