// Time-wave functions of world objects and glows.
#include "world/TimeWaves.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

std::int64_t clockMillis(float timeMs)
{
    // 2^62 is exactly representable as a float and far beyond any clock value.
    constexpr float kBound = 4.6116860e18f;
    if (timeMs != timeMs)
    {
        return 0;
    }
    if (timeMs >= kBound)
    {
        return static_cast<std::int64_t>(kBound);
    }
    if (timeMs <= -kBound)
    {
        return -static_cast<std::int64_t>(kBound);
    }
    return static_cast<std::int64_t>(timeMs);
}

std::int32_t restActionForState(std::int32_t state, bool alternate)
{
    const std::int32_t alt = alternate ? 1 : 0;
    switch (state)
    {
    case 2:
        return 133 + 2 * alt;
    case 3:
        return 139 + alt;
    case 4:
        return 137 + alt;
    default:
        return -1;
    }
}

bool blinkStep(float& timer)
{
    timer += 0.1f;
    if (timer > 10.0f)
    {
        timer = 0.0f;
        return false;
    }
    return timer > 5.0f;
}

float pulse01(float a, float b)
{
    return (std::sin(0.001f * (20.0f * a + b)) + 1.0f) * 0.5f;
}

float flickerFactor(float t, float phase)
{
    return 0.65f + 0.35f * std::sin(0.002f * (t + phase));
}

float scrollOffset(bool fast, float t)
{
    const auto remainder = static_cast<float>(clockMillis(t) % 100000);
    return remainder * (fast ? 0.001f : 0.0002f);
}

bool isFlickerGap(float a, float t)
{
    // Yaws are small; the bound only keeps the product defined for any input.
    const std::int64_t base = 10 * clockMillis(std::clamp(a, -1.0e9f, 1.0e9f));
    const std::int64_t m = clockMillis(t) % 10000;
    return base + 3500 < m && m < base + 4000;
}

bool isLightningTime(float t)
{
    const std::int64_t m = clockMillis(t) % 4000;
    return m >= 0 && m < 1000;
}

} // namespace zq
