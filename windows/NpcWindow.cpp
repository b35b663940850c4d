// The NPC window: a shop with selling and repairs, or the vault with money and PIN; its cells, clicks and requests.
#include "windows/NpcWindow.hpp"

#include "core/Audio.hpp"
#include "core/Constants.hpp"
#include "core/Input.hpp"
#include "data/GameData.hpp"
#include "data/ItemRules.hpp"
#include "data/TextFormat.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/ItemBoxCells.hpp"
#include "windows/ItemModels.hpp"
#include "windows/ItemTooltip.hpp"
#include "windows/WindowDrawing.hpp"
#include "windows/WindowRanges.hpp"
#include "windows/WindowSounds.hpp"
#include "windows/WindowStyle.hpp"
#include "windows/WindowTexts.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace zq
{

namespace
{

// Runs and draws the window an NPC opens, where mode 1 is the shop, mode 2 the vault and 0 means
// closed. The mouse handlers and dialogs turn clicks into session requests, and applyNpcEvent
// later applies the server's answers to this window and the inventory. The item on the pointer
// lives in InventoryWindow::hand, which both windows share, with `waiting` set while a request for
// it is out. A withdrawal from a locked vault is parked in pendingWithdrawal until vault event 12
// releases it or a refusal drops it. Drawing is split into the panel, the item models and the
// overlay with counts, tooltips and dialogs.
constexpr std::array<std::string_view, NpcWindow::kTextureCount> kNpcTexturePaths{
    "Interface/Item_Back01.jpg",   "Interface/Item_Back02.jpg", "Interface/Item_box.jpg",
    "Interface/InventoryBox2.jpg", "Interface/Item_Money.jpg",  "Interface/buy_01.jpg",
    "Interface/buy_02.jpg",        "Interface/sell_01.jpg",     "Interface/repair_01.jpg",
    "Interface/repair_02.jpg",     "Interface/Money_01.jpg",    "Interface/Money_02.jpg",
    "Interface/lock_01.jpg",       "Interface/lock_02.jpg",     "Interface/lock_03.jpg",
    "Interface/lock_04.jpg",       "Interface/Message_box.jpg", "Interface/Message_box1.jpg",
    "Interface/Message_box2.jpg",  "Interface/ok.jpg",          "Interface/ok2.jpg",
    "Interface/cancel.jpg",        "Interface/cancel2.jpg",     "Interface/FontTest.tga",
};

// The top left of the first cell, 15 right of the panel's edge at 260. Hit tests, drops, cell
// drawing, models and stack counts all measure from this corner, so they move together.
constexpr float kNpcBoxLeft = 275.0f;
constexpr float kNpcBoxTop = 50.0f;
constexpr int kNpcColumns = ItemGrid120::kColumns;
// Left edges of three buttons 24 wide. The index carries the meaning: 0 deposits, 1 withdraws and
// 2 opens the PIN pad, and the hint texts in prepareOverlay follow the same order.
constexpr std::array<float, 3> kVaultButtons{286.0f, 336.0f, 386.0f};

// The money dialog's OK button, beside its field.
bool overMoneyOk(const UiMouse& mouse)
{
    // The same 40 by 21 rectangle at y 98 that prepareOverlay draws; change both together or the
    // button will light and react in different places.
    return inHalfOpen(mouse.x, constants::kMoneyOkLeft, constants::kMoneyOkLeft + 40.0f) &&
           inHalfOpen(mouse.y, 98.0f, 119.0f);
}

// The filter given to amountField. confirmMoney relies on it, together with the ten-character
// limit, to parse the text without checking for a sign, a space or an overflow.
bool isDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

} // namespace

// Keeps pointers to the game data and prices, and the box gets a span over data.items, so these
// objects must outlive the window and the item list must not be reallocated.
NpcWindow::NpcWindow(TextureCache& textureCache, const GameData& data, const ItemPrices& itemPrices)
    : gameData(&data), prices(&itemPrices), box(ItemDefinitions(std::span<const ItemDefinition>(data.items)), &data),
      pad(textureCache, data), amountField(10, false, isDigit)
{
    textures.reserve(kTextureCount);
    // Textures are later picked by number, such as textures[4] for the money line, so a texture's
    // place in the path table is its index; a new path inserted in the middle would shift those
    // after it.
    for (const std::string_view path : kNpcTexturePaths)
    {
        textures.push_back(textureCache.get(path, false));
    }
}

// Drops what an earlier visit left behind: the pending purchase, the PIN state and the waiting
// withdrawal. The box starts empty and is filled by a later ItemList event. vaultMoney and
// vaultMoneyKnown are kept.
void NpcWindow::open(int newMode, bool repairs)
{
    currentMode = newMode;
    // Repairs belong to the shop, so the flag is ignored for the vault even if the caller passes
    // true.
    canRepair = newMode == 1 && repairs;
    buyPending = false;
    locked = false;
    unlocked = false;
    pendingWithdrawal.reset();
    pad.purpose = 0;
    box.clear();
}

// Resets what open resets and also shuts the money and sell dialogs, so dialogOpen is false
// afterwards. The held item is not touched here; the VaultClosed event closes the inventory right
// after this call.
void NpcWindow::close()
{
    currentMode = 0;
    canRepair = false;
    buyPending = false;
    locked = false;
    unlocked = false;
    pendingWithdrawal.reset();
    pad.purpose = 0;
    moneyDialogOpen = false;
    sellConfirmOpen = false;
    box.clear();
}

void NpcWindow::setContents(std::span<const InventorySlot> records)
{
    // The list replaces the whole box. Without the clear, items gone from the server's list would
    // stay on show.
    box.clear();
    for (const InventorySlot& record : records)
    {
        box.put(record.slot, record.item);
    }
}

// While this is true, slotUnder and freePlace report nothing and prepareOverlay shows no item
// tooltip, so the box behind a dialog stays passive.
bool NpcWindow::dialogOpen() const
{
    return moneyDialogOpen || sellConfirmOpen || pad.purpose != 0;
}

std::optional<std::string> NpcWindow::takeMessage()
{
    std::optional<std::string> taken = std::move(message);
    // A moved-from optional still counts as holding a value, so without the reset the next call
    // would hand out a second, hollow message.
    message.reset();
    return taken;
}

void NpcWindow::setMessage(int textId)
{
    // Holds one message at a time: a second one set before takeMessage collects the first replaces
    // it.
    message = gameData->text(textId);
}

std::optional<NpcItemHit> NpcWindow::itemUnderMouse(const UiMouse& mouse, const InventoryWindow& inventory) const
{
    // A full hand means the pointer is placing an item, not choosing one, so nothing is reported
    // as hovered.
    if (currentMode == 0 || inventory.hand)
    {
        return std::nullopt;
    }
    const float x = std::floor(mouse.x);
    const float y = std::floor(mouse.y);
    // Must come before the division: the cast to int truncates toward zero, so a pointer half a
    // cell left of the box would give -0.5, become column 0 and hit an item it is not over.
    if (x < kNpcBoxLeft || y < kNpcBoxTop)
    {
        return std::nullopt;
    }
    const auto column = static_cast<int>((x - kNpcBoxLeft) / kCell);
    const auto row = static_cast<int>((y - kNpcBoxTop) / kCell);
    // An item may cover several cells. The slot returned is the one the item is stored under,
    // which can differ from the cell below the pointer.
    const std::optional<int> slot = box.ownerAt(column, row);
    if (!slot)
    {
        return std::nullopt;
    }
    const ItemStats* item = box.item(*slot);
    const int width = box.items.size(item != nullptr ? item->type : -1).width;
    // The tooltip anchor: the item's top edge, and its left edge plus 10 for each cell of its
    // width, so an item two cells wide is anchored 20 to the right.
    return NpcItemHit{*slot,
                      kNpcBoxLeft + kCell * static_cast<float>(*slot % kNpcColumns) + 10.0f * static_cast<float>(width),
                      kNpcBoxTop + kCell * static_cast<float>(*slot / kNpcColumns)};
}

ItemBoxCells<15> NpcWindow::cells() const
{
    // Binds the box to its screen corner in one place, so that highlighting, drawing and dropping
    // agree about where a cell lies.
    return {box, kNpcBoxLeft, kNpcBoxTop};
}

std::array<int, ItemGrid120::kSlotCount> NpcWindow::cellStates(const UiMouse& mouse,
                                                               const InventoryWindow& inventory) const
{
    // Only the vault takes a held item; the hovered item lights while the hand is empty.
    if (inventory.hand)
    {
        // A null held item means no landing place is marked. That is the case in the shop, where a
        // dropped item is sold rather than placed, and while an earlier request for the item is
        // still unanswered.
        const HeldItem* held = currentMode == 2 && !inventory.waiting ? &*inventory.hand : nullptr;
        return cells().kinds(mouse, held, true, std::nullopt);
    }
    const std::optional<NpcItemHit> hit = itemUnderMouse(mouse, inventory);
    return cells().kinds(mouse, nullptr, true, hit ? std::optional<int>(hit->slot) : std::nullopt);
}

// Mouse ---------------------------------------------------------------------------------------------------------

bool NpcWindow::handleMouse(UiMouse& mouse, InventoryWindow& inventory, ServerSession& session, Audio& audio)
{
    if (currentMode == 0)
    {
        return false;
    }
    const bool inside = overBoxPanel(mouse);
    if (idleBoxClick(mouse, inventory, inside))
    {
        return inside;
    }
    // The handler runs before the result is combined with `inside`, so a pointer over the panel
    // counts as used even when no button or item was hit.
    const bool used = currentMode == 1   ? handleShopMouse(mouse, inventory, session)
                      : currentMode == 2 ? handleVaultMouse(mouse, inventory, session, audio)
                                         : false;
    return used || inside;
}

bool NpcWindow::handleShopMouse(UiMouse& mouse, InventoryWindow& inventory, ServerSession& session)
{
    const bool buttonRow = inHalfOpen(mouse.y, 365.0f, 389.0f);
    // The repair buttons need an empty hand and a shop that repairs. They are tested before the
    // items, and each consumes the click so nothing later reacts to it again.
    if (canRepair && !inventory.hand && mouse.clicked && buttonRow)
    {
        // Both the button at 285 and the one at 345 flip the mode; prepare draws the two from the
        // same repairMode flag, so they change their look together.
        if (inHalfOpen(mouse.x, 285.0f, 309.0f) || inHalfOpen(mouse.x, 345.0f, 369.0f))
        {
            mouse.clicked = false;
            inventory.repairMode = !inventory.repairMode;
            return true;
        }
        if (inHalfOpen(mouse.x, 375.0f, 399.0f))
        {
            mouse.clicked = false;
            session.repairItem(255, 0);
            return true;
        }
    }
    if (!inventory.hand)
    {
        const std::optional<NpcItemHit> hit = itemUnderMouse(mouse, inventory);
        if (!hit)
        {
            return false;
        }
        mouse.clicked = false;
        // One purchase at a time: buyPending is set with the request and cleared by the BuyAnswer
        // event, so a second quick click sends nothing. In repair mode a click on the shop's goods
        // is swallowed without buying.
        if (!inventory.repairMode && !buyPending)
        {
            session.buyItem(static_cast<std::uint8_t>(hit->slot));
            buyPending = true;
        }
        return true;
    }

    const float x = std::floor(mouse.x);
    const float y = std::floor(mouse.y);
    // The drop area reaches five units past the panel's right edge.
    if (!inHalfOpen(x, 260.0f, 455.0f) || !inHalfOpen(y, 0.0f, 433.0f))
    {
        return false;
    }
    mouse.clicked = false;
    const HeldItem held = *inventory.hand;
    // The cells count as the selling area, down to y 370. An item let go on the title or beside
    // the cells, or one that did not come from the inventory, goes back to where it was taken
    // from.
    const bool inSellingArea = x >= kNpcBoxLeft && y >= kNpcBoxTop && y < 370.0f;
    if (!inSellingArea || held.sourceKind != ItemBoxKind::Inventory)
    {
        inventory.returnHeldItem();
        return true;
    }
    const int type = itemTypeOf(held.bytes);
    if (const ItemDefinition* definition = box.items.find(type))
    {
        // A valuable item is not sold at once. It stays in the hand while the confirmation is
        // open, and handleDialogInput then either sends the sale or returns the item. A type
        // without a definition cannot be decoded and skips this question.
        const ItemStats item = decodeItem(held.bytes, *definition, box.clientInfo());
        if (item.isValuable(box.clientInfo()))
        {
            sellConfirmOpen = true;
            return true;
        }
    }
    // An item that fails this test stays in the hand, though the click is still used up.
    if (isSellable(type))
    {
        session.sellItem(static_cast<std::uint8_t>(held.sourceSlot));
        // The item is not removed here. It stays in the hand, marked as waiting, until the
        // SellAnswer event calls finishMove with the outcome.
        inventory.waiting = true;
    }
    return true;
}

bool NpcWindow::handleVaultMouse(UiMouse& mouse, InventoryWindow& inventory, ServerSession& session, Audio& audio)
{
    // The buttons are tested before the held item, so a click on them is never taken as a drop
    // onto the panel.
    if (mouse.clicked && inHalfOpen(mouse.y, 390.0f, 414.0f))
    {
        for (std::size_t i = 0; i < kVaultButtons.size(); ++i)
        {
            if (!inHalfOpen(mouse.x, kVaultButtons[i], kVaultButtons[i] + 24.0f))
            {
                continue;
            }
            mouse.clicked = false;
            audio.play(kClickSound, 1.0f);
            if (i == 2)
            {
                // The pad's purpose follows the lock state at the moment of the click, so `locked`
                // must already reflect the latest vault event.
                pad.open(locked ? 3 : 4);
            }
            else
            {
                moneyDialogOpen = true;
                // Remembers the direction for confirmMoney, which is the same dialog for both. The
                // field is emptied so the amount of an earlier transfer is not offered again.
                withdrawing = i == 1;
                amountField.setText("");
            }
            return true;
        }
    }

    if (inventory.hand)
    {
        // Returning false outside the panel leaves the click unconsumed, so a vault item can still
        // be dropped elsewhere.
        if (!overBoxPanel(mouse))
        {
            return false;
        }
        cells().drop(mouse, inventory, ItemBoxKind::Vault, true, session, audio);
        return true;
    }

    const std::optional<NpcItemHit> hit = itemUnderMouse(mouse, inventory);
    if (!hit)
    {
        return false;
    }
    mouse.clicked = false;
    if (!inventory.repairMode)
    {
        pickUp(hit->slot, inventory, audio);
    }
    return true;
}

// Serves one dialog per call, in the order PIN pad, money, sale. Each branch returns, so a key or
// click meant for the front dialog does not reach the next one.
void NpcWindow::handleDialogInput(UiMouse& mouse, const Input& input, InventoryWindow& inventory,
                                  ServerSession& session, Audio& audio)
{
    if (pad.purpose != 0)
    {
        std::optional<std::uint32_t> refused;
        pad.handleInput(mouse, session, audio, refused);
        // The pad reports a refusal as a text number, which is turned into the message that
        // takeMessage hands out.
        if (refused)
        {
            setMessage(static_cast<int>(*refused));
        }
        return;
    }
    if (moneyDialogOpen)
    {
        amountField.handleInput(input);
        if (input.pressed[keys::kReturn] || input.pressed[keys::kKeypadEnter] || (mouse.clicked && overMoneyOk(mouse)))
        {
            confirmMoney(inventory, session);
            audio.play(kClickSound, 1.0f);
        }
        else if (input.pressed[keys::kEscape])
        {
            // Escape only clicks: the dialog closes on Enter or its OK alone.
            audio.play(kClickSound, 1.0f);
        }
        // Cleared for a click anywhere, not just on the OK button, so the cells and buttons behind
        // the dialog do not react to it.
        mouse.clicked = false;
        return;
    }
    if (sellConfirmOpen)
    {
        // Saved first because the click is consumed on the next line whatever it hit, while the
        // button tests below still need it.
        const bool clicked = mouse.clicked;
        mouse.clicked = false;
        const float x = std::floor(mouse.x);
        const float y = std::floor(mouse.y);
        // These edges are inclusive and match the highlight tests in prepareOverlay: OK spans 234
        // to 304 and Cancel 333 to 403. Escape counts as Cancel here, unlike in the money dialog.
        const bool buttonRow = y >= 190.0f && y <= 211.0f;
        const bool ok = clicked && buttonRow && x >= 234.0f && x <= 304.0f;
        const bool cancel = (clicked && buttonRow && x >= 333.0f && x <= 403.0f) || input.pressed[keys::kEscape];
        if (!ok && !cancel)
        {
            return;
        }
        sellConfirmOpen = false;
        audio.play(kClickSound, 1.0f);
        // The hand may have been emptied while the question was open; the dialog then closes with
        // its click and nothing is sent.
        if (!inventory.hand)
        {
            return;
        }
        if (ok)
        {
            session.sellItem(static_cast<std::uint8_t>(inventory.hand->sourceSlot));
            inventory.waiting = true;
        }
        else
        {
            inventory.returnHeldItem();
        }
    }
}

// The vault -----------------------------------------------------------------------------------------------------

void NpcWindow::onItemMoved(int destKind, int destSlot, const ItemBytes& bytes)
{
    // The answer may arrive after the vault was closed or a shop was opened in its place. The mode
    // check keeps a vault item from turning up among the shop's goods.
    if (destKind == static_cast<int>(ItemBoxKind::Vault) && currentMode == 2)
    {
        box.put(destSlot, bytes);
    }
}

void NpcWindow::takeBack(const HeldItem& item)
{
    // Undoes pickUp, which emptied the slot: the item returns to the slot it came from, provided
    // the vault is still the open window.
    if (item.sourceKind == ItemBoxKind::Vault && currentMode == 2)
    {
        box.put(item.sourceSlot, item.bytes);
    }
}

void NpcWindow::pickUp(int slot, InventoryWindow& inventory, Audio& audio)
{
    const ItemBytes* bytes = box.slotBytes(slot);
    if (bytes == nullptr || inventory.hand)
    {
        return;
    }
    // The bytes are copied into the hand before box.take empties the slot they are read from.
    // Nothing is sent to the server yet; that waits for the drop.
    inventory.hand = HeldItem{*bytes, slot, ItemBoxKind::Vault};
    box.take(slot);
    audio.play(kGetItemSound, 1.0f);
}

std::optional<int> NpcWindow::slotUnder(const UiMouse& mouse, const InventoryWindow& inventory) const
{
    // Answers for the vault alone, so the shop's goods are never reported here as items that could
    // be moved.
    if (currentMode != 2 || dialogOpen())
    {
        return std::nullopt;
    }
    const std::optional<NpcItemHit> hit = itemUnderMouse(mouse, inventory);
    if (!hit)
    {
        return std::nullopt;
    }
    return hit->slot;
}

std::optional<std::array<float, 2>> NpcWindow::freePlace(int itemIndex) const
{
    if (currentMode != 2 || dialogOpen())
    {
        return std::nullopt;
    }
    // Finds room for an item of this type and gives the screen centre of that place, measured from
    // the box corner; no value when the box has no room for it.
    const std::optional<Vec2> centre = box.freePlaceCentre(itemIndex, Vec2{kNpcBoxLeft, kNpcBoxTop});
    if (!centre)
    {
        return std::nullopt;
    }
    return std::array<float, 2>{centre->x, centre->y};
}

std::optional<int> NpcWindow::onVaultEvent(int subCode, InventoryWindow& inventory, ServerSession& session)
{
    // `locked` says the vault has a PIN, `unlocked` that it was accepted during this visit. The
    // returned number is the text to show, and no value means the event passes silently.
    switch (subCode)
    {
    case 0:
        locked = false;
        unlocked = false;
        return std::nullopt;
    case 1:
        locked = true;
        unlocked = false;
        return std::nullopt;
    case 10:
        // Each of the refusals 10, 11 and 13 gives up the waiting withdrawal first, so a PIN
        // accepted later cannot release an old request.
        dropRefusedWithdrawal(inventory);
        return 440;
    case 11:
        dropRefusedWithdrawal(inventory);
        return 441;
    case 12:
        // The PIN was accepted, so the withdrawal that opened the pad is sent now. Without a
        // waiting withdrawal the event just records the new state.
        if (locked && !unlocked && pendingWithdrawal)
        {
            const PendingWithdrawal& pending = *pendingWithdrawal;
            if (pending.isMoney)
            {
                session.moveVaultMoney(1, pending.amount);
            }
            else if (inventory.hand && inventory.hand->sourceKind == ItemBoxKind::Vault &&
                     inventory.hand->sourceSlot == pending.sourceSlot && inventory.hand->bytes == pending.itemBytes)
            {
                // Only the very item that waited: another one picked since must not go out under its name.
                session.moveItem(2, static_cast<std::uint8_t>(pending.sourceSlot), pending.itemBytes, 0,
                                 static_cast<std::uint8_t>(pending.targetSlot));
                // Marks the item as under way and notes the vault as its origin, as it is still in
                // the hand when the request goes out.
                inventory.waiting = true;
                inventory.returnSource = ItemBoxKind::Vault;
            }
        }
        // The flags change after the test above, which needs `unlocked` to be still false; set
        // earlier, they would stop the withdrawal from being sent. From here on confirmMoney sends
        // withdrawals directly.
        pendingWithdrawal.reset();
        locked = true;
        unlocked = true;
        return std::nullopt;
    case 13:
        dropRefusedWithdrawal(inventory);
        return 401;
    default:
        return std::nullopt;
    }
}

void NpcWindow::dropRefusedWithdrawal(InventoryWindow& inventory)
{
    // The server keeps a refused withdrawal's item in the vault: the very item that waited goes back to its slot
    // there rather than hang on the pointer as if taken.
    if (pendingWithdrawal && !pendingWithdrawal->isMoney && inventory.hand &&
        inventory.hand->sourceKind == ItemBoxKind::Vault &&
        inventory.hand->sourceSlot == pendingWithdrawal->sourceSlot &&
        inventory.hand->bytes == pendingWithdrawal->itemBytes)
    {
        inventory.returnHeldItem();
        // No Audio is at hand here, so the sound is left as a flag on the inventory.
        inventory.returnSoundPending = true;
    }
    // Cleared even if the hand now holds something else or the request was for money; in those
    // cases there is no item to put back.
    pendingWithdrawal.reset();
}

void NpcWindow::deferItemWithdrawal(int targetSlot, InventoryWindow& inventory)
{
    if (!inventory.hand || inventory.hand->sourceKind != ItemBoxKind::Vault)
    {
        return;
    }
    // Slot and bytes are both stored, so that onVaultEvent can tell whether the hand still holds
    // this very item. The item stays in the hand while the pad is open.
    pendingWithdrawal = PendingWithdrawal{false, inventory.hand->sourceSlot, targetSlot, 0, inventory.hand->bytes};
    pad.open(1);
}

void NpcWindow::confirmMoney(const InventoryWindow& inventory, ServerSession& session)
{
    // Closed before the checks, so a refused amount leaves only the message and the dialog has to
    // be opened again.
    moneyDialogOpen = false;
    std::int64_t amount = 0;
    if (!amountField.text.empty())
    {
        // At most ten digits: always within a signed 64-bit value.
        const std::string& digits = amountField.text;
        std::from_chars(digits.data(), digits.data() + digits.size(), amount);
    }
    // The fixed limit is tested before the balance, so an amount that breaks both rules gets
    // message 424.
    if (amount > kLargestAmount)
    {
        setMessage(424);
        return;
    }
    const std::uint32_t available = withdrawing ? vaultMoney : inventory.money;
    // The 32-bit balance is widened to 64 bits for this comparison. Passing it proves that the
    // amount is no larger than a 32-bit value, so the cast below loses nothing.
    if (available < amount)
    {
        setMessage(423);
        return;
    }
    const auto value = static_cast<std::uint32_t>(amount);
    // Withdrawing from a locked vault needs the PIN once per visit: the amount is parked and the
    // pad opened. Deposits are sent straight away.
    if (withdrawing && currentMode == 2 && locked && !unlocked)
    {
        pendingWithdrawal = PendingWithdrawal{true, 0, 0, value, ItemBytes{}};
        pad.open(1);
        return;
    }
    session.moveVaultMoney(withdrawing ? 1 : 0, value);
}

// Drawing -------------------------------------------------------------------------------------------------------

void NpcWindow::drawMoneyLine(UiCanvas& canvas, float x, float y, int labelText, float labelOffset,
                              std::int64_t amount) const
{
    drawImage(canvas, textures[4], x, y, 113.0f, 18.0f, 0.0f, 0.0f, 0.8828125f, 0.5625f, kWhite, 1);
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    // The label is placed relative to the amount's box and the callers pass negative offsets: x
    // 315 with -35 puts it at 280, left of the box.
    drawBoldText(canvas, fx + labelOffset, fy + 3.0f, gameData->text(labelText), 0xff96dcff, 0xff282828);
    drawBoldText(canvas, fx + 10.0f, fy + 3.0f, withThousands(amount), opaque(moneyColor(amount)), 0xff282828);
}

void NpcWindow::prepare(UiCanvas& canvas, const UiMouse& mouse, const InventoryWindow& inventory)
{
    if (currentMode == 0)
    {
        return;
    }
    // The background comes in two pieces, 256 and 177 high, 433 in total. The texture shares fit
    // images of 256 by 256: 190 / 256 = 0.7421875 and 177 / 256 = 0.69140625.
    drawImage(canvas, textures[0], 260.0f, 0.0f, 190.0f, 256.0f, 0.0f, 0.0f, 0.7421875f, 1.0f, kWhite, 0);
    drawImage(canvas, textures[1], 260.0f, 256.0f, 190.0f, 177.0f, 0.0f, 0.0f, 0.7421875f, 0.69140625f, kWhite, 0);

    // Drawn after the background and before titles and buttons, since later calls cover earlier
    // ones.
    cells().draw(canvas, cellStates(mouse, inventory), textures[2], textures[3]);

    if (currentMode == 1)
    {
        drawWindowTitle(canvas, 260.0f, 0.0f, gameData->text(230));
        const auto button = [&](const Texture* texture, float x, std::uint32_t colour)
        { drawImage(canvas, texture, x, 365.0f, 24.0f, 24.0f, 0.0f, 0.0f, 0.75f, 0.75f, colour, 1); };
        button(inventory.repairMode ? textures[5] : textures[6], 285.0f, kWhite);
        button(textures[7], 315.0f, kWhite);
        if (canRepair)
        {
            button(inventory.repairMode ? textures[9] : textures[8], 345.0f, kWhite);
            // Uses `held`, not `clicked`: the click is consumed on the first press, while the
            // button should look pressed for as long as it is down.
            const bool pressed =
                mouse.held && inHalfOpen(mouse.x, 375.0f, 399.0f) && inHalfOpen(mouse.y, 365.0f, 389.0f);
            button(pressed ? textures[9] : textures[8], 375.0f, 0xffffb380);
            // Worked out anew on each draw from the current inventory, so the sum follows every
            // repair, sale or purchase.
            drawMoneyLine(canvas, 315.0f, 395.0f, 239, -35.0f, repairAllCost(inventory.inventory, *prices, false));
        }
    }
    else if (currentMode == 2)
    {
        drawVault(canvas, mouse, inventory);
    }
}

void NpcWindow::drawVault(UiCanvas& canvas, const UiMouse& mouse, const InventoryWindow& inventory) const
{
    const std::string title = gameData->text(234) + " (" + gameData->text(locked ? 241 : 240) + ")";
    if (locked)
    {
        drawCenteredLabel(canvas, 295.0f, 12.0f, 120.0f, title, 0xff00dcdc, 0xff001414);
    }
    else
    {
        drawCenteredLabel(canvas, 295.0f, 12.0f, 120.0f, title, 0xffdcdcdc, 0xff141414);
    }
    drawMoneyLine(canvas, 310.0f, 352.7f, 224, -30.0f, vaultMoney);
    drawBoldText(canvas, 310.0f, 374.0f, gameData->text(266), 0xff0000ff, 0xff282828);
    // The fee depends on the hero's level and on the lock, so the figure changes as soon as a
    // vault event flips `locked`.
    drawBoldText(canvas, 380.0f, 374.0f, withThousands(storageFee(inventory.heroStats.level, locked)), 0xff96dcff,
                 0xff282828);

    for (std::size_t i = 0; i < kVaultButtons.size(); ++i)
    {
        const float x = kVaultButtons[i];
        const bool pressed = mouse.held && inHalfOpen(mouse.x, x, x + 24.0f) && inHalfOpen(mouse.y, 390.0f, 414.0f);
        const Texture* texture = nullptr;
        if (i < 2)
        {
            texture = pressed ? textures[11] : textures[10];
        }
        else
        {
            // The lock button also stays down while the PIN pad is open, even after the mouse
            // button is released.
            const bool down = pressed || pad.purpose != 0;
            texture = locked ? (down ? textures[15] : textures[14]) : (down ? textures[13] : textures[12]);
        }
        drawImage(canvas, texture, x, 390.0f, 24.0f, 24.0f, 0.0f, 0.0f, 0.75f, 0.75f, kWhite, 1);
    }
}

void NpcWindow::prepareItems(ModelRenderer& models, BodyRenderer& body, InventoryWindow& inventory,
                             const UiMouse& mouse, float timeMs)
{
    if (currentMode == 0)
    {
        return;
    }
    // The layer is shared state of the renderer: 2 for the box, 3 for the preview in the sell
    // question so it lies above, and back to 0 at the end so later models do not inherit it.
    models.layer = 2;
    prepareBoxItemModels(inventory, models, body, box, kNpcBoxLeft, kNpcBoxTop, mouse, timeMs);
    if (sellConfirmOpen && inventory.hand)
    {
        models.layer = 3;
        prepareItemModel(inventory, models, body, inventory.hand->bytes,
                         ItemModelOptions{UiRect{245.0f, 115.0f, 40.0f, 60.0f}, true, true, timeMs});
    }
    models.layer = 0;
}

void NpcWindow::prepareOverlay(UiCanvas& canvas, const UiMouse& mouse, const InventoryWindow& inventory,
                               double timeSeconds)
{
    if (currentMode == 0)
    {
        return;
    }
    for (int slot = 0; slot < ItemGrid120::kSlotCount; ++slot)
    {
        // Empty slots are skipped before the item is looked up. For stacks the durability is the
        // number of pieces, and a single piece gets no figure.
        const ItemStats* item = box.slots[static_cast<std::size_t>(slot)].present ? box.item(slot) : nullptr;
        if (item == nullptr || item->durability <= 1)
        {
            continue;
        }
        const bool stack = (item->type >= 448 && item->type <= 456) || prices->stackValue(item->type, item->level) != 0;
        if (stack)
        {
            drawDigits(canvas, textures[23], kNpcBoxLeft + kCell * static_cast<float>(slot % kNpcColumns) + 13.0f,
                       kNpcBoxTop + kCell * static_cast<float>(slot / kNpcColumns), item->durability, 9.0f, 10.0f,
                       0xffb2e6ff);
        }
    }

    if (!dialogOpen())
    {
        if (const std::optional<NpcItemHit> hit = itemUnderMouse(mouse, inventory))
        {
            if (const ItemStats* item = box.item(hit->slot))
            {
                TooltipPrice price;
                const ItemDefinition* definition = box.items.find(item->type);
                // A price is passed for the shop's goods alone; in the vault the tooltip gets the
                // default, empty price.
                if (currentMode == 1 && definition != nullptr)
                {
                    price = TooltipPrice{itemPrice(*item, *definition, 0, *prices, box.clientInfo()), true, true};
                }
                const std::vector<TooltipLine> lines = itemTooltip(*item, inventory.tables, inventory.heroStats, price);
                drawTooltipBox(canvas, lines, box.items.size(item->type).height, hit->x, hit->y);
            }
        }
    }

    if (currentMode == 1)
    {
        struct Hint
        {
            float offset;
            int text;
        };
        constexpr std::array<Hint, 4> kHints{{{25.0f, 231}, {55.0f, 232}, {85.0f, 233}, {115.0f, 237}}};
        for (std::size_t i = 0; i < kHints.size(); ++i)
        {
            // The first two hints fit every shop and the last two need repairs, so the loop can
            // stop here. Keep that order when adding hints. The offsets match the buttons: 260 +
            // 25 = 285.
            if (i >= 2 && !canRepair)
            {
                break;
            }
            const float x = 260.0f + kHints[i].offset;
            if (inHalfOpen(mouse.x, x, x + 24.0f) && inHalfOpen(mouse.y, 365.0f, 389.0f))
            {
                drawHoverText(canvas, x, 353.0f, gameData->text(kHints[i].text));
            }
        }
    }
    else if (currentMode == 2 && inHalfOpen(mouse.y, 390.0f, 414.0f))
    {
        constexpr std::array<int, 3> kTexts{235, 236, 242};
        for (std::size_t i = 0; i < kVaultButtons.size(); ++i)
        {
            if (inHalfOpen(mouse.x, kVaultButtons[i], kVaultButtons[i] + 24.0f))
            {
                drawHoverText(canvas, kVaultButtons[i], constants::kVaultHintTop, gameData->text(kTexts[i]));
            }
        }
    }

    if (moneyDialogOpen)
    {
        drawImage(canvas, textures[16], 213.0f, 60.0f, 213.0f, 64.0f, 0.0f, 0.0f, 0.83203125f, 1.0f, kWhite, 1);
        const std::string& title = gameData->text(withdrawing ? 421 : 420);
        // Centres the title on x 320: a text 100 wide starts at 320 - 50 = 270.
        canvas.drawText(std::floor(320.0f - canvas.textWidth(title) / 2.0f), 75.0f, title, kWhite);
        amountField.draw(canvas, 278.0f, 98.0f, 0xffd2e6ff, true, timeSeconds);
        drawImage(canvas, overMoneyOk(mouse) ? textures[20] : textures[19], constants::kMoneyOkLeft, 98.0f, 40.0f,
                  21.0f, 0.0f, 0.0f, 0.546875f, 0.65625f, kWhite, 1);
    }

    pad.draw(canvas, mouse);

    if (sellConfirmOpen)
    {
        constexpr float kU = 0.83203125f;
        constexpr float kV = 0.625f;
        drawImage(canvas, textures[18], 213.0f, 100.0f, 213.0f, 5.0f, 0.0f, 0.0f, kU, kV, kWhite, 1);
        // The frame is stacked from strips: a 5-high edge at 100, three 40-high pieces from 105 to
        // 225 and another edge down to 230.
        for (const float top : {105.0f, 145.0f, 185.0f})
        {
            drawImage(canvas, textures[17], 213.0f, top, 213.0f, 40.0f, 0.0f, 0.0f, kU, kV, kWhite, 1);
        }
        drawImage(canvas, textures[18], 213.0f, 225.0f, 213.0f, 5.0f, 0.0f, 0.0f, kU, kV, kWhite, 1);
        const std::array<std::pair<int, float>, 3> lines{{{536, 115.0f}, {537, 133.0f}, {538, 151.0f}}};
        for (const auto& [id, y] : lines)
        {
            const std::string& text = gameData->text(id);
            // Centred on 350 instead of the middle of the box, which leaves the left side to the
            // item preview from x 245 to 285.
            drawBoldText(canvas, std::floor(350.0f - boldTextWidth(canvas, text) / 2.0f), y, text,
                         id == 536 ? 0xff0000ffu : 0xff00b3ffu, 0);
        }
        const float mx = std::floor(mouse.x);
        const float my = std::floor(mouse.y);
        const bool row = my >= 190.0f && my <= 211.0f;
        const bool overOk = row && mx >= 234.0f && mx <= 304.0f;
        const bool overCancel = row && mx >= 333.0f && mx <= 403.0f;
        drawImage(canvas, overOk ? textures[20] : textures[19], 234.0f, 190.0f, 70.0f, 21.0f, 0.0f, 0.0f, 0.546875f,
                  0.65625f, kWhite, 1);
        drawImage(canvas, overCancel ? textures[22] : textures[21], 333.0f, 190.0f, 70.0f, 21.0f, 0.0f, 0.0f, 0.546875f,
                  0.65625f, kWhite, 1);
        // The area of the preview model that prepareItems places at 245, 115 with a size of 40 by
        // 60. The tooltip is built from the held item, as it is no longer among the box's items.
        if (inventory.hand && inHalfOpen(mx, 245.0f, 285.0f) && inHalfOpen(my, 115.0f, 175.0f))
        {
            const int type = itemTypeOf(inventory.hand->bytes);
            if (const ItemDefinition* definition = box.items.find(type))
            {
                const ItemStats item = decodeItem(inventory.hand->bytes, *definition, box.clientInfo());
                const std::vector<TooltipLine> tipLines =
                    itemTooltip(item, inventory.tables, inventory.heroStats, TooltipPrice{});
                drawTooltipBox(canvas, tipLines, box.items.size(type).height, 265.0f, 120.0f);
            }
        }
    }
}

// The NPC answers -----------------------------------------------------------------------------------------------

NpcEventResult applyNpcEvent(const NpcEvent& event, int npcType, NpcWindow& window, InventoryWindow& inventory,
                             ServerSession& session, Audio& audio)
{
    NpcEventResult result;
    switch (event.kind)
    {
    case NpcEventKind::WindowOpened:
        // Values 3 to 6 belong to other windows. They are handed back in the result for the caller
        // to open, and this window and the inventory stay as they are.
        if (event.value == 3)
        {
            result.openChaosMix = true;
            return result;
        }
        if (event.value >= 4 && event.value <= 6)
        {
            result.otherWindow = event.value;
            return result;
        }
        if (event.value == 2)
        {
            window.open(2, false);
        }
        else
        {
            // Whether repairs are offered depends on the NPC's type, not on the event. Any value
            // not handled above opens as a shop.
            window.open(1, npcType == 243 || npcType == 246 || npcType == 251);
        }
        // Set before the inventory is opened, so that it already knows which window stands beside
        // it.
        inventory.otherWindow = window.mode();
        inventory.open(audio, false);
        audio.play(kClickSound, 1.0f);
        audio.play("Sound/iCreateWindow.wav", 1.0f);
        break;
    case NpcEventKind::ItemList:
        // A list with value 3 is not for this box and must not overwrite its contents.
        if (event.value != 3)
        {
            window.setContents(event.items);
        }
        break;
    case NpcEventKind::BuyAnswer:
        if (event.value != 255)
        {
            const ItemBytes bought = event.itemByteArray();
            inventory.setSlot(event.value, bought);
            // The name is kept because the price is not known yet: the next VaultMoney event shows
            // the change in money and uses the name for its line.
            window.boughtItem = itemDisplayName(itemTypeOf(bought), itemLevelOf(bought), inventory.tables);
            audio.play(kGetItemSound, 1.0f);
        }
        // Cleared for a refusal, value 255, as well; otherwise one failed purchase would block all
        // further ones.
        window.buyPending = false;
        break;
    case NpcEventKind::SellAnswer:
    {
        // Copied before finishMove settles the hand, because the item's name is still needed for
        // the line below.
        const std::optional<HeldItem> sold = inventory.hand;
        inventory.finishMove(event.value != 0);
        if (event.value != 0)
        {
            const auto total = static_cast<std::uint32_t>(event.amount);
            // The answer carries the new total, not the price: 1500 after 1000 means the item
            // fetched 500. A total below the known sum gives 0 instead of wrapping around in
            // unsigned arithmetic.
            const std::uint32_t fetched = total > inventory.money ? total - inventory.money : 0;
            const std::string name =
                sold ? itemDisplayName(itemTypeOf(sold->bytes), itemLevelOf(sold->bytes), inventory.tables) : "";
            const std::string amount = moneyText(fetched, window.gameData->text(kTextMoneyName));
            result.moneyLine =
                name.empty() ? formatStrings(kSoldFor, {amount}) : formatStrings(kItemSold, {name, amount});
            inventory.money = total;
            audio.play(kGetItemSound, 1.0f);
        }
        break;
    }
    case NpcEventKind::RepairAnswer:
        if (event.amount != 0)
        {
            const auto left = static_cast<std::uint32_t>(event.amount);
            // The answer holds what is left, so the cost is the difference: 1000 before and 940
            // after means 60. The test keeps the unsigned subtraction from wrapping and skips the
            // line when nothing was paid.
            if (left < inventory.money)
            {
                result.moneyLine = formatStrings(
                    kRepairedFor, {moneyText(inventory.money - left, window.gameData->text(kTextMoneyName))});
            }
            inventory.money = left;
            audio.play("Sound/iRepair.wav", 1.0f);
        }
        break;
    case NpcEventKind::VaultMoney:
        if (event.value != 0)
        {
            const auto money = static_cast<std::uint32_t>(event.amount);
            const auto vaultMoney = static_cast<std::uint32_t>(event.amount2);
            // Calculated in signed 64 bits so that a payment comes out negative.
            const std::int64_t change = std::int64_t{money} - inventory.money;
            // A move between the bag and the vault is no money come or gone: the vault window shows both sums.
            const bool moved = window.vaultMoneyKnown && change == std::int64_t{window.vaultMoney} - vaultMoney;
            if (change != 0 && !moved)
            {
                const std::string amount =
                    moneyText(change < 0 ? -change : change, window.gameData->text(kTextMoneyName));
                if (change > 0)
                {
                    result.moneyLine = formatStrings(kMoneyReceived, {amount});
                }
                else
                {
                    result.moneyLine = window.boughtItem ? formatStrings(kItemBought, {*window.boughtItem, amount})
                                                         : formatStrings(kMoneyPaid, {amount});
                }
            }
            // Forgotten after one money event, so that a later, unrelated payment is not reported
            // as the price of this item.
            window.boughtItem.reset();
            window.vaultMoney = vaultMoney;
            window.vaultMoneyKnown = true;
            // The old sums are overwritten last, since the comparison above needs them.
            inventory.money = money;
        }
        break;
    case NpcEventKind::VaultClosed:
        window.close();
        inventory.otherWindow = 0;
        inventory.close();
        break;
    case NpcEventKind::VaultState:
        result.text = window.onVaultEvent(event.value, inventory, session);
        break;
    default:
        break;
    }
    return result;
}

} // namespace zq
