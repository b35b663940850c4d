// What the equip and use rules need to know about the hero.
#pragma once

namespace zq
{

/// The hero's class (0..3), class stage and the values that item requirements are compared with.
struct HeroProfile
{
    int heroClass = 0;
    int classStage = 0;
    int level = 0;
    int strength = 0;
    int dexterity = 0;
    int energy = 0;

    friend bool operator==(const HeroProfile&, const HeroProfile&) = default;
};

} // namespace zq
