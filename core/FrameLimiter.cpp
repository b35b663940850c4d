// Frame limiter on a fixed grid.
#include "core/FrameLimiter.hpp"

#include "platform/SdlShim.hpp"

namespace zq
{

void FrameLimiter::setRate(std::int32_t framesPerSecond)
{
    // Integer division drops the remainder: 60 gives 16,666,666 ns.
    mInterval = framesPerSecond >= 1 ? 1'000'000'000ull / static_cast<std::uint64_t>(framesPerSecond) : 0;
    mDeadline = 0;
}

std::uint64_t FrameLimiter::plan(std::uint64_t now)
{
    if (mInterval == 0)
    {
        return 0;
    }
    std::uint64_t d = mDeadline;
    // With interval 10 and deadline 100, now = 105 keeps the grid (deadline 110, sleep 5), while
    // now = 111 restarts it (deadline 121, sleep 10).
    if (d == 0 || now > d + mInterval)
    {
        d = now;
    }
    d += mInterval;
    mDeadline = d;
    return now < d ? d - now : 0;
}

void FrameLimiter::wait()
{
    if (mInterval == 0)
    {
        return;
    }
    const std::uint64_t sleep = plan(platform::ticksNs());
    if (sleep > 0)
    {
        platform::delayPrecise(sleep);
    }
}

} // namespace zq
