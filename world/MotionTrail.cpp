// Motion trail samples, ribbon segments, and the monster and player trail rules.
#include "world/MotionTrail.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

// Keeps the ribbon of a swung weapon from step to step and decides which swings leave one. Each
// step goes through update, which puts new samples at the front, lengthens the trail and, once the
// hold has run out, shrinks it until stop empties it. Drawing only reads: span gives the
// fractional indices to walk at a blend factor, and segment turns each piece into points, texture
// coordinates and fading with the help of sampleAt. The free functions at the end hold no state;
// they build the TrailStyle that update takes.
void MotionTrail::update(float dt, std::span<const TrailSample> newSamples, const TrailStyle& style)
{
    // Taken before the length changes: span needs the old length and the count of new samples to
    // blend from the last step's ribbon to this one's.
    mPreviousLength = mLength;
    mNewCount = static_cast<std::int32_t>(newSamples.size());
    if (!newSamples.empty())
    {
        if (!mActive)
        {
            mActive = true;
            mSamples.clear();
            mLength = 0.0f;
            mPreviousLength = 0.0f;
            // Set only when a trail starts. Later samples do not renew it, so a long swing begins
            // to shrink after this time even while samples still arrive.
            mHold = style.dense ? 0.6f : 1.2f;
        }
        mStyle = style;
        // Only the last kMaxSamples can survive the cut, so older ones are not inserted at all; the oldest goes
        // as each new one comes, so the list never grows past its room once made.
        mSamples.reserve(kMaxSamples + 1);
        const std::size_t skip = newSamples.size() > kMaxSamples ? newSamples.size() - kMaxSamples : 0;
        for (std::size_t i = skip; i < newSamples.size(); ++i)
        {
            mSamples.insert(mSamples.begin(), newSamples[i]);
            if (mSamples.size() > kMaxSamples)
            {
                mSamples.pop_back();
            }
        }
        // With ten samples a step the length runs 10, 20, 29 and then stays at the cap.
        mLength = std::min(mLength + static_cast<float>(mNewCount), kMaxLength);
    }
    if (mActive)
    {
        mHold -= dt;
        if (mHold < 0.0f)
        {
            // Only the length shrinks; the stored samples stay until stop. With no new samples, a
            // trail of 29 needs about 1.1 s to fall below 1.
            mLength -= kShrinkRate * dt;
            if (mLength < 1.0f)
            {
                stop();
            }
        }
    }
}

void MotionTrail::stop()
{
    mActive = false;
    mSamples.clear();
    mLength = 0.0f;
    mPreviousLength = 0.0f;
    mNewCount = 0;
}

TrailSample MotionTrail::sampleAt(float index) const
{
    if (mSamples.empty())
    {
        return {};
    }
    const float last = static_cast<float>(mSamples.size() - 1);
    // A NaN would pass through clamp and make the cast to an index undefined, so it counts as the
    // newest sample.
    const float clamped = std::isnan(index) ? 0.0f : std::clamp(index, 0.0f, last);
    const float whole = std::floor(clamped);
    const auto i = static_cast<std::size_t>(whole);
    const float t = clamped - whole;
    if (t <= 0.0f || i + 1 >= mSamples.size())
    {
        return mSamples[i];
    }
    return {lerp(mSamples[i].inner, mSamples[i + 1].inner, t), lerp(mSamples[i].outer, mSamples[i + 1].outer, t)};
}

std::vector<TrailSegment> MotionTrail::points(float alpha) const
{
    std::vector<TrailSegment> segments;
    forEachSegment(alpha, [&segments](const TrailSegment& segment) { segments.push_back(segment); });
    return segments;
}

MotionTrail::Span MotionTrail::span(float alpha) const
{
    if (!mActive || mSamples.size() < 2 || mLength < 2.0f)
    {
        return {};
    }
    // The walk over the span moves one sample at a time; a factor outside 0..1 could make it endless.
    alpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
    // New samples have pushed the older ones back by mNewCount, so alpha 0 starts at the sample
    // that was newest a step ago and alpha 1 at index 0. When ten samples raise the length from 10
    // to 20, the span grows from 10..19 to 0..19.
    const float start = (1.0f - alpha) * static_cast<float>(mNewCount);
    const float settled = std::min(mLength, mPreviousLength - 1.0f + static_cast<float>(mNewCount));
    const float end = (mLength - 1.0f - settled) * alpha + settled;
    return start < end ? Span{start, end} : Span{};
}

TrailSegment MotionTrail::segment(const Span& span, float from, float to) const
{
    // One more than the distance, so the old end stays just short of the limit: over a span of
    // 0..19, u ends at 0.95 and alpha at 0.05.
    const float length = span.end - span.start + 1.0f;
    TrailSegment segment;
    segment.from = sampleAt(from);
    segment.to = sampleAt(to);
    segment.u0 = (from - span.start) / length;
    segment.u1 = (to - span.start) / length;
    segment.alpha0 = mStyle.dark ? 1.0f : (length - (from - span.start)) / length;
    segment.alpha1 = mStyle.dark ? 1.0f : (length - (to - span.start)) / length;
    return segment;
}

void setTrailStyle(TrailStyle& style, std::int32_t selector, std::int32_t texture, std::int32_t weapon,
                   std::int32_t level)
{
    style.enabled = true;
    style.offset = selector == 1 ? -20.0f : -100.0f;
    style.texture = texture;
    // The order of the tests is their priority: three weapons are red at any level, a nonzero
    // texture is white at any level, and only then does the level count. Levels 3 and 4 reach the
    // last branch.
    if (weapon == 13 || weapon == 70 || weapon == 105)
    {
        style.colour = {1.0f, 0.2f, 0.2f};
    }
    else if (texture != 0)
    {
        style.colour = {1.0f, 1.0f, 1.0f};
    }
    else if (level >= 7)
    {
        style.colour = {1.0f, 0.6f, 0.2f};
    }
    else if (level >= 5)
    {
        style.colour = {0.2f, 0.4f, 1.0f};
    }
    else if (level < 3)
    {
        style.colour = {0.8f, 0.8f, 0.8f};
    }
    else
    {
        style.colour = {1.0f, 0.2f, 0.2f};
    }
}

TrailStyle weaponTrailStyle(std::int32_t characterType, std::int32_t action, std::int32_t weapon, std::int32_t level,
                            std::int32_t colourKind)
{
    TrailStyle style;
    if (action != 3 && action != 4)
    {
        return style;
    }
    if (characterType == 71 || characterType == 74)
    {
        style.enabled = true;
        style.offset = -20.0f;
        style.texture = 6;
        style.colour = weapon == 13 || weapon == 70 || weapon == 105 ? Vec3{1.0f, 0.2f, 0.2f} : Vec3{1.0f, 1.0f, 1.0f};
    }
    else
    {
        // Character types 71 and 74 skip this range test; for the others a weapon outside 0..31
        // returns the disabled default.
        if (weapon < 0 || weapon > 31)
        {
            return style;
        }
        setTrailStyle(style, 1, 0, weapon, level);
    }
    style.dense = false;
    style.dark = colourKind != 0;
    return style;
}

TrailStyle swingTrailStyle(std::int32_t action, std::array<std::int32_t, 2> weapons, std::array<std::int32_t, 2> levels)
{
    const bool second = action == 37 || action == 38;
    const std::int32_t w = weapons[second ? 1 : 0];
    const std::int32_t l = levels[second ? 1 : 0];
    const auto in = [](std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; };

    TrailStyle style;
    bool denseSet = false;
    // The first match wins, so special weapons stand before their ranges: 17 before 0..31 and 106
    // before 96..127, or they would lose their own texture and density. Actions 57 to 60 leave a
    // trail whatever the weapon.
    if (in(action, 57, 59))
    {
        setTrailStyle(style, 1, w == 14 || w == 31 ? 1 : 2, w, l);
    }
    else if (action == 60)
    {
        setTrailStyle(style, 1, w == 69 ? 1 : 2, w, l);
    }
    else if ((in(action, 35, 41) || action == 81) && w == 17)
    {
        setTrailStyle(style, 1, 6, w, l);
        style.dense = true;
        denseSet = true;
    }
    else if ((action == 41 || action == 81) && in(w, 0, 31))
    {
        setTrailStyle(style, 1, 1, w, l);
    }
    else if (in(action, 35, 40) && in(w, 0, 31))
    {
        setTrailStyle(style, 1, 0, w, l);
    }
    else if (in(action, 56, 60) && (w == 35 || in(w, 37, 95)))
    {
        setTrailStyle(style, 1, 2, w, l);
    }
    else if (in(action, 42, 45) && w == 106)
    {
        setTrailStyle(style, 1, 0, w, l);
        style.dense = true;
        denseSet = true;
    }
    else if (action == 45 && in(w, 96, 127))
    {
        setTrailStyle(style, 3, 1, w, l);
        style.dense = w != 100;
        denseSet = true;
    }
    else if (in(action, 42, 44) && in(w, 96, 127))
    {
        setTrailStyle(style, 3, 0, w, l);
    }

    if (style.enabled && !denseSet)
    {
        // Applies only where the matching branch left the density open.
        style.dense = !(w == 3 || w == 6 || w == 9 || w == 11 || w == 100);
    }
    style.secondHand = second ? 1 : 0;
    style.dark = false;
    return style;
}

} // namespace zq
