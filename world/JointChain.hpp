// A ribbon between two points that item effects append for one frame; the effects layer draws and forgets it.
#pragma once

#include "app/core/Math.hpp"

#include <cstdint>

namespace zq
{

struct JointChain
{
    std::int32_t type = 0;    ///< 0 lightning, 1 spirit strand, 6 dark strand; others draw like 0 without scrolling
    std::int32_t subtype = 0; ///< with type 0: 10 selects the crackling, scrolling variant
    Vec3 start;
    Vec3 end;
    float width = 0.0f;
    std::uint32_t seed = 0; ///< start of the jitter of type 0 subtype 10

    friend bool operator==(const JointChain&, const JointChain&) = default;
};

} // namespace zq
