// The inventory window's mouse: picking items up, dropping the held item into equipment, the bag, onto another
// item or onto the ground, the close and repair buttons, and the right-click shortcuts.
#include "core/Audio.hpp"
#include "data/EquipRules.hpp"
#include "data/TextFormat.hpp"
#include "net/ServerSession.hpp"
#include "ui/UiMouse.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/InventoryWindowParts.hpp"
#include "windows/WindowSounds.hpp"
#include "windows/WindowStyle.hpp"

#include <cmath>
#include <string_view>

namespace zq
{

namespace
{

// Turns left and right clicks on the open inventory into changes of the held item and requests to
// the server. A left click on a filled slot moves its item into `hand`, and the next click sends
// it through dropFromHand, which chooses by position between the ground, the equipment, a bag
// cell, a stack and a jewel's target. A right click skips the carrying: it takes the item off,
// equips it, uses it or leaves a request for the message box. Requests set `waiting`,
// `dropPending` or `usePending`, and a right click starts nothing new while one of them is set.
constexpr std::int32_t kTextNotOnGround = 269;
constexpr float kInventoryPanelWidth = 190.0f;
constexpr float kPanelHeight = 433.0f;
constexpr float kBagInset = 15.0f;
constexpr float kRightClickBottom = 360.0f;
constexpr int kOneHandedBelow = 96;
constexpr int kScrollType = 458;
constexpr int kLockedScrollType = 431;
constexpr int kFirstTicketType = 467;
constexpr std::uint8_t kBagFull = 255;

// The left and top edges count as inside, the right and bottom ones do not, so rectangles that
// touch never share a point: a 24 wide button at 475 takes x from 475 up to, but not including,
// 499.
bool within(float x, float y, float left, float top, float width, float height)
{
    return left <= x && x < left + width && top <= y && y < top + height;
}

} // namespace

// The box panel is as wide as the inventory panel, 450 - 260 = 190, and the right edge is
// excluded, so x = 450 is no longer over it.
bool overBoxPanel(const UiMouse& mouse)
{
    const float x = std::floor(mouse.x);
    const float y = std::floor(mouse.y);
    return x >= 260.0f && x < 450.0f && y >= 0.0f && y < kPanelHeight;
}

// False means there is a click for the caller to act on. True means the frame is finished: either
// nothing was clicked or the hand awaits an answer, and in that case a click over the box is used
// up so that nothing behind it reacts.
bool idleBoxClick(UiMouse& mouse, const InventoryWindow& inventory, bool over)
{
    if (!inventory.handAwaitsAnswer() && mouse.clicked)
    {
        return false;
    }
    if (over)
    {
        mouse.clicked = false;
    }
    return true;
}

// Returns whether the mouse belongs to this window. The checks run in order of priority, and each
// one relies on the earlier ones having returned, so moving a block changes which action a click
// triggers.
bool InventoryWindow::handleMouse(UiMouse& mouse, ServerSession& session, Audio& audio)
{
    if (!isOpen)
    {
        return false;
    }
    const float fx = std::floor(mouse.x);
    const float fy = std::floor(mouse.y);
    const float x0 = panelLeft();
    const bool inside = within(fx, fy, x0, 0.0f, kInventoryPanelWidth, kPanelHeight);

    // While an answer is due nothing may change the hand (a jewel whose use is on its way may come back to its
    // cell, and a move sent meanwhile would then show it twice); clicks on the panel still belong to it.
    if (handAwaitsAnswer())
    {
        // An item in the hand claims the mouse everywhere on the screen, not just over the panel,
        // because a click outside would otherwise be a drop.
        if (inside || hand)
        {
            mouse.clicked = false;
            return true;
        }
        return false;
    }
    if (!mouse.clicked)
    {
        return inside || hand.has_value();
    }
    // Tested before the held item, so a click on this button switches the repair mode even with an
    // item in the hand, instead of counting as a drop.
    if (selfRepairAllowed() && within(mouse.x, mouse.y, x0 + 60.0f, 395.0f, 24.0f, 24.0f))
    {
        mouse.clicked = false;
        repairMode = !repairMode;
        return true;
    }
    if (hand)
    {
        mouse.clicked = false;
        dropFromHand(Vec2{mouse.x, mouse.y}, session, audio);
        return true;
    }
    // Tested after the held item, so the window cannot be closed by this button while something is
    // in the hand; such a click goes to dropFromHand.
    if (!trading && within(mouse.x, mouse.y, x0 + 25.0f, 395.0f, 24.0f, 24.0f))
    {
        mouse.clicked = false;
        if (otherWindow == 0)
        {
            audio.play(kClickSound, 1.0f);
            audio.play(kWindowSound, 1.0f);
        }
        close();
        return true;
    }
    // With a use still unanswered no new item may be picked up; onItemUseResult clears the flag.
    if (usePending)
    {
        return inside;
    }
    const std::optional<SlotHit> hit = slotAt(Vec2{mouse.x, mouse.y});
    if (!hit)
    {
        return inside;
    }
    mouse.clicked = false;
    const int slot = hit->slot;
    const ItemSlot& place = inventory.slots[static_cast<std::size_t>(slot)];
    if (repairMode)
    {
        if (place.present && showsDurability(itemTypeOf(place.bytes)))
        {
            session.repairItem(static_cast<std::uint8_t>(slot), selfRepairAllowed() ? 1 : 0);
        }
        return true;
    }
    // Slots below kFirstBagSlot are equipment, and only they are subject to the lock and to
    // canTakeOff. A refused click is still claimed, and the item stays where it is.
    if (slot < Inventory::kFirstBagSlot && (equipmentLocked || !canTakeOff(slot, inventory, mapNumber)))
    {
        return true;
    }
    // `place` refers to the slot itself, so its bytes are copied into the hand before removeSlot
    // takes the item out. The source slot is kept with them because later requests and the
    // give-back check need it.
    hand = HeldItem{place.bytes, slot, ItemBoxKind::Inventory};
    removeSlot(slot);
    audio.play(kGetItemSound, 1.0f);
    return true;
}

// Needs a filled `hand`, which is read without a check; handleMouse calls it only then. The
// regions are tested from the outside in: left of the panel, above the bag, the bag's left margin,
// then the cells.
void InventoryWindow::dropFromHand(Vec2 mouse, ServerSession& session, Audio& audio)
{
    const float fx = std::floor(mouse.x);
    const float fy = std::floor(mouse.y);
    const float x0 = panelLeft();
    const int type = itemTypeOf(hand->bytes);
    const bool jewel = (itemKindFlags(type) & 1) != 0;
    const auto giveBack = [&]
    {
        returnHeldItem();
        audio.play(kGetItemSound, 1.0f);
    };
    if (fx < x0)
    {
        dropHeldItem(session, audio);
        return;
    }
    if (fy < kBagTop)
    {
        int slot = equipmentSlotAt(mouse);
        const ItemDefinition* definition = tables.items.find(type);
        // The definition is tested before it is dereferenced for decodeItem, so an unknown item
        // type takes the else branch and goes back to its place.
        if (slot >= 0 && definition != nullptr &&
            canEquip(decodeItem(hand->bytes, *definition, inventory.clientInfo()), slot, inventory, heroStats,
                     mapNumber))
        {
            // Weapons go into the right hand first.
            if (slot == 1 && type < kOneHandedBelow && !inventory.slots[0].present)
            {
                slot = 0;
            }
            sendMove(session, ItemBoxKind::Inventory, slot);
        }
        else
        {
            // A jewel goes on bag items only: said, so that a stone put back does not look like a lost click.
            if (jewel && slot >= 0 && inventory.slots[static_cast<std::size_t>(slot)].present)
            {
                noteJewel(kJewelOnBagItem);
            }
            giveBack();
        }
        return;
    }
    if (fx < x0 + kBagInset)
    {
        giveBack();
        return;
    }
    const ItemSize size = tables.items.size(type);
    const GridCell cell = placementCell(mouse.x, mouse.y, x0 + kBagInset, kBagTop, size.width, size.height);
    const auto dropIntoBag = [&](int slot)
    {
        // Dropping an item on the very slot it came from needs no request, so it is put back
        // locally. The box kind is compared too, since a slot number from another box can have the
        // same value.
        if (slot == hand->sourceSlot && hand->sourceKind == ItemBoxKind::Inventory)
        {
            giveBack();
        }
        else
        {
            sendMove(session, ItemBoxKind::Inventory, slot);
        }
    };
    // An empty place is tried first, then a stack, then a jewel's target; what matches none of
    // them goes back. Cells are numbered row by row after the equipment: column 3 of row 2 is
    // kFirstBagSlot + 2 * kBagColumns + 3.
    if (inventory.fits(type, cell.column, cell.row, std::nullopt))
    {
        dropIntoBag(Inventory::kFirstBagSlot + cell.row * Inventory::kBagColumns + cell.column);
        return;
    }
    if (const std::optional<int> stack = findStackTarget(inventory, hand->bytes, cell.column, cell.row, stackRules))
    {
        dropIntoBag(*stack);
        return;
    }
    const std::optional<int> owner = inventory.ownerAt(cell.column, cell.row);
    const ItemStats* target = owner ? inventory.item(*owner) : nullptr;
    if (jewel && target != nullptr)
    {
        // A jewel the client does not use goes back with the reason; the server would say its own.
        if (hand->sourceKind != ItemBoxKind::Inventory)
        {
            noteJewel(kJewelFromBag);
            giveBack();
            return;
        }
        if (!canApplyJewel(type, target->type, target->level, inventory.clientInfo()))
        {
            // Both texts refuse the use; the one chosen depends on whether this jewel has a level
            // limit that noteJewel can fill in.
            noteJewel(jewelLevelLimit(type) ? kJewelBelowLevel : kJewelOnGear);
            giveBack();
            return;
        }
        // The jewel stays in the hand until the server answers the use.
        if (otherWindow == 2 || trading)
        {
            messages.push_back(kTextNotNow);
        }
        else if (!usePending)
        {
            // The flag keeps a second click from sending the same use again, and `jewelInUse`
            // records which item the pending answer concerns.
            usePending = true;
            jewelInUse = hand;
            session.useItem(static_cast<std::uint8_t>(hand->sourceSlot), static_cast<std::uint8_t>(*owner));
        }
        return;
    }
    giveBack();
}

void InventoryWindow::noteJewel(std::string_view format)
{
    const int type = itemTypeOf(hand->bytes);
    const ItemDefinition* definition = tables.items.find(type);
    const std::string name = definition != nullptr ? definition->name : std::string();
    // A jewel without a limit is passed as "0", so the format always receives two values.
    const std::string limit = std::to_string(jewelLevelLimit(type).value_or(0));
    notes.push_back(formatStrings(format, {name, limit}));
}

void InventoryWindow::dropHeldItem(ServerSession& session, Audio& audio)
{
    if (!hand)
    {
        return;
    }
    if (hasSpecialTrait(hand->bytes))
    {
        messages.push_back(kTextNotOnGround);
        returnHeldItem();
        audio.play(kGetItemSound, 1.0f);
        return;
    }
    // Only inventory items go to the ground.
    if (trading || hand->sourceKind != ItemBoxKind::Inventory)
    {
        returnHeldItem();
        audio.play(kGetItemSound, 1.0f);
        return;
    }
    // With no ground cell under the mouse nothing is sent and the item stays in the hand, so the
    // player can click again.
    if (!groundCell)
    {
        return;
    }
    session.dropItem(static_cast<std::uint8_t>(groundCell->x), static_cast<std::uint8_t>(groundCell->y),
                     static_cast<std::uint8_t>(hand->sourceSlot));
    // `hand` is deliberately left filled here: the request has only been sent, and the item is
    // still shown as held.
    dropPending = true;
}

bool InventoryWindow::handleRightClick(Vec2 mouse, ServerSession& session, Audio& audio)
{
    if (!isOpen)
    {
        return false;
    }
    const float fx = std::floor(mouse.x);
    const float fy = std::floor(mouse.y);
    const float x0 = panelLeft();
    // The claimed area runs to the screen's edges at 640 and 480, and clicks inside it return true
    // even when nothing happens, so they do not reach the world behind.
    if (fx < x0 || fx >= 640.0f || fy < 0.0f || fy >= 480.0f)
    {
        return false;
    }
    if (fy >= kRightClickBottom || usePending || waiting || dropPending || hand)
    {
        return true;
    }
    // The item has left its slot; it waits in the hand for the move's answer.
    const auto holdAndMove = [&](int slot, const ItemBytes& bytes, std::uint8_t target)
    {
        hand = HeldItem{bytes, slot, ItemBoxKind::Inventory};
        equipmentChanged = true;
        audio.play(kGetItemSound, 1.0f);
        session.moveItem(static_cast<std::uint8_t>(ItemBoxKind::Inventory), static_cast<std::uint8_t>(slot), bytes,
                         static_cast<std::uint8_t>(ItemBoxKind::Inventory), target);
        waiting = true;
    };
    if (fy < kBagTop)
    {
        const int slot = equipmentSlotAt(mouse);
        if (slot >= 0 && inventory.slots[static_cast<std::size_t>(slot)].present && !equipmentLocked &&
            canTakeOff(slot, inventory, mapNumber))
        {
            // Copied before removeSlot, as the slot no longer holds the item when the move request
            // needs its bytes.
            const ItemBytes bytes = inventory.slots[static_cast<std::size_t>(slot)].bytes;
            removeSlot(slot);
            const std::optional<int> target = findBagPlaceFor(inventory, itemTypeOf(bytes));
            // Without a free place the request still goes out, with 255 as the target slot.
            holdAndMove(slot, bytes, target ? static_cast<std::uint8_t>(*target) : kBagFull);
        }
        return true;
    }
    if (fx < x0 + kBagInset)
    {
        return true;
    }
    // The casts cut toward zero, which is only right because positions above or left of the bag
    // have already returned. With the panel at 450 and 20-unit cells, x = 507 gives 42 / 20,
    // column 2.
    const std::optional<int> owner =
        inventory.ownerAt(static_cast<int>((fx - x0 - kBagInset) / kCell), static_cast<int>((fy - kBagTop) / kCell));
    const ItemStats* item = owner ? inventory.item(*owner) : nullptr;
    const ItemDefinition* definition = item != nullptr ? tables.items.find(item->type) : nullptr;
    if (definition == nullptr)
    {
        return true;
    }
    const int slot = *owner;
    switch (item->useKind(*definition, heroStats))
    {
    case 0:
        if (item->type == kScrollType && equipmentLocked)
        {
            break;
        }
        if (otherWindow == 2 || trading)
        {
            messages.push_back(kTextNotNow);
        }
        else
        {
            useItem(slot, session, audio);
        }
        break;
    case 1:
        if (item->type == kLockedScrollType)
        {
            // takeItemUseRequest reads -1 as a plain message and other values as the slot to ask
            // about.
            useRequest = -1;
        }
        break;
    case 2:
        useRequest = slot;
        break;
    case 3:
        session.sendEventTicketQuery(item->type == kFirstTicketType ? 1 : 2, static_cast<std::uint8_t>(item->level));
        break;
    default:
    {
        // The hook gets the first say; when it returns true, neither equipping nor stacking is
        // tried.
        if (rightClickHook && rightClickHook(slot))
        {
            break;
        }
        // The target is worked out while the item is still in its slot, because `item` points into
        // the inventory and must not be used after removeSlot.
        if (const std::optional<int> equip =
                equipTarget(*item, inventory, heroStats, mapNumber, inventory.clientInfo()))
        {
            const ItemBytes bytes = inventory.slots[static_cast<std::size_t>(slot)].bytes;
            removeSlot(slot);
            holdAndMove(slot, bytes, static_cast<std::uint8_t>(*equip));
            break;
        }
        if (stackValue(stackRules, item->type, item->level) == 0)
        {
            break;
        }
        if (trading || otherWindow == 2 || (otherWindow == 4 && !chaosMixing))
        {
            messages.push_back(kTextNotNow);
        }
        else
        {
            session.sendItemAction2B(static_cast<std::uint8_t>(slot), 1);
        }
        break;
    }
    }
    return true;
}

} // namespace zq
