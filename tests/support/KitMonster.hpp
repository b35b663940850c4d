// The red kit monster the scene tests and benchmarks place in the demo world: a 160-unit post, 60 wide, as
// Data/Monster/Monster01.bmd with its texture.
#pragma once

#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitObjects.hpp"

#include <filesystem>

namespace zq::test
{

/// Writes the monster model with `boneCount` bones (more bones, more skinning work) into the Data folder.
inline void writeKitMonster(const std::filesystem::path& dataFolder, int boneCount = 2)
{
    testkit::KitObjectShape shape;
    shape.height = 160.0f;
    shape.halfWidth = 30.0f;
    shape.boneCount = boneCount;
    shape.textureName = "Monster01.jpg";
    std::filesystem::create_directories(dataFolder / "Monster");
    testkit::writeFile((dataFolder / "Monster/Monster01.bmd").string(),
                       testkit::bmdFile(testkit::bmdBody(testkit::kitObject(shape)), 10));
    testkit::writeFile((dataFolder / "Monster/Monster01.OZJ").string(), testkit::solidOzj(8, 220, 20, 20));
}

} // namespace zq::test
