// The steps of other pieces that the skill casting calls. The hero control's and the hot keys' part is the least
// the casting needs; the party and ally steps do nothing, or answer no, until the pieces that own them are built.
#include "app/core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "scenes/world/WorldScene.hpp"
#include "world/StanceRules.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

// >> The hero control, the attacks and the hot keys
bool WorldScene::heroBusy() const
{
    return false;
}

// What the hero holds is all the casting's action choice reads.
StanceContext WorldScene::heroStance() const
{
    StanceContext stance;
    stance.look = heroLook;
    return stance;
}

void WorldScene::walkAlongPath(const Path& /*path*/, std::int32_t /*targetX*/, std::int32_t /*targetY*/) {}
void WorldScene::clearPendingOrders() {}

std::int32_t WorldScene::heroBodyKind() const
{
    return hero ? hero->bodyKind() : std::min(character.classCode & 7, 3);
}

bool WorldScene::canAttack(std::uint16_t /*id*/) const
{
    return false;
}

bool WorldScene::heroHasRangedWeapon() const
{
    return isBow(heroLook.leftHand.type, &services.gameData) || isCrossbow(heroLook.rightHand.type, &services.gameData);
}

// Without the test the cast goes on; the server refuses a shot without ammunition.
bool WorldScene::checkAmmunition()
{
    return true;
}

bool WorldScene::castReady(double interval)
{
    if (std::abs(sceneTime - lastCastTime) > interval)
    {
        lastCastTime = sceneTime;
        return true;
    }
    return false;
}

void WorldScene::castAreaSkillAt(std::uint16_t /*id*/) {}

// >> Party and the ally teleport
bool WorldScene::isPartyMember(const std::string& /*name*/) const
{
    return false;
}

void WorldScene::castTeleportAlly(std::uint16_t /*target*/) {}

} // namespace zq
