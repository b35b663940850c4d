// Per-instance playback of a skeleton's actions: current point, looping or holding, and the short fade.
#pragma once

#include "graphics/Skeleton.hpp"

namespace zq
{

/// Longest fade between two actions, in seconds.
inline constexpr float kMaxActionBlend = 0.2f;

struct AnimationState
{
    ActionFrame prev; // the current point as it was at the start of the last fixed step
    ActionFrame current;
    ActionFrame blendFrom; // the point the current action fades in from
    float blendElapsed = 0.0f;
    float blendDuration = 0.0f; // 0 when no fade runs

    /// Jumps to the start of an action without a fade (the action is not checked).
    void reset(int action);
    /// Starts an action with a 0.2 s fade; nothing happens for the current action or one the skeleton lacks.
    void play(const Skeleton& skeleton, int action, bool once);
    /// Starts (or restarts) a looping action with a fade of blendTime (0..0.2 s); a negative startFrame delays
    /// it, a positive one is ignored.
    void playBlended(const Skeleton& skeleton, int action, float blendTime, float startFrame);
    /// One fixed step; false when a once action reached its end or a looping one wrapped in this step.
    bool advance(const Skeleton& skeleton, float dt, float speed);
    /// The point to draw at the fraction alpha of the fixed step.
    ActionFrame frameAt(const Skeleton& skeleton, float alpha) const;
    /// The blendWeight to draw with; step is the fixed step's length in seconds.
    float blendWeight(float alpha, float step) const;
};

} // namespace zq
