// A request for one blood stain on the ground, filled by the monster emitters and handed to the skill effects.
#pragma once

#include "core/Math.hpp"

namespace zq
{

struct SkillEffectPieceRequest
{
    Vec3 position;
    float rotation = 0.0f; ///< degrees
    Vec3 colour;
    float size = 0.0f;
};

} // namespace zq
