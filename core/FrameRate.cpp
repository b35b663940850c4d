// Frame-rate cap helpers.
#include "core/FrameRate.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zq
{

const std::array<std::int32_t, 6>& frameCapChoices()
{
    static constexpr std::array<std::int32_t, 6> kChoices = {60, 90, 120, 144, 165, 240};
    return kChoices;
}

std::vector<std::int32_t> refreshDivisorRates(float refreshRate)
{
    std::vector<std::int32_t> rates;
    if (!std::isfinite(refreshRate))
    {
        return rates;
    }
    for (const int divisor : {2, 3, 4})
    {
        const float rate = refreshRate / static_cast<float>(divisor);
        if (rate + 0.5f >= 40.0f)
        {
            rates.push_back(static_cast<std::int32_t>(std::lround(rate)));
        }
    }
    return rates;
}

std::int32_t syncIntervalFor(std::int32_t frameRate, float refreshRate)
{
    // The negated comparison also sends a NaN refresh rate to the safe answer.
    if (frameRate < 1 || !(refreshRate > 0.0f))
    {
        return 1;
    }
    const double ratio = static_cast<double>(refreshRate) / frameRate;
    const auto limit = static_cast<std::int32_t>(refreshDivisorRates(refreshRate).size()) + 1;
    // ratio is below refreshRate, so it fits long long, but an infinite refresh rate would not.
    if (!(ratio <= static_cast<double>(limit)))
    {
        return limit;
    }
    const auto n = static_cast<std::int32_t>(std::llround(ratio));
    if (n > limit)
    {
        return limit;
    }
    return n < 1 ? 1 : n;
}

namespace
{

// The display's refresh rate, or the assumed one when it reports none (or nonsense).
double refreshOrAssumed(float refreshRate)
{
    return refreshRate >= 1.0f && std::isfinite(refreshRate) ? static_cast<double>(refreshRate) : kAssumedRefreshRate;
}

} // namespace

std::int32_t unpacedFrameCap(std::int32_t frameRate, float refreshRate)
{
    if (frameRate >= 1)
    {
        return frameRate;
    }
    // Rates past a few thousand are no refresh rate; the limiter could not keep them anyway.
    return static_cast<std::int32_t>(std::lround(std::min(refreshOrAssumed(refreshRate), 10000.0)));
}

bool presentsOutrunVsync(float measuredFps, float refreshRate, std::int32_t syncInterval)
{
    const double allowed = refreshOrAssumed(refreshRate) / std::max(syncInterval, 1);
    return static_cast<double>(measuredFps) > allowed * 1.5;
}

std::int32_t nearestFrameCapIndex(std::int32_t rate)
{
    if (rate < 1)
    {
        return 0;
    }
    const auto& choices = frameCapChoices();
    std::size_t best = 0;
    for (std::size_t i = 1; i < choices.size(); ++i)
    {
        if (std::llabs(static_cast<long long>(choices[i]) - rate) <
            std::llabs(static_cast<long long>(choices[best]) - rate))
        {
            best = i;
        }
    }
    return static_cast<std::int32_t>(best) + 1;
}

} // namespace zq
