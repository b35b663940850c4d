// The inventory panel drawn: equipment slots and bag cells with their tints, money, buttons, the 3D items,
// stack counts, the tooltip box and the hints; and the quick-use items on the HUD.
#include "data/EquipRules.hpp"
#include "data/GameData.hpp"
#include "data/TextFormat.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Texture.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/InventoryWindowParts.hpp"
#include "windows/ItemModels.hpp"
#include "windows/WindowStyle.hpp"

#include <cmath>
#include <string>

namespace zq
{

namespace
{

// Draws the inventory panel in stages: prepare lays down the flat pictures and texts, prepareItems
// the 3D models of worn, bagged and held items, and prepareOverlay the stack counts, tooltip and
// button hints. kEquipmentRows places the worn slots for drawing and for the mouse test alike.
// equipmentSlotAt and slotAt turn the mouse into a slot, and their answers feed both the tints and
// the tooltip, so what lights up and what is described agree. An item in the hand changes all of
// this: slotAt then finds nothing, and the tints show instead where the item would go.
// prepareHotkeyItems works without the panel being open.
struct EquipmentRow
{
    // Index into inventory.slots. The rows are not in slot order, so a row index must not be used
    // as a slot.
    int slot;
    float x; ///< from the panel's left edge
    float y;
    float w;
    float h;
    // Index into the window's textures; slots 10 and 11 share one picture.
    int icon;
};

// The order matters where rectangles overlap: slot 6 starts at x 134 while slot 11 reaches to 135,
// and equipmentSlotAt gives that strip to slot 6 because its row comes first.
constexpr std::array<EquipmentRow, 12> kEquipmentRows{{
    {8, 15, 46, 40, 40, 2},
    {7, 115, 46, 60, 40, 3},
    {2, 75, 46, 40, 40, 4},
    {3, 75, 89, 40, 60, 5},
    {4, 75, 152, 40, 40, 6},
    {0, 15, 89, 40, 60, 7},
    {1, 134, 89, 40, 60, 8},
    {5, 15, 152, 40, 40, 9},
    {6, 134, 152, 40, 40, 10},
    {9, 55, 89, 20, 20, 11},
    {10, 55, 152, 20, 20, 12},
    {11, 115, 152, 20, 20, 12},
}};

constexpr int kHelmSlot = 2;
// Its model is raised by 10 units in prepareItems.
constexpr int kArmourSlot = 3;
// The class without a helm slot.
constexpr int kHelmlessClass = 3;

// Kinds that slotTint turns into colours; equipmentSlotState adds 5 to 8 for wear as plain
// numbers. TintNone has to stay 0, since cellKinds starts from a zero-filled array.
enum Tint : int
{
    TintNone = 0,
    TintOccupied = 1,
    TintHover = 2,
    TintRefused = 3,
    TintJewel = 4,
};

// Types that get no wear colour however low their durability is: 135, 143 and 416 to 419.
bool showsWear(int type)
{
    return type != 135 && type != 143 && (type < 416 || type > 419);
}

std::uint32_t rgbColour(Rgb c)
{
    // Colours are packed as alpha, blue, green, red from the top byte down: red 255, green 128,
    // blue 0 becomes 0xff0080ff.
    return 0xff000000u | (static_cast<std::uint32_t>(c.b) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.r;
}

// Kind 5 has no case and so is written in white; drawTooltipBox puts a coloured band behind it
// instead.
std::uint32_t tooltipColour(int kind)
{
    switch (kind)
    {
    case 1:
        return 0xffffb27f;
    case 2:
        return 0xff1933ff;
    case 3:
        return 0xff19ccff;
    case 4:
        return 0xff7fff19;
    case 6:
        return 0xffff19ff;
    default:
        return 0xffffffff;
    }
}

/// Where quick-use key 0..2 shows its item on the interface bar.
UiRect hotkeyItemRect(int key)
{
    // The keys start at x 208, 239 and 270. The gap between them means no mouse position hits two
    // keys, even with both edges counted.
    return {208.0f + 31.0f * static_cast<float>(key), 454.0f, 20.0f, 20.0f};
}

/// The floored mouse over the rectangle, its right and bottom edges included, as an item model's hover reads it.
bool overItemRect(Vec2 mouse, const UiRect& r)
{
    const float mx = std::floor(mouse.x);
    const float my = std::floor(mouse.y);
    return r.x <= mx && mx <= r.x + r.width && r.y <= my && my <= r.y + r.height;
}

} // namespace

// Kinds 1 to 4 are the Tint values. Kinds 5 to 8 are rising wear, 8 being a durability of zero.
// Any other kind, TintNone included, gives plain white.
std::uint32_t slotTint(int kind)
{
    switch (kind)
    {
    case 1:
        return 0xffcccccc;
    case 2:
        return 0xffffb399;
    case 3:
        return 0xff1a33ff;
    case 4:
        return 0xff99ff80;
    case 5:
        return 0xff00b3cc;
    case 6:
        return 0xff0080cc;
    case 7:
        return 0xff4d4dcc;
    case 8:
        return 0xff0000ff;
    default:
        return 0xffffffff;
    }
}

// Tells which worn place the mouse is over, whether or not it holds an item, or -1 for none. Right
// and bottom edges are open, so with the panel at 450 slot 2 covers x 525 to 564.
int InventoryWindow::equipmentSlotAt(Vec2 mouse) const
{
    const float mx = std::floor(mouse.x);
    const float my = std::floor(mouse.y);
    const float x0 = panelLeft();
    for (const EquipmentRow& row : kEquipmentRows)
    {
        // This class has no such place: prepare leaves it undrawn and the mouse must not find it
        // either.
        if (row.slot == kHelmSlot && heroStats.heroClass == kHelmlessClass)
        {
            continue;
        }
        if (x0 + row.x <= mx && mx < x0 + row.x + row.w && row.y <= my && my < row.y + row.h)
        {
            return row.slot;
        }
    }
    return -1;
}

// Finds the item under the mouse and the top centre of its picture. Above kBagTop it looks at the
// worn places, below it at the bag; an empty place gives nothing, and so does everything while the
// hand is full.
std::optional<SlotHit> InventoryWindow::slotAt(Vec2 mouse) const
{
    if (hand)
    {
        return std::nullopt;
    }
    const float mx = std::floor(mouse.x);
    const float my = std::floor(mouse.y);
    const float x0 = panelLeft();
    if (my < kBagTop)
    {
        const int slot = equipmentSlotAt(mouse);
        // The test for -1 has to come first, because the cast would turn it into a huge index.
        if (slot < 0 || !inventory.slots[static_cast<std::size_t>(slot)].present)
        {
            return std::nullopt;
        }
        // equipmentSlotAt returns a slot, not a row, so the row is looked up again for its
        // rectangle.
        for (const EquipmentRow& row : kEquipmentRows)
        {
            if (row.slot == slot)
            {
                return SlotHit{slot, x0 + row.x + std::floor(row.w / 2.0f), row.y};
            }
        }
        return std::nullopt;
    }
    // Needed before the division below: the cast cuts toward zero, so a mouse slightly left of the
    // grid would count as column 0.
    if (mx < x0 + 15.0f)
    {
        return std::nullopt;
    }
    const int column = static_cast<int>((mx - x0 - 15.0f) / kCell);
    const int row = static_cast<int>((my - kBagTop) / kCell);
    // An item may cover several cells; the owner is the slot it is stored under, whichever of its
    // cells the mouse is on.
    const std::optional<int> owner = inventory.ownerAt(column, row);
    if (!owner)
    {
        return std::nullopt;
    }
    // The owner's cell is the item's top left corner. With eight columns, cell 10 is column 2, row
    // 1; a width of 2 cells then moves the point 20 units right, to the item's middle.
    const int anchor = *owner - Inventory::kFirstBagSlot;
    const int width = tables.items.size(itemTypeOf(inventory.slots[static_cast<std::size_t>(*owner)].bytes)).width;
    return SlotHit{*owner,
                   x0 + 15.0f + static_cast<float>(anchor % Inventory::kBagColumns) * kCell +
                       static_cast<float>(width) * 10.0f,
                   kBagTop + static_cast<float>(anchor / Inventory::kBagColumns) * kCell};
}

// Picks the tint of one worn place; rowIndex counts rows of kEquipmentRows, not slots. Later steps
// override earlier ones: occupied, then the mouse, then wear.
int InventoryWindow::equipmentSlotState(int rowIndex, Vec2 mouse) const
{
    const EquipmentRow& row = kEquipmentRows[static_cast<std::size_t>(rowIndex)];
    const ItemSlot& place = inventory.slots[static_cast<std::size_t>(row.slot)];
    int kind = place.present ? TintOccupied : TintNone;
    if (std::floor(mouse.y) < kBagTop && equipmentSlotAt(mouse) == row.slot)
    {
        if (hand)
        {
            const ItemDefinition* definition = tables.items.find(itemTypeOf(hand->bytes));
            const ClientInfo* info = inventory.clientInfo();
            // An item type the tables do not know is refused, and the null test keeps it from
            // being decoded.
            const bool fits = definition != nullptr && canEquip(decodeItem(hand->bytes, *definition, info), row.slot,
                                                                inventory, heroStats, mapNumber);
            kind = fits ? TintHover : TintRefused;
        }
        else if (place.present)
        {
            kind = TintHover;
        }
    }
    const ItemStats* item = inventory.item(row.slot);
    const ItemDefinition* definition = item != nullptr ? tables.items.find(item->type) : nullptr;
    // A definition is found only for a present item, so item is not null here. The wear tint
    // replaces the hover and refusal tints, so a badly worn item keeps its wear colour under the
    // mouse.
    if (definition != nullptr && showsWear(item->type))
    {
        const float m = static_cast<float>(item->maxDurability(*definition));
        const float d = static_cast<float>(item->durability);
        if (d <= m * 0.5f)
        {
            // The smallest limit is tested first. With a maximum of 60, a durability of 25 gives
            // 5, 15 gives 6, 10 gives 7 and 0 gives 8.
            kind = d == 0.0f ? 8 : d <= m * 0.2f ? 7 : d <= m * 0.3f ? 6 : 5;
        }
    }
    return kind;
}

// Gives a tint kind for each bag cell, indexed row * 8 + column. Occupied cells are marked first;
// then either the cells a held item would cover or all cells of the hovered item are painted over
// them.
std::array<int, 64> InventoryWindow::cellKinds(Vec2 mouse) const
{
    std::array<int, 64> kinds{};
    for (int i = 0; i < 64; ++i)
    {
        if (inventory.ownerAt(i % 8, i / 8))
        {
            kinds[static_cast<std::size_t>(i)] = TintOccupied;
        }
    }
    const float x0 = panelLeft();
    if (hand)
    {
        const int type = itemTypeOf(hand->bytes);
        const ItemSize size = tables.items.size(type);
        // Left of or above the bag the held item has no target cells, so only the occupied marks
        // remain.
        if (std::floor(mouse.x) < x0 + 15.0f || std::floor(mouse.y) < kBagTop)
        {
            return kinds;
        }
        const GridCell c = placementCell(mouse.x, mouse.y, x0 + 15.0f, kBagTop, size.width, size.height);
        // Occupied cells still count as good when the held item can join a stack there.
        const bool ok = inventory.fits(type, c.column, c.row, std::nullopt) ||
                        findStackTarget(inventory, hand->bytes, c.column, c.row, stackRules).has_value();
        // The jewel tint appears only where the item cannot be put down; over a free place a jewel
        // shows the ordinary hover tint.
        const int kind = ok ? TintHover : (itemKindFlags(type) & 1) != 0 ? TintJewel : TintRefused;
        for (int row = c.row; row < c.row + size.height; ++row)
        {
            for (int column = c.column; column < c.column + size.width; ++column)
            {
                // The item's area may stick out of the grid. Without this test column 8 would mark
                // the first cell of the next row, and row 8 would write past the array.
                if (row >= 0 && row < 8 && column >= 0 && column < 8)
                {
                    kinds[static_cast<std::size_t>(row * 8 + column)] = kind;
                }
            }
        }
        return kinds;
    }
    const std::optional<SlotHit> hit = slotAt(mouse);
    // Hits on worn places are left to equipmentSlotState.
    if (hit && hit->slot >= Inventory::kFirstBagSlot)
    {
        for (int i = 0; i < 64; ++i)
        {
            // A free cell has no owner, and an empty optional never equals a slot, so free cells
            // keep their kind.
            if (inventory.ownerAt(i % 8, i / 8) == hit->slot)
            {
                kinds[static_cast<std::size_t>(i)] = TintHover;
            }
        }
    }
    return kinds;
}

void InventoryWindow::prepare(UiCanvas& canvas, Vec2 mouse)
{
    if (!isOpen)
    {
        return;
    }
    const float x0 = panelLeft();
    // The background is two pictures stacked to 190 by 433 units. The texture fractions are the
    // drawn size over 256: 190 / 256 is 0.7421875 and 177 / 256 is 0.69140625.
    drawImage(canvas, textures[0], x0, 0.0f, 190.0f, 256.0f, 0.0f, 0.0f, 0.7421875f, 1.0f, kWhite, 0);
    drawImage(canvas, textures[1], x0, 256.0f, 190.0f, 177.0f, 0.0f, 0.0f, 0.7421875f, 0.69140625f, kWhite, 0);

    for (std::size_t i = 0; i < kEquipmentRows.size(); ++i)
    {
        const EquipmentRow& row = kEquipmentRows[i];
        if (row.slot == kHelmSlot && heroStats.heroClass == kHelmlessClass)
        {
            continue;
        }
        const int kind = equipmentSlotState(static_cast<int>(i), mouse);
        // Each side picks its own fraction of the picture: a place 40 wide and 60 high uses 0.625
        // across and 0.9375 down.
        const float fw = row.w > 40.0f ? 0.9375f : 0.625f;
        const float fh = row.h > 40.0f ? 0.9375f : 0.625f;
        drawImage(canvas, textures[static_cast<std::size_t>(row.icon)], x0 + row.x, row.y, row.w, row.h, 0.0f, 0.0f, fw,
                  fh, slotTint(kind), 1);
    }

    const std::array<int, 64> kinds = cellKinds(mouse);
    for (int i = 0; i < 64; ++i)
    {
        const float x = x0 + 15.0f + static_cast<float>(i % 8) * kCell;
        const float y = kBagTop + static_cast<float>(i / 8) * kCell;
        const std::uint32_t colour = slotTint(kinds[static_cast<std::size_t>(i)]);
        // The owner, not the tint, chooses the picture: a free cell below a held item is tinted
        // but keeps the empty picture.
        if (inventory.ownerAt(i % 8, i / 8))
        {
            drawImage(canvas, textures[14], x, y, kCell, kCell, 0.0f, 0.0f, 0.625f, 0.6666667f, colour, 1);
        }
        else
        {
            drawImage(canvas, textures[13], x, y, kCell, kCell, 0.0f, 0.0f, 1.0f, 1.0f, colour, 1);
        }
    }

    canvas.fillRect(x0 + 35.0f, 12.0f, 120.0f, canvas.lineHeight(), 0xff141414);
    const std::string& title = tables.text(223);
    // Centred in the 120 unit bar: a title 60 units wide starts 30 units into it.
    canvas.drawBoldText(x0 + 35.0f + std::floor((120.0f - canvas.boldTextWidth(title)) / 2.0f), 12.0f, title, kWhite,
                        0);

    drawImage(canvas, textures[15], x0 + 50.0f, 367.7f, 113.0f, 18.0f, 0.0f, 0.0f, 0.8828125f, 0.5625f, kWhite, 1);
    // Label and amount share y 370, starting 20 and 60 units from the panel's left edge.
    const float moneyY = std::floor(367.7f) + 3.0f;
    canvas.drawBoldText(std::floor(x0 + 50.0f) - 30.0f, moneyY, tables.text(224), 0xff96dcff, 0xff282828);
    canvas.drawBoldText(std::floor(x0 + 50.0f) + 10.0f, moneyY, withThousands(money), rgbColour(moneyColor(money)),
                        0xff282828);

    // Neither button is shown during a trade. prepareOverlay repeats these positions and
    // conditions for the hints, so both have to change together.
    if (!trading)
    {
        drawImage(canvas, textures[16], x0 + 25.0f, 395.0f, 24.0f, 24.0f, 0.0f, 0.0f, 0.75f, 0.75f, kWhite, 1);
        if (selfRepairAllowed())
        {
            drawImage(canvas, textures[repairMode ? 19 : 17], x0 + 60.0f, 395.0f, 24.0f, 24.0f, 0.0f, 0.0f, 0.75f,
                      0.75f, kWhite, 1);
        }
    }
}

// Also runs with the panel closed while something is held, since the hand carries items of other
// windows too; in that case only the held item is drawn.
void InventoryWindow::prepareItems(ModelRenderer& models, BodyRenderer& body, Vec2 mouse, float timeMs)
{
    if (!isOpen && !hand)
    {
        return;
    }
    models.layer = 2;
    const float mx = std::floor(mouse.x);
    const float my = std::floor(mouse.y);
    // No placed item reacts while the hand is full. Unlike equipmentSlotAt, all edges count, so at
    // x 115 from the panel's edge the models of slots 2 and 7 can both hover, while slotAt names
    // only slot 7.
    const auto hovers = [&](const UiRect& r)
    {
        const float x = std::floor(r.x);
        const float y = std::floor(r.y);
        return !hand && x <= mx && mx <= x + r.width && y <= my && my <= y + r.height;
    };
    const float x0 = panelLeft();
    if (isOpen)
    {
        for (const EquipmentRow& row : kEquipmentRows)
        {
            const ItemSlot& place = inventory.slots[static_cast<std::size_t>(row.slot)];
            if (!place.present)
            {
                continue;
            }
            // The raised rectangle also moves the hover area, for slot 3 to y 79 to 139.
            const UiRect rect{x0 + row.x, row.slot == kArmourSlot ? row.y - 10.0f : row.y, row.w, row.h};
            prepareItemModel(*this, models, body, place.bytes, ItemModelOptions{rect, false, hovers(rect), timeMs});
        }
        for (int slot = Inventory::kFirstBagSlot; slot < Inventory::kSlotCount; ++slot)
        {
            const ItemSlot& place = inventory.slots[static_cast<std::size_t>(slot)];
            if (!place.present)
            {
                continue;
            }
            const int cell = slot - Inventory::kFirstBagSlot;
            const ItemSize size = tables.items.size(itemTypeOf(place.bytes));
            // An item is drawn once, from its own slot's cell, over its full size.
            const UiRect rect{x0 + 15.0f + static_cast<float>(cell % 8) * kCell,
                              kBagTop + static_cast<float>(cell / 8) * kCell, static_cast<float>(size.width) * kCell,
                              static_cast<float>(size.height) * kCell};
            prepareItemModel(*this, models, body, place.bytes, ItemModelOptions{rect, false, hovers(rect), timeMs});
        }
    }
    if (hand && drawHeldItem)
    {
        const ItemSize size = tables.items.size(itemTypeOf(hand->bytes));
        // Ten units per cell is half the item, which centres it on the mouse: a 2 by 2 item at
        // 300, 200 starts at 280, 180.
        const UiRect rect{mx - static_cast<float>(size.width) * 10.0f, my - static_cast<float>(size.height) * 10.0f,
                          static_cast<float>(size.width) * kCell, static_cast<float>(size.height) * kCell};
        prepareItemModel(*this, models, body, hand->bytes, ItemModelOptions{rect, true, true, timeMs});
    }
    // The layer is state of the shared renderer; left at 2, it would carry over to models prepared
    // afterwards.
    models.layer = 0;
}

void InventoryWindow::prepareHotkeyItems(ModelRenderer& models, BodyRenderer& body, Vec2 mouse, float timeMs)
{
    models.layer = 2;
    for (int key = 0; key < 3; ++key)
    {
        // A key for which the inventory has no matching item draws nothing.
        const std::optional<int> slot = findPotionForQuickSlot(inventory, key, quickUseItems, equipmentLocked);
        if (!slot)
        {
            continue;
        }
        const UiRect rect = hotkeyItemRect(key);
        prepareItemModel(*this, models, body, inventory.slots[static_cast<std::size_t>(*slot)].bytes,
                         ItemModelOptions{rect, false, !hand && overItemRect(mouse, rect), timeMs});
    }
    models.layer = 0;
}

std::optional<int> InventoryWindow::hotkeyItemTypeAt(Vec2 mouse) const
{
    for (int key = 0; key < 3; ++key)
    {
        // The same search as in prepareHotkeyItems, so that the type returned is that of the item
        // drawn.
        const std::optional<int> slot = findPotionForQuickSlot(inventory, key, quickUseItems, equipmentLocked);
        if (slot && overItemRect(mouse, hotkeyItemRect(key)))
        {
            return itemTypeOf(inventory.slots[static_cast<std::size_t>(*slot)].bytes);
        }
    }
    return std::nullopt;
}

// Writes the number of each splittable stack in the bag, which is kept as the item's durability,
// with digits cut from a picture strip.
void InventoryWindow::drawStackCounts(UiCanvas& canvas)
{
    const Texture* strip = textures[18];
    if (strip == nullptr)
    {
        return;
    }
    // Sizes are brought back to scale 1, which the source rectangles use: a strip 512 wide at
    // scale 2 counts as 256, so each of its 16 columns is 16 wide. The lower bound of 1 prevents a
    // division by zero.
    const float nominalWidth = static_cast<float>(strip->width / std::max(1, strip->scale));
    const float nominalHeight = static_cast<float>(strip->height / std::max(1, strip->scale));
    const float cellWidth = nominalWidth / 16.0f;
    const float x0 = panelLeft();
    for (int slot = Inventory::kFirstBagSlot; slot < Inventory::kSlotCount; ++slot)
    {
        const ItemStats* item = inventory.item(slot);
        if (item == nullptr || !item->isSplittableStack(stackRules))
        {
            continue;
        }
        const std::string digits = std::to_string(item->durability);
        const int cell = slot - Inventory::kFirstBagSlot;
        // Each digit moves the start 4.5 units left, which keeps the number roughly centred: one
        // digit starts 8.5 units into the cell, three start half a unit before it.
        float x = x0 + 15.0f + static_cast<float>(cell % 8) * kCell + 13.0f - static_cast<float>(digits.size()) * 4.5f;
        const float y = kBagTop + static_cast<float>(cell / 8) * kCell;
        for (const char digit : digits)
        {
            UiRect source{static_cast<float>(digit - '0') * cellWidth, 0.0f, cellWidth, nominalHeight / 2.0f};
            canvas.drawImage(strip, x, y, 9.0f, 10.0f, 0xffb2e6ff, source, 1);
            // The step is smaller than the 9 unit digit, so neighbouring digits overlap.
            x += 6.3f;
        }
    }
}

void InventoryWindow::prepareOverlay(UiCanvas& canvas, Vec2 mouse)
{
    if (!isOpen)
    {
        return;
    }
    drawStackCounts(canvas);

    // slotAt finds nothing while an item is held, so dragging shows no tooltip.
    if (const std::optional<SlotHit> hit = slotAt(mouse))
    {
        const ItemStats* item = inventory.item(hit->slot);
        if (item != nullptr)
        {
            const ItemDefinition* definition = tables.items.find(item->type);
            const int cellsHigh = tables.items.size(item->type).height;
            const ClientInfo* info = inventory.clientInfo();
            std::vector<TooltipLine> lines;
            // In repair mode the tooltip gives the repair cost; an item without a definition has
            // none and falls back to the ordinary text.
            if (repairMode && definition != nullptr)
            {
                const std::int64_t cost = item->repairCost(*definition, prices(), info, selfRepairAllowed());
                lines = repairTooltip(*item, tables, static_cast<std::uint32_t>(cost));
            }
            else
            {
                // The shop buys from the bag only: it takes nothing off the hero.
                TooltipPrice price;
                if (otherWindow == 1 && definition != nullptr && hit->slot >= Inventory::kFirstBagSlot)
                {
                    price = TooltipPrice{itemPrice(*item, *definition, 1, prices(), info), false, true};
                }
                lines = itemTooltip(*item, tables, heroStats, price);
            }
            drawTooltipBox(canvas, lines, cellsHigh, hit->x, hit->y);
        }
    }

    if (!trading)
    {
        const float x0 = panelLeft();
        const bool inButtonRow = mouse.y >= 395.0f && mouse.y < 419.0f;
        if (inButtonRow && mouse.x >= x0 + 25.0f && mouse.x < x0 + 49.0f)
        {
            drawHoverText(canvas, x0 + 25.0f, 382.0f, tables.text(225));
        }
        if (selfRepairAllowed() && inButtonRow && mouse.x >= x0 + 60.0f && mouse.x < x0 + 84.0f)
        {
            drawHoverText(canvas, x0 + 60.0f, 383.0f, tables.text(233));
        }
    }
}

// Works in two passes: the first measures the lines, the second draws them. The box stands above
// the item, or below it when there is no room, and is kept within the 640 unit screen width.
void drawTooltipBox(UiCanvas& canvas, std::span<const TooltipLine> lines, int cellsHigh, float anchorX, float anchorY)
{
    if (lines.empty() || lines.front().hidden)
    {
        return;
    }
    constexpr float kLine = 8.125f;
    float rows = 0.0f;
    float shown = 0.0f;
    float width = 0.0f;
    for (const TooltipLine& line : lines)
    {
        // Two heights are counted. rows includes hidden lines and sets how far above the item the
        // box starts; shown has only the visible ones and sets how tall it is.
        rows += line.spacer && !line.countsWhole ? 0.5f : 1.0f;
        if (line.hidden)
        {
            continue;
        }
        shown += line.spacer ? 0.5f : 1.0f;
        if (!line.spacer)
        {
            width = std::max(width, line.bold ? canvas.boldTextWidth(line.text) : canvas.textWidth(line.text));
        }
    }
    const float bw = width + 4.0f;
    // One line takes 8.125 * 1.1 = 8.9375 units and a spacer half that. The drawing loop advances
    // by the same amounts, so a change here must be made there too.
    const float bh = shown * kLine * 1.1f;
    // Four plain lines start 32 units above the anchor, yet the box is 35.75 high, so it laps
    // slightly over the item.
    float y = anchorY - std::floor(rows * kLine);
    if (y < 0.0f)
    {
        y = anchorY + static_cast<float>(cellsHigh) * 20.0f;
    }
    float x = std::max(0.0f, std::floor(anchorX - bw / 2.0f));
    // A box 101 wide at anchor 630 would start at 579 and end at 680, so it is moved to 538.
    if (x + bw > 640.0f)
    {
        x = std::floor(640.0f - bw - 1.0f);
    }

    constexpr std::uint32_t kBlack = 0xff000000;
    canvas.fillRect(x - 1.0f, y - 1.0f, bw + 1.0f, 1.0f, kBlack);
    canvas.fillRect(x - 1.0f, y - 1.0f, 1.0f, bh + 1.0f, kBlack);
    canvas.fillRect(x + bw, y - 1.0f, 1.0f, bh + 1.0f, kBlack);
    canvas.fillRect(x - 1.0f, y + bh, bw + 2.0f, 1.0f, kBlack);
    canvas.fillRect(x, y, bw, bh, 0xcc000000);

    for (const TooltipLine& line : lines)
    {
        // Drawing stops at the first hidden line, while the measuring loop only skips it, so
        // hidden lines belong at the end of the list.
        if (line.hidden)
        {
            break;
        }
        if (line.spacer)
        {
            y += 4.46875f;
            continue;
        }
        if (line.colorKind == 5)
        {
            canvas.fillRect(x + 1.0f, y, bw - 2.0f, kLine, 0xff0000a0);
        }
        const float textWidth = line.bold ? canvas.boldTextWidth(line.text) : canvas.textWidth(line.text);
        // The widest line has a free unit on each side here and so starts at x + 2.
        const float textX = x + 1.0f + std::floor((bw - 2.0f - textWidth) / 2.0f);
        if (line.bold)
        {
            canvas.drawBoldText(textX, y, line.text, tooltipColour(line.colorKind), 0);
        }
        else
        {
            canvas.drawText(textX, y, line.text, tooltipColour(line.colorKind), 0);
        }
        y += 8.9375f;
    }
}

} // namespace zq
