// Small tests and conversions that several world sources share. Their names are common ones, hence their own
// namespace; included by the sources of world/ only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace zq::worldhelpers
{

/// Both ends included.
inline bool between(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return value >= low && value <= high;
}

inline bool oneOf(std::int32_t value, std::initializer_list<std::int32_t> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

/// The clock as a whole number of milliseconds; non-finite or huge clocks count as 0.
inline std::int64_t wholeMs(float timeMs)
{
    if (!std::isfinite(timeMs) || std::fabs(timeMs) > 9.0e15f)
    {
        return 0;
    }
    return static_cast<std::int64_t>(timeMs);
}

} // namespace zq::worldhelpers
