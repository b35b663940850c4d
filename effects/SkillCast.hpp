// The world scene's record of one skill cast or bow shot, as the spawners of the skill effects read it.
#pragma once

#include "core/Math.hpp"

#include <cstdint>

namespace zq
{

struct SkillCast
{
    std::int32_t skill = 0;
    std::uint16_t casterKey = 0;
    std::uint16_t targetKey = 0;
    bool hasTarget = false;
    std::int32_t cellX = 0; ///< ground cell of a cell-aimed cast
    std::int32_t cellY = 0;
    bool ownCast = false;                  ///< this client cast it, so its effects report their hits
    std::uint16_t extraTargetKey = 0xFFFF; ///< on own casts the selected attackable player; 0xFFFF none
    std::uint8_t eventFlag = 0;            ///< a flag byte of the cast event
    std::int32_t rightItem = -1;           ///< the caster's hand item types, -1 none
    std::int32_t leftItem = -1;
    std::int32_t rightItemLevel = 0;
    bool groundCast = false;   ///< aimed at a cell
    std::int32_t hitDelay = 0; ///< steps until the hit
    Vec3 colour{0.2f, 0.2f, 0.2f};
};

} // namespace zq
