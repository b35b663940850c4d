// The order statistic the benchmarks report their timings by.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zq::bench
{

/// The value at `fraction` of the way from the least (0) to the greatest (1), by nearest rank; 0 without values.
inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
    {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

} // namespace zq::bench
