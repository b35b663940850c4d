// Motion trails: starting, holding and shrinking, the segments at the blend factor's ends, and the monster
// and player style rules as tables.
#include "world/MotionTrail.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{

using zq::MotionTrail;
using zq::TrailSample;
using zq::TrailStyle;
using zq::Vec3;

/// Samples numbered from `first`: inner (n, 0, 0), outer (n, 0, 10).
std::vector<TrailSample> numbered(int first, int count)
{
    // Returns the samples oldest first, the order in which an update receives them. The number in
    // x shows later which sample ended up where, and the constant outer height of 10 should
    // survive any interpolation.
    std::vector<TrailSample> out;
    for (int i = 0; i < count; ++i)
    {
        const auto n = static_cast<float>(first + i);
        out.push_back({{n, 0, 0}, {n, 0, 10}});
    }
    return out;
}

// An enabled style that is neither dense nor dark, which gives the long hold of 1.2 s. Tests
// change single fields of it.
TrailStyle plainStyle()
{
    TrailStyle style;
    style.enabled = true;
    style.dense = false;
    return style;
}

// The usable length and the number of stored samples have separate limits, 29 and 41. New samples
// go to the front in reverse order, and the oldest fall off the end.
TEST(MotionTrailTest, theFirstSamplesStartATrailNewestFirstUpToItsCaps)
{
    MotionTrail trail;
    trail.update(0.04f, numbered(0, 3), plainStyle());
    EXPECT_TRUE(trail.active());
    EXPECT_FLOAT_EQ(trail.length(), 3.0f);
    // The trail has only just started, so there is no earlier length to blend from.
    EXPECT_FLOAT_EQ(trail.previousLength(), 0.0f);
    EXPECT_EQ(trail.newCount(), 3);
    // The starting update already takes its own time off the hold.
    EXPECT_FLOAT_EQ(trail.hold(), 1.2f - 0.04f);
    ASSERT_EQ(trail.samples().size(), 3u);
    EXPECT_FLOAT_EQ(trail.samples()[0].inner.x, 2.0f) << "the last taken comes first";
    EXPECT_FLOAT_EQ(trail.samples()[2].inner.x, 0.0f);

    MotionTrail many;
    // 35 samples exceed the length limit of 29 but are all stored, since the store holds more than
    // the ribbon shows.
    many.update(0.04f, numbered(0, 35), plainStyle());
    EXPECT_FLOAT_EQ(many.length(), 29.0f);
    EXPECT_EQ(many.samples().size(), 35u);
    // Fifty at once overfill the store. Only the newest 41 stay, numbers 149 down to 109, and
    // nothing from the first update is left. The count of new samples is still 50, as it is not
    // cut to the limits.
    many.update(0.04f, numbered(100, 50), plainStyle());
    EXPECT_EQ(many.samples().size(), 41u);
    EXPECT_FLOAT_EQ(many.samples()[0].inner.x, 149.0f);
    EXPECT_FLOAT_EQ(many.samples()[40].inner.x, 109.0f);
    EXPECT_FLOAT_EQ(many.previousLength(), 29.0f);
    EXPECT_EQ(many.newCount(), 50);

    TrailStyle dense = plainStyle();
    dense.dense = true;
    MotionTrail quick;
    // A time step of zero leaves the hold at its starting value, so the 0.6 s of a dense trail can
    // be read directly.
    quick.update(0.0f, numbered(0, 10), dense);
    EXPECT_FLOAT_EQ(quick.hold(), 0.6f);
    EXPECT_TRUE(quick.style().dense);
}

TEST(MotionTrailTest, anUpdateWithoutSamplesLeavesAnInactiveTrailAlone)
{
    MotionTrail trail;
    trail.update(0.04f, {}, plainStyle());
    EXPECT_FALSE(trail.active());
    EXPECT_TRUE(trail.samples().empty());
    EXPECT_FLOAT_EQ(trail.length(), 0.0f);
    EXPECT_FLOAT_EQ(trail.hold(), 0.0f);
    EXPECT_FALSE(trail.style().enabled) << "the style is taken only with samples";
    EXPECT_TRUE(trail.points(1.0f).empty());
}

// Follows a trail that receives no more samples: it keeps its length while the hold lasts, then
// loses one sample a step until less than one would be left.
TEST(MotionTrailTest, aNonDenseTrailShrinksOneSampleAStepOnceItsHoldRunsOutAndThenStops)
{
    MotionTrail trail;
    trail.update(0.04f, numbered(0, 10), plainStyle());
    std::vector<float> lengths;
    // The loop ends when the trail stops itself. The limit of 44 steps is only a guard, as the
    // trail should be gone after 39.
    for (int step = 1; step < 45 && trail.active(); ++step)
    {
        trail.update(0.04f, {}, plainStyle());
        lengths.push_back(trail.length());
    }
    // The starting update counts 0.04 s too: the hold runs out in the 30th step after it (1.2 s), which is
    // the first to shrink; ten steps later the trail is gone.
    ASSERT_EQ(lengths.size(), 39u);
    for (std::size_t i = 0; i < 29; ++i)
    {
        EXPECT_FLOAT_EQ(lengths[i], 10.0f) << "step " << i + 1;
    }
    for (std::size_t i = 29; i < 38; ++i)
    {
        // Index 29 is step 30 and gives 9; index 37 is step 38 and gives 1. The comparison is
        // loose because the length comes from repeated float steps.
        EXPECT_NEAR(lengths[i], 10.0f - static_cast<float>(i - 28), 1e-4f) << "step " << i + 1;
    }
    // Stopping also empties the samples and resets the counters, so the next samples start a new
    // trail and don't join the old one.
    EXPECT_FALSE(trail.active()) << "stopped below one sample";
    EXPECT_TRUE(trail.samples().empty());
    EXPECT_FLOAT_EQ(trail.length(), 0.0f);
    EXPECT_EQ(trail.newCount(), 0);
}

TEST(MotionTrailTest, oneSampleAStepAfterTheHoldKeepsTheLengthSteady)
{
    MotionTrail trail;
    trail.update(0.04f, numbered(0, 10), plainStyle());
    // Eighty steps of 0.04 s make 3.2 s, well past the hold of 1.2 s. From then on the sample that
    // arrives each step makes up for the one that is taken away.
    for (int step = 1; step < 80; ++step)
    {
        trail.update(0.04f, numbered(step, 1), plainStyle());
    }
    const float steady = trail.length();
    trail.update(0.04f, numbered(80, 1), plainStyle());
    EXPECT_NEAR(trail.length(), steady, 1e-4f);
    EXPECT_TRUE(trail.active());
}

TEST(MotionTrailTest, sampleAtClampsAndInterpolates)
{
    MotionTrail trail;
    trail.update(0.04f, numbered(0, 4), plainStyle()); // stored 3, 2, 1, 0
    // Indices outside the stored range are pulled to the nearest end: -2 reads the newest sample
    // and 9 the oldest.
    EXPECT_FLOAT_EQ(trail.sampleAt(-2.0f).inner.x, 3.0f);
    EXPECT_FLOAT_EQ(trail.sampleAt(9.0f).inner.x, 0.0f);
    EXPECT_FLOAT_EQ(trail.sampleAt(1.0f).inner.x, 2.0f);
    // A quarter of the way from stored value 2 to stored value 1: 2 - 0.25 = 1.75.
    EXPECT_FLOAT_EQ(trail.sampleAt(1.25f).inner.x, 1.75f);
    EXPECT_FLOAT_EQ(trail.sampleAt(1.25f).outer.z, 10.0f);
    EXPECT_FLOAT_EQ(trail.sampleAt(3.0f).inner.x, 0.0f);
    EXPECT_FLOAT_EQ(MotionTrail{}.sampleAt(1.0f).outer.z, 0.0f) << "no samples";
}

// One blend between two updates. The counts are the samples passed to each update, and start and
// end are the places in the store where the ribbon should begin and finish.
struct PointsCase
{
    int firstCount;
    int secondCount;
    float alpha;
    float start; // fractional sample index where the ribbon starts
    float end;
};

// The blend factor moves the ribbon smoothly between two updates. At 0 it starts behind the
// samples that have just arrived, and at 1 it has reached the newest one.
TEST(MotionTrailTest, pointsSpanFromTheNewSamplesToTheSettledEnd)
{
    // After the second update: 5 + 3 gives length 8, previous 5; 28 + 3 gives 29 (capped), previous 28.
    const PointsCase cases[] = {
        {5, 3, 1.0f, 0.0f, 7.0f},   // alpha 1: from the newest sample to length - 1
        {5, 3, 0.0f, 3.0f, 7.0f},   // alpha 0: from newCount back to min(length, previous - 1 + newCount)
        {5, 3, 0.5f, 1.5f, 7.0f},   //
        {28, 3, 1.0f, 0.0f, 28.0f}, //
        {28, 3, 0.0f, 3.0f, 29.0f}, //
        {28, 3, 0.5f, 1.5f, 28.5f}, //
    };
    // For 28 + 3 at 0.5 the start is half of the three new samples, 1.5. The end lies halfway
    // between 29, which is min(29, 28 - 1 + 3), and 28, so 28.5. Index 29 can be read because 31
    // samples are stored, more than the length of 29.
    for (const PointsCase& c : cases)
    {
        const std::string what =
            std::to_string(c.firstCount) + "+" + std::to_string(c.secondCount) + " at " + std::to_string(c.alpha);
        MotionTrail trail;
        trail.update(0.04f, numbered(0, c.firstCount), plainStyle());
        // Numbering from 100 makes the two batches easy to tell apart. After 5 + 3 samples the
        // store reads 102, 101, 100, 4, 3 and so on, so index 3 is the sample that was newest
        // before this update.
        trail.update(0.04f, numbered(100, c.secondCount), plainStyle());
        const std::vector<zq::TrailSegment> segments = trail.points(c.alpha);
        ASSERT_FALSE(segments.empty()) << what;
        EXPECT_EQ(segments.front().from.inner, trail.sampleAt(c.start).inner) << what;
        EXPECT_EQ(segments.back().to.inner, trail.sampleAt(c.end).inner) << what;
        // The span is one larger than the distance covered, so the ribbon never fades out
        // completely. From 0 to 7 the span is 8: the last texture coordinate is 7/8 and the last
        // alpha 1/8.
        const float span = c.end - c.start + 1.0f;
        EXPECT_FLOAT_EQ(segments.front().u0, 0.0f) << what;
        EXPECT_FLOAT_EQ(segments.front().alpha0, 1.0f) << what;
        EXPECT_NEAR(segments.back().u1, (c.end - c.start) / span, 1e-5f) << what;
        EXPECT_NEAR(segments.back().alpha1, 1.0f / span, 1e-5f) << what;
        for (std::size_t i = 1; i < segments.size(); ++i)
        {
            // Each segment has to begin where the one before it ended, in position and in texture
            // coordinate, or the ribbon would show a gap or a jump.
            EXPECT_EQ(segments[i].from.inner, segments[i - 1].to.inner) << what << " segment " << i;
            EXPECT_FLOAT_EQ(segments[i].u0, segments[i - 1].u1) << what;
        }
    }
}

// The large values would not fit a 32-bit integer if they were turned into an index unclamped. NaN
// fails every ordered comparison, so it needs a defined result as well and is taken as 0.
TEST(MotionTrailTest, blendFactorsOutsideZeroToOneAreTakenAtTheEnds)
{
    MotionTrail trail;
    trail.update(0.04f, numbered(0, 6), plainStyle());
    trail.update(0.04f, numbered(10, 2), plainStyle());
    EXPECT_EQ(trail.points(3.0e9f).size(), trail.points(1.0f).size());
    EXPECT_EQ(trail.points(-3.0e9f).size(), trail.points(0.0f).size());
    EXPECT_EQ(trail.points(std::numeric_limits<float>::quiet_NaN()).size(), trail.points(0.0f).size());
}

TEST(MotionTrailTest, shortOrDarkTrails)
{
    MotionTrail one;
    // One sample has no second point to connect to, so no segment can be made although the trail
    // is active.
    one.update(0.04f, numbered(0, 1), plainStyle());
    EXPECT_TRUE(one.points(1.0f).empty()) << "fewer than two samples";

    TrailStyle dark = plainStyle();
    dark.dark = true;
    MotionTrail trail;
    trail.update(0.04f, numbered(0, 6), dark);
    trail.update(0.04f, numbered(10, 2), dark);
    const std::vector<zq::TrailSegment> segments = trail.points(0.3f);
    ASSERT_FALSE(segments.empty());
    for (const zq::TrailSegment& s : segments)
    {
        // A dark trail keeps full alpha along its whole length, where other trails fade towards
        // the end.
        EXPECT_FLOAT_EQ(s.alpha0, 1.0f);
        EXPECT_FLOAT_EQ(s.alpha1, 1.0f);
    }
}

// One row of a style table: the style that the rule returned, followed by the expected fields. The
// rule is called while the table is being built.
struct StyleCase
{
    const char* name;
    TrailStyle got;
    bool enabled;
    float offset;
    std::int32_t texture;
    Vec3 colour;
    bool dense;
    bool dark;
    std::int32_t secondHand;
};

// The flags and the hand are compared in each row. For a disabled style the texture and the colour
// must still have their zero defaults, and the offset is not compared.
void expectStyles(std::span<const StyleCase> cases)
{
    for (const StyleCase& c : cases)
    {
        EXPECT_EQ(c.got.enabled, c.enabled) << c.name;
        EXPECT_EQ(c.got.dense, c.dense) << c.name;
        EXPECT_EQ(c.got.dark, c.dark) << c.name;
        EXPECT_EQ(c.got.secondHand, c.secondHand) << c.name;
        if (c.enabled)
        {
            EXPECT_FLOAT_EQ(c.got.offset, c.offset) << c.name;
            EXPECT_EQ(c.got.texture, c.texture) << c.name;
            EXPECT_EQ(c.got.colour, c.colour) << c.name;
        }
        else
        {
            EXPECT_EQ(c.got.texture, 0) << c.name;
            EXPECT_EQ(c.got.colour, Vec3{}) << c.name;
        }
    }
}

constexpr Vec3 kWhite{1, 1, 1};
constexpr Vec3 kRed{1, 0.2f, 0.2f};
constexpr Vec3 kOrange{1, 0.6f, 0.2f};
constexpr Vec3 kBlue{0.2f, 0.4f, 1};
constexpr Vec3 kGrey{0.8f, 0.8f, 0.8f};

// Types 71 and 74 use texture 6 and trail even without a weapon, and the level does not colour
// them. Type 20 needs an item from 0 to 31 and takes its colour from the level, except that item
// 13 is red at any level. Actions 3 and 4 trail and action 2 does not.
TEST(MotionTrailTest, monsterWeaponTrails)
{
    using zq::weaponTrailStyle;
    // The last argument makes a trail dark: the rows that pass 1 or 2 expect it and the rows with
    // 0 do not. Level 9 with item 13 stays red, though by level alone it would be orange.
    const StyleCase cases[] = {
        {"type 71 red blade", weaponTrailStyle(71, 3, 13, 0, 0), true, -20, 6, kRed, false, false, 0},
        {"type 74 item 105", weaponTrailStyle(74, 4, 105, 0, 0), true, -20, 6, kRed, false, false, 0},
        {"type 74 dark", weaponTrailStyle(74, 4, 5, 9, 2), true, -20, 6, kWhite, false, true, 0},
        {"type 71 no weapon still trails", weaponTrailStyle(71, 3, -1, 0, 0), true, -20, 6, kWhite, false, false, 0},
        {"not attacking", weaponTrailStyle(71, 2, 13, 0, 0), false, 0, 0, {}, true, false, 0},
        {"item 13", weaponTrailStyle(20, 3, 13, 9, 0), true, -20, 0, kRed, false, false, 0},
        {"level 7", weaponTrailStyle(20, 4, 5, 7, 0), true, -20, 0, kOrange, false, false, 0},
        {"level 5", weaponTrailStyle(20, 3, 5, 5, 0), true, -20, 0, kBlue, false, false, 0},
        {"level 3", weaponTrailStyle(20, 3, 5, 3, 0), true, -20, 0, kRed, false, false, 0},
        {"level 2", weaponTrailStyle(20, 3, 31, 2, 1), true, -20, 0, kGrey, false, true, 0},
        {"beyond item 31", weaponTrailStyle(20, 3, 32, 2, 0), false, 0, 0, {}, true, false, 0},
        {"no weapon", weaponTrailStyle(20, 3, -1, 2, 0), false, 0, 0, {}, true, false, 0},
    };
    expectStyles(cases);
}

TEST(MotionTrailTest, playerSwingTrails)
{
    // The second hand always has level 9, so a colour taken from the wrong hand is noticed. In the
    // row for action 38 the first hand has level 0, and the orange can only come from the second.
    const auto swing = [](std::int32_t action, std::int32_t first, std::int32_t second = -1, std::int32_t level = 0) {
        return zq::swingTrailStyle(action, {first, second}, {level, 9});
    };
    // Actions 37 and 38 read the second hand and report it even when that hand is empty and no
    // trail appears. The action alone does not settle the density: action 45 is not dense with
    // item 100 but dense with item 101.
    const StyleCase cases[] = {
        {"item 17 action 35", swing(35, 17), true, -20, 6, kWhite, true, false, 0},
        {"item 17 action 42", swing(42, 17), false, 0, 0, {}, true, false, 0},
        {"action 37 takes the second hand", swing(37, 5, 17), true, -20, 6, kWhite, true, false, 1},
        {"action 38 second hand level 9", swing(38, 17, 5), true, -20, 0, kOrange, true, false, 1},
        {"action 37 second hand empty", swing(37, 5, -1), false, 0, 0, {}, true, false, 1},
        {"action 41", swing(41, 3), true, -20, 1, kWhite, false, false, 0},
        {"action 81", swing(81, 4), true, -20, 1, kWhite, true, false, 0},
        {"action 36 item 13", swing(36, 13), true, -20, 0, kRed, true, false, 0},
        {"action 40 item 9", swing(40, 9, -1, 6), true, -20, 0, kBlue, false, false, 0},
        {"action 57 item 14", swing(57, 14), true, -20, 1, kWhite, true, false, 0},
        {"action 59 item 70", swing(59, 70), true, -20, 2, kRed, true, false, 0},
        {"action 60 item 69", swing(60, 69), true, -20, 1, kWhite, true, false, 0},
        {"action 60 item 3", swing(60, 3), true, -20, 2, kWhite, false, false, 0},
        {"action 56 item 40", swing(56, 40), true, -20, 2, kWhite, true, false, 0},
        {"action 56 item 36", swing(56, 36), false, 0, 0, {}, true, false, 0},
        {"action 43 item 106", swing(43, 106, -1, 7), true, -20, 0, kOrange, true, false, 0},
        {"action 45 item 100", swing(45, 100), true, -100, 1, kWhite, false, false, 0},
        {"action 45 item 101", swing(45, 101), true, -100, 1, kWhite, true, false, 0},
        {"action 44 item 110", swing(44, 110, -1, 1), true, -100, 0, kGrey, true, false, 0},
        {"action 42 item 100", swing(42, 100, -1, 4), true, -100, 0, kRed, false, false, 0},
        {"action 45 item 20", swing(45, 20), false, 0, 0, {}, true, false, 0},
        {"action 50", swing(50, 5), false, 0, 0, {}, true, false, 0},
    };
    expectStyles(cases);
}

TEST(MotionTrailTest, theSharedRuleColoursRedBladesBeforeTexturesAndLevels)
{
    TrailStyle style;
    // The first number selects the offset, here -100, and the second is the texture. Level 9 alone
    // would give orange, but item 105 is red before the level is looked at.
    zq::setTrailStyle(style, 2, 1, 105, 9);
    EXPECT_TRUE(style.enabled);
    EXPECT_FLOAT_EQ(style.offset, -100.0f);
    EXPECT_EQ(style.texture, 1);
    EXPECT_EQ(style.colour, kRed);
    // The same style object is used again to show that the old offset and colour are overwritten.
    // With a texture set, level 0 gives white and not the grey of an untextured trail.
    zq::setTrailStyle(style, 1, 2, 5, 0);
    EXPECT_FLOAT_EQ(style.offset, -20.0f);
    EXPECT_EQ(style.colour, kWhite);
}

} // namespace
