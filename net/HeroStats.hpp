// The hero's values as the server reports them, kept in the session.
#pragma once

#include <cstdint>

namespace zq
{

/// Filled by the hero-value messages; all 0 until a message sets them. The keep-alive echoes the two speeds.
/// Life set to 0 by the hero's death stays 0 against the plain life update until a full update sets it.
struct HeroStats
{
    int level = 0;
    std::uint16_t attackSpeed = 0;
    std::uint16_t magicSpeed = 0;
    int life = 0;
    int maxLife = 0;
    int mana = 0;
    int maxMana = 0;
    int ag = 0;
    int maxAg = 0;
    int experience = 0;
    int nextExperience = 0;
    int freePoints = 0;
    int strength = 0;
    int dexterity = 0;
    int vitality = 0;
    int energy = 0;
    int extraValue1 = 0;
    int extraValue2 = 0;

    friend bool operator==(const HeroStats&, const HeroStats&) = default;
};

} // namespace zq
