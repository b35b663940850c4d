// The move list: requirements, drawing, picking and the toggle.
#include "windows/TeleportWindow.hpp"

#include "core/Audio.hpp"
#include "core/Text.hpp"
#include "data/Inventory.hpp"
#include "data/TextFormat.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/ListOverlay.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Draws the destination list and turns a click on a row into the name that moveCommand makes a
// chat line of. prepare and handleMouse are handed the hero's requirements and put each row
// through moveEntryAllows, so a row drawn white is one that a click picks. Both also take the row
// positions from rowTop. The entries and the height are replaced together by setEntries, and the
// open flag is shared by the toggle, the picking and the close bar.
constexpr float kMoveListWidth = TeleportWindow::kWidth;
constexpr std::uint32_t kGreyed = 0xff1127a4;
constexpr int kMountSlot = 8;
constexpr int kWingSlot = 7;

// Indexes into an entry's values; unscoped, so that they subscript without a cast.
enum Value
{
    kMinLevel = 0,
    kMaxLevel = 1,
    kMinResets = 2,
    kMaxResets = 3,
    kVip = 4,
};

bool below(int bound, int value)
{
    // The bound itself passes: with a minimum of 50, level 49 is below and 50 is not. The -1 test
    // comes first because -1 stands for no bound.
    return bound != -1 && value < bound;
}

bool above(int bound, int value)
{
    return bound != -1 && value > bound;
}

float rowTop(std::size_t i)
{
    return kListOverlayRowTop + kListOverlayRowStep * static_cast<float>(i);
}

bool holds(const Inventory& inventory, int slot, int type)
{
    const ItemStats* item = inventory.item(slot);
    // An empty slot yields null and counts as not holding the item.
    return item != nullptr && item->type == type;
}

} // namespace

MoveRequirements moveRequirementsOf(std::int32_t level, std::int32_t resets, std::int32_t money,
                                    std::int32_t statusLevel, const Inventory& inventory)
{
    // The values are matched to the fields of MoveRequirements by position, so this order must
    // follow the struct; two swapped numbers would still compile.
    return {level,
            resets,
            money,
            statusLevel,
            holds(inventory, kMountSlot, 418),
            holds(inventory, kMountSlot, 419),
            inventory.item(kWingSlot) != nullptr};
}

bool moveEntryAllows(const MoveListEntry& entry, const MoveRequirements& requirements)
{
    const auto& v = entry.values;
    // Each failed bound refuses on its own, and money equal to the cost is enough. The VIP value
    // takes no part here; prepare only draws its mark.
    if (below(v[kMinLevel], requirements.level) || above(v[kMaxLevel], requirements.level) ||
        below(v[kMinResets], requirements.resets) || above(v[kMaxResets], requirements.resets) ||
        requirements.money < entry.amount || (!entry.flag && requirements.statusLevel > 4))
    {
        return false;
    }
    switch (entry.index)
    {
    case 7:
        return !requirements.mount418 && !requirements.mount419;
    case 10:
        // Both mount flags are read from the same slot, so the last test matters for wings worn
        // together with mount 418.
        return (requirements.wings || requirements.mount419) && !requirements.mount418;
    default:
        return true;
    }
}

void TeleportWindow::setEntries(std::vector<MoveListEntry>&& list)
{
    if (!enabled)
    {
        return;
    }
    entries = std::move(list);
    // The height must follow the entry count, as handleMouse derives both the window's area and
    // the place of the close bar from it.
    height = listOverlayHeight(entries.size());
}

void TeleportWindow::prepare(UiCanvas& canvas, const UiMouse& mouse, const MoveRequirements& requirements) const
{
    if (!enabled || !open)
    {
        return;
    }
    drawListOverlayFrame(canvas, kMoveListWidth, height, "Teleport Window");
    const TextStyle head{0xffffb27f, 0, false};
    drawLabel(canvas, 10.0f, 25.0f, "Map", 40.0f, 1, head);
    drawLabel(canvas, 50.0f, 25.0f, "Level", 40.0f, 1, head);
    drawLabel(canvas, 90.0f, 25.0f, "Cost", 40.0f, 1, head);
    drawLabel(canvas, 130.0f, 25.0f, "VIP", 20.0f, 1, head);
    if (entries.empty())
    {
        drawListOverlayEmpty(canvas, kMoveListWidth, height, "NO MOVE INFO");
        return;
    }
    // Rows go on below the background when the list is long; only the background stops at 430.
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const MoveListEntry& entry = entries[i];
        const float y = rowTop(i);
        std::uint32_t colour = kGreyed;
        if (moveEntryAllows(entry, requirements))
        {
            colour = 0xffffffff;
            // Only an allowed row lights up, over the same rectangle that handleMouse tests for
            // the click.
            if (mouse.inside(10.0f, y, 140.0f, 10.0f))
            {
                canvas.fillRect(10.0f, y, 140.0f, 10.0f, 0x9919cccc);
            }
        }
        const TextStyle style{colour, 0, false};
        drawLabel(canvas, 10.0f, y, codePageToUtf8(entry.name), 40.0f, 1, style);
        const int minLevel = entry.values[kMinLevel];
        drawLabel(canvas, 50.0f, y, minLevel == -1 ? std::string("~") : std::to_string(minLevel), 40.0f, 1, style);
        drawLabel(canvas, 90.0f, y, withThousands(entry.amount), 40.0f, 1, style);
        // Both 0 and -1 leave the mark out.
        if (entry.values[kVip] > 0)
        {
            drawLabel(canvas, 130.0f, y, "[VIP]", 20.0f, 1, {0xff0000ff, 0, false});
        }
    }
}

bool TeleportWindow::handleMouse(UiMouse& mouse, bool forceClose, const MoveRequirements& requirements,
                                 std::optional<std::string>& destination)
{
    if (!enabled || !open)
    {
        return false;
    }
    if (forceClose)
    {
        // Closing by force leaves the click unused and reports the mouse as free.
        open = false;
        return false;
    }
    const float mx = std::floor(mouse.x);
    const float my = std::floor(mouse.y);
    // One offset serves both axes, and points exactly on the edges still count as inside.
    if (mx < kListOverlayLeft || mx > kListOverlayLeft + kMoveListWidth || my < kListOverlayLeft ||
        my > kListOverlayLeft + height)
    {
        return false;
    }
    // Without a click no row is tested, yet the mouse over the window is still reported as taken
    // below.
    for (std::size_t i = 0; mouse.clicked && i < entries.size(); ++i)
    {
        if (mouse.inside(10.0f, rowTop(i), 140.0f, 10.0f))
        {
            mouse.clicked = false;
            // A greyed row uses the click and picks nothing.
            if (moveEntryAllows(entries[i], requirements))
            {
                open = false;
                // Written only for an allowed row; otherwise the caller's value stays as it was.
                destination = entries[i].name;
            }
            return true;
        }
    }
    if (mouse.clicked && mouse.inside(10.0f, height - 10.0f, 140.0f, 10.0f))
    {
        open = false;
    }
    // A click that hit neither a row nor the bar is used up too, so nothing handled later reacts
    // to it.
    mouse.clicked = false;
    return true;
}

bool TeleportWindow::handleClick(bool blocked, bool forceClose, Audio& audio)
{
    // A disabled list is passed on as blocked.
    return toggleListOverlay(open, blocked || !enabled, forceClose, audio);
}

std::string moveCommand(const std::string& destination)
{
    return "/move " + destination;
}

} // namespace zq
