// Random bytes as .bmd files (plain and scrambled): no crash and no huge allocation; a model that parses
// builds a skeleton whose poses evaluate for any action and frame.
#include "graphics/AnimationState.hpp"
#include "graphics/BmdModel.hpp"
#include "graphics/Skeleton.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> file = {'B', 'M', 'D'};
    file.insert(file.end(), data, data + size);
    const auto model = zq::readBmd(file);
    if (!model)
    {
        return 0;
    }
    const zq::Skeleton skeleton(*model);
    std::vector<zq::Matrix3x4> pose(skeleton.boneCount());
    const int actions = static_cast<int>(skeleton.actionCount());
    const zq::ActionFrame from{actions - 1, 1.5f, false};
    zq::PoseOptions options;
    options.blendFrom = &from;
    options.blendWeight = 0.5f;
    options.smooth = (size & 1) != 0;
    options.adjustBone = 1;
    for (const int action : {-1, 0, actions})
    {
        skeleton.evaluate(zq::ActionFrame{action, 2.75f, (size & 2) != 0}, options, pose);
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
    return 0;
}
