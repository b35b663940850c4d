// Random bytes as .bmd files, and random patches over a valid model in both body forms: no crash and no huge
// allocation; a model that parses builds a skeleton whose poses evaluate for any action and frame.
#include "graphics/AnimationState.hpp"
#include "graphics/BmdModel.hpp"
#include "graphics/Skeleton.hpp"
#include "tools/testkit/AssetWriters.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace
{

namespace tk = zq::testkit;

const std::vector<std::uint8_t>& validBody()
{
    static const std::vector<std::uint8_t> body = []
    {
        tk::BmdSpec spec;
        spec.name = "Fuzz";
        tk::BmdSpecMesh mesh;
        mesh.textureName = "skin_RH.jpg";
        mesh.vertices = {{0, {1, 2, 3}}, {1, {4, 5, 6}}, {1, {7, 8, 9}}};
        mesh.normals = {{0, {0, 0, 1}, 0}};
        mesh.texCoords = {{0, 1}};
        tk::BmdSpecTriangle quad;
        quad.corners = 4;
        quad.vertex = {0, 1, 2, 1};
        mesh.triangles = {quad};
        spec.meshes = {mesh};
        spec.actions = {{3, true, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}}, {2, false, {}}};
        for (std::int16_t b = 0; b < 3; ++b)
        {
            tk::BmdSpecBone bone;
            bone.name = "Bone";
            bone.parent = static_cast<std::int16_t>(b - 1);
            bone.actions = {{{{0, 0, 1}, {0, 0, 2}, {0, 0, 3}}, {{0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0}}},
                            {{{1, 0, 0}, {2, 0, 0}}, {{0, 0.5f, 0}, {0, 1, 0}}}};
            spec.bones.push_back(bone);
        }
        return tk::bmdBody(spec);
    }();
    return body;
}

void exercise(std::span<const std::uint8_t> file, std::size_t salt)
{
    const auto model = zq::readBmd(file);
    if (!model)
    {
        return;
    }
    const zq::Skeleton skeleton(*model);
    std::vector<zq::Matrix3x4> pose(skeleton.boneCount());
    const int actions = static_cast<int>(skeleton.actionCount());
    const zq::ActionFrame from{actions - 1, 1.5f, false};
    zq::PoseOptions options;
    options.blendFrom = &from;
    options.blendWeight = 0.5f;
    options.smooth = (salt & 1) != 0;
    options.adjustBone = 1;
    for (const int action : {-1, 0, actions})
    {
        skeleton.evaluate(zq::ActionFrame{action, 2.75f, (salt & 2) != 0}, options, pose);
    }
    zq::AnimationState state;
    state.reset(0);
    state.play(skeleton, actions - 1, true);
    for (int step = 0; step < 4; ++step)
    {
        state.advance(skeleton, 0.04f, 7.0f);
        skeleton.evaluate(state.frameAt(skeleton, 0.5f), options, pose);
    }
    (void)skeleton.boneSegments(pose, 1.0f, zq::Vec3{});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] % 2 == 0)
    {
        std::vector<std::uint8_t> file = {'B', 'M', 'D'};
        file.insert(file.end(), rest.begin(), rest.end());
        exercise(file, size);
        return 0;
    }
    // Three bytes a patch: a 16-bit offset into the valid body and the byte to put there; the body is then
    // stored plain or scrambled.
    std::vector<std::uint8_t> body = validBody();
    for (std::size_t i = 0; i + 3 <= rest.size(); i += 3)
    {
        body[(rest[i] | (rest[i + 1] << 8)) % body.size()] = rest[i + 2];
    }
    exercise(tk::bmdFile(body, (data[0] & 2) != 0 ? 12 : 10), size);
    return 0;
}
