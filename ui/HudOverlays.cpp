// The world scene's stateless overlays.
#include "ui/HudOverlays.hpp"

#include "data/GameData.hpp"
#include "data/Inventory.hpp"
#include "data/ItemRules.hpp"
#include "data/TextFormat.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "ui/UiStyle.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace zq
{

namespace
{

using uistyle::kWhite;
// Draws the small overlays of the world scene from values passed in on each call and computes the
// experience bar's fill. Gauges share drawProgressBar, which keeps them on the screen and caps the
// lit strip. The status column stacks its lines with a running y, so an absent line leaves no gap
// and the order of its blocks is the order on screen. Positions are in canvas units, with 640 as
// the right edge.
constexpr std::uint32_t kBlack = 0xff000000;
constexpr std::uint32_t kShade = 0x80000000;
constexpr int kFirstAmmo = 135;
constexpr int kSecondAmmo = 143;
constexpr int kFirstPet = 416;
constexpr int kLastPet = 419;
constexpr int kPetSlot = 8;
constexpr int kEquipmentSlots = 12;
constexpr int kTextFirstAmmo = 351;
constexpr int kTextSecondAmmo = 352;
constexpr int kTextServerPercent = 356;
constexpr float kGaugeUnits = 50.0f;

bool isPet(int type)
{
    return type >= kFirstPet && type <= kLastPet;
}

// An empty slot gives -1, which matches none of the item types compared here.
int slotType(const Inventory& inventory, int slot)
{
    const ItemStats* item = inventory.item(slot);
    return item != nullptr ? item->type : -1;
}

/// A named gauge line of the status column: the name at y, its gauge 12 below.
void gaugeLine(UiCanvas& canvas, const Texture* white, float right, float y, const std::string& text, float fill)
{
    drawTextLeftOf(canvas, right, 6.0f, y, text, kWhite, kShade);
    drawProgressBar(canvas, white, right - 60.0f, y + 12.0f, fill);
}

} // namespace

// The result is the share of the span between two thresholds, times ten. At level 1 the base is 0,
// so experience 25 of 100 gives 2.5: two segments and a fraction of 0.5. Level 1 or a zero scale
// skips the formula, which also avoids dividing by zero.
ExperienceFill experienceBarFill(std::uint32_t level, std::uint32_t experience, std::uint32_t nextExperience,
                                 std::uint32_t scale)
{
    std::uint32_t base = 0;
    if (level > 1 && scale != 0)
    {
        // Long double keeps the product exact well past 2^53 before the wrap to 32 bits.
        const long double below = static_cast<long double>(level - 1);
        const long double curve = static_cast<long double>(scale);
        const long double threshold = std::floor(below * below * below * 4080218930.25L / (curve * curve * curve));
        // The remainder lies below 2^32, so the casts cannot overflow. Level 3 with scale 1 gives
        // 32641751442, which wraps to 2576980370.
        base = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::fmod(threshold, 4294967296.0L)));
    }
    // An empty span would divide by zero, so it yields an empty bar.
    if (nextExperience == base)
    {
        return {};
    }
    const double f = static_cast<double>(experience - base) / static_cast<double>(nextExperience - base) * 10.0;
    // A value of 2^31 or more does not fit an int, and converting it would be undefined. The
    // unsigned subtraction can get there: experience one below the base with a span of 10 gives
    // 4294967295.
    if (f >= 2147483648.0)
    {
        return {};
    }
    const int segments = static_cast<int>(f);
    return {segments, static_cast<float>(f - segments)};
}

void drawConnectionStatus(UiCanvas& canvas, int phase, float progress)
{
    static constexpr std::array<const char*, 4> kPhaseTexts{"Reconnecting...", "Logging in...",
                                                            "Waiting character list...", "Waiting character info..."};
    canvas.fillRect(245.0f, 207.0f, 160.0f, 18.0f, kBlack);
    const float width = std::clamp(progress, 0.0f, 1.0f) * 150.0f;
    if (width > 0.0f)
    {
        canvas.fillRect(250.0f, 212.0f, width, 8.0f, 0xff0000ff);
    }
    // An unknown phase still shows the box and its bar, only without text.
    if (phase < 0 || phase >= static_cast<int>(kPhaseTexts.size()))
    {
        return;
    }
    const std::string_view text = kPhaseTexts[static_cast<std::size_t>(phase)];
    canvas.drawText(245.0f + (150.0f - canvas.textWidth(text)) / 2.0f, 212.0f, text, kWhite);
}

void drawProgressBar(UiCanvas& canvas, const Texture* white, float x, float y, float fill)
{
    // A gauge that would cross the right edge is moved so that it ends at 639, and the next test
    // does the same at the lower edge, ending it at 432.
    if (x + 54.0f > 640.0f)
    {
        x = 585.0f;
    }
    if (y + 6.0f > 433.0f)
    {
        y = 426.0f;
    }
    canvas.fillRect(x + 1.0f, y + 1.0f, 54.0f, 6.0f, kShade);
    drawImage(canvas, white, x, y, 54.0f, 6.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xff333300, 2);
    drawImage(canvas, white, x + 2.0f, y + 2.0f, 50.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xff323200, 2);
    // A gauge never reaches past its own frame, whatever the caller computed.
    const float lit = std::min(fill, kGaugeUnits);
    // A zero or negative fill draws no lit strip. The track is 50 units wide, so a fill of 25
    // lights half of it.
    if (lit > 0.0f)
    {
        drawImage(canvas, white, x + 2.0f, y + 2.0f, lit, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xff32c800, 2);
    }
}

void drawCooldownBar(UiCanvas& canvas, const Texture* white, float x, float y, float fill)
{
    drawProgressBar(canvas, white, x, y, fill);
}

void drawTextLeftOf(UiCanvas& canvas, float right, float gap, float y, const std::string& text, std::uint32_t color,
                    std::uint32_t background)
{
    // Flooring puts the text on a whole unit: right 640, width 101.5 and gap 6 give 532.
    canvas.drawText(std::floor(right - canvas.textWidth(text) - gap), y, text, color, background);
}

std::string percentText(std::string_view name, int percent)
{
    std::string text(name);
    text += ": ";
    text += std::to_string(percent);
    text += '%';
    return text;
}

// Here f is the y of the next free line: it starts at 4, an ammunition line moves it to 16, each
// gauge takes 24 for its name and bar, and each equipment line takes 12.
void drawStatusColumn(UiCanvas& canvas, const Texture* white, const GameData& data, const Inventory& inventory,
                      int heroClass, float right, int percent, const QuestProgressLine* quest)
{
    float f = 4.0f;
    // Slot 0 is tested first and wins, so at most one ammunition line appears even when both slots
    // match.
    const bool firstAmmo = slotType(inventory, 0) == kSecondAmmo;
    const bool secondAmmo = !firstAmmo && slotType(inventory, 1) == kFirstAmmo;
    if (firstAmmo || secondAmmo)
    {
        // The slot's type has just matched, so item cannot return null here.
        const ItemStats& ammo = *inventory.item(firstAmmo ? 0 : 1);
        const std::string line = formatNumbers(data.text(firstAmmo ? kTextFirstAmmo : kTextSecondAmmo),
                                               {ammo.durability, countEquippedAmmo(inventory, heroClass)});
        const float gap = firstAmmo ? 10.0f : 6.0f;
        canvas.drawText(std::floor(right - canvas.textWidth(line) - gap), 4.0f, line, kWhite, kShade);
        f = 16.0f;
    }
    const ItemStats* pet = inventory.item(kPetSlot);
    if (pet != nullptr && isPet(pet->type))
    {
        const ItemDefinition* definition = inventory.items.find(pet->type);
        // Durability 0..255 maps to 0..50 gauge units, so 51 gives 10. A pet without a definition
        // keeps its gauge under an empty name.
        gaugeLine(canvas, white, right, f, definition != nullptr ? definition->name : std::string{},
                  static_cast<float>(pet->durability) / 255.0f * kGaugeUnits);
        f += 24.0f;
    }
    if (percent != 0)
    {
        gaugeLine(canvas, white, right, f, data.text(kTextServerPercent),
                  static_cast<float>(percent) / 100.0f * kGaugeUnits);
        f += 24.0f;
    }
    if (quest != nullptr)
    {
        gaugeLine(canvas, white, right, f, quest->text, std::clamp(quest->progress, 0.0f, 1.0f) * kGaugeUnits);
        f += 24.0f;
    }
    for (int slot = 0; slot < kEquipmentSlots; ++slot)
    {
        const ItemStats* item = inventory.item(slot);
        // Ammunition and pets are left out of the wear list whichever slot they are in, since they
        // have their own lines above.
        if (item == nullptr || item->type == kFirstAmmo || item->type == kSecondAmmo || isPet(item->type))
        {
            continue;
        }
        const ItemDefinition* definition = inventory.items.find(item->type);
        if (definition == nullptr)
        {
            continue;
        }
        const int d = item->durability;
        const int c = item->maxDurability(*definition);
        // Doubling avoids integer division: with a maximum of 41, durability 20 is listed and 21
        // is not.
        if (2 * d > c)
        {
            continue;
        }
        std::uint32_t color = 0xff00e4ff;
        std::uint32_t background = kShade;
        // Zero must be tested first, because it would also pass both share tests below. With a
        // maximum of 100, 1 to 20 take the second colour, 21 to 30 the third, and 31 to 50 keep
        // the default.
        if (d == 0)
        {
            color = kWhite;
            background = 0x800a0aff;
        }
        else if (static_cast<float>(d) <= static_cast<float>(c) * 0.2f)
        {
            color = 0xff0a0aff;
        }
        else if (static_cast<float>(d) <= static_cast<float>(c) * 0.3f)
        {
            color = 0xff009cff;
        }
        const std::string line = definition->name + " (" + std::to_string(d) + "/" + std::to_string(c) + ")";
        canvas.drawText(std::floor(right - canvas.textWidth(line) - 6.0f), f, line, color, background);
        f += 12.0f;
    }
}

void drawHpBarLabel(UiCanvas& canvas, float x, float y, std::string_view name, int percent, const UiMouse& mouse)
{
    // Rounding in scaled units and dividing back aligns the bar to whole steps: x 101 at scale 1.5
    // becomes 152 / 1.5, about 101.33. Subtracting 19, half the width, centres it, and the hover
    // test uses the same rounded corner.
    const float left = std::round(x * canvas.scaleX) / canvas.scaleX - 19.0f;
    const float top = std::round(y * canvas.scaleY) / canvas.scaleY;
    if (mouse.x >= left && mouse.x <= left + 38.0f && mouse.y >= top && mouse.y <= top + 4.0f)
    {
        const std::string label = percentText(name, percent);
        canvas.drawText(left + 19.0f - std::floor(canvas.textWidth(label) / 2.0f), top - 8.0f, label, kWhite, kShade);
    }
    canvas.fillRect(left, top, 38.0f, 4.0f, kShade);
    // Integer arithmetic drops the remainder: 50 percent gives 18 of 36 units, and below 3 percent
    // the strip has no width.
    canvas.fillRect(left + 1.0f, top + 1.0f, static_cast<float>(percent * 36 / 100), 2.0f, 0xff0000cc);
}

void drawTargetHealth(UiCanvas& canvas, std::string_view name, int percent)
{
    canvas.fillRect(245.0f, 10.0f, 150.0f, 12.0f, kBlack);
    // The full strip is 146 units, leaving 2 on either side of the 150 unit frame, so 50 percent
    // gives 73.
    canvas.fillRect(247.0f, 12.0f, static_cast<float>(percent * 146 / 100), 8.0f, 0xff000080);
    const std::string text = percentText(name, percent);
    canvas.drawText(247.0f + (150.0f - canvas.textWidth(text)) / 2.0f, 12.0f, text, kWhite);
}

void drawTargetName(UiCanvas& canvas, std::string_view name)
{
    canvas.drawText(320.0f - std::floor(canvas.textWidth(name) / 2.0f), 10.0f, name, kWhite, 0xff000064);
}

} // namespace zq
