// Action playback: looping, holding, fades and drawing between fixed steps.
#include "graphics/AnimationState.hpp"

#include "graphics/BmdModel.hpp"

#include <gtest/gtest.h>

namespace
{

using zq::AnimationState;

// A skeleton with one bone and the given actions (key count, lock positions).
zq::Skeleton skeletonOf(std::initializer_list<std::pair<int, bool>> actions)
{
    zq::BmdModel model;
    zq::BmdBone bone;
    for (const auto& [keys, lock] : actions)
    {
        zq::BmdAction action;
        action.keyCount = keys;
        action.lockPositions = lock;
        model.actions.push_back(action);
        // Both key lists are zero-filled and as long as the key count; playback is tested on frame
        // numbers, so the poses do not matter.
        bone.actions.push_back({std::vector<zq::Vec3>(static_cast<std::size_t>(keys)),
                                std::vector<zq::Vec3>(static_cast<std::size_t>(keys))});
    }
    model.bones = {bone};
    return zq::Skeleton(model);
}

TEST(AnimationState, LoopingWrapsAtThePeriod)
{
    // With locked positions the period is one less than the key count, here 9; without them it is
    // the full 10.
    const zq::Skeleton skeleton = skeletonOf({{10, true}, {10, false}});
    AnimationState state;
    state.reset(0);
    state.current.frame = 8.0f;
    // A step adds time * speed, here 0.1 * 5 = 0.5. The result is true while the action runs on
    // and false on the step that wraps or reaches the end.
    EXPECT_TRUE(state.advance(skeleton, 0.1f, 5.0f)); // 8.5
    state.current.frame = 8.9f;
    EXPECT_FALSE(state.advance(skeleton, 0.1f, 3.0f)); // 9.2 with a period of 9 wraps to 0.2
    EXPECT_NEAR(state.current.frame, 0.2f, 1e-5f);
    // The previous frame stays as it was before the wrap, since drawing between steps needs it.
    EXPECT_NEAR(state.prev.frame, 8.9f, 1e-6f);

    state.reset(1);
    state.current.frame = 9.5f;
    EXPECT_TRUE(state.advance(skeleton, 0.1f, 4.0f)); // 9.9 stays below the period of 10
    EXPECT_FALSE(state.advance(skeleton, 0.1f, 4.0f));
    EXPECT_NEAR(state.current.frame, 0.3f, 1e-5f);
}

TEST(AnimationState, OnceStopsShortOfTheEnd)
{
    const zq::Skeleton skeleton = skeletonOf({{4, false}, {10, false}});
    AnimationState state;
    state.reset(0);
    state.play(skeleton, 1, true);
    int steps = 0;
    while (state.advance(skeleton, 0.5f, 4.0f))
    {
        ++steps;
        // Keeps the loop from running forever if the action never reports its end.
        ASSERT_LT(steps, 10);
    }
    EXPECT_EQ(steps, 4); // frames 2, 4, 6, 8, then 10 is cut to 9.99
    EXPECT_FLOAT_EQ(state.current.frame, 9.99f);
    EXPECT_FALSE(state.advance(skeleton, 0.5f, 4.0f)); // and it holds there
    EXPECT_FLOAT_EQ(state.current.frame, 9.99f);
}

TEST(AnimationState, ActionsWithoutMovementNeverAdvance)
{
    const zq::Skeleton skeleton = skeletonOf({{1, false}, {0, true}});
    AnimationState state;
    // Zero keys with locked positions would give a period of -1, so such actions must be held at
    // frame 0 before any wrapping is done.
    for (const int action : {0, 1, 7}) // 7: an action the model lacks counts as having no keys
    {
        state.reset(action);
        EXPECT_TRUE(state.advance(skeleton, 1.0f, 5.0f)) << action;
        EXPECT_EQ(state.current.frame, 0.0f) << action;
        EXPECT_EQ(state.frameAt(skeleton, 0.5f).frame, 0.0f) << action;
    }
}

TEST(AnimationState, PlayStartsAFadeOfAFifthOfASecond)
{
    const zq::Skeleton skeleton = skeletonOf({{10, false}, {10, false}});
    AnimationState state;
    state.reset(0);
    state.current.frame = 3.0f;
    // The current action, a negative number and the number just past the last action all leave the
    // state as it is, without starting a fade.
    for (const int ignored : {0, -1, 2})
    {
        state.play(skeleton, ignored, true);
        EXPECT_EQ(state.current.action, 0);
        EXPECT_EQ(state.current.frame, 3.0f);
        EXPECT_EQ(state.blendDuration, 0.0f);
    }
    state.play(skeleton, 1, false);
    EXPECT_EQ(state.current.action, 1);
    EXPECT_EQ(state.current.frame, 0.0f);
    EXPECT_EQ(state.blendFrom.action, 0);
    EXPECT_EQ(state.blendFrom.frame, 3.0f);
    EXPECT_FLOAT_EQ(state.blendDuration, 0.2f);
    // Fixed steps of 1/75 s: the fifteenth ends the fade, however the float sum rounds.
    for (int step = 1; step <= 15; ++step)
    {
        // Checked before each step, so the fade must still be running after fourteen steps and be
        // over after the fifteenth: 15 / 75 = 0.2 s.
        EXPECT_GT(state.blendDuration, 0.0f) << step;
        state.advance(skeleton, 1.0f / 75.0f, 1.0f);
    }
    EXPECT_EQ(state.blendDuration, 0.0f);
    EXPECT_EQ(state.blendWeight(0.5f, 1.0f / 75.0f), 1.0f);
}

TEST(AnimationState, PlayBlendedClampsTheFadeAndOnlyDelaysTheStart)
{
    const zq::Skeleton skeleton = skeletonOf({{10, false}, {10, false}});
    AnimationState state;
    state.reset(1);
    state.current.frame = 6.0f;
    // Both values are clamped: the fade of 1 s is cut to 0.2 s and the start frame of 5 becomes 0.
    state.playBlended(skeleton, 1, 1.0f, 5.0f); // the current action may start again
    EXPECT_FLOAT_EQ(state.blendDuration, 0.2f);
    EXPECT_EQ(state.current.frame, 0.0f);
    EXPECT_EQ(state.blendFrom.frame, 6.0f);
    // A negative start frame is kept, which delays the action.
    state.playBlended(skeleton, 0, 0.1f, -3.0f);
    EXPECT_FLOAT_EQ(state.blendDuration, 0.1f);
    EXPECT_EQ(state.current.frame, -3.0f);
    EXPECT_FALSE(state.current.once);
    state.playBlended(skeleton, 0, -1.0f, 0.0f);
    EXPECT_EQ(state.blendDuration, 0.0f);
    // The fade asked for here is 0.1 s, so a duration still at 0 shows that the call was ignored.
    state.playBlended(skeleton, 2, 0.1f, 0.0f);
    EXPECT_EQ(state.blendDuration, 0.0f); // unknown action: nothing happened
}

TEST(AnimationState, FrameAtInterpolatesInsideTheStep)
{
    const zq::Skeleton skeleton = skeletonOf({{10, false}, {10, false}});
    AnimationState state;
    state.reset(0);
    state.prev.frame = 9.9f;
    state.current.frame = 0.3f; // wrapped with a period of 10
    // The way from 9.9 to 0.3 goes through the wrap and is 0.4 long: halfway is 10.1, which wraps
    // to 0.1. Plain interpolation would give 5.1, in the middle of the action.
    EXPECT_NEAR(state.frameAt(skeleton, 0.5f).frame, 0.1f, 1e-5f);
    EXPECT_NEAR(state.frameAt(skeleton, 0.125f).frame, 9.95f, 1e-4f);

    state.prev = {0, 2.0f, true};
    state.current = {0, 4.0f, true};
    const zq::ActionFrame once = state.frameAt(skeleton, 0.25f);
    // A once action does not wrap: 2 + 0.25 * (4 - 2) = 2.5.
    EXPECT_FLOAT_EQ(once.frame, 2.5f);
    EXPECT_TRUE(once.once);

    // Right after a switch the new action is drawn as it stands.
    state.prev = {0, 5.0f, false};
    state.current = {1, 1.0f, false};
    EXPECT_EQ(state.frameAt(skeleton, 0.5f).frame, 1.0f);
}

TEST(AnimationState, BlendWeightCountsTheTimeInsideTheStep)
{
    AnimationState state;
    state.blendDuration = 0.2f;
    state.blendElapsed = 0.05f;
    // The weight is (elapsed + alpha * step) / duration: (0.05 + 0.5 * 0.1) / 0.2 = 0.5.
    EXPECT_FLOAT_EQ(state.blendWeight(0.5f, 0.1f), 0.5f);
    EXPECT_FLOAT_EQ(state.blendWeight(0.0f, 0.1f), 0.25f);
    state.blendElapsed = 0.3f;
    // (0.3 + 0.1) / 0.2 would be 2, so the weight is held at 1.
    EXPECT_FLOAT_EQ(state.blendWeight(1.0f, 0.1f), 1.0f);
    state.blendDuration = 0.0f;
    // No fade means full weight for the current action, without dividing by the zero duration.
    EXPECT_FLOAT_EQ(state.blendWeight(0.0f, 0.1f), 1.0f);
}

} // namespace
