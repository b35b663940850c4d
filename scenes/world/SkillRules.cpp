// Skill casting tables: cast kinds, actions and speeds, hit delays, heading and cell-offset bytes, skill sets.
#include "scenes/world/SkillRules.hpp"

#include "data/SkillNumbers.hpp"
#include "net/ActionRequests.hpp"
#include "scenes/SceneHelpers.hpp"

#include <algorithm>

namespace zq
{

namespace
{

using scenes::between;

// Holds the per-skill rules of casting as pure functions of the skill number and a few values from
// the caller. One group sorts skills into cast kinds and sets, another gives the action with its
// play speed and the number of steps until the hit, and the last packs headings and cell offsets
// into single bytes. Many tests are ranges over the skill constants, so their numeric order
// matters. This cap is the longest wait for a hit, in steps.
constexpr int kMaxHitSteps = 14;

} // namespace

int skillCastKind(int skill)
{
    // The range tests run before the switch, so a skill inside one of them never reaches a case
    // below. Skills found in neither get kind 0.
    if (between(skill, SkillPoison, SkillFireBall) || skill == SkillIce || skill == SkillMagicBalls ||
        skill == SkillGlowBall)
    {
        return 1;
    }
    if (between(skill, SkillSwingFirst, SkillSwingLast) || skill == SkillCharge)
    {
        return 10;
    }
    if (between(skill, SkillBlueRing, SkillOrangeRing))
    {
        return 20;
    }
    if (between(skill, SkillCasterRingFirst, SkillCasterRingLast))
    {
        return 21;
    }
    switch (skill)
    {
    case SkillFlame:
        return 3;
    case SkillTeleport:
        return 7;
    case SkillTornado:
    case SkillEvilSpirit:
        return 4;
    case SkillHellFire:
    case SkillInferno:
    case SkillMeteorStorm:
        return 6;
    case SkillAquaFlash:
        return 5;
    case SkillBlast:
        return 2;
    case SkillTeleportAlly:
        return 8;
    case SkillSoulBarrier:
        return 9;
    case SkillShieldDefense:
        return 11;
    case SkillSpreadShot:
        return 17;
    case SkillWeaponSweep:
        return 12;
    case SkillWeaponThrow:
        return 13;
    case SkillSwellLife:
        return 14;
    case SkillIceArrow:
        return 19;
    case SkillPiercingShot:
        return 18;
    case SkillStrike:
        return 15;
    case SkillMagicFan:
        return 16;
    default:
        return 0;
    }
}

SkillActionSpeed skillAction(int skill, bool classIs2, int attackSpeed, int magicSpeed, int randomBit, bool flyingMap)
{
    // Speeds grow linearly from a base per skill: an attackSpeed of 50 adds 0.2, so a base of 0.3
    // plays at 0.5, and a magicSpeed of 100 also adds 0.2.
    const float a = static_cast<float>(attackSpeed) * 0.004f;
    const float m = static_cast<float>(magicSpeed) * 0.002f;
    switch (skill)
    {
    case SkillTeleport:
        return {87, m + 0.3f};
    case SkillHellFire:
        return {90, m + 0.5f};
    case SkillAquaFlash:
        return {88, m + 0.4f};
    case SkillInferno:
        return {89, m + 0.6f};
    case SkillShieldDefense:
        return {92, 0.32f};
    case SkillSwing1:
    case SkillSwing2:
    case SkillSwing4:
        // These three take their action from the skill number by a fixed offset, so renumbering
        // them would change the animation.
        return {skill + 37, a + 0.3f};
    case SkillSwing3:
        return {58, a + 0.27f};
    case SkillSwing5:
        return {60, a + 0.24f};
    case SkillSpreadShot:
    case SkillIceArrow:
    case SkillPiercingShot:
        return {46, a + 0.3f};
    case SkillWeaponSweep:
    case SkillStrike:
        return {61, a + 0.24f};
    case SkillWeaponThrow:
        return {62, 0.38f};
    case SkillCharge:
        return {67, a + 0.25f};
    case SkillRidingSpear:
        return {66, a + 0.3f};
    case SkillSwellLife:
        return {63, 0.34f};
    case SkillRingBlast:
        return {flyingMap ? 65 : 64, a + 0.3f};
    case SkillMeteorStorm:
        return {82, m + 0.29f};
    case SkillMagicFan:
        return {81, a + 0.25f};
    default:
        // Skills without a case share a general cast. Here magicSpeed counts double the usual
        // rate: 100 gives 0.4 + 0.25 = 0.65.
        if (classIs2)
        {
            return {86, static_cast<float>(magicSpeed) * 0.004f + 0.25f};
        }
        // Only the lowest bit counts, which picks action 82 or 83.
        return {82 + (randomBit & 1), m + 0.29f};
    }
}

int skillHitDelay(int skill, float frame, float speed)
{
    if (between(skill, SkillPoison, SkillFlame) || between(skill, SkillIce, SkillEvilSpirit) ||
        between(skill, SkillMagicBalls, SkillInferno) || skill == SkillGlowBall || skill == SkillPiercingShot ||
        skill == SkillMeteorStorm || skill == SkillMagicFan)
    {
        return 1;
    }
    if (skill == SkillCharge || skill == SkillRidingSpear)
    {
        return kMaxHitSteps;
    }
    if (skill == SkillSwellLife)
    {
        return 10;
    }
    // The rest wait until the animation reaches a frame. From frame 0 at speed 0.5, threshold 5
    // takes 10 steps; at 0.25 it would take 20 and is cut to 14.
    const float threshold = skill == SkillWeaponThrow ? 1.0f : skill == SkillStrike ? 3.0f : 5.0f;
    int steps = 0;
    // The step comes before the test, so the delay is at least 1 even when the frame is already
    // past the threshold. The cap also ends the loop when the speed is zero or negative.
    do
    {
        frame += speed;
        ++steps;
    } while (frame < threshold && steps < kMaxHitSteps);
    return steps;
}

std::uint8_t angleToByte(float degrees)
{
    return headingByte(degrees);
}

std::uint8_t angleToByteFrom180(float degrees)
{
    return headingByte(degrees + 180.0f);
}

std::uint8_t packTileOffset(int x0, int y0, int x1, int y1)
{
    // Each offset is clamped to -8..7 and shifted to 0..15 to fit four bits, x in the high half.
    // From (10, 10) to (12, 7) gives 10 and 5, so 0xA5; no offset gives 0x88, and farther cells
    // stick to the edge.
    const int dx = std::clamp(x1 - x0, -8, 7) + 8;
    const int dy = std::clamp(y1 - y0, -8, 7) + 8;
    return static_cast<std::uint8_t>((dx << 4) | dy);
}

bool skillInCastSet(int skill)
{
    return between(skill, SkillPoison, SkillFireBall) || skill == SkillIce || skill == SkillMagicBalls ||
           skill == SkillSoulBarrier || skill == SkillGlowBall || between(skill, SkillSwingFirst, SkillSpreadShot) ||
           between(skill, SkillBlueRing, SkillOrangeRing) ||
           between(skill, SkillCasterRingFirst, SkillCasterRingLast) || skill == SkillCharge ||
           between(skill, SkillRidingSpear, SkillRingBlast) || skill == SkillIceArrow || skill == SkillPiercingShot ||
           skill == SkillMagicFan;
}

bool skillHasHitEffect(int skill)
{
    // The list names the exceptions, so a skill number not mentioned here counts as having a hit
    // effect.
    return !(skill == SkillSoulBarrier || between(skill, SkillBlueRing, SkillOrangeRing) ||
             between(skill, SkillCasterRingFirst, SkillCasterRingLast) || skill == SkillCharge ||
             skill == SkillRidingSpear || skill == SkillSwellLife);
}

bool skillInSet24_51_52(int skill)
{
    return skill == SkillSpreadShot || skill == SkillIceArrow || skill == SkillPiercingShot;
}

bool skillInSet18to23_55_56(int skill)
{
    // The range takes in whatever lies between its two ends, so a new skill number placed there
    // joins the set without a change here.
    return between(skill, SkillShieldDefense, SkillSwingLast) || skill == SkillStrike || skill == SkillMagicFan;
}

} // namespace zq
