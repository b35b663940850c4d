// The world scene's session events: the dispatch on the kind, the character events with their queue for the
// time before the map, the teleport, the hero's look from the inventory and the connection-lost notice.
#include "core/Audio.hpp"
#include "core/Constants.hpp"
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "data/RestSpots.hpp"
#include "data/TextIds.hpp"
#include "net/ActionRequests.hpp"
#include "net/ServerSession.hpp"
#include "platform/SdlShim.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneCornerWindows.hpp"
#include "scenes/world/WorldSceneEventMaps.hpp"
#include "scenes/world/WorldSceneEventQueue.hpp"
#include "scenes/world/WorldSceneLeave.hpp"
#include "windows/ChaosMixWindow.hpp"
#include "windows/ItemMessageBox.hpp"
#include "world/ObjectGlow.hpp"

#include <utility>

namespace zq
{

namespace
{

using Kind = SessionEventKind;

constexpr int kMapNameText = 484; // follows the map's name after a teleport to another map
constexpr std::int32_t kWarpTicks = 30;

bool isCharacterEvent(Kind kind)
{
    const int value = static_cast<int>(kind);
    return (value >= 14 && value <= 18) || kind == Kind::GroundItemsAppear || kind == Kind::GroundItemsVanish;
}

// The cell's centre on the ground, where an arriving character's effect starts.
Vec3 cellCentre(const World& world, int x, int y)
{
    const float px = (static_cast<float>(x) + 0.5f) * 100.0f;
    const float py = (static_cast<float>(y) + 0.5f) * 100.0f;
    return {px, py, world.heightAt(px, py)};
}

} // namespace

void WorldScene::handleSessionEvents()
{
    // New events are taken only once the older ones are handled, so that the session (and behind it the
    // connection) holds a flood back instead of this list growing without end.
    if (eventQueue->backlog.empty())
    {
        eventQueue->backlog.refill(services.session);
    }
    const auto now = [this] { return seams.eventClock ? seams.eventClock() : platform::ticksNs(); };
    const std::uint64_t start = now();
    while (!eventQueue->backlog.empty())
    {
        SessionEvent event = eventQueue->backlog.take();
        dispatchSessionEvent(event);
        if (now() - start >= constants::kWorldEventBudgetNs)
        {
            break;
        }
    }
    announceCompletedKills();
}

void WorldScene::dispatchSessionEvent(SessionEvent& event)
{
    const bool loaded = world.has_value();
    switch (event.kind)
    {
    case Kind::GameServerFailed:
    case Kind::ConnectionLost:
        // The loss is told (or ends the quit) here: no logout answer is waited for any more.
        leaving->logoutWait = 0;
        // A server may close the connection in place of answering the player's own quit (or right after the
        // answer): the game then ends as the answer ends it, with no word of a lost connection.
        if (leaving->exitCountdown > 0)
        {
            return;
        }
        if (leaving->quitAsked)
        {
            logoutAnswer(0);
            return;
        }
        showConnectionLost();
        return;
    case Kind::EnterWorld:
        // The server names the hero's guild after each entry: what an earlier one said (a guild that servers
        // restarted behind a reconnect no longer know) must not outlive it.
        forgetGuildCharacter(services.session.objectIndex());
        forgetAnswersALostConnectionTook();
        closeLastEntryWindows();
        messageBox.visible = false;
        if (connectionRearmed)
        {
            connectionLost = false;
        }
        connectionRearmed = false;
        // Back in the world after a reconnect: the block this entry brings is still answered with ours, a later one
        // is the server's own.
        markReentryOptionBlock();
        inventory.money = event.heroInfo.money;
        if (loaded)
        {
            changeMap(event);
        }
        else
        {
            pendingMapChange = std::move(event);
            mapChangePending = true;
        }
        return;
    case Kind::Chat:
    case Kind::Whisper:
    case Kind::WhisperFailed:
    case Kind::Notice:
        handleChatEvent(event);
        return;
    case Kind::Teleport:
        if (loaded)
        {
            handleTeleport(event.teleport);
        }
        return;
    case Kind::MoveList:
        cornerWindows->teleportWindow.enabled = services.gameData.clientInfo.teleportWindowEnabled;
        cornerWindows->teleportWindow.setEntries(std::move(event.moveList));
        return;
    case Kind::Weather:
        rainTarget = event.code;
        return;
    case Kind::Respawn:
        inventory.money = event.respawn.money;
        [[fallthrough]];
    case Kind::Hit:
    case Kind::Death:
    case Kind::ExperienceGained:
        if (loaded)
        {
            handleCombatEvent(event);
        }
        return;
    case Kind::Inventory:
    {
        std::vector<SlotItem> records;
        records.reserve(event.inventory.size());
        for (const InventorySlot& slot : event.inventory)
        {
            records.push_back({slot.slot, slot.item});
        }
        inventory.setContents(records);
        refreshHeroLook();
        return;
    }
    case Kind::SkillBar:
    case Kind::SkillList:
        handleSkillEvent(event);
        return;
    case Kind::SkillCast:
    case Kind::AreaSkillCast:
        if (loaded)
        {
            handleSkillEvent(event);
        }
        return;
    case Kind::BuffChange:
        if (loaded)
        {
            if (event.buff.add != 0)
            {
                addStateEffect(event.buff.id, event.buff.effect);
            }
            else
            {
                removeStateEffect(event.buff.id, event.buff.effect);
            }
        }
        return;
    case Kind::EquipmentChange:
        if (loaded)
        {
            characters.changeEquipmentItem(event.equipmentChange.id, event.equipmentChange.change);
        }
        return;
    case Kind::AppearanceChange:
        if (loaded)
        {
            characters.setEquipmentLook(event.appearance.id, event.appearance.look);
        }
        return;
    case Kind::ItemMoved:
    {
        const ItemMoveAnswer& answer = event.itemMoved;
        // While trading, the trade takes the answer: the inventory first, then the own offer (which keeps the
        // accept locked a while after any change) and a trade end that waited for this answer.
        const bool trading = tradeWindowOpen();
        if (trading)
        {
            tradeItemMoved(answer);
        }
        else
        {
            inventory.onItemMoved(answer.destination, answer.slot, answer.item, services.audio);
        }
        npcWindow.onItemMoved(answer.destination, answer.slot, answer.item);
        ChaosMixContext context = chaosMixContext();
        onChaosMixItemMoved(answer, context);
        if (inventory.takeEquipmentChanged())
        {
            refreshHeroLook();
        }
        if (trading)
        {
            returnTakenItem();
            applySocialResults();
        }
        else
        {
            afterItemMoveAnswer(answer);
        }
        return;
    }
    case Kind::ItemPickedUp:
    case Kind::ItemDropped:
    case Kind::ItemUseDone:
    case Kind::ItemDeleted:
    case Kind::ItemDurability:
    case Kind::ItemPlaced:
    case Kind::StackPrices:
        handleItemEvent(event);
        return;
    case Kind::QuestStates:
    case Kind::QuestStateChange:
        handleQuestStates(event);
        return;
    case Kind::QuestProgressList:
    case Kind::QuestKillCount:
        handleQuestProgress(event);
        return;
    case Kind::StatChangeResult:
    {
        ItemUseContext context = itemUseContext();
        onItemUseResult(event.code, context);
        return;
    }
    case Kind::NpcEvent:
        handleNpcEvent(event);
        return;
    case Kind::SocialEvent:
        handleSocialEvent(event);
        return;
    case Kind::EventNotice:
        handleEventMessage(event);
        return;
    case Kind::ServerNotice:
        handleStatusEvent(event);
        return;
    case Kind::Reconnecting:
        // The old connection can no longer answer a logout. The player's own quit is carried out as at a close:
        // the game counts down and ends. A way back is forgotten: the reconnect box tells the player what goes on.
        leaving->logoutWait = 0;
        if (leaving->quitAsked)
        {
            logoutAnswer(0);
        }
        characters.clear();
        clearStateEffects();
        partyWindow.memberCount = 0;
        // The keys the player set since the last save live only here until the re-entry sends them.
        keepOptionBlockOverLoss();
        forgetAnswersALostConnectionTook();
        return;
    default:
        break;
    }
    if (isCharacterEvent(event.kind))
    {
        if (loaded)
        {
            handleCharacterEvent(event);
        }
        else if (!connectionLost)
        {
            // Past the limit the list stops growing: a server can stream these ahead of the map for ever.
            const std::size_t records = 1 + event.viewport.size() + event.removedIds.size() + event.groundItems.size();
            if (eventQueue->appearanceRecords + records <= constants::kMaxEarlyCharacterRecords)
            {
                eventQueue->appearanceRecords += records;
                eventQueue->appearances.push_back(std::move(event));
            }
        }
    }
    // Kinds 0-3 and 5-12 belong to the login and character scenes; unknown kinds are ignored.
}

void WorldScene::showConnectionLost()
{
    showConnectionLost(services.gameData.text(kTextConnectionLost), services.gameData.text(kTextConnectionLostBox));
}

void WorldScene::showConnectionLost(const std::string& line, const std::string& box)
{
    if (connectionLost && !connectionRearmed)
    {
        return;
    }
    connectionRearmed = false;
    chatWindow.addMessage({}, line, ChatKind::Notice);
    messageBox.show({box}, 0xFFFFFFFFu, true);
    connectionLost = true;
}

void WorldScene::forgetAnswersALostConnectionTook()
{
    // Each request below waits for an answer before it may be asked again or before its window moves on. The
    // server that enters the hero knows none of them, so an answer still awaited would block it for good.
    // The inventory: an item nothing was asked for goes back, and the hand and its pending move, drop and use start
    // afresh (the inventory the server sends on entry settles the rest).
    if (!inventory.waiting && !inventory.dropPending)
    {
        inventory.returnHeldItem();
    }
    inventory.resetHand();
    returnTakenItem();
    // A trade end held back for a move's answer is carried out with what the server said of the trade.
    runDeferredTradeEnd();
    forgetPickUpRequest();
    questWindows.list.requested = false;
    teleportInFlight = false;
    teleportFadeOut = false;
    npcWindow.buyPending = false;
    npcWindow.pendingWithdrawal.reset();
    stopMixWait();
}

void WorldScene::handleCharacterEvent(const SessionEvent& event)
{
    if (!world)
    {
        return;
    }
    const std::uint16_t own = services.session.objectIndex();
    switch (event.kind)
    {
    case Kind::CharacterWalk:
        if (event.walk.id == own)
        {
            if (!actionLock)
            {
                heroMovement.targetCellX = event.walk.x;
                heroMovement.targetCellY = event.walk.y;
            }
        }
        else
        {
            characters.handleMove(*world, event.walk, pathFinder, attributeCopy);
        }
        return;
    case Kind::CharacterPosition:
        if (event.position.id == own)
        {
            actionLock = false;
            setStandAction();
            heroMovement.slideTo(event.position.x, event.position.y, 0.2f);
        }
        else
        {
            characters.slideTo(event.position);
        }
        return;
    case Kind::CharactersInView:
        for (const ViewportEntry& entry : event.viewport)
        {
            if (entry.kind == kViewportPlayer && entry.id == own)
            {
                continue;
            }
            characters.add(*world, entry, pathFinder, attributeCopy);
            if (entry.created != 0)
            {
                const Vec3 at = cellCentre(*world, entry.x, entry.y);
                const float heading = directionToAngle(entry.direction);
                if (entry.kind == kViewportPlayer)
                {
                    skillEffects.spawnKind45(at, heading);
                }
                else if (entry.kind == kViewportSummon || entry.kind == kViewportPlayerShaped)
                {
                    skillEffects.spawnMagicCircle(entry.id, at, heading, {}, effectWorld());
                }
            }
            const std::uint16_t base = entry.kind != kViewportPlayer && isKindEight(entry.stateNibble) ? 1 : 0;
            syncStateEffects(entry.id, static_cast<std::uint16_t>(base | entry.flags));
        }
        return;
    case Kind::CharactersOutOfView:
        for (const std::uint16_t id : event.removedIds)
        {
            characters.remove(id);
            stateEffects.erase(id);
            forgetGuildCharacter(id);
        }
        return;
    case Kind::CharacterAction:
        if (event.action.id != own)
        {
            characters.handleAction(*world, event.action.id, event.action.direction, event.action.action);
        }
        return;
    case Kind::GroundItemsAppear:
    case Kind::GroundItemsVanish:
        handleItemEvent(event);
        return;
    default:
        return;
    }
}

void WorldScene::handleTeleport(const TeleportRecord& record)
{
    actionLock = false;
    teleportFadeOut = false;
    teleportInFlight = false; // this is the answer the hero's teleport waited for
    resetOrdersOnTeleport();
    if (record.mapChange != 0)
    {
        characters.clear();
        groundItems.clear();
        clearStateEffects();
        forgetOtherGuildCharacters();
        eventMaps->mapState = 0;
        eventMonsters.clear();
        ambientCreatures.reset(false);
        mapEffects.setEventState(false);
        closeEventWindowOnEvent();
        if (!world || record.map != world->mapNumber)
        {
            if (!loadMap(record.map))
            {
                return;
            }
            for (const MapInfo& info : services.gameData.clientInfo.maps)
            {
                if (info.mapNumber == record.map)
                {
                    // The client information's names are already UTF-8.
                    chatWindow.addMessage({}, info.name + services.gameData.text(kMapNameText), ChatKind::Notice);
                }
            }
        }
        services.session.sendMapReady();
        warpCountdown = kWarpTicks;
        heroFade = 0.0f;
        orderCounter = 0;
        orderDelay = 6;
        forgetTargetsOnWarp();
        lastTeleportTime = sceneTime;
        standingInGate = false;
    }
    else
    {
        enteredGateZero = false;
    }
    heroMovement.place(CharacterMovement::groundOf(*world), record.x, record.y, directionToAngle(record.direction));
    if (record.mapChange == 0)
    {
        skillEffects.spawnMagicBurst({heroMovement.x, heroMovement.y, heroMovement.z}, effectWorld());
    }
    setStandAction();
    refreshAttributeCopy();
}

void WorldScene::refreshHeroLook()
{
    const std::array<ItemSlot, 9> slots = inventory.inventory.appearanceSlots();
    const auto weaponIndex = [&slots](std::size_t slot) -> std::int16_t
    {
        if (!slots[slot].present)
        {
            return -1;
        }
        const ItemBytes& bytes = slots[slot].bytes;
        return static_cast<std::int16_t>((bytes[0] | ((bytes[3] & 0x80) << 1)) & 0x1FF);
    };
    weaponIndexes = {weaponIndex(0), weaponIndex(1)};
    heroLook = equipmentLookFromSlots(slots);
    if (!hero)
    {
        return;
    }
    hero->equipment = heroLook;
    if (!actionLock && !isRestAction(heroAction()))
    {
        setStandAction();
    }
}

} // namespace zq
