// The world scene's ground items: their session events, the tick's fall and sparkles, hover, walking to an item
// and picking it up, the item keys (Alt, the quick-use slots and keys, Space) and the quick moves between the
// bag and an open trade, chaos mix or vault box.
#include "scenes/world/WorldSceneGroundItems.hpp"

#include "core/Audio.hpp"
#include "core/FrameInfo.hpp"
#include "core/Input.hpp"
#include "core/SceneServices.hpp"
#include "data/GameData.hpp"
#include "data/ItemRules.hpp"
#include "data/TextFormat.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "scenes/SceneHelpers.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneArcherWindow.hpp"
#include "scenes/world/WorldSceneChaosMix.hpp"
#include "scenes/world/WorldSceneConstants.hpp"
#include "scenes/world/WorldSceneHelpers.hpp"
#include "scenes/world/WorldSceneHeroOrders.hpp"
#include "scenes/world/WorldSceneQuestBook.hpp"
#include "scenes/world/WorldSceneTradeWindow.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/WindowSounds.hpp"

#include <cmath>

namespace zq
{

namespace
{

using Kind = SessionEventKind;

constexpr int kTextObtained = 918;
constexpr int kTextNoRoom = 375;

constexpr float kPickUpReach = 150.0f;   ///< from the hero to the centre of the item's cell
constexpr std::int32_t kPickUpDelay = 6; ///< ticks before the next order

// The keys of the three quick-use slots.
constexpr std::array<std::size_t, 3> kQuickUseKeys{keys::letter('Q'), keys::letter('W'), keys::letter('E')};

// The three quick-use slots on the interface bar, and their counts above them.
constexpr float kQuickSlotLeft = 208.0f;
constexpr float kQuickSlotStride = 31.0f;
constexpr float kQuickSlotWidth = 20.0f;
constexpr float kQuickSlotTop = 452.0f;
constexpr float kQuickSlotBottom = 472.0f;
constexpr float kCountCentre = 226.0f;
constexpr float kCountTop = 447.0f;
constexpr std::uint32_t kCountColour = 0xFFBFF2FFu;
constexpr std::size_t kHudDigits = 12; // the digit strip among the interface bar's pictures

using scenes::isGemSoundType;
using scenes::planarDistance;

/// The type of the item the mouse shows, wherever the scene draws one, the topmost first: the one in the hand
/// (drawn over whatever is beneath), else the one under the pointer in the trade window's two boxes, the mix box,
/// the archer window, the shop's goods or the vault, the bag or the worn places, the items the quest dialog asks
/// for, and the quick-use items on the interface bar. None over no item.
std::optional<int> itemTypeAtMouse(const UiMouse& mouse, const WorldSceneState& s, const QuestHero& questHero,
                                   bool hudShown)
{
    const InventoryWindow& inventory = s.inventory;
    if (inventory.hand)
    {
        return itemTypeOf(inventory.hand->bytes);
    }
    const TradeWindow& trade = s.tradeWindow->window;
    const ItemBytes* bytes = nullptr;
    if (const std::optional<TradeWindow::Hover> hover = trade.isOpen ? trade.hovered(mouse, inventory) : std::nullopt)
    {
        bytes = (hover->partner ? trade.partnerBox : trade.ownBox).slotBytes(hover->slot);
    }
    else if (const std::optional<int> mixSlot =
                 s.chaosMix->window.isOpen ? s.chaosMix->window.cellAt(mouse, true) : std::nullopt)
    {
        bytes = s.chaosMix->window.box.slotBytes(*mixSlot);
    }
    else if (const std::optional<int> archerItem = s.archerWindow->window.itemTypeAt(mouse))
    {
        return archerItem;
    }
    else if (const std::optional<NpcItemHit> npcHit = s.npcWindow.itemUnderMouse(mouse, inventory))
    {
        bytes = s.npcWindow.box.slotBytes(npcHit->slot);
    }
    if (bytes != nullptr)
    {
        return itemTypeOf(*bytes);
    }
    if (const std::optional<int> type = inventory.itemTypeAt({mouse.x, mouse.y}))
    {
        return type;
    }
    if (const std::optional<int> type = s.questWindows.dialog.itemTypeAt(mouse, s.questBook->log, questHero))
    {
        return type;
    }
    return hudShown ? inventory.hotkeyItemTypeAt({mouse.x, mouse.y}) : std::nullopt;
}

/// A click that only the code makes: the held item drops where the click lands.
UiMouse syntheticClick(float x, float y)
{
    UiMouse click;
    click.x = x;
    click.y = y;
    click.held = true;
    click.clicked = true;
    click.doubleClicked = false;
    return click;
}

} // namespace

// >> Session events 39 to 47

void WorldScene::handleItemEvent(const SessionEvent& event)
{
    Audio& audio = services.audio;
    switch (event.kind)
    {
    case Kind::GroundItemsAppear:
        if (!world)
        {
            break;
        }
        for (const GroundItemEntry& record : event.groundItems)
        {
            if (const std::optional<std::string_view> sound =
                    groundItems.addFromRecord(record, CharacterMovement::groundOf(*world)))
            {
                audio.play(*sound, 1.0f);
            }
            const GroundItem* item = groundItems.find(record.id);
            if (item != nullptr && record.dropped != 0 && (item->viewType == 1008 || item->viewType == 1009))
            {
                const Vec3 at = item->position;
                skillEffects.spawnItemEventEffect({at.x, at.y, world->heightAt(at.x, at.y) + 3.0f});
            }
        }
        break;
    case Kind::GroundItemsVanish:
        for (const std::uint16_t id : event.removedIds)
        {
            groundItems.erase(id);
        }
        break;
    case Kind::ItemPickedUp:
    {
        groundItemState->pickUpRequest.reset();
        const PickUpAnswer& answer = event.pickUp;
        if (answer.position == PickUpAnswer::kNothing)
        {
            break;
        }
        if (answer.position == PickUpAnswer::kMoney)
        {
            const std::uint32_t total = answer.money();
            if (total > inventory.money)
            {
                chatWindow.addMessage(
                    {},
                    moneyText(std::int64_t{total} - inventory.money, services.gameData.text(kTextMoneyName)) + " " +
                        services.gameData.text(kTextObtained),
                    ChatKind::Notice);
            }
            inventory.money = total;
            audio.play(kGetItemSound, 1.0f);
            break;
        }
        const ItemBytes bytes{answer.bytes[0], answer.bytes[1], answer.bytes[2], answer.bytes[3]};
        if (answer.position != PickUpAnswer::kNoPlace)
        {
            inventory.setSlotBytes(answer.position, bytes);
        }
        const int type = itemTypeOf(bytes);
        chatWindow.addMessage({},
                              itemDisplayName(type, itemLevelOf(bytes), inventory.tables) + " " +
                                  services.gameData.text(kTextObtained),
                              ChatKind::Notice);
        audio.play(isGemSoundType(type) ? kGemSound : kGetItemSound, 1.0f);
        break;
    }
    case Kind::ItemDropped:
        inventory.onDropAnswer(event.drop.ok, event.drop.slot);
        break;
    case Kind::ItemUseDone:
        inventory.onUseDone();
        break;
    case Kind::ItemDeleted:
        inventory.onItemDeleted(event.deleted.slot, event.deleted.flag != 0);
        break;
    case Kind::ItemDurability:
        inventory.onDurability(event.durability.slot, event.durability.durability, event.durability.flag != 0);
        break;
    case Kind::ItemPlaced:
        inventory.placeItem(event.placed.slot, event.placed.item);
        audio.play(kGemSound, 1.0f);
        break;
    case Kind::StackPrices:
        itemPrices.stacks.clear();
        for (const StackPriceEntry& entry : event.stackPrices)
        {
            itemPrices.stacks.push_back({entry.itemType, entry.level, entry.value});
        }
        inventory.stackRules = itemPrices.stacks;
        break;
    default:
        return;
    }
    if (inventory.takeEquipmentChanged())
    {
        refreshHeroLook();
    }
}

// >> The tick

void WorldScene::groundItemsTick()
{
    if (!world)
    {
        return;
    }
    groundItems.tick(CharacterMovement::groundOf(*world), engine, groundItemState->sparkles);
    const Vec3 white{1.0f, 1.0f, 1.0f};
    for (const SparklePoint& point : groundItemState->sparkles)
    {
        for (const std::int32_t subtype : {0, 1})
        {
            particles.spawn(ParticleType::Shine, point.position, point.rotation, white, subtype, 1.0f, currentClockMs,
                            engine, {});
        }
    }
}

// >> Hover, walking to an item and picking it up

bool WorldScene::hoverGroundItem(const WorldRay& ray)
{
    for (auto& [id, item] : groundItems)
    {
        if (item.visible)
        {
            item.highlight = 0.2f;
            item.notHovered = true;
        }
    }
    const std::optional<std::uint16_t> hit = groundItems.pickByRay(ray.origin, ray.direction);
    groundItemHovered = hit.has_value();
    if (!hit)
    {
        return false;
    }
    groundItemState->hoveredItemId = *hit;
    GroundItem* item = groundItems.find(*hit);
    item->highlight = 1.5f;
    item->notHovered = false;
    return true;
}

bool WorldScene::walkToItem()
{
    clearPendingOrders();
    const std::uint16_t id = groundItemState->hoveredItemId;
    const GroundItem* item = groundItemHovered ? groundItems.find(id) : nullptr;
    if (item == nullptr || !world)
    {
        return true;
    }
    const auto cellX = static_cast<std::int32_t>(item->position.x / 100.0f);
    const auto cellY = static_cast<std::int32_t>(item->position.y / 100.0f);
    Path path;
    if (pathFinder.findPath(attributeCopy, heroMovement.targetCellX, heroMovement.targetCellY, cellX, cellY, path,
                            0.0f))
    {
        heroOrders->pickUpPending = true;
        heroOrders->pickUp = id;
        walkAlongPath(path, cellX, cellY);
    }
    else
    {
        pickUpItem(id);
    }
    return true;
}

void WorldScene::forgetPickUpRequest()
{
    groundItemState->pickUpRequest.reset();
}

float WorldScene::reachDistance(const GroundItem& item) const
{
    const Vec3 cellCentre{(std::floor(item.position.x / 100.0f) + 0.5f) * 100.0f,
                          (std::floor(item.position.y / 100.0f) + 0.5f) * 100.0f, 0.0f};
    return planarDistance(cellCentre, {heroMovement.x, heroMovement.y, heroMovement.z});
}

void WorldScene::pickUpItem(std::uint16_t id)
{
    const GroundItem* item = groundItems.find(id);
    if (item == nullptr || !world)
    {
        return;
    }
    if (reachDistance(*item) > kPickUpReach)
    {
        return;
    }
    orderDelay = kPickUpDelay;
    if (isMoney(item->type) || hasBagPlaceFor(inventory.inventory, item->type))
    {
        if (!groundItemState->pickUpRequest)
        {
            groundItemState->pickUpRequest = id;
            services.session.pickUpItem(id);
        }
        return;
    }
    chatWindow.addMessage({}, services.gameData.text(kTextNoRoom), ChatKind::Notice);
    groundItems.bounce(id, world->heightAt(item->position.x, item->position.y));
}

// >> The item keys

void WorldScene::itemInput(const Input& input, const FrameInfo& frame)
{
    Audio& audio = services.audio;
    ServerSession& session = services.session;

    // 1. Alt shows every label while held; pressed and released alone it flips the standing choice. Alt with
    // another key or a click (a chat macro, Alt+Enter, an item picked first) leaves the choice as it was.
    GroundItemState& ground = *groundItemState;
    ground.altHeld = input.altHeld();
    if (input.focusChanged)
    {
        // Alt+Tab: the Alt let go as the focus leaves, or still down as it comes back, is no tap of the player's.
        ground.altAlone = false;
    }
    else if (input.pressed[keys::kLeftAlt] || input.pressed[keys::kRightAlt])
    {
        ground.altAlone = true;
    }
    if (ground.altAlone)
    {
        for (int key = 0; key < Input::kKeyCount && ground.altAlone; ++key)
        {
            if (key == keys::kLeftAlt || key == keys::kRightAlt)
            {
                continue;
            }
            // A key that went down with Alt, or one down together with it now (a digit held, then Alt).
            const auto i = static_cast<std::size_t>(key);
            ground.altAlone = !input.pressedWith(key, Input::kAlt) && !(ground.altHeld && input.held[i]);
        }
        for (std::size_t button = 0; button < input.buttonPressed.size() && ground.altAlone; ++button)
        {
            ground.altAlone = !input.buttonPressed[button];
        }
    }
    if (ground.altAlone && !ground.altHeld && (input.released[keys::kLeftAlt] || input.released[keys::kRightAlt]))
    {
        ground.altToggle = !ground.altToggle;
        ground.altAlone = false;
    }

    // 2. What the inventory has to say.
    for (const std::int32_t text : inventory.takeMessages())
    {
        chatWindow.addMessage({}, services.gameData.text(text), ChatKind::System);
    }
    for (std::string& note : inventory.takeNotes())
    {
        chatWindow.addMessage({}, std::move(note), ChatKind::System);
    }
    if (inventory.returnSoundPending)
    {
        inventory.returnSoundPending = false;
        audio.play(kGetItemSound, 1.0f);
    }

    // 3. Only in the world, without the event box and while the hero lives.
    if (!world || eventBoxShown() || heroDeathState != 0)
    {
        return;
    }
    const UiMouse mouse = UiMouse::fromFrame(frame, services.uiCanvas.scaleX, services.uiCanvas.scaleY);

    // 4. A right click on a quick-use slot of the interface bar, while the bar is shown.
    if (input.buttonPressed[kRightButton] && !hudHidden() && mouse.y >= kQuickSlotTop && mouse.y < kQuickSlotBottom)
    {
        for (int key = 0; key < 3; ++key)
        {
            const float left = kQuickSlotLeft + kQuickSlotStride * static_cast<float>(key);
            if (mouse.x >= left && mouse.x < left + kQuickSlotWidth && inventory.useHotkeyItem(key, session, audio))
            {
                break;
            }
        }
    }

    // 5. Keys typed into a text field are not item keys.
    if (keyboardTyping() || chatLineHadKeys)
    {
        return;
    }

    // 6. Q, W and E use their slot; with Ctrl the item under the mouse is set to the slot first.
    const bool eventWindowOpen = eventMenuOpen() || archerWindowOpen();
    for (int key = 0; key < 3; ++key)
    {
        const std::size_t code = kQuickUseKeys[static_cast<std::size_t>(key)];
        if (!input.pressed[code])
        {
            continue;
        }
        // Ctrl as it was when the key went down: a quick Ctrl+Q may be let go within the frame.
        if (input.ctrlHeld() || input.pressedWith(static_cast<int>(code), Input::kCtrl))
        {
            // The player pointed at an item to set: one the key cannot keep uses nothing, since the key's old item
            // would go unasked (a potion drunk at full life). Ctrl+Q over nothing stays Q, as in a fight with Ctrl
            // held.
            const std::optional<int> type = itemTypeAtMouse(mouse, *this, questHero(), !hudHidden());
            if (type && !inventory.setQuickUseItem(key, *type))
            {
                chatWindow.addMessage({}, std::string(kItemKeyRefused[static_cast<std::size_t>(key)]),
                                      ChatKind::System);
                continue;
            }
        }
        if (!tradeWindow->window.isOpen && !eventWindowOpen)
        {
            inventory.useHotkeyItem(key, session, audio);
        }
    }

    // 7. Space takes the nearest item in view that the hero can reach (the lowest id of equals): an item
    // farther off that came first would take the key and then be refused for its distance.
    if (input.pressed[keys::kSpace] && !pointerOverInterface)
    {
        std::optional<std::uint16_t> nearest;
        float nearestDistance = 0.0f;
        for (const auto& [id, item] : groundItems)
        {
            const float distance = reachDistance(item);
            if (item.visible && distance <= kPickUpReach && (!nearest || distance < nearestDistance))
            {
                nearest = id;
                nearestDistance = distance;
            }
        }
        if (nearest)
        {
            pickUpItem(*nearest);
        }
    }
}

void WorldScene::drawHotkeyCounts()
{
    for (int key = 0; key < 3; ++key)
    {
        const int count = inventory.hotkeyItemCount(key);
        if (count > 0)
        {
            drawDigits(services.uiCanvas, hudBar.textures[kHudDigits],
                       kCountCentre + kQuickSlotStride * static_cast<float>(key), kCountTop, count, 9.0f, 10.0f,
                       kCountColour);
        }
    }
}

// >> Quick moves between the bag and an open box

bool WorldScene::quickMoveToBox(std::int32_t slot)
{
    const ItemStats* item = inventory.inventory.item(slot);
    if (item == nullptr)
    {
        return false;
    }
    Audio& audio = services.audio;
    ServerSession& session = services.session;
    if (tradeWindow->window.isOpen)
    {
        const auto place = tradeWindow->window.freePlace(item->type);
        if (!place)
        {
            return false;
        }
        inventory.pickUp(slot, audio);
        UiMouse click = syntheticClick(place->first, place->second);
        TradeWindow::Requests requests;
        tradeWindow->window.handleMouse(click, inventory, session, audio, requests);
        return true;
    }
    if (chaosMix->window.isOpen && !chaosMix->window.isMixing())
    {
        const auto place = chaosMix->window.freePlace(item->type);
        if (!place)
        {
            return false;
        }
        inventory.pickUp(slot, audio);
        UiMouse click = syntheticClick((*place)[0], (*place)[1]);
        ChaosMixContext context = chaosMixContext();
        handleChaosMixMouse(click, context);
        return true;
    }
    if (npcWindow.mode() == 2)
    {
        const auto place = npcWindow.freePlace(item->type);
        if (!place)
        {
            return false;
        }
        inventory.pickUp(slot, audio);
        UiMouse click = syntheticClick((*place)[0], (*place)[1]);
        npcWindow.handleMouse(click, inventory, session, audio);
        return true;
    }
    return false;
}

bool WorldScene::quickMoveFromBox(const UiMouse& mouse)
{
    if (!inventory.isOpen || inventory.usePending || inventory.waiting || inventory.hand)
    {
        return false;
    }
    enum class Box
    {
        Trade,
        ChaosMix,
        Vault,
    };
    Box box = Box::Trade;
    std::optional<int> slot = tradeWindow->window.ownSlotUnder(mouse);
    const ItemStats* item = slot ? tradeWindow->window.ownBox.item(*slot) : nullptr;
    if (item == nullptr)
    {
        box = Box::ChaosMix;
        slot = chaosMix->window.slotUnder(mouse);
        item = slot ? chaosMix->window.box.item(*slot) : nullptr;
    }
    if (item == nullptr)
    {
        box = Box::Vault;
        slot = npcWindow.slotUnder(mouse, inventory);
        item = slot ? npcWindow.box.item(*slot) : nullptr;
    }
    const ItemDefinition* definition = item != nullptr ? inventory.tables.items.find(item->type) : nullptr;
    if (definition == nullptr)
    {
        return false;
    }

    Audio& audio = services.audio;
    ServerSession& session = services.session;
    const int use = item->useKind(*definition, inventory.heroStats);
    if (use == 0 && box != Box::ChaosMix)
    {
        chatWindow.addMessage({}, services.gameData.text(kTextNotNow), ChatKind::System);
        return true;
    }
    if (use == 1 || use == 2)
    {
        return true;
    }
    if (use == 3)
    {
        session.sendEventTicketQuery(item->type == 467 ? 1 : 2, static_cast<std::uint8_t>(item->level));
        return true;
    }
    const std::optional<Vec2> place = inventory.freePlace(item->type);
    if (!place)
    {
        return true;
    }
    switch (box)
    {
    case Box::Trade:
        tradeWindow->window.pickUp(*slot, inventory, audio);
        break;
    case Box::ChaosMix:
        chaosMix->window.pickUp(*slot, inventory, audio);
        break;
    case Box::Vault:
        npcWindow.pickUp(*slot, inventory, audio);
        break;
    }
    UiMouse click = syntheticClick(place->x, place->y);
    inventory.handleMouse(click, session, audio);
    return true;
}

} // namespace zq
