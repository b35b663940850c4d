// Player bodies over the demo Data's kit player skeleton and gear, on the recording graphics backend.
#pragma once

#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/KitHero.hpp"
#include "world/Hero.hpp"
#include "world/PlayerModels.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zq::test
{

class HeroFixture : public ::testing::Test
{
protected:
    static constexpr float kStep = 0.04f;
    static constexpr float kFrameStep = 1.0f / 75.0f;

    Hero makeHero(int bodyKind = 0, Vec3 position = {}) { return Hero(models, bodyKind, position, {}, 1.0f, 0); }

    /// The pose of a point with the options the effect pose uses.
    std::vector<Matrix3x4> poseAt(const ActionFrame& frame, Vec3 angles = {}) const
    {
        const Skeleton& skeleton = models.body()->skeleton;
        std::vector<Matrix3x4> pose(skeleton.boneCount());
        PoseOptions options;
        options.angles = angles;
        options.smooth = true;
        skeleton.evaluate(frame, options, pose);
        return pose;
    }

    DummyGraphics g{[](const std::filesystem::path& root) { demodata::writeDemoBodies(root); }};
    ModelLibrary library{*g.data, *g.cache};
    PlayerModels models{&library, *g.cache, nullptr};
    std::mt19937 engine{1234};
};

} // namespace zq::test
