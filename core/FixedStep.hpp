// The simulation clock: turns elapsed time into a whole number of fixed steps, capped per frame.
#pragma once

#include <cstdint>

namespace zq
{

struct FixedStep
{
    FixedStep(double stepSeconds, std::int32_t maxStepsPerFrame) : step(stepSeconds), maxSteps(maxStepsPerFrame) {}

    /// Adds the elapsed seconds (negative or NaN counts as 0) and returns the whole steps to run. Above maxSteps
    /// the rest is dropped, fraction included, so the accumulator is exactly 0: a long stall slows the game
    /// instead of making it catch up.
    std::int32_t advance(double elapsedSeconds);

    double step;
    std::int32_t maxSteps;
    double accumulator = 0.0; ///< seconds not yet simulated, 0 <= accumulator < step
};

} // namespace zq
