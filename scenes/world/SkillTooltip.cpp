// A skill's tooltip: its lines from the game data and the hero's stats, and the framed box above the bar.
#include "scenes/world/SkillTooltip.hpp"

#include "data/GameData.hpp"
#include "data/SkillNumbers.hpp"
#include "data/TextFormat.hpp"
#include "data/TextIds.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/HeroStats.hpp"

#include <algorithm>

namespace zq
{

namespace
{

// Builds the rows of a skill's tooltip and paints them as a framed box. drawSkillTooltip passes
// the rows of skillTooltipLines straight to drawSkillTooltipLines, which also takes rows made
// elsewhere. The painting walks the rows twice: first to measure the widest row and the total
// height, then, once the box is placed and filled, to write the texts. No state is kept between
// calls, and an empty list means no box at all.
constexpr std::uint32_t kNameColour = 0xFFFFB380;
constexpr std::uint32_t kFrameColour = 0xFF000000;
constexpr std::uint32_t kFillColour = 0xCC000000;
constexpr std::uint32_t kHighlightColour = 0xFF0000A0;
constexpr float kScreenWidth = 640.0f;
constexpr float kLineSpacing = 1.1f;

// Game texts of the rows.
constexpr int kTextSoulBarrierTime = 881;
constexpr int kTextMagicDamage = 170;
constexpr int kTextDefenceBonus = 171;
constexpr int kTextAttackBonus = 172;
constexpr int kTextHealAmount = 173;
constexpr int kTextRange = 174;
constexpr int kTextManaCost = 175;
constexpr int kTextAgCost = 360;
constexpr int kTextWeaponNote = 96;
constexpr int kSoulBarrierSeconds = 180;

void addEmpty(std::vector<SkillTooltipLine>& lines)
{
    lines.push_back(SkillTooltipLine{});
}

// Bold and plain text are measured separately, so the width must follow the same flag as the draw
// call, or centring drifts.
float lineWidth(const UiCanvas& canvas, const SkillTooltipLine& line)
{
    return line.bold ? canvas.boldTextWidth(line.text) : canvas.textWidth(line.text);
}

} // namespace

void appendTooltipText(std::vector<SkillTooltipLine>& lines, const GameData& data, int textId,
                       std::initializer_list<int> values)
{
    SkillTooltipLine line;
    line.text = formatNumbers(data.text(textId), values);
    lines.push_back(std::move(line));
}

std::vector<SkillTooltipLine> skillTooltipLines(const GameData& data, int skill, int heroClass, const HeroStats* stats)
{
    std::vector<SkillTooltipLine> lines;
    const SkillDefinition* definition = data.skill(skill);
    // Returning before the first gap is added keeps the list empty, which is what makes
    // drawSkillTooltipLines paint nothing.
    if (definition == nullptr || stats == nullptr)
    {
        return lines;
    }
    addEmpty(lines);
    lines.push_back(SkillTooltipLine{definition->name, kNameColour, false, true});
    addEmpty(lines);

    const int damage = definition->damage;
    if (heroClass == 0)
    {
        if (skill == SkillSoulBarrier)
        {
            // Integer division drops the remainders and the result stops at 80: energy 1000 and
            // dexterity 300 give 5 + 6 + 10 = 21.
            const int defence = std::min(stats->energy / 200 + stats->dexterity / 50 + 10, 80);
            appendTooltipText(lines, data, kTextDamageReduction, {defence});
            appendTooltipText(lines, data, kTextSoulBarrierTime, {kSoulBarrierSeconds});
        }
        else
        {
            // The skill's damage raises the lower bound once and the upper one and a half times,
            // rounded down: damage 25 adds 25 and 37.
            appendTooltipText(lines, data, kTextMagicDamage,
                              {stats->extraValue1 + damage, stats->extraValue2 + damage + damage / 2});
        }
    }
    if (heroClass == 2)
    {
        // With energy 100 the three rings show 25, 14 and 17; class 2's other skills get no effect
        // row.
        switch (skill)
        {
        case SkillBlueRing:
            appendTooltipText(lines, data, kTextDefenceBonus, {stats->energy / 5 + 5});
            break;
        case SkillGreenRing:
            appendTooltipText(lines, data, kTextAttackBonus, {stats->energy / 8 + 2});
            break;
        case SkillOrangeRing:
            appendTooltipText(lines, data, kTextHealAmount, {stats->energy / 7 + 3});
            break;
        default:
            break;
        }
    }
    if (definition->range != 0)
    {
        appendTooltipText(lines, data, kTextRange, {definition->range});
    }
    // Mana cost is shown even at zero, unlike range and AG cost.
    appendTooltipText(lines, data, kTextManaCost, {definition->manaCost});
    if (definition->agCost != 0)
    {
        appendTooltipText(lines, data, kTextAgCost, {definition->agCost});
    }
    if (heroClass == 1 && skill == SkillRidingSpear)
    {
        lines.push_back(SkillTooltipLine{data.text(kTextWeaponNote), 0xFFFFFFFF, true, false});
        lines.push_back(SkillTooltipLine{"Requires a spear", 0xFFFFFFFF, true, false});
    }
    addEmpty(lines);
    return lines;
}

void drawSkillTooltip(UiCanvas& canvas, const GameData& data, int skill, int heroClass, const HeroStats* stats,
                      float anchorX, float anchorY)
{
    drawSkillTooltipLines(canvas, skillTooltipLines(data, skill, heroClass, stats), anchorX, anchorY);
}

void drawSkillTooltipLines(UiCanvas& canvas, const std::vector<SkillTooltipLine>& lines, float anchorX, float anchorY)
{
    if (lines.empty())
    {
        return;
    }
    const float h = canvas.lineHeight();
    float widest = 0.0f;
    float height = 0.0f;
    for (const SkillTooltipLine& line : lines)
    {
        widest = std::max(widest, lineWidth(canvas, line));
        // A gap counts half a row. Three text rows and three gaps at h = 10 make 45, or 49.5 after
        // kLineSpacing; the paint loop must advance by the same amounts to end at the box's lower
        // edge.
        height += line.text.empty() ? h / 2.0f : h;
    }
    const float w = widest + 4.0f;
    height *= kLineSpacing;
    float x = std::max(static_cast<float>(static_cast<int>(anchorX - w / 2.0f)), 0.0f);
    // A box 100 wide that would cross the right edge moves to x = 539, leaving one unit for the
    // frame bar.
    if (x + w > kScreenWidth)
    {
        x = static_cast<float>(static_cast<int>(kScreenWidth - w - 1.0f));
    }
    // The lift takes three rows as half-height gaps, the number skillTooltipLines adds, whatever
    // the list holds: six rows at h = 10 put the top 45 above anchorY.
    float y = anchorY - (static_cast<float>(lines.size()) - 3.0f + 1.5f) * h;

    // The frame as four one-unit bars around the box, then the box itself.
    canvas.fillRect(x - 1.0f, y - 1.0f, w + 2.0f, 1.0f, kFrameColour);
    canvas.fillRect(x - 1.0f, y + height, w + 2.0f, 1.0f, kFrameColour);
    canvas.fillRect(x - 1.0f, y, 1.0f, height, kFrameColour);
    canvas.fillRect(x + w, y, 1.0f, height, kFrameColour);
    canvas.fillRect(x, y, w, height, kFillColour);

    for (const SkillTooltipLine& line : lines)
    {
        if (line.text.empty())
        {
            y += kLineSpacing * h / 2.0f;
            continue;
        }
        if (line.highlight)
        {
            canvas.fillRect(x + 1.0f, y, w - 2.0f, h, kHighlightColour);
        }
        // The widest row has two spare units here, so it starts at x + 2.
        const float textX = x + 1.0f + ((w - 2.0f) - lineWidth(canvas, line)) / 2.0f;
        if (line.bold)
        {
            canvas.drawBoldText(textX, y, line.text, line.colour);
        }
        else
        {
            canvas.drawText(textX, y, line.text, line.colour);
        }
        y += kLineSpacing * h;
    }
}

} // namespace zq
