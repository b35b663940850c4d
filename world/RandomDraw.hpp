// The one way effects draw a bounded random number from a Mersenne-Twister engine.
#pragma once

#include <cstdint>
#include <random>

namespace zq
{

/// The next 32-bit output of the engine modulo n: 0 to n - 1; n must be at least 1.
inline int randomBelow(std::mt19937& engine, int n)
{
    return static_cast<int>(engine() % static_cast<std::uint32_t>(n));
}

} // namespace zq
