// The range tests the game windows share.
#pragma once

namespace zq
{

/// Both ends included.
inline bool between(int value, int low, int high)
{
    return value >= low && value <= high;
}

/// The low end included, the high end not.
inline bool inHalfOpen(float value, float low, float high)
{
    return value >= low && value < high;
}

} // namespace zq
