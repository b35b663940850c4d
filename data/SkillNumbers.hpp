// The skill numbers: the index into the skill table, the number the server's skill events and the client's skill
// requests carry, for players and monsters alike. Every number the client tells apart has a name here; casts of
// the others show nothing and follow the default rules.
#pragma once

#include <cstdint>

namespace zq
{

/// Numbers without a name (29, 37 to 40, 44 to 46, 53, above 56) are never singled out.
enum SkillNumber : std::int32_t
{
    SkillPoison = 1,
    SkillMeteor = 2,
    SkillLightning = 3,
    SkillFireBall = 4,
    SkillFlame = 5,
    SkillTeleport = 6, ///< the caster jumps to a cell; the ally teleport plays its animation too
    SkillIce = 7,
    SkillTornado = 8, ///< its area hits spin the characters that spin on a hit, as SkillEvilSpirit's do
    SkillEvilSpirit = 9,
    SkillHellFire = 10,
    SkillMagicBalls = 11,
    SkillAquaFlash = 12,
    SkillBlast = 13,
    SkillInferno = 14,
    SkillTeleportAlly = 15, ///< brings a party member next to the caster
    SkillSoulBarrier = 16,  ///< a shield of orbiting spirits on a party member or the caster
    SkillGlowBall = 17,
    SkillShieldDefense = 18, ///< cast on oneself with a shield in the left hand
    /// 19 to 23: the melee weapon swings aimed at a character, each with an action and a sound of its own.
    SkillSwing1 = 19,
    SkillSwing2 = 20,
    SkillSwing3 = 21,
    SkillSwing4 = 22,
    SkillSwing5 = 23,
    SkillSwingFirst = SkillSwing1,
    SkillSwingLast = SkillSwing5,
    SkillSpreadShot = 24,
    SkillRangedRepeat = 25,    ///< shows nothing; one of the three skills a bow class keeps repeating on its target
    SkillBlueRing = 26,        ///< 26 to 28, the party buffs: on the target, or on the caster without one
    SkillGreenRing = 27,       ///< likewise, only when the cast carries its event flag
    SkillOrangeRing = 28,      ///< likewise
    SkillCasterRingFirst = 30, ///< 30 to 36: cast on oneself, a ring round the caster
    SkillCasterRingLast = 36,
    SkillWeaponSweep = 41, ///< the swung weapon is drawn as the effect, so the hand's own copy hides
    SkillWeaponThrow = 42,
    SkillCharge = 43,
    SkillRidingSpear = 47, ///< needs a mount and a spear
    SkillSwellLife = 48,
    SkillRingBlast = 49,
    SkillAreaEnergyBalls = 50, ///< a monster's area cast that throws SkillGlowBall hits at the players close by
    SkillIceArrow = 51,
    SkillPiercingShot = 52,
    SkillMeteorStorm = 54,
    SkillStrike = 55,
    SkillMagicFan = 56,
};

} // namespace zq
