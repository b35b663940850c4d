// The fading ribbon a swung weapon leaves: samples of two weapon points kept newest first, the segments to
// draw at a frame's blend factor, and the rules that decide whether an action leaves a trail and its look.
#pragma once

#include "core/Math.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace zq
{

/// The two weapon points of one sample, in world units.
struct TrailSample
{
    Vec3 inner;
    Vec3 outer;
};

/// The look of a trail. The default is the disabled style: all zero except `dense`.
struct TrailStyle
{
    bool enabled = false;
    std::int32_t secondHand = 0; ///< 1: sample the second hand's weapon
    float offset = 0.0f;         ///< the inner point along the weapon bone's y: -20 or -100 (the outer is -120)
    std::int32_t texture = 0;    ///< trail texture 0..2; larger values draw untextured
    Vec3 colour;
    bool dense = true; ///< ten samples a step; holds 0.6 s instead of 1.2 s
    bool dark = false; ///< no fading along the ribbon; drawn darkening
};

/// One piece of the ribbon: u runs along the trail, alpha fades towards its old end.
struct TrailSegment
{
    TrailSample from;
    TrailSample to;
    float u0 = 0.0f;
    float u1 = 0.0f;
    float alpha0 = 0.0f;
    float alpha1 = 0.0f;
};

/// Held by value by a monster or player body; knows nothing of bones, textures or quads.
class MotionTrail
{
public:
    static constexpr std::size_t kMaxSamples = 41;
    static constexpr float kMaxLength = 29.0f;
    /// Samples a second by which a trail shrinks once its hold has run out.
    static constexpr float kShrinkRate = 25.0f;

    /// Once per step, with the samples taken in it in order of taking (none while the weapon is still).
    void update(float dt, std::span<const TrailSample> newSamples, const TrailStyle& style);
    /// The segments to draw at blend factor alpha (taken within 0..1), newest end first.
    std::vector<TrailSegment> points(float alpha) const;
    /// points' segments handed to `visit` one by one, in their order, without a list (drawing, every frame).
    template <typename Visit> void forEachSegment(float alpha, Visit&& visit) const
    {
        const Span whole = span(alpha);
        for (float g = whole.start; g < whole.end;)
        {
            const float f = std::min(std::floor(g) + 1.0f, whole.end);
            visit(segment(whole, g, f));
            g = f;
        }
    }
    /// The sample at a fractional index clamped to the stored samples, interpolated towards the next one;
    /// a zero sample when none is stored.
    TrailSample sampleAt(float index) const;

    const std::vector<TrailSample>& samples() const { return mSamples; }
    float length() const { return mLength; }
    float previousLength() const { return mPreviousLength; }
    std::int32_t newCount() const { return mNewCount; }
    float hold() const { return mHold; }
    bool active() const { return mActive; }
    const TrailStyle& style() const { return mStyle; }

private:
    /// The fractional sample indices the segments at alpha run between; empty (start = end) for none.
    struct Span
    {
        float start = 0.0f;
        float end = 0.0f;
    };

    void stop();
    Span span(float alpha) const;
    TrailSegment segment(const Span& span, float from, float to) const;

    std::vector<TrailSample> mSamples; ///< newest first
    float mLength = 0.0f;
    float mPreviousLength = 0.0f;
    std::int32_t mNewCount = 0;
    float mHold = 0.0f;
    bool mActive = false;
    TrailStyle mStyle;
};

/// The shared look rule: enables the style, puts the inner point at -20 (selector 1) or -100, sets the
/// texture value v and the colour from the weapon item w and level l.
void setTrailStyle(TrailStyle& style, std::int32_t selector, std::int32_t texture, std::int32_t weapon,
                   std::int32_t level);

/// The trail of a monster's weapon while it attacks (actions 3 and 4).
TrailStyle weaponTrailStyle(std::int32_t characterType, std::int32_t action, std::int32_t weapon, std::int32_t level,
                            std::int32_t colourKind);

/// The trail of a player's swing; weapons and levels are those of the first and second hand.
TrailStyle swingTrailStyle(std::int32_t action, std::array<std::int32_t, 2> weapons,
                           std::array<std::int32_t, 2> levels);

} // namespace zq
