// The trade window drawn: both boxes with their tints, the partner's guild, name and level, the buttons,
// money lines, item models, stack counts, flagged offers and the tooltip.
#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "data/GuildRegistry.hpp"
#include "data/TextFormat.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Texture.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/GuildMarkCache.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/InventoryWindow.hpp"
#include "windows/ItemModels.hpp"
#include "windows/LevelBracket.hpp"
#include "windows/TradeWindow.hpp"
#include "windows/TradeWindowLayout.hpp"
#include "windows/WindowDrawing.hpp"
#include "windows/WindowStyle.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace zq
{

namespace
{

// Draws the trade window in three passes: prepare lays down the panel, cells, buttons and texts,
// prepareItems submits the item models, and prepareOverlay adds stack counts, warnings and the
// tooltip. Each pass returns at once while the window is closed and leaves the trade's own state
// as it was. Cells, models, counts, warnings and tooltip place a slot by the same rule, 20 pixels
// per column and row from the box's corner with eight columns to a row, so a change of the layout
// must reach each of them. Packed colours are 0xAABBGGRR, with red in the lowest byte.
constexpr float kPartnerTop = 70.0f;
constexpr std::uint32_t kCovered = 0xffcccccc;
constexpr std::uint32_t kHoverTint = 0xffffb299;
// Red 255, green 51, blue 25. It marks the flagged cells of the partner's box as well as a
// footprint where the held item does not fit.
constexpr std::uint32_t kRefusedTint = 0xff1933ff;
// Green, for a footprint that does not fit as a placement while the held item's kind has a flag in
// its low byte.
constexpr std::uint32_t kDropOntoTint = 0xff99ff80;
constexpr std::uint32_t kShade = 0x80282828;
constexpr std::uint32_t kNameColour = 0xffffe6d2;
constexpr std::uint32_t kLabelColour = 0xff96dcff;
constexpr std::uint32_t kHintBackground = 0xff000000;

// The left and top edges belong to the 24 pixel square, the right and bottom ones do not: with
// left 286 a mouse x of 309.9 is inside and 310 is outside.
bool overButton(const UiMouse& mouse, float left, float top)
{
    const float x = std::floor(mouse.x);
    const float y = std::floor(mouse.y);
    return x >= left && x < left + 24.0f && y >= top && y < top + 24.0f;
}

} // namespace

// Each cell gets one colour, and the last rule that applies wins: free or covered, then hovered,
// then flagged, then the footprint of the held item. Changing the order of these tests changes
// what the player sees where they overlap.
void TradeWindow::drawBox(UiCanvas& canvas, const ItemGrid32& box, float top, const UiMouse& mouse,
                          const std::optional<Hover>& hover, const InventoryWindow& inventory) const
{
    // The box is recognised by its address, so callers must pass the member itself; a copy of the
    // partner's box would be drawn as the player's own.
    const bool partner = &box == &partnerBox;
    // The footprint of a held item over the own box.
    std::optional<GridCell> footprint;
    ItemSize heldSize;
    std::uint32_t footprintTint = kHoverTint;
    // Only the own box shows a footprint. Its position comes from the held item's size, so the
    // cells tinted are the ones the item would cover.
    if (!partner && inventory.hand && std::floor(mouse.x) >= kTradeLeft && std::floor(mouse.y) >= kTradeOwnTop)
    {
        const int index = itemTypeOf(inventory.hand->bytes);
        heldSize = box.items.size(index);
        footprint = placementCell(mouse.x, mouse.y, kTradeLeft, kTradeOwnTop, heldSize.width, heldSize.height);
        if (!box.fits(index, footprint->column, footprint->row))
        {
            footprintTint = (itemKindFlags(index) & 0xff) != 0 ? kDropOntoTint : kRefusedTint;
        }
    }
    for (int row = 0; row < ItemGrid32::kRows; ++row)
    {
        for (int column = 0; column < ItemGrid32::kColumns; ++column)
        {
            const std::optional<int> owner = box.ownerAt(column, row);
            std::uint32_t colour = owner ? kCovered : kWhite;
            // Slot numbers repeat in both boxes, so the box has to match too. Every cell of an
            // item has the same owner, which lights the whole item and not just the cell under the
            // mouse.
            if (owner && hover && hover->partner == partner && hover->slot == *owner)
            {
                colour = kHoverTint;
            }
            if (owner && partner && std::find(flaggedSlots.begin(), flaggedSlots.end(), *owner) != flaggedSlots.end())
            {
                colour = kRefusedTint;
            }
            // Covers free and occupied cells alike: a footprint at column 3 with width 2 tints
            // columns 3 and 4.
            if (footprint && column >= footprint->column && column < footprint->column + heldSize.width &&
                row >= footprint->row && row < footprint->row + heldSize.height)
            {
                colour = footprintTint;
            }
            const float x = kTradeLeft + kCell * static_cast<float>(column);
            const float y = top + kCell * static_cast<float>(row);
            if (owner)
            {
                // The covered cell takes just the upper left part of its texture, while the free
                // cell below uses the whole image.
                drawImage(canvas, usedCell, x, y, kCell, kCell, 0.0f, 0.0f, 0.625f, 0.6667f, colour, 1);
            }
            else
            {
                drawImage(canvas, emptyCell, x, y, kCell, kCell, 0.0f, 0.0f, 1.0f, 1.0f, colour, 1);
            }
        }
    }
}

// Later calls paint over earlier ones, so the frame comes first, then the cells, then buttons and
// texts. The pressed money button depends on this, being laid over the plain one.
void TradeWindow::prepare(UiCanvas& canvas, const UiMouse& mouse, const GuildRegistry& registry, GuildMarkCache& marks,
                          std::string_view heroName, std::uint32_t /*heroMoney*/, const InventoryWindow& inventory,
                          float timeMs) const
{
    if (!isOpen)
    {
        return;
    }
    frame.draw(canvas, 260.0f, 0.0f, true);

    // Found once and given to both boxes, so at most one item is lit. It is empty while the hand
    // holds an item, when the footprint takes over.
    const std::optional<Hover> hover = hovered(mouse, inventory);
    drawBox(canvas, partnerBox, kPartnerTop, mouse, hover, inventory);
    drawBox(canvas, ownBox, kTradeOwnTop, mouse, hover, inventory);

    for (int index = 0; index < GuildRegistry::kSlotCount; ++index)
    {
        const GuildSlot& slot = registry.slot(index);
        // An id of -1 is passed over even if partnerGuild is -1 too, so a partner without a guild
        // does not pick up an unused registry slot.
        if (slot.id == -1 || slot.id != partnerGuild)
        {
            continue;
        }
        // Both inside the window, whose left edge borders the party list: the mark, at twice its cells' size,
        // left of the partner's name, and the guild's name above it in the names' column.
        if (const Texture* mark = marks.get(registry, index, 0))
        {
            drawImage(canvas, mark, 263.0f, 46.0f, 16.0f, 16.0f, 0.0f, 0.0f, 0.0f, 0.0f, kWhite, 1);
        }
        // The guild name shares the colour of the partner's name.
        drawBoldText(canvas, 280.0f, 30.0f, codePageToUtf8(slot.name), kNameColour, 0xff282828);
    }

    drawWindowTitle(canvas, 260.0f, 0.0f, gameData->text(226));
    drawCloseButton(canvas, partnerAccepted ? acceptOn : acceptOff, 400.0f, 185.0f, kWhite);

    drawImage(canvas, moneyButton, 286.0f, 390.0f, 24.0f, 24.0f, 0.0f, 0.0f, 0.0f, 0.0f, kWhite, 1);
    if (overButton(mouse, 286.0f, 390.0f))
    {
        if (mouse.held)
        {
            drawImage(canvas, moneyButtonPressed, 286.0f, 390.0f, 24.0f, 24.0f, 0.0f, 0.0f, 0.0f, 0.0f, kWhite, 1);
        }
        canvas.drawText(286.0f, 377.0f, gameData->text(227), kWhite, kHintBackground);
    }

    // Red while a change of the offer keeps the accept locked.
    drawCloseButton(canvas, ownAccepted ? acceptOn : acceptOff, 357.0f, 390.0f, acceptLock > 0 ? 0xff0000ffu : kWhite);
    if (overButton(mouse, 357.0f, 390.0f))
    {
        canvas.drawText(357.0f, 377.0f, gameData->text(228), kWhite, kHintBackground);
    }
    drawCloseButton(canvas, frame.close, 397.0f, 390.0f, kWhite);
    if (overButton(mouse, 397.0f, 390.0f))
    {
        canvas.drawText(397.0f, 377.0f, gameData->text(229), kWhite, kHintBackground);
    }

    // The partner's sum goes at y 160 and the player's own offer at 360. The bar is drawn before
    // its two texts, which lie over it.
    for (const auto& [y, amount] : {std::pair{160.0f, partnerMoney}, std::pair{360.0f, ownMoney}})
    {
        // The texture fractions equal 113/128 and 18/32, matching the drawn size of 113 by 18, so
        // size and fractions have to change together.
        drawImage(canvas, moneyBar, 310.0f, y, 113.0f, 18.0f, 0.0f, 0.0f, 0.8828125f, 0.5625f, kWhite, 1);
        drawBoldText(canvas, 280.0f, y + 2.0f, gameData->text(224), kLabelColour, kShade);
        drawBoldText(canvas, 320.0f, y + 2.0f, withThousands(amount), opaque(moneyColor(amount)), kShade);
    }

    // Converted once, because the shade behind the name is measured from the same text that is
    // drawn.
    const std::string name = codePageToUtf8(partnerName);
    canvas.fillRect(280.0f, 45.0f, canvas.largeTextWidth(name), canvas.largeLineHeight(), kShade);
    canvas.drawLargeText(280.0f, 45.0f, name, kNameColour);

    // The sine moves the pointer one pixel up and down around y 28, a full swing taking about 628
    // ms.
    drawImage(canvas, pointer, 400.0f, 28.0f + std::sin(timeMs * 0.01f), 15.0f, 24.0f, 0.0f, 0.4f, 1.0f, 0.6f,
              0xff94dbff, 1);

    const TradeLevelBracket bracket = levelBracket(partnerLevel);
    const std::uint32_t bracketColour = opaque(bracket.color);
    drawBoldText(canvas, 400.0f, 45.0f, gameData->text(368), bracketColour, kShade);
    drawBoldText(canvas, 400.0f, 55.0f, withNumber(gameData->text(369), bracket.threshold), bracketColour, kShade);

    drawBoldText(canvas, 280.0f, 250.0f, codePageToUtf8(heroName), kNameColour, kShade);

    // The sine gives 75 to 475, and the cap at 255 keeps the text at full strength for about half
    // of each 1.26 second cycle before it dips to 75. The cap is needed for the shift below: a
    // value over 255 would lose its high bits and give a wrong alpha.
    const float pulse = std::min(255.0f, std::max(0.0f, 275.0f + 200.0f * std::sin(timeMs * 0.005f)));
    drawBoldText(canvas, 280.0f, 185.0f, gameData->text(370), 0xd2u | (static_cast<std::uint32_t>(pulse) << 24),
                 kShade);
    drawBoldText(canvas, 305.0f, 185.0f, gameData->text(365), kLabelColour, kShade);
    drawBoldText(canvas, 280.0f, 200.0f, gameData->text(366), kLabelColour, kShade);
    drawBoldText(canvas, 280.0f, 215.0f, gameData->text(367), kLabelColour, kShade);
}

void TradeWindow::prepareItems(ModelRenderer& models, BodyRenderer& body, InventoryWindow& inventory,
                               const UiMouse& mouse, float timeMs) const
{
    if (!isOpen)
    {
        return;
    }
    // The layer belongs to the shared renderer, so it is set after the early return and put back
    // to 0 at the end; otherwise later models would land in layer 2.
    models.layer = 2;
    for (const bool partner : {true, false})
    {
        const ItemGrid32& box = partner ? partnerBox : ownBox;
        const float top = partner ? kPartnerTop : kTradeOwnTop;
        for (int slot = 0; slot < ItemGrid32::kSlotCount; ++slot)
        {
            const ItemBytes* bytes = box.slotBytes(slot);
            if (bytes == nullptr)
            {
                continue;
            }
            const ItemSize size = box.items.size(itemTypeOf(*bytes));
            // The slot is the item's upper left cell. Slot 10 is column 2, row 1, so in the own
            // box a 2 by 3 item starts at 315, 290 and measures 40 by 60.
            const UiRect rect{kTradeLeft + kCell * static_cast<float>(slot % 8),
                              top + kCell * static_cast<float>(slot / 8), kCell * static_cast<float>(size.width),
                              kCell * static_cast<float>(size.height)};
            const bool hovers = !inventory.hand && mouse.inside(rect.x, rect.y, rect.width, rect.height);
            prepareItemModel(inventory, models, body, *bytes, ItemModelOptions{rect, false, hovers, timeMs});
        }
    }
    models.layer = 0;
}

void TradeWindow::drawStackCounts(UiCanvas& canvas, const ItemGrid32& box, float top,
                                  const InventoryWindow& inventory) const
{
    if (digits == nullptr)
    {
        return;
    }
    // Dividing by the scale gives the size the glyph fractions are based on, whatever the
    // resolution of the loaded image. The lower bound of 1 prevents a division by zero.
    const float nominalWidth = static_cast<float>(digits->width / std::max(1, digits->scale));
    const float nominalHeight = static_cast<float>(digits->height / std::max(1, digits->scale));
    const float glyph = nominalWidth / 16.0f;
    for (int slot = 0; slot < ItemGrid32::kSlotCount; ++slot)
    {
        const ItemStats* item = box.item(slot);
        if (item == nullptr || !item->isSplittableStack(inventory.stackRules))
        {
            continue;
        }
        const std::string text = std::to_string(item->durability);
        // Starts further left the longer the number is, to keep it near the middle of the cell:
        // one digit begins 8.5 pixels into the cell, three digits half a pixel before it.
        float x = kTradeLeft + kCell * static_cast<float>(slot % 8) + 13.0f - 4.5f * static_cast<float>(text.size());
        const float y = top + kCell * static_cast<float>(slot / 8);
        for (const char digit : text)
        {
            // The image has 16 glyph columns and the digits stand in its upper half, so '7' starts
            // at seven glyph widths. This holds for the characters 0 to 9 only.
            UiRect source{static_cast<float>(digit - '0') * glyph, 0.0f, glyph, nominalHeight / 2.0f};
            canvas.drawImage(digits, x, y, 9.0f, 10.0f, 0xffb2e6ff, source, 1);
            // Less than the 9 pixels a glyph is drawn wide, so neighbouring digits overlap a
            // little.
            x += 6.3f;
        }
    }
}

void TradeWindow::prepareOverlay(UiCanvas& canvas, const UiMouse& mouse, const InventoryWindow& inventory,
                                 float timeMs) const
{
    if (!isOpen)
    {
        return;
    }
    drawStackCounts(canvas, partnerBox, kPartnerTop, inventory);
    drawStackCounts(canvas, ownBox, kTradeOwnTop, inventory);

    // One value for every flagged slot, so all pointers and labels move together by one pixel each
    // way.
    const float bob = std::sin(timeMs * 0.015f);
    for (const std::int32_t slot : flaggedSlots)
    {
        const ItemStats* item = partnerBox.item(slot);
        // A flagged slot may hold no item at this moment; there is then nothing to warn about.
        if (item == nullptr)
        {
            continue;
        }
        const float x = kTradeLeft + kCell * static_cast<float>(slot % 8);
        const float y = kPartnerTop + kCell * static_cast<float>(slot / 8) + bob;
        drawImage(canvas, pointer, x, y + 5.0f, 24.0f, 24.0f, 0.0f, 0.4f, 1.0f, 0.6f, 0xffffff00, 1);
        const float width = kCell * static_cast<float>(partnerBox.items.size(item->type).width);
        canvas.fillRect(x, y, width, canvas.lineHeight(), 0xff0000d2);
        drawBoldText(canvas, x, y, gameData->text(370), kWhite, 0);
    }

    if (const std::optional<Hover> hover = hovered(mouse, inventory))
    {
        const ItemGrid32& box = hover->partner ? partnerBox : ownBox;
        if (const ItemStats* item = box.item(hover->slot))
        {
            const ItemSize size = box.items.size(item->type);
            const std::vector<TooltipLine> lines =
                itemTooltip(*item, inventory.tables, inventory.heroStats, TooltipPrice{});
            // The horizontal anchor is the item's middle, as half a cell is 10 pixels: column 2
            // with width 2 gives 275 + 40 + 20 = 335. The vertical one is the item's top edge.
            drawTooltipBox(canvas, lines, size.height,
                           kTradeLeft + kCell * static_cast<float>(hover->slot % 8) +
                               10.0f * static_cast<float>(size.width),
                           hover->top + kCell * static_cast<float>(hover->slot / 8));
        }
    }
}

} // namespace zq
