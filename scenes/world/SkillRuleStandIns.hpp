// What the skill events read of the skill casting's rule tables, until that piece lands with its own.
#pragma once

namespace zq
{

struct SkillActionSpeed
{
    int action = 0;
    float speed = 0.0f;
};

int skillCastKind(int skill);
SkillActionSpeed skillAction(int skill, bool classIs2, int attackSpeed, int magicSpeed, int randomBit, bool flyingMap);
bool skillInCastSet(int skill);
bool skillHasHitEffect(int skill);

} // namespace zq
