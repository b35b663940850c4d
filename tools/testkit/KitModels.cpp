// Kit item models: a four-mesh sword with a chain of blade bones.
#include "tools/testkit/KitModels.hpp"

#include "tools/testkit/KitObjects.hpp"

#include <algorithm>
#include <string>

namespace zq::testkit
{

namespace
{

/// A quad in the x = 0 plane from (y0, z0) to (y1, z1), in both windings.
BmdSpecMesh flatQuad(std::int16_t textureNumber, float y0, float z0, float y1, float z1)
{
    return twoSidedQuad(textureNumber, "KitSword" + std::to_string(textureNumber) + ".jpg",
                        {Vec3{0, y0, z0}, Vec3{0, y1, z0}, Vec3{0, y1, z1}, Vec3{0, y0, z1}}, {-1, 0, 0});
}

} // namespace

BmdSpec kitSword(int boneCount)
{
    BmdSpec spec;
    spec.name = "KitSword";
    spec.meshes = {flatQuad(0, 0, -8, -120, 8), flatQuad(1, 0, -20, -6, 20), flatQuad(2, 0, -3, 25, 3),
                   flatQuad(3, 25, -5, 32, 5)};
    spec.actions = {{1, false, {}}};
    for (int b = 0; b < std::max(boneCount, 1); ++b)
    {
        BmdSpecBone bone;
        bone.name = "Bone" + std::to_string(b);
        bone.parent = static_cast<std::int16_t>(b == 0 ? -1 : 0);
        bone.actions = {{{Vec3{0, -10.0f * static_cast<float>(b), 0}}, {Vec3{}}}};
        spec.bones.push_back(bone);
    }
    return spec;
}

std::vector<std::uint8_t> solidOzj(int size, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < size * size; ++i)
    {
        rgb.insert(rgb.end(), {r, g, b});
    }
    return ozjFromRgb(size, size, rgb);
}

} // namespace zq::testkit
