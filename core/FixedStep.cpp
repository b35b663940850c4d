// Fixed-step accumulator.
#include "core/FixedStep.hpp"

#include <cmath>

namespace zq
{

std::int32_t FixedStep::advance(double elapsedSeconds)
{
    double t = (elapsedSeconds > 0.0 ? elapsedSeconds : 0.0) + accumulator;
    // Compared as a double before any conversion: a clock that jumped far must not overflow the count.
    const double whole = std::trunc(t / step);
    std::int32_t n = 0;
    if (!(whole <= static_cast<double>(maxSteps)))
    {
        n = maxSteps;
        t = maxSteps * step;
    }
    else
    {
        n = static_cast<std::int32_t>(whole);
    }
    accumulator = t - n * step;
    // t / step may round up to a whole number when t is a hair below it.
    if (accumulator < 0.0)
    {
        accumulator = 0.0;
    }
    return n;
}

} // namespace zq
