// The hero's values as the server reports them, kept in the session.
#pragma once

#include <cstdint>

namespace zq
{

/// Filled by the hero-value messages; the keep-alive echoes the two speeds.
struct HeroStats
{
    std::uint16_t attackSpeed = 0;
    std::uint16_t magicSpeed = 0;
    int maxLife = 0;
    int maxMana = 0;
    int maxAg = 0;
    int freePoints = 0;
    int strength = 0;
    int dexterity = 0;
    int vitality = 0;
    int energy = 0;

    friend bool operator==(const HeroStats&, const HeroStats&) = default;
};

} // namespace zq
