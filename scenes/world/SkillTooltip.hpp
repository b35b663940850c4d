// The tooltip of a skill on the skill bar: its lines (name, damage or effect, range, mana and AG costs, a
// weapon note) and the framed box that shows them above the bar.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace zq
{

class GameData;
class UiCanvas;
struct HeroStats;

/// One row of a skill tooltip; an empty text is a gap of half a line.
struct SkillTooltipLine
{
    std::string text;
    std::uint32_t colour = 0xFFFFFFFF; ///< packed 0xAABBGGRR
    bool highlight = false;            ///< a dark red bar behind the text
    bool bold = false;

    friend bool operator==(const SkillTooltipLine&, const SkillTooltipLine&) = default;
};

/// Appends a white row: game text `textId` with the values put into its placeholders.
void appendTooltipText(std::vector<SkillTooltipLine>& lines, const GameData& data, int textId,
                       std::initializer_list<int> values);

/// The rows for a skill as a hero of `heroClass` sees it; none when the skill has no definition or the
/// statistics are absent (null). The statistics give energy, dexterity and the magic damage range.
std::vector<SkillTooltipLine> skillTooltipLines(const GameData& data, int skill, int heroClass, const HeroStats* stats);

/// The rows of `skillTooltipLines` in a black framed box centred on anchorX (kept inside the 640-unit screen)
/// and standing above anchorY.
void drawSkillTooltip(UiCanvas& canvas, const GameData& data, int skill, int heroClass, const HeroStats* stats,
                      float anchorX, float anchorY);
/// The box and rows of given lines.
void drawSkillTooltipLines(UiCanvas& canvas, const std::vector<SkillTooltipLine>& lines, float anchorX, float anchorY);

} // namespace zq
