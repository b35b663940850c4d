// The red kit monster the scene tests and benchmarks place in the demo world: a 160-unit post, 60 wide, as
// Data/Monster/Monster01.bmd with its texture.
#pragma once

#include "data/CharacterModels.hpp"
#include "tools/testkit/AssetWriters.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/KitModels.hpp"
#include "tools/testkit/KitObjects.hpp"

#include <cstdint>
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

/// A character catalog (for WorldCharacters::catalog) that gives every type the kit monster at `scale`.
inline auto kitMonsterCatalog(float scale = CharacterModelInfo{}.scale)
{
    return [scale](std::int32_t, const ClientInfo&, std::int32_t)
    {
        CharacterModelInfo info;
        info.kind = 5;
        info.path = "Monster/Monster01.bmd";
        info.textureFolder = "Monster/";
        info.scale = scale;
        return info;
    };
}

} // namespace zq::test
