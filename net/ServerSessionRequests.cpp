// The session's world requests: each builds its frame and moves it into the send path with its fixed cipher
// choice, which drops it when there is no game connection.
#include "net/ActionRequests.hpp"
#include "net/ItemRequests.hpp"
#include "net/NpcRequests.hpp"
#include "net/ServerSession.hpp"
#include "net/SocialRequests.hpp"

#include <utility>

namespace zq
{

namespace
{
// Moves the built frame into the send path: never copied, so a frame holding a secret leaves no copy behind.
void post(ServerSession& session, OutgoingPacket packet)
{
    session.sendPacket(std::move(packet.bytes), packet.encrypt);
}
} // namespace

// Ties the option block's size to the literal 15 in saveSkillBar's span, so a change to the
// constant stops the build here instead of letting the two drift apart.
static_assert(kOptionBlockBytes == 15);

// Both spans are borrowed views that are read while the frame is built, so the caller's coordinate
// buffers must stay valid for the length of this call.
void ServerSession::walk(std::span<const std::uint8_t> xs, std::span<const std::uint8_t> ys, int targetX, int targetY)
{
    post(*this, buildWalk(xs, ys, targetX, targetY));
}

void ServerSession::sendPosition(std::uint8_t x, std::uint8_t y, std::uint8_t direction)
{
    post(*this, buildPosition(x, y, direction));
}

void ServerSession::sendCell(std::uint8_t x, std::uint8_t y)
{
    post(*this, buildCell(x, y));
}

// One attack is two frames: the position with its facing goes out first, then the hit on the
// target with the same direction. Keep the order, so that the server has the attacker's cell and
// facing before it handles the hit.
void ServerSession::attack(std::uint8_t x, std::uint8_t y, std::uint16_t target, std::uint8_t direction)
{
    post(*this, buildPosition(x, y, direction));
    post(*this, buildAttackHit(target, direction));
}

void ServerSession::sendAction(std::uint8_t direction, std::uint8_t action)
{
    post(*this, buildAction(direction, action));
}

void ServerSession::castSkill(std::uint8_t skill, std::uint16_t target)
{
    post(*this, buildCastSkill(skill, target));
}

void ServerSession::castSkillAt(std::uint8_t skill, std::uint8_t x, std::uint8_t y, std::uint8_t heading,
                                std::uint8_t extra1, std::uint8_t extra2, std::uint16_t target)
{
    post(*this, buildCastSkillAt(skill, x, y, heading, extra1, extra2, target));
}

// The targets are passed as a borrowed list, unlike castSkill and castSkillAt, which name exactly
// one target.
void ServerSession::castAreaSkill(std::uint8_t skill, std::uint8_t x, std::uint8_t y, std::uint8_t serial,
                                  std::span<const std::uint16_t> targets)
{
    post(*this, buildCastAreaSkill(skill, x, y, serial, targets));
}

void ServerSession::teleport(std::uint8_t gate, std::uint8_t x, std::uint8_t y)
{
    post(*this, buildTeleport(gate, x, y));
}

void ServerSession::sendTeleportAlly(std::uint16_t target, std::uint8_t x, std::uint8_t y)
{
    post(*this, buildTeleportAlly(target, x, y));
}

void ServerSession::chat(std::string_view name, std::string_view text)
{
    post(*this, buildChat(name, text));
}

void ServerSession::whisper(std::string_view target, std::string_view text)
{
    post(*this, buildWhisper(target, text));
}

// The item span has a fixed extent, so the caller must supply exactly four bytes; a container of
// run-time size needs an explicit conversion.
void ServerSession::moveItem(std::uint8_t sourceKind, std::uint8_t sourceSlot, std::span<const std::uint8_t, 4> item,
                             std::uint8_t targetKind, std::uint8_t targetSlot)
{
    post(*this, buildMoveItem(sourceKind, sourceSlot, item, targetKind, targetSlot));
}

void ServerSession::pickUpItem(std::uint16_t groundItem)
{
    post(*this, buildPickUpItem(groundItem));
}

void ServerSession::dropItem(std::uint8_t x, std::uint8_t y, std::uint8_t slot)
{
    post(*this, buildDropItem(x, y, slot));
}

void ServerSession::useItem(std::uint8_t slot, std::uint8_t targetSlot)
{
    post(*this, buildUseItem(slot, targetSlot));
}

void ServerSession::sendItemAction2B(std::uint8_t slot, std::uint8_t value)
{
    post(*this, buildItemAction2B(slot, value));
}

void ServerSession::buyItem(std::uint8_t shopSlot)
{
    post(*this, buildBuyItem(shopSlot));
}

void ServerSession::sellItem(std::uint8_t slot)
{
    post(*this, buildSellItem(slot));
}

void ServerSession::repairItem(std::uint8_t slot, std::uint8_t selfRepair)
{
    post(*this, buildRepairItem(slot, selfRepair));
}

void ServerSession::moveVaultMoney(std::uint8_t direction, std::uint32_t amount)
{
    post(*this, buildMoveVaultMoney(direction, amount));
}

void ServerSession::sendNumberEntry(std::uint8_t mode, std::uint16_t number, std::string_view text)
{
    // Moved, never copied: the send path wipes the plain frame once it is enciphered (or dropped).
    post(*this, buildNumberEntry(mode, number, text));
}

// The type is 32 bits wide here but only 8 bits in startChaosMix, so a value used for both calls
// must lie within 0 to 255 to stay the same.
void ServerSession::selectChaosMix(std::uint32_t mixType)
{
    post(*this, buildSelectChaosMix(mixType));
}

void ServerSession::startChaosMix(std::uint8_t mixType)
{
    post(*this, buildStartChaosMix(mixType));
}

void ServerSession::closeChaosMix()
{
    post(*this, buildCloseChaosMix());
}

void ServerSession::answerRequest61(std::uint8_t accept)
{
    // The connection is checked before the frame is built, whereas most requests here build first
    // and leave the dropping to the send path. Either way nothing is sent without a game server.
    if (!hasGameServer())
    {
        return;
    }
    post(*this, buildAnswer61(accept));
}

void ServerSession::talkToNpc(std::uint16_t npc)
{
    post(*this, buildTalkToNpc(npc));
}

void ServerSession::closeNpcDialog()
{
    post(*this, buildCloseNpcDialog());
}

void ServerSession::closeVault()
{
    post(*this, buildCloseVault());
}

void ServerSession::requestMove(std::string_view map)
{
    post(*this, buildMoveRequest(map));
}

void ServerSession::requestQuestStep(std::uint32_t quest, std::uint8_t stage)
{
    // Only the low byte of the quest number travels: 5 stays 5, while 300 (0x12C) goes out as 44
    // (0x2C). The frame is the one moveByTeleportWindow builds, with the quest in the entry's
    // place and the stage in the flag's.
    post(*this, buildTeleportWindowMove(static_cast<std::uint8_t>(quest & 0xFFu), stage));
}

void ServerSession::sendAcceptNumber(std::string_view text)
{
    // The text travels in the same frame that requestMove uses for a map name, so a change to
    // buildMoveRequest affects both requests.
    post(*this, buildMoveRequest(text));
}

void ServerSession::moveByTeleportWindow(std::uint8_t entry, std::uint8_t flag)
{
    // Returns before building when there is no game server, as answerRequest61 does.
    if (!hasGameServer())
    {
        return;
    }
    post(*this, buildTeleportWindowMove(entry, flag));
}

// Takes the same arguments as requestEventEntry9A but has its own builder, so the two calls are
// not interchangeable.
void ServerSession::requestEventEntry90(std::uint8_t entry, std::uint8_t level)
{
    post(*this, buildEventEntry90(entry, level));
}

void ServerSession::requestEventEntry9A(std::uint8_t entry, std::uint8_t level)
{
    post(*this, buildEventEntry9A(entry, level));
}

void ServerSession::sendEventTicketQuery(std::uint8_t kind, std::uint8_t level)
{
    post(*this, buildEventTicketQuery(kind, level));
}

void ServerSession::sendRivaruVadivi95(std::uint8_t value)
{
    post(*this, buildRivaruVadivi95(value));
}

void ServerSession::sendRivaruVadivi97(std::uint8_t value, std::uint16_t amount)
{
    post(*this, buildRivaruVadivi97(value, amount));
}

void ServerSession::sendRivaruVadiviText97(std::string_view text)
{
    post(*this, buildRivaruVadiviText97(text));
}

void ServerSession::sendRivaruVadivi9D(std::string_view text)
{
    post(*this, buildRivaruVadivi9D(text));
}

// The block is always 15 bytes, enforced by the span's type; a shorter or longer array does not
// compile.
void ServerSession::saveSkillBar(std::span<const std::uint8_t, 15> block)
{
    post(*this, buildSkillBar(block));
}

} // namespace zq
