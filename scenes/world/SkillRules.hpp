// The fixed rule tables of skill casting shared by the hero's own casts and the skill events of every
// character: how a skill is cast, which action and speed it plays, how many steps its hit waits, and the
// byte forms of headings and cell offsets the skill requests carry.
#pragma once

#include <cstdint>

namespace zq
{

/// The kind of cast a skill number takes; 0 for a skill without one.
int skillCastKind(int skill);

/// A body action with its playback speed (before the x 25 of the timed action).
struct SkillActionSpeed
{
    int action = 0;
    float speed = 0.0f;

    friend bool operator==(const SkillActionSpeed&, const SkillActionSpeed&) = default;
};

/// The action and speed a caster plays for a skill, from the session's attack speed A and magic speed M,
/// a random bit (its lowest bit counts) and whether the map is 8 or 10.
SkillActionSpeed skillAction(int skill, bool classIs2, int attackSpeed, int magicSpeed, int randomBit, bool flyingMap);

/// Steps until a skill's hit lands, counted from the caster's animation frame at speed `speed` a step.
int skillHitDelay(int skill, float frame, float speed);

/// A heading in degrees as a byte: int(degrees / 360 x 256) cut to 8 bits.
std::uint8_t angleToByte(float degrees);
/// The same of the heading turned by 180 degrees.
std::uint8_t angleToByteFrom180(float degrees);
/// The offset from (x0, y0) to (x1, y1), each axis clamped to -8..7, in one byte: x in the high nibble.
std::uint8_t packTileOffset(int x0, int y0, int x1, int y1);

/// The skills whose events start a new cast.
bool skillInCastSet(int skill);
/// False for the skills whose hits carry no hit effect.
bool skillHasHitEffect(int skill);
/// The bow shots: SkillSpreadShot, SkillIceArrow and SkillPiercingShot.
bool skillInSet24_51_52(int skill);
/// SkillShieldDefense, the swings, SkillStrike and SkillMagicFan: the ones a class-0 cast never handles.
bool skillInSet18to23_55_56(int skill);

} // namespace zq
