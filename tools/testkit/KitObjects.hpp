// Small world-object models for tests of object placement, behaviours and glow sprites, written as .bmd specs.
#pragma once

#include "tools/testkit/AssetWriters.hpp"

#include <string>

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

/// A square post standing on the origin (from z 0 to the height), one mesh on bone 0 with texture number 0,
/// its six faces stored in both windings. Bone 0 is the root at the origin; every bone b of 1 and up is a child
/// of bone 0 at (b, 2 b, height + b), so a bone's place tells its number. Every bone keeps its place in every
/// key of every action.
BmdSpec kitObject(const KitObjectShape& shape = {});

} // namespace zq::testkit
