// The hero-control, attack, selection and party steps that the skill casting calls: each is named here and
// does nothing, or answers no, until the piece that owns it is built.
#include "scenes/world/WorldScene.hpp"

namespace zq
{

// >> Hero control
bool WorldScene::heroBusy() const
{
    return false;
}

// The least a stance needs for the casting's action choice: what the hero holds.
StanceContext WorldScene::heroStance() const
{
    StanceContext stance;
    stance.look = heroLook;
    return stance;
}

void WorldScene::walkAlongPath(const Path& /*path*/, std::int32_t /*targetX*/, std::int32_t /*targetY*/) {}
void WorldScene::clearPendingOrders() {}

// >> Attacks
bool WorldScene::canAttack(std::uint16_t /*id*/) const
{
    return false;
}

// Without the test the cast goes on; the server refuses a shot without ammunition.
bool WorldScene::checkAmmunition()
{
    return true;
}

void WorldScene::castAreaSkillAt(std::uint16_t /*id*/) {}

// >> Party and the ally teleport
bool WorldScene::isPartyMember(const std::string& /*name*/) const
{
    return false;
}

void WorldScene::castTeleportAlly(std::uint16_t /*target*/) {}

} // namespace zq
