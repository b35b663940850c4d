// The party and ally steps that the skill casting calls: they do nothing, or answer no, until the pieces that own
// them are built.
#include "app/core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "scenes/world/WorldScene.hpp"
#include "world/StanceRules.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

// >> Party and the ally teleport
bool WorldScene::isPartyMember(const std::string& /*name*/) const
{
    return false;
}

void WorldScene::castTeleportAlly(std::uint16_t /*target*/) {}

} // namespace zq
