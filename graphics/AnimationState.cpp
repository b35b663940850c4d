// Action playback: frame advance with looping and holding, interpolation inside a step, fades.
#include "graphics/AnimationState.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Moves an action's frame position forward in fixed steps and works out the point and fade weight
// to draw between two steps. play and playBlended keep the old point in blendFrom and start a
// fade; advance then copies current into prev before moving it, and ends the fade once its time is
// up. frameAt and blendWeight only read this state, so they can be called for several alphas
// between two advance calls.
constexpr float kBlendSlack = 1e-5f;

// The current action's record, or none when the skeleton lacks it (then it counts as having no keys).
const SkeletonAction* actionOf(const Skeleton& skeleton, std::int32_t action)
{
    if (action < 0 || static_cast<std::size_t>(action) >= skeleton.actionCount())
    {
        return nullptr;
    }
    return &skeleton.actions()[static_cast<std::size_t>(action)];
}

// With locked positions the loop is one key shorter: 8 keys give a period of 7, otherwise 8. The
// floor of 1 covers actions without keys, which frameAt does not filter out.
float animationLoopPeriod(const SkeletonAction& action)
{
    const std::int32_t n = action.keyCount;
    const std::int32_t period = (action.lockPositions && n > 1) ? n - 1 : n;
    return static_cast<float>(std::max(period, 1));
}

bool hasAction(const Skeleton& skeleton, int action)
{
    return action >= 0 && static_cast<std::size_t>(action) < skeleton.actionCount();
}

} // namespace

void AnimationState::reset(int action)
{
    current = {action, 0.0f, false};
    prev = current;
    blendDuration = 0.0f;
}

void AnimationState::play(const Skeleton& skeleton, int action, bool once)
{
    // Repeating the current action changes nothing, so neither its frame nor a running fade
    // restarts; playBlended has no such test.
    if (action == current.action || !hasAction(skeleton, action))
    {
        return;
    }
    blendFrom = current;
    current = {action, 0.0f, once};
    prev = current;
    blendElapsed = 0.0f;
    blendDuration = kMaxActionBlend;
}

void AnimationState::playBlended(const Skeleton& skeleton, int action, float blendTime, float startFrame)
{
    if (!hasAction(skeleton, action))
    {
        return;
    }
    blendFrom = current;
    blendElapsed = 0.0f;
    blendDuration = std::clamp(blendTime, 0.0f, kMaxActionBlend);
    current = {action, std::min(startFrame, 0.0f), false};
    prev = current;
}

bool AnimationState::advance(const Skeleton& skeleton, float dt, float speed)
{
    prev = current;
    if (blendDuration > 0.0f)
    {
        blendElapsed += dt;
        // Steps that add up to the fade's length end it, although their float sum may fall a hair short.
        if (blendElapsed >= blendDuration - kBlendSlack)
        {
            blendDuration = 0.0f;
        }
    }
    const SkeletonAction* action = actionOf(skeleton, current.action);
    if (action == nullptr || action->keyCount <= 1)
    {
        return true;
    }
    current.frame += dt * speed;
    const auto keyCount = static_cast<float>(action->keyCount);
    if (current.once)
    {
        // A once action holds just short of its key count, for example at 4.99 with 5 keys.
        const float end = keyCount - 0.01f;
        if (current.frame >= end)
        {
            current.frame = end;
            return false;
        }
        return true;
    }
    const float period = animationLoopPeriod(*action);
    if (current.frame >= period)
    {
        // The remainder keeps the overshoot: with a period of 4, frame 4.3 becomes 0.3.
        current.frame = std::fmod(current.frame, period);
        return false;
    }
    return true;
}

ActionFrame AnimationState::frameAt(const Skeleton& skeleton, float alpha) const
{
    const SkeletonAction* action = actionOf(skeleton, current.action);
    if (action == nullptr || current.action != prev.action)
    {
        return current;
    }
    ActionFrame result = current;
    if (current.once)
    {
        result.frame = prev.frame + (current.frame - prev.frame) * alpha;
        return result;
    }
    const float period = animationLoopPeriod(*action);
    float target = current.frame;
    // A smaller current frame means the loop wrapped. With period 10, prev 9.5 and current 0.5,
    // the target is 10.5; alpha 0.75 gives 10.25, which is brought back to 0.25.
    if (prev.frame > current.frame)
    {
        target += period;
    }
    result.frame = prev.frame + (target - prev.frame) * alpha;
    if (result.frame >= period)
    {
        result.frame -= period;
    }
    result.once = false;
    return result;
}

float AnimationState::blendWeight(float alpha, float step) const
{
    if (blendDuration <= 0.0f)
    {
        return 1.0f;
    }
    // With 0.05 s elapsed, a 0.04 s step, alpha 0.5 and a 0.2 s fade, the weight is 0.07 / 0.2 =
    // 0.35.
    return std::clamp((alpha * step + blendElapsed) / blendDuration, 0.0f, 1.0f);
}

} // namespace zq
