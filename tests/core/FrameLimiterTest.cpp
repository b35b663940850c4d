// Frame limiter: the fixed grid of frame starts, absorbing late frames and re-anchoring very late ones.
#include "core/FrameLimiter.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr std::uint64_t kMs = 1'000'000;
constexpr std::uint64_t kStart = 5'000 * kMs;

struct Wait
{
    std::uint64_t now;
    std::uint64_t expectedSleep;
    std::uint64_t expectedDeadline;
};

TEST(FrameLimiterTest, rateSetsTheIntervalInWholeNanoseconds)
{
    zq::FrameLimiter limiter;
    const std::pair<int, std::uint64_t> cases[] = {{100, 10 * kMs}, {60, 16'666'666}, {1, 1'000'000'000},
                                                   {0, 0},          {-5, 0},          {1000, kMs}};
    for (const auto& [rate, interval] : cases)
    {
        limiter.setRate(rate);
        EXPECT_EQ(limiter.interval(), interval) << "rate " << rate;
    }
}

TEST(FrameLimiterTest, offNeverSleepsNorAnchors)
{
    zq::FrameLimiter limiter;
    EXPECT_EQ(limiter.plan(kStart), 0u);
    EXPECT_EQ(limiter.deadline(), 0u);
}

TEST(FrameLimiterTest, framesStartOnAFixedGridAndReanchorWhenMoreThanAnIntervalLate)
{
    zq::FrameLimiter limiter;
    limiter.setRate(100);
    const std::vector<Wait> script = {
        // First wait anchors the grid at now.
        {kStart, 10 * kMs, kStart + 10 * kMs},
        // A frame that took 2 ms sleeps to the next grid line.
        {kStart + 12 * kMs, 8 * kMs, kStart + 20 * kMs},
        // A frame 5 ms late: the next line is already near, so the lateness is absorbed.
        {kStart + 25 * kMs, 5 * kMs, kStart + 30 * kMs},
        // Exactly one interval late still keeps the grid (no sleep).
        {kStart + 40 * kMs, 0, kStart + 40 * kMs},
        // More than one interval late: the grid restarts at now.
        {kStart + 55 * kMs, 10 * kMs, kStart + 65 * kMs},
        {kStart + 66 * kMs, 9 * kMs, kStart + 75 * kMs},
    };
    for (std::size_t i = 0; i < script.size(); ++i)
    {
        EXPECT_EQ(limiter.plan(script[i].now), script[i].expectedSleep) << "wait " << i;
        EXPECT_EQ(limiter.deadline(), script[i].expectedDeadline) << "wait " << i;
    }
}

TEST(FrameLimiterTest, changingTheRateReanchors)
{
    zq::FrameLimiter limiter;
    limiter.setRate(100);
    limiter.plan(kStart);
    limiter.setRate(50);
    EXPECT_EQ(limiter.deadline(), 0u);
    EXPECT_EQ(limiter.plan(kStart + 3 * kMs), 20 * kMs);
    EXPECT_EQ(limiter.deadline(), kStart + 23 * kMs);
}

} // namespace
