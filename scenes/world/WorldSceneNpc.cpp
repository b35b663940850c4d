// The world scene's NPC interaction: walking up to an NPC and talking to it, the server's NPC answers routed to
// the shop and vault, chaos mix, event and accept-box windows, closing the NPC window, the repair keys, standing
// up from a rest, and the party queries of the target selection.
#include "core/Audio.hpp"
#include "core/Input.hpp"
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "data/RestSpots.hpp"
#include "data/SkillNumbers.hpp"
#include "net/ServerSession.hpp"
#include "scenes/SceneSounds.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"
#include "windows/ChaosMixWindow.hpp"
#include "windows/CharacterPanels.hpp"

#include <algorithm>

namespace zq
{
namespace
{

// Talking to an NPC starts in talkToSelected, which either walks there with a stored talk order or
// talks at once through talkToNpc. That sends the request and keeps the NPC's type, which
// handleNpcEvent passes on when the server's answers reach the shop, vault, mix, event or
// accept-box windows. closeNpcWindow ends the visit and tells the server. The repair keys,
// standing up and picking party members for support skills work beside this on the same window,
// inventory and party state.
constexpr std::int32_t kTalkOrderDelay = 12;
constexpr std::int32_t kAlwaysTalkableAbove = 229;

constexpr int kRepairLevel = 80;

} // namespace

bool WorldScene::npcTalkable(std::int32_t type) const
{
    // Strictly above: type 230 passes at once, while 229 still needs a listed entry whose flag is
    // 0.
    if (type > kAlwaysTalkableAbove)
    {
        return true;
    }
    const auto& listed = services.gameData.talkableNpcs;
    return std::any_of(listed.begin(), listed.end(),
                       [type](const TalkableNpc& entry) { return entry.type == type && entry.flag == 0; });
}

// True means an NPC was selected and the request was taken up, even if talkToNpc then finds that
// it does not talk. False leaves the selection to the caller.
bool WorldScene::talkToSelected()
{
    if (!characterSelected || npcWindow.mode() != 0)
    {
        return false;
    }
    const WorldCharacter* npc = characters.find(selectedCharacter);
    if (npc == nullptr || npc->kind == CharacterPlayer || !npc->modelInfo.isNpc)
    {
        return false;
    }
    // Old orders go before the new one is stored below; clearing afterwards could take the talk
    // order with it.
    clearPendingOrders();
    const std::int32_t targetX = npc->movement.cellX();
    const std::int32_t targetY = npc->movement.cellY();
    Path path;
    // Searched from the cell the hero is already heading for, not from where the body is drawn.
    if (pathFinder.findPath(attributeCopy, heroMovement.targetCellX, heroMovement.targetCellY, targetX, targetY, path,
                            0.0f))
    {
        // The id is kept, not the pointer, because the NPC may be gone on arrival; talkToNpc looks
        // it up again.
        heroOrders->npcTalk = selectedCharacter;
        heroOrders->npcTalkPending = true;
        walkAlongPath(path, targetX, targetY);
    }
    else
    {
        talkToNpc(selectedCharacter);
    }
    return true;
}

void WorldScene::talkToNpc(std::uint16_t id)
{
    // The delay is set and the order cleared before any check, so a vanished or silent NPC does
    // not leave the order pending.
    orderDelay = kTalkOrderDelay;
    heroOrders->npcTalkPending = false;
    const WorldCharacter* npc = characters.find(id);
    if (npc == nullptr)
    {
        return;
    }
    heroMovement.following = false;
    setStandAction();
    if (!npcTalkable(npc->type))
    {
        return;
    }
    // The next shop offers repair for the repairing types (243, 246, 251); the NPC window reads the type.
    talkedNpcType = npc->type;
    inventory.repairMode = false;
    // The quest state is asked for ahead of the talk itself, and only while the flag is not set.
    if (!questTalkFlag())
    {
        services.session.requestQuestState();
    }
    services.session.talkToNpc(id);
}

void WorldScene::handleNpcEvent(const SessionEvent& event)
{
    const NpcEvent& npc = event.npc;
    switch (npc.kind)
    {
    case NpcEventKind::WindowOpened:
        questWindows.list.setOpen(false);
        questWindows.dialog.open = false;
        for (const int button : {2, 1, 4})
        {
            hudBar.setButtonLit(button, false);
        }
        // The accept box has first claim on an opened window, then the event window with value 4
        // or 6. Anything else falls through to the chaos mix and, if that declines, to the NPC
        // window.
        if (opensAcceptBox(npc))
        {
            openAcceptBox();
            break;
        }
        if (npc.value == 4 || npc.value == 6)
        {
            openEventWindow(npc.value == 4);
            break;
        }
        [[fallthrough]];
    case NpcEventKind::ItemList:
    case NpcEventKind::MixResult:
    case NpcEventKind::MixClosed:
    case NpcEventKind::MixValues:
    {
        ChaosMixContext context = chaosMixContext();
        if (!applyChaosMixEvent(npc, context))
        {
            // The shop and vault kinds: the NPC window's own answers.
            applyNpcEvent(npc, talkedNpcType, npcWindow, inventory, services.session, services.audio);
        }
        break;
    }
    case NpcEventKind::BuyAnswer:
    case NpcEventKind::SellAnswer:
    case NpcEventKind::RepairAnswer:
    case NpcEventKind::VaultMoney:
        if (std::optional<std::string> line =
                applyNpcEvent(npc, talkedNpcType, npcWindow, inventory, services.session, services.audio).moneyLine)
        {
            chatWindow.addMessage({}, std::move(*line), ChatKind::Notice);
        }
        break;
    case NpcEventKind::VaultClosed:
        applyNpcEvent(npc, talkedNpcType, npcWindow, inventory, services.session, services.audio);
        // Cleared after the window has handled the answer, since the inventory was passed to it.
        inventory.itemToReturn.reset();
        break;
    case NpcEventKind::VaultState:
        if (const std::optional<int> text =
                applyNpcEvent(npc, talkedNpcType, npcWindow, inventory, services.session, services.audio).text)
        {
            messageBox.show({services.gameData.text(*text)}, 0xFFFFFFFFu, true);
        }
        break;
    case NpcEventKind::PriceList:
        itemPrices.prices = npc.prices;
        break;
    default:
        // An unhandled kind leaves here and skips the equipment check below.
        return;
    }
    // Any handled answer may have changed what the hero wears, so the look is refreshed once here
    // for all kinds.
    if (inventory.takeEquipmentChanged())
    {
        refreshHeroLook();
    }
}

void WorldScene::closeNpcWindow()
{
    const int mode = npcWindow.mode();
    // Outside the shop the window stays open while the inventory waits for an answer; the shop
    // closes regardless.
    if (mode == 0 || (mode != kShopMode && inventory.waiting))
    {
        return;
    }
    // The mode was read before npcWindow.close(), and it decides which message the server gets:
    // the shop ends the dialog, every other mode closes the vault.
    if (mode == kShopMode)
    {
        services.session.closeNpcDialog();
    }
    else
    {
        services.session.closeVault();
    }
    npcWindow.close();
    inventory.otherWindow = 0;
    inventory.close();
    inventory.itemToReturn.reset();
    services.audio.play(kClickSound);
    services.audio.play(kWindowSound);
}

void WorldScene::toggleRepairMode(const Input& input)
{
    // An item held in the hand blocks the switch in the shop.
    const bool shop = npcWindow.mode() == kShopMode && npcWindow.canRepair && !inventory.hand;
    if (input.pressed[keys::letter('B')])
    {
        if (shop)
        {
            inventory.repairMode = !inventory.repairMode;
        }
        // B ends the call even outside a shop, so an R pressed in the same frame is ignored.
        return;
    }
    if (!input.pressed[keys::letter('R')])
    {
        return;
    }
    // Repair away from a shop needs the open inventory, none of the other windows listed here, and
    // level 80; 79 is not enough.
    const bool fieldRepair = npcWindow.mode() == 0 && inventory.isOpen && heroLevel() >= kRepairLevel &&
                             !tradeWindowOpen() && !chaosMixOpen() && !eventMenuOpen() && !acceptBoxOpen();
    if (shop || fieldRepair)
    {
        inventory.repairMode = !inventory.repairMode;
    }
}

void WorldScene::standUp(std::uint16_t id)
{
    if (id != services.session.objectIndex())
    {
        if (world)
        {
            characters.standUp(*world, id);
        }
        return;
    }
    // Only a resting hero is stood up, so a late message does not break off another action.
    if (hero && isRestingPose(heroCurrentAction()))
    {
        setStandAction();
        hero->resetToBaseAction();
    }
}

std::span<const PartyMember> WorldScene::partyMembers() const
{
    // The clamp keeps the span inside the member array whatever the count says; a negative count
    // gives an empty span.
    const auto count = static_cast<std::size_t>(std::clamp(partyWindow.memberCount, 0, PartyWindow::kMaxMembers));
    return std::span<const PartyMember>(partyWindow.members).first(count);
}

bool WorldScene::isPartyMember(const std::string& name) const
{
    const std::span<const PartyMember> members = partyMembers();
    return std::any_of(members.begin(), members.end(),
                       [name](const PartyMember& member) { return std::string_view(member.name).starts_with(name); });
}

// Lets a support skill aim at a member through the compact party list: the result is the object id
// from the row under the point, or nothing.
std::optional<std::uint16_t> WorldScene::partyMemberAt(float x, float y) const
{
    const std::int32_t skill = currentSkill();
    const bool supportSkill = skill == SkillTeleportAlly || skill == SkillSoulBarrier || skill == SkillBlueRing ||
                              skill == SkillGreenRing || skill == SkillOrangeRing;
    // Bits 0 and 2 of the class code must be clear, so of the low three bits only the values 0 and
    // 2 pass.
    if (partyWindow.open || partyMembers().empty() || (character.classCode & 0x05) != 0 || !supportSkill)
    {
        return std::nullopt;
    }
    // Where the compact list stands.
    const float w = viewWidth();
    // The list takes the right 53 units of the view: 587 to 640 at a width of 640.
    if (x < w - 53.0f || x > w)
    {
        return std::nullopt;
    }
    const std::span<const PartyMember> members = partyMembers();
    for (std::size_t i = 0; i < members.size(); ++i)
    {
        // Rows are 19 units high from y 5, so the second spans 24 to 43. On the shared edge at 24
        // the upper row wins if it is linked.
        const float top = 5.0f + 19.0f * static_cast<float>(i);
        // The third byte must be 1 for a usable link: 0x00010123 passes and gives the id 0x0123.
        const bool linked = ((members[i].worldLink >> 16) & 0xFF) == 1;
        if (y >= top && y <= top + 19.0f && linked)
        {
            return static_cast<std::uint16_t>(members[i].worldLink & 0xFFFF);
        }
    }
    return std::nullopt;
}

} // namespace zq
