// Fixed-step clock: whole steps from elapsed time, the per-frame cap and what is dropped.
#include "core/FixedStep.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace
{

// Checks how a fixed-step clock turns elapsed seconds into whole steps and what stays in its
// accumulator. Each table case presets the accumulator of a new clock and calls advance once,
// while the last test makes sixty calls on one clock so that the remainder carries over. The table
// counts accumulators in steps, hence the multiplication by kStep going in and the division coming
// out.
constexpr double kStep = 1.0 / 75.0;

struct AdvanceCase
{
    const char* name;
    double accumulatorBefore; ///< in steps
    double elapsedSeconds;
    int expectedSteps;
    double accumulatorAfter; ///< in steps
};

void PrintTo(const AdvanceCase& c, std::ostream* out)
{
    *out << c.name;
}

class FixedStepAdvance : public testing::TestWithParam<AdvanceCase>
{
};

TEST_P(FixedStepAdvance, givesWholeStepsAndKeepsOrDropsTheRest)
{
    const AdvanceCase& c = GetParam();
    zq::FixedStep clock(kStep, 10);
    clock.accumulator = c.accumulatorBefore * kStep;
    EXPECT_EQ(clock.advance(c.elapsedSeconds), c.expectedSteps);
    EXPECT_NEAR(clock.accumulator / kStep, c.accumulatorAfter, 1e-9);
    // The remainder stays below one whole step even after a capped, negative or non-finite elapsed
    // time.
    EXPECT_GE(clock.accumulator, 0.0);
    EXPECT_LT(clock.accumulator, kStep);
}

const AdvanceCase kAdvanceCases[] = {
    {"twoSecondStallRunsTenAndDropsAll", 0.0, 2.0, 10, 0.0},
    {"shorterThanAStepRunsNone", 0.0, 0.4 * kStep, 0, 0.4},
    {"fractionsAddUpAcrossFrames", 0.7, 0.6 * kStep, 1, 0.3},
    {"threeAndAHalfSteps", 0.0, 3.5 * kStep, 3, 0.5},
    {"exactlyTheCap", 0.0, 10.0 * kStep, 10, 0.0},
    {"tenAndAFractionKeepsTheFraction", 0.5, 10.2 * kStep, 10, 0.7},
    {"beyondTenDropsTheFractionToo", 0.5, 10.7 * kStep, 10, 0.0},
    {"negativeElapsedCountsAsNothing", 0.25, -1.0, 0, 0.25},
    {"notANumberCountsAsNothing", 0.25, std::numeric_limits<double>::quiet_NaN(), 0, 0.25},
    {"wrappedClockIsCapped", 0.0, 1.8e10, 10, 0.0},
    {"infiniteElapsedIsCapped", 0.0, std::numeric_limits<double>::infinity(), 10, 0.0},
};

INSTANTIATE_TEST_SUITE_P(Table, FixedStepAdvance, testing::ValuesIn(kAdvanceCases),
                         [](const testing::TestParamInfo<AdvanceCase>& param)
                         { return std::string(param.param.name); });

TEST(FixedStepTest, steadySixtyHertzFramesAverageSeventyFiveSteps)
{
    // 60 frames of 1/60 s: 75 steps in total, never more than 2 in one frame.
    zq::FixedStep clock(kStep, 10);
    int total = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        // A frame adds 75 / 60 = 1.25 steps to a remainder below one, so the sum stays under 2.25.
        const int n = clock.advance(1.0 / 60.0);
        EXPECT_LE(n, 2);
        total += n;
    }
    // Rounding may leave the 75th step a hair short.
    EXPECT_TRUE(total == 75 || (total == 74 && clock.accumulator > kStep * 0.999)) << total;
}

} // namespace
