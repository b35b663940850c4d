// Three vectors of a skill effect that effects circling it need.
#pragma once

#include "core/Math.hpp"

namespace zq
{

struct EffectFrame
{
    Vec3 position;
    Vec3 anchor;      ///< the effect's second point
    Vec3 savedAngles; ///< degrees
};

} // namespace zq
