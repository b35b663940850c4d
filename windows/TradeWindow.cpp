// The trade window's state: opening and ending a trade, the partner's changes, accepts, money and the mouse.
#include "windows/TradeWindow.hpp"

#include "core/Audio.hpp"
#include "data/GameData.hpp"
#include "data/GameTables.hpp"
#include "data/ItemRules.hpp"
#include "graphics/TextureCache.hpp"
#include "net/ServerSession.hpp"
#include "net/SocialRequests.hpp"
#include "ui/UiMouse.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/TradeWindowLayout.hpp"
#include "windows/WindowSounds.hpp"
#include "windows/WindowStyle.hpp"

#include <cmath>

namespace zq
{

namespace
{

// Items the trade box refuses.
bool refusedInTrade(int index)
{
    // Both ends are included, while 470 and 475 may be traded. handleMouse uses up the click on a
    // refused item but sends no move.
    return index >= 471 && index <= 474;
}

bool inButton(const UiMouse& mouse, float left, float top)
{
    const float x = std::floor(mouse.x);
    const float y = std::floor(mouse.y);
    // The right and bottom edges are excluded: a button at 286 covers the floored positions 286 to
    // 309.
    return x >= left && x < left + 24.0f && y >= top && y < top + 24.0f;
}

/// The cell of an 8x4 box under the floored mouse, or none.
std::optional<GridCell> boxCell(const UiMouse& mouse, float top)
{
    const float x = std::floor(mouse.x);
    const float y = std::floor(mouse.y);
    // Has to precede the division: the casts round toward zero, so a point half a cell left of the
    // box would otherwise land in column 0.
    if (x < kTradeLeft || y < top)
    {
        return std::nullopt;
    }
    const int column = static_cast<int>((x - kTradeLeft) / kCell);
    const int row = static_cast<int>((y - top) / kCell);
    if (column >= ItemGrid32::kColumns || row >= ItemGrid32::kRows)
    {
        return std::nullopt;
    }
    return GridCell{column, row};
}

} // namespace

// The window keeps a pointer to the game data and hands it to both boxes as well, so the data must
// outlive the window.
TradeWindow::TradeWindow(TextureCache& textures, const GameData& data)
    : gameData(&data), frame(textures), emptyCell(textures.get("Interface/Item_box.jpg", false)),
      usedCell(textures.get("Interface/InventoryBox2.jpg", false)),
      moneyBar(textures.get("Interface/Item_Money.jpg", false)),
      moneyButton(textures.get("Interface/Money_01.jpg", false)),
      moneyButtonPressed(textures.get("Interface/Money_02.jpg", false)),
      acceptOff(textures.get("Interface/accept_box01.jpg", false)),
      acceptOn(textures.get("Interface/accept_box02.jpg", false)),
      pointer(textures.get("Interface/CursorSitDown.tga", false)),
      digits(textures.get("Interface/FontTest.tga", false)), partnerBox(makeGameTables(data).items, &data),
      ownBox(makeGameTables(data).items, &data)
{
}

void TradeWindow::open(std::string name, std::uint16_t level, std::int32_t guild)
{
    isOpen = true;
    partnerMoney = 0;
    ownMoney = 0;
    ownAccepted = false;
    partnerAccepted = false;
    acceptLock = 0;
    partnerBox.clear();
    ownBox.clear();
    flaggedSlots.clear();
    // Compared before partnerName is overwritten below. What a partner showed is kept when the
    // same one returns after a cancelled trade and forgotten for another name. If confirmAccept is
    // still set after a close, that close has already forgotten the items.
    if (!confirmAccept && partnerName != name)
    {
        rememberedItems = RememberedItems{};
    }
    partnerGuild = guild;
    partnerName = std::move(name);
    confirmAccept = false;
    partnerLevel = level;
    offerChanged();
}

void TradeWindow::close(std::int32_t result)
{
    if (result == 0)
    {
        confirmAccept = false;
        // Must run before the partner's box is cleared, as the items are read from it. They are
        // kept for a comparison if the same partner opens another trade.
        for (int slot = 0; slot < ItemGrid32::kSlotCount; ++slot)
        {
            if (const ItemStats* item = partnerBox.item(slot))
            {
                rememberValuableItem(rememberedItems, *item, partnerBox.clientInfo());
            }
        }
    }
    isOpen = false;
    partnerBox.clear();
    ownBox.clear();
    flaggedSlots.clear();
    offerChanged();
    // Cannot apply to result 0, which has just reset the flag. For other results a set flag means
    // that the remembered items are no longer needed.
    if (confirmAccept)
    {
        rememberedItems = RememberedItems{};
    }
}

// Both changes to the partner's box end here, after the box has its new content, because the
// comparison with the remembered items reads it.
void TradeWindow::checkOffer()
{
    offerChanged();
    findDowngradedOffers(rememberedItems, partnerBox, flaggedSlots, confirmAccept);
}

void TradeWindow::putPartnerItem(std::int32_t slot, const ItemBytes& bytes)
{
    partnerBox.put(slot, bytes);
    checkOffer();
}

void TradeWindow::removePartnerItem(std::int32_t slot)
{
    // A slot outside the box removes nothing, but the offer is still checked again.
    if (slot >= 0 && slot < ItemGrid32::kSlotCount)
    {
        // Slots count along rows of eight, so slot 13 is column 5, row 1. The cell may be covered
        // by an item stored in another slot, hence the lookup of the owner.
        if (const std::optional<int> owner = partnerBox.ownerAt(slot % 8, slot / 8))
        {
            if (const ItemStats* item = partnerBox.item(*owner))
            {
                // Remembered before it is taken out, so that whatever replaces it can be compared
                // with it.
                rememberValuableItem(rememberedItems, *item, partnerBox.clientInfo());
            }
        }
        partnerBox.take(slot);
    }
    checkOffer();
}

void TradeWindow::onPartnerAccept(std::int32_t state)
{
    if (state == 0)
    {
        partnerAccepted = false;
    }
    else if (state == 1)
    {
        partnerAccepted = true;
    }
    else if (state == 2)
    {
        ownAccepted = false;
        partnerAccepted = false;
        acceptLock = kLockTicks;
        offerChanged();
    }
}

void TradeWindow::sendAccept(ServerSession& session, bool accepted)
{
    session.send(buildTradeOk(accepted ? 1 : 0));
}

void TradeWindow::toggleAccept(ServerSession& session)
{
    ownAccepted = !ownAccepted;
    // After the first accept, a later one has to pass the confirmation box: handleMouse sees this
    // flag and asks instead of calling here. Withdrawing an accept needs no box.
    confirmAccept = true;
    sendAccept(session, ownAccepted);
}

void TradeWindow::offerMoney(std::uint32_t amount, ServerSession& session)
{
    // An accept given for the old amount is withdrawn at the server before the new amount is sent.
    if (ownAccepted)
    {
        ownAccepted = false;
        sendAccept(session, false);
    }
    // Only replacing an earlier amount starts the lock; a first offer does not.
    if (ownMoney != 0)
    {
        acceptLock = kLockTicks;
    }
    // Kept apart from ownMoney, which changes only when the server's answer arrives in TradeFlow.
    requestedMoney = amount;
    session.send(buildTradeMoney(amount));
}

void TradeWindow::tick()
{
    if (isOpen && acceptLock > 0)
    {
        // The lock is counted in calls of this method and stops at 0, where the accept button
        // works again.
        --acceptLock;
    }
}

void TradeWindow::lockAccept()
{
    // The accept button is dead during the lock, so locking under a standing accept would keep the
    // player from withdrawing it.
    if (!ownAccepted)
    {
        acceptLock = kLockTicks;
    }
}

// Tries picking up, money, accept, cancel and dropping in that order. Whatever uses the click
// clears it, so the later steps do not see it. The result tells only whether the mouse is over the
// window; a click on an empty spot stays set.
bool TradeWindow::handleMouse(UiMouse& mouse, InventoryWindow& inventory, ServerSession& session, Audio& audio,
                              Requests& requests)
{
    if (!isOpen)
    {
        return false;
    }
    const float fx = std::floor(mouse.x);
    const float fy = std::floor(mouse.y);
    const bool result = fx >= 260.0f && fx < 450.0f && fy >= 0.0f && fy < 433.0f;

    // While a move waits for its answer nothing more is picked up, as the hand and the box are not
    // settled yet.
    if (!inventory.hand && !inventory.waiting && mouse.clicked)
    {
        if (const std::optional<GridCell> cell = boxCell(mouse, kTradeOwnTop))
        {
            if (const std::optional<int> owner = ownBox.ownerAt(cell->column, cell->row))
            {
                mouse.clicked = false;
                // Copied out before the slot is emptied on the next line.
                const ItemBytes bytes = *ownBox.slotBytes(*owner);
                ownBox.take(*owner);
                offerChanged();
                // The own offer has changed, so an accept given for it is withdrawn at the server
                // too.
                if (ownAccepted)
                {
                    ownAccepted = false;
                    sendAccept(session, false);
                }
                // The hand records the box and slot it was filled from; TradeFlow uses them to put
                // the item back when a move fails.
                inventory.hold(bytes, ItemBoxKind::TradeBox, *owner, audio);
                return true;
            }
        }
    }

    if (mouse.clicked && inButton(mouse, 286.0f, 390.0f))
    {
        mouse.clicked = false;
        requests.moneyClicked = true;
        audio.play(kClickSound, 1.0f);
    }

    if (acceptLock == 0 && !inventory.hand && mouse.clicked && inButton(mouse, 357.0f, 390.0f))
    {
        mouse.clicked = false;
        audio.play(kClickSound, 1.0f);
        // Only giving an accept can need the confirmation; withdrawing one goes straight through.
        if (confirmAccept && !ownAccepted)
        {
            requests.confirmNeeded = true;
        }
        else
        {
            toggleAccept(session);
        }
    }

    if (mouse.clicked && inButton(mouse, 397.0f, 390.0f))
    {
        mouse.clicked = false;
        audio.play(kClickSound, 1.0f);
        // With an item in hand the click is used up but no cancel is sent. Otherwise the window
        // stays open until the server reports the end.
        if (!inventory.hand)
        {
            confirmAccept = false;
            session.send(buildTradeCancel());
        }
    }

    if (inventory.hand && mouse.clicked && !inventory.handAwaitsAnswer())
    {
        const int index = itemTypeOf(inventory.hand->bytes);
        const ItemSize size = ownBox.items.size(index);
        const GridCell cell = placementCell(mouse.x, mouse.y, kTradeLeft, kTradeOwnTop, size.width, size.height);
        // The cell rounds toward zero, so a point left of or above the box would still give cell 0.
        const bool overBox = fx >= kTradeLeft && fy >= kTradeOwnTop;
        if (overBox && cell.column >= 0 && cell.row >= 0 && ownBox.fits(index, cell.column, cell.row))
        {
            mouse.clicked = false;
            if (!refusedInTrade(index))
            {
                // An item from the bag is new to the offer, so the accept is withdrawn. One lifted
                // out of the trade box by a click had that done when it was picked up.
                if (inventory.hand->sourceKind == ItemBoxKind::Inventory)
                {
                    ownAccepted = false;
                    sendAccept(session, false);
                }
                // Column 3 in row 2 becomes slot 19. The box itself is filled only when the answer
                // arrives in TradeFlow::onItemMoved.
                inventory.sendMove(session, ItemBoxKind::TradeBox, cell.column + 8 * cell.row);
            }
        }
    }
    return result;
}

std::optional<std::pair<float, float>> TradeWindow::freePlace(std::int32_t itemIndex) const
{
    if (!isOpen)
    {
        return std::nullopt;
    }
    // Gives the middle of a place where the item would fit, measured from the own box's corner; a
    // closed window or a box without room gives none.
    const std::optional<Vec2> point = ownBox.freePlaceCentre(itemIndex, Vec2{kTradeLeft, kTradeOwnTop});
    if (!point)
    {
        return std::nullopt;
    }
    return std::pair{point->x, point->y};
}

void TradeWindow::pickUp(std::int32_t slot, InventoryWindow& inventory, Audio& audio)
{
    const ItemBytes* bytes = ownBox.slotBytes(slot);
    if (bytes == nullptr)
    {
        return;
    }
    // Has to come before the take, because bytes points into the box's slot.
    inventory.hold(*bytes, ItemBoxKind::TradeBox, slot, audio);
    ownBox.take(slot);
    offerChanged();
}

std::optional<std::int32_t> TradeWindow::ownSlotUnder(const UiMouse& mouse) const
{
    if (!isOpen)
    {
        return std::nullopt;
    }
    const std::optional<GridCell> cell = boxCell(mouse, kTradeOwnTop);
    if (!cell)
    {
        return std::nullopt;
    }
    // Returns the slot the item is stored in, which can differ from the cell under the mouse when
    // the item covers several.
    return ownBox.ownerAt(cell->column, cell->row);
}

std::optional<TradeWindow::Hover> TradeWindow::hovered(const UiMouse& mouse, const InventoryWindow& inventory) const
{
    // Nothing counts as hovered while the hand carries an item.
    if (inventory.hand)
    {
        return std::nullopt;
    }
    for (const bool partner : {true, false})
    {
        // The two boxes share their columns and differ only in the top edge, so one loop serves
        // both, partner first.
        const float top = partner ? 70.0f : kTradeOwnTop;
        const ItemGrid32& box = partner ? partnerBox : ownBox;
        if (const std::optional<GridCell> cell = boxCell(mouse, top))
        {
            if (const std::optional<int> owner = box.ownerAt(cell->column, cell->row))
            {
                return Hover{partner, top, *owner};
            }
        }
    }
    return std::nullopt;
}

std::string withNumber(std::string_view text, int number)
{
    // Only the first marker is replaced: "Level %d" with 5 gives "Level 5", and a text without one
    // comes back unchanged.
    const std::size_t at = text.find("%d");
    if (text.size() < 2 || at == std::string_view::npos)
    {
        return std::string(text);
    }
    std::string result(text.substr(0, at));
    result += std::to_string(number);
    result += text.substr(at + 2);
    return result;
}

} // namespace zq
