// Paces frames to a fixed grid of start times when the frame rate is capped without vsync.
#pragma once

#include <cstdint>

namespace zq
{

class FrameLimiter
{
public:
    /// interval = 1e9 / rate nanoseconds for rate >= 1, else 0 (off); the grid is re-anchored at the next wait.
    void setRate(std::int32_t framesPerSecond);

    /// Advances the grid for a frame ending at now (clock nanoseconds) and returns how long to sleep. The next
    /// deadline is one interval after the last; a frame more than one interval late re-anchors the grid at now.
    std::uint64_t plan(std::uint64_t now);

    /// plan() on the monotonic clock, then a precise sleep for the result.
    void wait();

    std::uint64_t interval() const { return mInterval; }
    std::uint64_t deadline() const { return mDeadline; }

private:
    std::uint64_t mInterval = 0; ///< nanoseconds, 0 = off
    std::uint64_t mDeadline = 0; ///< clock nanoseconds, 0 = not anchored
};

} // namespace zq
