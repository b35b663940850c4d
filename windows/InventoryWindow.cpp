// The inventory window's state: opening and closing, the hand protocol with the server, the item session
// events and the quick-use keys.
#include "windows/InventoryWindow.hpp"

#include "core/Audio.hpp"
#include "data/GameData.hpp"
#include "graphics/TextureCache.hpp"
#include "net/ItemRequests.hpp"
#include "net/ServerSession.hpp"
#include "windows/InventoryWindowParts.hpp"
#include "windows/WindowSounds.hpp"

#include <string_view>

namespace zq
{

// The window hands its box kinds to the move request as these bytes.
static_assert(static_cast<std::uint8_t>(ItemBoxKind::Inventory) == ItemPlace::kInventory);
static_assert(static_cast<std::uint8_t>(ItemBoxKind::TradeBox) == ItemPlace::kTradeBox);
static_assert(static_cast<std::uint8_t>(ItemBoxKind::Vault) == ItemPlace::kVault);
static_assert(static_cast<std::uint8_t>(ItemBoxKind::ChaosMixBox) == ItemPlace::kMixBox);

namespace
{

// Quick-use keys are stored as offsets from this item index, one byte per key.
constexpr int kFirstQuickUseItem = 448;

// The position of a path here is the index of its texture in the window's array, so the order must
// not change on its own.
constexpr std::array<std::string_view, InventoryWindow::kTextureCount> kInventoryTexturePaths{
    "Interface/Item_Back01.jpg", "Interface/Item_Back02.jpg",   "Interface/Item_Fairy.jpg",
    "Interface/Item_Wing.jpg",   "Interface/Item_Cap.jpg",      "Interface/Item_Upper.jpg",
    "Interface/Item_Lower.jpg",  "Interface/Item_Weapon01.jpg", "Interface/Item_Weapon02.jpg",
    "Interface/Item_Gloves.jpg", "Interface/Item_Boots.jpg",    "Interface/Item_NeckLace.jpg",
    "Interface/Item_Ring.jpg",   "Interface/Item_box.jpg",      "Interface/InventoryBox2.jpg",
    "Interface/Item_Money.jpg",  "Interface/exit_01.jpg",       "Interface/repair_01.jpg",
    "Interface/FontTest.tga",    "Interface/repair_02.jpg",
};

// Checked before a slot number is cast to an unsigned index, since a negative one would turn into
// a huge index.
bool validSlot(int slot)
{
    return slot >= 0 && slot < Inventory::kSlotCount;
}

} // namespace

// The inventory is built from tables.items, so tables has to be declared before inventory in the
// class: members are initialised in the order of declaration. The data, models and library are
// kept as pointers and must outlive the window.
InventoryWindow::InventoryWindow(TextureCache& textureCache, const GameData& data, PlayerModels& models,
                                 ModelLibrary& library)
    : gameData(&data), playerModels(&models), modelLibrary(&library), tables(makeGameTables(data)),
      inventory(tables.items, &data)
{
    for (std::size_t i = 0; i < kInventoryTexturePaths.size(); ++i)
    {
        textures[i] = textureCache.get(kInventoryTexturePaths[i], false);
    }
}

void InventoryWindow::setHeroStats(const HeroProfile& hero, int map)
{
    heroStats = hero;
    mapNumber = map;
}

// Opening an open window does nothing, so the sounds are not played again.
void InventoryWindow::open(Audio& audio, bool withSound)
{
    if (isOpen)
    {
        return;
    }
    isOpen = true;
    if (withSound)
    {
        audio.play(kClickSound, 1.0f);
        audio.play(kWindowSound, 1.0f);
    }
}

void InventoryWindow::toggle(Audio& audio)
{
    if (isOpen)
    {
        close();
        return;
    }
    isOpen = true;
    audio.play(kClickSound, 1.0f);
    audio.play(kWindowSound, 1.0f);
}

// Also leaves repair mode, so the window does not reopen in it.
void InventoryWindow::close()
{
    isOpen = false;
    repairMode = false;
    // With a move or drop still unanswered the item stays in the hand, because the answer decides
    // where it goes: onItemMoved, finishMove or onDropAnswer settles it later. Returning it now
    // could leave it in its old slot after the server had moved it.
    if (hand && !waiting && !dropPending)
    {
        returnSoundPending = true;
        returnHeldItem();
    }
}

// Replaces whatever the hand holds, so the caller must make sure that it is empty. Kind and slot
// are kept as the place to which a refused move returns the item.
void InventoryWindow::hold(const ItemBytes& bytes, ItemBoxKind kind, int slot, Audio& audio)
{
    hand = HeldItem{bytes, slot, kind};
    audio.play(kGetItemSound, 1.0f);
}

void InventoryWindow::pickUp(int slot, Audio& audio)
{
    // A second pick-up would overwrite the held item, which has already left its slot.
    if (hand || !validSlot(slot) || !inventory.slots[static_cast<std::size_t>(slot)].present)
    {
        return;
    }
    // The bytes are copied before take empties the slot; from here on the hand has the window's
    // copy of the item.
    hand = HeldItem{inventory.slots[static_cast<std::size_t>(slot)].bytes, slot, ItemBoxKind::Inventory};
    inventory.take(slot);
    audio.play(kGetItemSound, 1.0f);
}

// Asks the server for the move and changes no slot itself. The item stays in the hand, with
// waiting set, until onItemMoved or finishMove brings the outcome.
void InventoryWindow::sendMove(ServerSession& session, ItemBoxKind destKind, int destSlot)
{
    if (!hand)
    {
        return;
    }
    // From a locked vault nothing is sent: the target slot is remembered, and waiting stays false
    // because no answer is due.
    if (vaultLocked && hand->sourceKind == ItemBoxKind::Vault && destKind == ItemBoxKind::Inventory)
    {
        deferredMoveSlot = destSlot;
        return;
    }
    session.moveItem(static_cast<std::uint8_t>(hand->sourceKind), static_cast<std::uint8_t>(hand->sourceSlot),
                     hand->bytes, static_cast<std::uint8_t>(destKind), static_cast<std::uint8_t>(destSlot));
    waiting = true;
    // Moves into the inventory note the box the item came from, which takeReturnSource hands out
    // once.
    if (destKind == ItemBoxKind::Inventory)
    {
        returnSource = hand->sourceKind;
    }
}

// Moves an item without the mouse by passing it through the hand, so the answer is handled like
// that to a dragged item and a refusal puts it back into sourceSlot. It needs an empty hand and no
// move under way. True means that the request was sent, not that the server agreed.
bool InventoryWindow::equipFromBag(int sourceSlot, int targetSlot, ServerSession& session)
{
    if (hand || waiting || !validSlot(sourceSlot) || !validSlot(targetSlot) ||
        !inventory.slots[static_cast<std::size_t>(sourceSlot)].present)
    {
        return false;
    }
    hand = HeldItem{inventory.slots[static_cast<std::size_t>(sourceSlot)].bytes, sourceSlot, ItemBoxKind::Inventory};
    removeSlot(sourceSlot);
    sendMove(session, ItemBoxKind::Inventory, targetSlot);
    return true;
}

// Undoes a pick-up. An item from the inventory goes straight back to its slot; one from another
// box is left in itemToReturn, where takeItemToReturn collects it, since this window does not hold
// that box's contents.
void InventoryWindow::returnHeldItem()
{
    jewelInUse.reset();
    if (!hand)
    {
        return;
    }
    if (hand->sourceKind != ItemBoxKind::Inventory)
    {
        itemToReturn = hand;
    }
    else
    {
        putSlot(hand->sourceSlot, hand->bytes);
    }
    hand.reset();
}

// Empties the hand without putting the item back anywhere, for an item that is no longer to be
// returned. Pending drops and uses are left as they are, unlike in resetHand.
void InventoryWindow::forgetHeldItem()
{
    jewelInUse.reset();
    hand.reset();
    waiting = false;
}

// Ends a move when just its success is known. Success empties the hand and writes no destination
// slot; failure sends the item back to where it came from.
void InventoryWindow::finishMove(bool success)
{
    waiting = false;
    jewelInUse.reset();
    if (success)
    {
        hand.reset();
    }
    else if (hand)
    {
        returnSoundPending = true;
        returnHeldItem();
    }
}

// Clears the hand and all pending requests. An item from another box is handed back through
// itemToReturn, but one from the inventory is not put back: setContents calls this after emptying
// the inventory, whose slots are then filled from the records.
void InventoryWindow::resetHand()
{
    if (hand && hand->sourceKind != ItemBoxKind::Inventory)
    {
        itemToReturn = hand;
    }
    hand.reset();
    jewelInUse.reset();
    waiting = false;
    dropPending = false;
    usePending = false;
}

// Like the other take methods below, hands out the stored value and clears it in one step, so an
// event is reported once.
std::optional<HeldItem> InventoryWindow::takeItemToReturn()
{
    return std::exchange(itemToReturn, std::nullopt);
}

std::optional<ItemBoxKind> InventoryWindow::takeReturnSource()
{
    return std::exchange(returnSource, std::nullopt);
}

bool InventoryWindow::takeEquipmentChanged()
{
    return std::exchange(equipmentChanged, false);
}

std::vector<std::int32_t> InventoryWindow::takeMessages()
{
    return std::exchange(messages, {});
}

std::vector<std::string> InventoryWindow::takeNotes()
{
    return std::exchange(notes, {});
}

// Finds a bag cell where the item fits and returns the screen position of the item's centre there,
// not of the cell's corner. None means that the bag has no room for its size.
std::optional<Vec2> InventoryWindow::freePlace(int itemIndex) const
{
    const std::optional<GridCell> cell =
        findFreeGridPlace(Inventory::kBagColumns, Inventory::kBagRows,
                          [&](int column, int row) { return inventory.fits(itemIndex, column, row, std::nullopt); });
    if (!cell)
    {
        return std::nullopt;
    }
    const ItemSize size = tables.items.size(itemIndex);
    return gridItemCenter(Vec2{panelLeft() + 15.0f, 200.0f}, *cell, size.width, size.height);
}

// Replaces the whole inventory. The old contents and the hand must go before the records are
// stored, or leftovers would mix with the new items. The equipment flag is raised once at the end,
// even for an empty list, since that too can leave the hero without equipment.
void InventoryWindow::setContents(std::span<const SlotItem> records)
{
    inventory.clear();
    resetHand();
    for (const SlotItem& record : records)
    {
        inventory.put(record.slot, record.bytes);
    }
    equipmentChanged = true;
}

void InventoryWindow::setHotkeyItems(std::span<const std::uint8_t, 3> bytes)
{
    for (std::size_t i = 0; i < quickUseItems.size(); ++i)
    {
        // A byte of 5 becomes item 453; hotkeyBytes does the reverse.
        quickUseItems[i] = bytes[i] + kFirstQuickUseItem;
    }
}

// Settles a move with the server's answer. The bytes stored are those of the answer, not those in
// the hand, so changes the server made to the item are kept.
void InventoryWindow::onItemMoved(int destKind, int destSlot, const ItemBytes& bytes, Audio& audio)
{
    waiting = false;
    jewelInUse.reset();
    // 255 in place of a box kind means that the move was refused, and the item goes back to its
    // source.
    if (destKind == 255)
    {
        returnHeldItem();
    }
    else
    {
        hand.reset();
        // For the other boxes emptying the hand is all that happens here; their contents are not
        // kept in this window.
        if (destKind == static_cast<int>(ItemBoxKind::Inventory))
        {
            putSlot(destSlot, bytes);
        }
    }
    audio.play(kGetItemSound, 1.0f);
}

void InventoryWindow::setSlotBytes(int slot, const ItemBytes& bytes)
{
    if (validSlot(slot))
    {
        putSlot(slot, bytes);
    }
}

void InventoryWindow::onDropAnswer(int result, int slot)
{
    dropPending = false;
    // Result 0 is a refusal, so the item returns from the hand to its source. With any other
    // result the slot is cleared and the hand emptied.
    if (result == 0)
    {
        if (hand)
        {
            returnSoundPending = true;
            returnHeldItem();
        }
        return;
    }
    removeSlot(slot);
    hand.reset();
}

void InventoryWindow::onItemDeleted(int slot, bool clearUse)
{
    // 255 stands for no slot, yet clearUse below still applies, so an answer can end a pending use
    // without removing an item.
    if (slot != 255)
    {
        removeSlot(slot);
    }
    if (clearUse)
    {
        usePending = false;
    }
}

// Changes byte 2, the durability, in a copy and stores the item again through the inventory. It
// does not go through putSlot, so wear on equipped items does not raise equipmentChanged. An empty
// slot is left alone, but clearUse still takes effect.
void InventoryWindow::onDurability(int slot, int durability, bool clearUse)
{
    if (validSlot(slot) && inventory.slots[static_cast<std::size_t>(slot)].present)
    {
        ItemBytes bytes = inventory.slots[static_cast<std::size_t>(slot)].bytes;
        bytes[2] = static_cast<std::uint8_t>(durability);
        inventory.put(slot, bytes);
    }
    if (clearUse)
    {
        usePending = false;
    }
}

// Stores an item the server gives. The hand is emptied just when it equals jewelInUse; with no
// jewel in use the comparison is false, so a held item stays.
void InventoryWindow::placeItem(int slot, const ItemBytes& bytes)
{
    // The server's item is the answer to a jewel applied from the hand, which it consumed; any other held item is
    // still the hero's and stays in the hand.
    if (hand && hand == jewelInUse)
    {
        hand.reset();
    }
    jewelInUse.reset();
    if (validSlot(slot))
    {
        putSlot(slot, bytes);
    }
}

void InventoryWindow::onUseDone()
{
    // Refused, the jewel stays in the hand as the hero's: an item given later answers nothing of it.
    usePending = false;
    jewelInUse.reset();
}

bool InventoryWindow::setSlot(int slot, const ItemBytes& bytes)
{
    return putSlot(slot, bytes);
}

// Sends one use at a time: usePending blocks further ones until onUseDone, or a deletion or
// durability answer with clearUse, lifts it. The item is not removed here; that waits for the
// server's answer.
bool InventoryWindow::useItem(int slot, ServerSession& session, Audio& audio)
{
    if (usePending || !validSlot(slot) || !inventory.slots[static_cast<std::size_t>(slot)].present)
    {
        return false;
    }
    usePending = true;
    session.useItem(static_cast<std::uint8_t>(slot), 0);
    if (const auto sound = consumeSound(itemTypeOf(inventory.slots[static_cast<std::size_t>(slot)].bytes)))
    {
        audio.play(*sound, 1.0f);
    }
    return true;
}

// True means that the key found an item, even if the use was then blocked by a message or by a use
// still pending. False means that nothing in the inventory suits the key.
bool InventoryWindow::useHotkeyItem(int key, ServerSession& session, Audio& audio)
{
    const std::optional<int> slot = findPotionForQuickSlot(inventory, key, quickUseItems, equipmentLocked);
    if (!slot)
    {
        return false;
    }
    if (otherWindow == 2 || trading)
    {
        messages.push_back(kTextNotNow);
    }
    else
    {
        useItem(*slot, session, audio);
    }
    return true;
}

std::optional<int> InventoryWindow::itemTypeAt(Vec2 mouse) const
{
    if (!isOpen)
    {
        return std::nullopt;
    }
    const std::optional<SlotHit> hit = slotAt(mouse);
    if (!hit)
    {
        return std::nullopt;
    }
    return itemTypeOf(inventory.slots[static_cast<std::size_t>(hit->slot)].bytes);
}

// Three outcomes: none for a key outside 0 to 2 or no item under the mouse, false for an item the
// key cannot take, true once it is assigned.
std::optional<bool> InventoryWindow::assignHotkey(Vec2 mouse, int key)
{
    if (key < 0 || key > 2)
    {
        return std::nullopt;
    }
    const std::optional<int> type = itemTypeAt(mouse);
    if (!type)
    {
        return std::nullopt;
    }
    return setQuickUseItem(key, *type);
}

// Accepts indices 448 to 703, as 703 - 448 = 255 is the largest offset a byte holds, and of those
// just the types a key can use. A refused call leaves the key's old item in place.
bool InventoryWindow::setQuickUseItem(int key, int itemIndex)
{
    // The keys are saved as one byte each above the first quick-use item: an index the byte cannot hold would come
    // back from a save as another item, and the key would then mean something else. A key set to an item it does not
    // use (a jewel, a ticket) would use its default potion in its stead.
    if (key < 0 || key > 2 || itemIndex < kFirstQuickUseItem || itemIndex - kFirstQuickUseItem > 0xff ||
        !keyUsesItemType(itemIndex))
    {
        return false;
    }
    quickUseItems[static_cast<std::size_t>(key)] = itemIndex;
    return true;
}

int InventoryWindow::hotkeyItemCount(int key) const
{
    return countQuickSlotPotions(inventory, key, quickUseItems);
}

std::array<std::uint8_t, 3> InventoryWindow::hotkeyBytes() const
{
    std::array<std::uint8_t, 3> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        // Item 453 is written as 5. The range check in setQuickUseItem is what keeps this cast
        // from losing bits.
        bytes[i] = static_cast<std::uint8_t>(quickUseItems[i] - kFirstQuickUseItem);
    }
    return bytes;
}

// Needs level 50 and no competing window: another window, a trade or the archer's window each rule
// it out.
bool InventoryWindow::selfRepairAllowed() const
{
    return heroStats.level >= 50 && otherWindow == 0 && !trading && !archerOpen;
}

// Returns 0 outside repair mode, 1 in repair mode with nothing to repair under the mouse, and 2
// over a worn item.
int InventoryWindow::repairCursor(Vec2 mouse) const
{
    if (!repairMode)
    {
        return 0;
    }
    if (!isOpen)
    {
        return 1;
    }
    const std::optional<SlotHit> hit = slotAt(mouse);
    if (!hit)
    {
        return 1;
    }
    const ItemStats* item = inventory.item(hit->slot);
    // A slot without an item gives no definition either, so the single null check below covers
    // both cases.
    const ItemDefinition* definition = item != nullptr ? tables.items.find(item->type) : nullptr;
    if (definition != nullptr && showsDurability(item->type) && item->durability < item->maxDurability(*definition))
    {
        return 2;
    }
    return 1;
}

// Stores an item and raises equipmentChanged when the slot lies before the bag, where the
// equipment slots are. A failed store raises nothing.
bool InventoryWindow::putSlot(int slot, const ItemBytes& bytes)
{
    const bool stored = inventory.put(slot, bytes);
    if (stored && slot < Inventory::kFirstBagSlot)
    {
        equipmentChanged = true;
    }
    return stored;
}

// The counterpart of putSlot: the flag is raised just when an item really left an equipment slot.
void InventoryWindow::removeSlot(int slot)
{
    const std::optional<int> removed = inventory.take(slot);
    if (removed && slot < Inventory::kFirstBagSlot)
    {
        equipmentChanged = true;
    }
}

// Falls back to default prices while no shop has set its own. The default object is static, so the
// returned reference stays valid after the call.
const ItemPrices& InventoryWindow::prices() const
{
    static const ItemPrices kDefaultPrices;
    return shopPrices != nullptr ? *shopPrices : kDefaultPrices;
}

} // namespace zq
