// Stand-ins for the skill casting piece: the rule tables and the scene's hit delay and action override that the
// skill events call. The casting piece replaces this file with its own definitions.
#include "scenes/world/SkillRuleStandIns.hpp"
#include "scenes/world/WorldScene.hpp"

namespace zq
{

int skillCastKind(int skill)
{
    return skill == 55 ? 15 : (skill == 41 ? 12 : 0);
}

SkillActionSpeed skillAction(int /*skill*/, bool /*classIs2*/, int /*attackSpeed*/, int /*magicSpeed*/,
                             int /*randomBit*/, bool /*flyingMap*/)
{
    return {};
}

bool skillInCastSet(int skill)
{
    return (skill >= 1 && skill <= 4) || skill == 7 || skill == 11 || skill == 16 || skill == 17 ||
           (skill >= 19 && skill <= 24) || (skill >= 26 && skill <= 28) || (skill >= 30 && skill <= 36) ||
           skill == 43 || (skill >= 47 && skill <= 49) || skill == 51 || skill == 52 || skill == 56;
}

bool skillHasHitEffect(int skill)
{
    return !(skill == 16 || (skill >= 26 && skill <= 28) || (skill >= 30 && skill <= 36) || skill == 43 ||
             skill == 47 || skill == 48);
}

void WorldScene::skillActionOverride(std::int32_t /*skill*/, std::uint16_t /*id*/, std::int32_t& /*action*/) const {}

std::int32_t WorldScene::hitDelaySteps(std::int32_t /*skill*/, std::uint16_t /*source*/) const
{
    return 4;
}

void WorldScene::handleSkillEvent(const SessionEvent& event)
{
    if (event.kind == SessionEventKind::SkillCast || event.kind == SessionEventKind::AreaSkillCast)
    {
        handleSkillUse(event);
    }
}

} // namespace zq
