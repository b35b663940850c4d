// The inclusive range test that the item rules apply to types, levels and option values. Its name is a common
// one, hence its own namespace; included by the sources of data/ only.
#pragma once

namespace zq::itemranges
{

/// Both ends included.
inline bool between(int value, int low, int high)
{
    return value >= low && value <= high;
}

} // namespace zq::itemranges
