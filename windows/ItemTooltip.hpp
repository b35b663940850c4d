// Item tooltips: the line records the tooltip box draws, the builder that assembles them from the game's
// texts, and the full and repair-mode tooltips of a decoded item.
#pragma once

#include "data/GameTables.hpp"
#include "data/HeroProfile.hpp"
#include "data/ItemStats.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class GameData;

/// Colour kinds of tooltip lines; the box maps them to colours and draws unknown kinds as `Plain`.
namespace TooltipColor
{
inline constexpr int Plain = 0;
inline constexpr int Option = 1;    ///< names with options, option lines, bonus notes, excellent stats
inline constexpr int Refused = 2;   ///< requirements not met, warnings
inline constexpr int Special = 3;   ///< names of level 7 and above and of special types
inline constexpr int Excellent = 4; ///< names of excellent items
inline constexpr int Bar = 5;       ///< white on a dark red bar: classes that cannot use it, notes
inline constexpr int Ancient = 6;   ///< names of types 19, 146 and 170
} // namespace TooltipColor

/// One line of a tooltip. A spacer is a gap of half a line whose text "\n" is never drawn; a spacer that
/// `countsWhole` counts as a whole line when the box decides how far above the item it starts.
struct TooltipLine
{
    std::string text;
    int colorKind = 0;
    bool bold = false;
    bool spacer = false;
    bool hidden = false; ///< the box stops at the first hidden line
    bool countsWhole = false;

    friend bool operator==(const TooltipLine&, const TooltipLine&) = default;
};

/// The price line a window asks for.
struct TooltipPrice
{
    std::uint32_t amount = 0;
    bool isBuyPrice = false; ///< the buying text rather than the selling one
    bool show = false;
};

/// Builds one tooltip; lives only while it does.
struct ItemTooltip
{
    const GameTables* tables = nullptr;
    std::vector<TooltipLine> lines;

    void addLine(std::string text, int colorKind, bool bold);
    void addSpacer();
    void addWholeSpacer();
    /// Text `textId` with its placeholders dropped ("%%" gives "%").
    std::string formattedText(int textId) const;
    void addText(int textId, int colorKind, bool bold);
    void addFormatted(int textId, std::initializer_list<std::string_view> values, int colorKind, bool bold);
    /// The requirement in white, or in red with a line saying how much is missing.
    void addRequirement(int textId, int required, int have);

    /// The bold name line; returns the colour kind it used.
    int addNameLine(const ItemStats& item, const ItemDefinition& definition, const GameTables& gameTables,
                    int colorKind);
    /// The description block of type 435 at a level.
    void addType435Lines(int level);
    /// Lines particular types carry: jewels, wings, pets and the like.
    void addSpecialLines(const ItemStats& item, const GameTables& gameTables);
    void addDurabilityLine(const ItemStats& item, const ItemDefinition& definition);
    /// Which classes may use the item, in the colour that says whether this hero may.
    void addClassLines(const ItemDefinition& definition, const HeroProfile& hero);
    void addOptionLines(const ItemStats& item, const GameTables& gameTables);
};

/// The full tooltip; empty when the type has no definition. Lines from the first one without text on are
/// hidden.
std::vector<TooltipLine> itemTooltip(const ItemStats& item, const GameTables& tables, const HeroProfile& hero,
                                     const TooltipPrice& price);
/// The repair-mode tooltip: cost, name and durability; empty when the type has no definition or does not
/// wear. Nothing is hidden.
std::vector<TooltipLine> repairTooltip(const ItemStats& item, const GameTables& tables, std::uint32_t repairCost);
/// The colour kind of the item's name.
int itemNameColorKind(const ItemStats& item, const GameData* gameData);
/// The name of an ordinary item: excellent prefix, name and " +level".
std::string tooltipItemName(const ItemStats& item, const ItemDefinition& definition, const GameTables& tables);

} // namespace zq
