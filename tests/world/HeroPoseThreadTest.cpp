// Draw poses of many bodies computed on the worker pool equal, bone for bone, those computed on one thread.
#include "core/WorkerPool.hpp"
#include "tests/world/HeroFixture.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using zq::Hero;
using zq::test::HeroFixture;

// Bodies in every state a pose reads: fades, timed actions, holds, head turns, angles and smooth keys.
std::vector<std::unique_ptr<Hero>> makeBodies(zq::PlayerModels& models, std::mt19937& engine)
{
    std::vector<std::unique_ptr<Hero>> bodies;
    for (int i = 0; i < 40; ++i)
    {
        // Kind, position and angle come from i alone, so both calls to makeBodies build the same
        // forty bodies in the same order.
        auto hero = std::make_unique<Hero>(models, i % 4, zq::Vec3{static_cast<float>(i) * 50.0f, 0, 0},
                                           zq::Vec3{0, 0, static_cast<float>(i) * 9.0f}, 1.0f, 0);
        hero->equipment.rightHand.type = 0;
        switch (i % 4)
        {
        case 0:
            hero->setBaseAction(15 + i % 6, 8.5f);
            break;
        case 1:
            hero->playTimedAction(35 + i % 6, 10.0f, 0.0f);
            break;
        case 2:
            // This case sees i = 2, 6, 10 and so on, which gives delays of 0.2, 0 and 0.1 s in
            // turn.
            hero->playTimedAction(38, 10.0f, 0.1f * static_cast<float>(i % 3));
            break;
        default:
            hero->startDeath();
            break;
        }
        // Body i is stepped i times, from none for body 0 to 39 * 0.04 = 1.56 s for the last, so
        // the bodies stand at different points of their actions.
        for (int step = 0; step < i; ++step)
        {
            hero->tick(0.04f, engine);
        }
        bodies.push_back(std::move(hero));
    }
    return bodies;
}

TEST_F(HeroFixture, drawPosesOnWorkersEqualThoseOnOneThread)
{
    // Both engines need the same seed, since tick takes random values from them and the two sets
    // must start alike.
    std::mt19937 first(99);
    std::mt19937 second(99);
    const std::vector<std::unique_ptr<Hero>> serial = makeBodies(models, first);
    const std::vector<std::unique_ptr<Hero>> parallel = makeBodies(models, second);
    zq::WorkerPool pool(3);
    for (const float alpha : {0.0f, 0.35f, 0.9f})
    {
        for (std::size_t i = 0; i < serial.size(); ++i)
        {
            serial[i]->computeDrawPose(alpha, 0.04f, i % 2 == 0);
        }
        // Each call touches only the body of its own index. The checks below rely on parallelFor
        // returning after the last call has finished.
        pool.parallelFor(
            parallel.size(), [&](std::size_t i) { parallel[i]->computeDrawPose(alpha, 0.04f, i % 2 == 0); }, 8);
        for (std::size_t i = 0; i < serial.size(); ++i)
        {
            ASSERT_TRUE(parallel[i]->drawPoseReady());
            ASSERT_EQ(parallel[i]->drawPose().size(), static_cast<std::size_t>(zq::testkit::kKitPlayerBones));
            // The poses are compared with ==, without a tolerance.
            EXPECT_EQ(parallel[i]->drawPose(), serial[i]->drawPose()) << "body " << i << " at " << alpha;
        }
    }
}

} // namespace
