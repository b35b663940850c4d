// The small records of the hero's skill casting: an explicit target and where a skill is aimed.
#pragma once

#include "core/Math.hpp"

#include <cstdint>

namespace zq
{

/// The target argument of a cast: a character key and whether it was given at all.
struct SkillTarget
{
    std::uint16_t id = 0;
    bool given = false;
};

/// Where a skill is aimed: a character, or a ground cell under the mouse.
struct SkillPick
{
    std::uint16_t id = 0;
    bool isCharacter = false;
    std::int32_t cellX = 0;
    std::int32_t cellY = 0;
    Vec3 position;
    bool valid = false;
};

} // namespace zq
