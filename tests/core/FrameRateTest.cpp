// Frame-rate caps: divisor rates of a display, present intervals with vsync, nearest cap choice.
#include "core/FrameRate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// Checks the arithmetic that relates a display's refresh rate to frame caps, using tables of
// inputs and exact results. The divisor rates come first because their count limits the sync
// interval tested next. The later tables cover the cap used for unpaced presents, the test for
// presents that outrun vsync, and the mapping from a rate to a cap choice. Zero, negative and
// non-finite refresh rates appear among the inputs, since the functions must still give a usable
// answer for them.
TEST(FrameRateTest, refreshDivisorRatesKeepRatesFromFortyUp)
{
    // At 144 Hz the list ends after 144 / 3 = 48, because 144 / 4 = 36 is under forty; at 60 Hz
    // even 60 / 2 = 30 is too low, so it is empty.
    const struct
    {
        float refresh;
        std::vector<std::int32_t> rates;
    } cases[] = {
        {144.0f, {72, 48}},
        {60.0f, {}},
        {120.0f, {60, 40}},
        {240.0f, {120, 80, 60}},
        // Halves round away from zero: 82.5 -> 83; 165 / 4 = 41.25 passes the +0.5 test.
        {165.0f, {83, 55, 41}},
        {79.0f, {40}}, // 39.5 + 0.5 reaches 40
        {78.9f, {}},
        {0.0f, {}},
        {-60.0f, {}},
        {std::numeric_limits<float>::infinity(), {}},
        {std::numeric_limits<float>::quiet_NaN(), {}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(zq::refreshDivisorRates(c.refresh), c.rates) << "refresh " << c.refresh;
    }
}

TEST(FrameRateTest, syncIntervalApproachesTheCapWithinTheDivisorsOfTheDisplay)
{
    const struct
    {
        int frameRate;
        float refresh;
        int interval;
    } cases[] = {
        {60, 144.0f, 2}, // 72 frames per second
        {80, 144.0f, 2}, // 1.8 rounds up, not down
        {65, 240.0f, 4}, // 3.69 rounds up to the limit
        {96, 144.0f, 2}, // a half rounds away from zero
        {48, 144.0f, 3},
        {30, 144.0f, 3}, // 4.8 rounds to 5, limited to 2 divisor rates + 1
        {144, 144.0f, 1},
        {240, 144.0f, 1}, // ratio 0.6 rounds to 1
        {500, 144.0f, 1}, // ratio rounds to 0: at least 1
        {30, 60.0f, 1},   // 60 Hz offers no divisor rate
        {60, 240.0f, 4},
        {0, 144.0f, 1},
        {-1, 144.0f, 1},
        {60, 0.0f, 1},
        {60, -144.0f, 1},
        {60, std::numeric_limits<float>::quiet_NaN(), 1},
        {1, std::numeric_limits<float>::infinity(), 1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(zq::syncIntervalFor(c.frameRate, c.refresh), c.interval)
            << "frame rate " << c.frameRate << " at " << c.refresh << " Hz";
    }
}

TEST(FrameRateTest, unpacedPresentsAreCappedAtTheCapElseTheDisplaysRefreshRate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // A positive frame rate wins over the refresh rate. Otherwise the refresh is rounded, 59.94
    // giving 60, with 60 standing in for an unusable one and 10000 as the upper limit.
    const struct
    {
        int frameRate;
        float refresh;
        int cap;
    } caps[] = {
        {120, 144.0f, 120}, {0, 144.0f, 144},  {0, 59.94f, 60},  {0, 0.0f, 60},
        {0, nan, 60},       {0, infinity, 60}, {0, 1e9f, 10000}, {-5, 75.0f, 75},
    };
    for (const auto& c : caps)
    {
        EXPECT_EQ(zq::unpacedFrameCap(c.frameRate, c.refresh), c.cap) << c.frameRate << " at " << c.refresh << " Hz";
    }

    // The rates lie on either side of one and a half times refresh / interval: 90 for 60 Hz, and
    // 108 for 144 Hz at interval 2. A refresh of 0 behaves like 60 Hz, and interval 0 like 1.
    const struct
    {
        float fps;
        float refresh;
        int interval;
        bool outrun;
    } rates[] = {
        {60.0f, 60.0f, 1, false},  {89.0f, 60.0f, 1, false},   {91.0f, 60.0f, 1, true},
        {1800.0f, 60.0f, 1, true}, {100.0f, 144.0f, 2, false}, {110.0f, 144.0f, 2, true},
        {85.0f, 0.0f, 1, false},   {95.0f, 0.0f, 1, true},     {95.0f, 60.0f, 0, true},
    };
    for (const auto& r : rates)
    {
        EXPECT_EQ(zq::presentsOutrunVsync(r.fps, r.refresh, r.interval), r.outrun)
            << r.fps << " fps at " << r.refresh << " Hz, interval " << r.interval;
    }
}

TEST(FrameRateTest, nearestFrameCapIsOneBasedWithTheEarlierChoiceWinningTies)
{
    // The indices below only make sense for this exact list, so a mismatch ends the test here.
    ASSERT_EQ(zq::frameCapChoices(), (std::array<std::int32_t, 6>{60, 90, 120, 144, 165, 240}));
    // 75 is 15 away from both 60 and 90 and takes the earlier, index 1; 203 is 38 from 165 but 37
    // from 240, so it takes index 6. Index 0 goes with rates of zero or less.
    const std::pair<int, int> cases[] = {{0, 0},   {-30, 0}, {1, 1},   {60, 1},  {75, 1},  {76, 2},
                                         {105, 2}, {132, 3}, {150, 4}, {165, 5}, {203, 6}, {1000, 6}};
    for (const auto& [rate, index] : cases)
    {
        EXPECT_EQ(zq::nearestFrameCapIndex(rate), index) << "rate " << rate;
    }
}

} // namespace
