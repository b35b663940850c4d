// The information panel in the top left corner: two help pages that F1 steps through and the item level
// table, a column per stat and a row per item level, that a "/" + item name chat line opens.
#pragma once

#include "data/HeroProfile.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class GameData;
class UiCanvas;
struct ItemDefinition;

/// One line of the panel or of the level table. Empty text is a half-height gap and the single text " " a
/// full-height gap; neither is drawn.
struct InfoLine
{
    InfoLine(std::string text, std::uint32_t color, bool bold, std::uint32_t background);

    std::string text; ///< UTF-8
    std::uint32_t color = 0xffffffff;
    bool bold = false;
    std::uint32_t background = 0; ///< drawn when its alpha byte is not 0
};

/// Draws a column of lines in a box W = (2 x halfWidth, or the widest line when halfWidth is 0) + 4 units
/// wide centred on centreX and kept on the screen; framed draws the dark box behind it.
void drawInfoLines(UiCanvas& canvas, const std::vector<InfoLine>& lines, float centreX, float top, float halfWidth,
                   bool rightAlign, bool framed);

/// The title, then the texts from firstId up to the first empty one (or endId - 1), with gaps around.
std::vector<InfoLine> helpPageLines(const GameData& data, int titleId, int firstId, int endId);

/// A plain member of the world scene; only F1 and the "/" item command change it.
struct InfoPanel
{
    /// F1: closed -> page 1 -> page 2 -> closed; the level table closes.
    void cycle();
    void prepare(UiCanvas& canvas, const GameData& data, const HeroProfile& hero) const;
    /// The level table of `itemType`; nothing for types without a definition or in 384..479.
    void prepareItemTable(UiCanvas& canvas, const GameData& data, const HeroProfile& hero) const;

    int state = 0; ///< 0 closed, 1 help page 1, 2 help page 2, 3 item level table
    int itemType = 0;
};

/// The stats and requirements of an item type at one item level; fields that do not apply stay 0.
struct LevelRow
{
    std::int32_t level = 0;
    std::int32_t stat1 = 0; ///< low damage
    std::int32_t stat2 = 0; ///< high damage
    std::int32_t stat3 = 0; ///< staffs: the magic percentage
    std::int32_t stat4 = 0; ///< defence
    std::int32_t stat5 = 0; ///< a percentage growing three per level
    std::int32_t strengthRequired = 0;
    std::int32_t dexterityRequired = 0;
    std::int32_t energyRequired = 0;

    friend bool operator==(const LevelRow&, const LevelRow&) = default;
};

/// base + 3 per level up to 9, 4 more at 10 and 5 per level above.
std::int32_t levelStat(std::int32_t base, std::int32_t level);
LevelRow levelRow(int itemType, const ItemDefinition& definition, int level);

/// A column header drawn right-aligned at the running x, which it leaves where it is.
struct ItemTableHeader
{
    void draw(int textId) const;

    UiCanvas* canvas = nullptr;
    const GameData* gameData = nullptr;
    float* x = nullptr;
};

/// One column per member: the rows' values printf-formatted, white where the hero meets the row's
/// requirements and red otherwise; each moves the running x by the width of its template.
struct ItemTableColumns
{
    void levelColumn(const char* format, std::string_view widthTemplate) const;
    void stat1Column(const char* format, std::string_view widthTemplate) const;
    void stat2Column(const char* format, std::string_view widthTemplate) const;
    void stat3Column(const char* format, std::string_view widthTemplate) const;
    void stat4Column(const char* format, std::string_view widthTemplate) const;
    void stat5Column(const char* format, std::string_view widthTemplate) const;
    void strengthColumn(const char* format, std::string_view widthTemplate) const;
    void dexterityColumn(const char* format, std::string_view widthTemplate) const;
    void energyColumn(const char* format, std::string_view widthTemplate) const;

    const int* rowCount = nullptr;
    std::array<LevelRow, 12> rows{};
    HeroProfile hero;
    UiCanvas* canvas = nullptr;
    float* x = nullptr;

private:
    void column(std::int32_t LevelRow::*value, const char* format, std::string_view widthTemplate) const;
};

/// Appends the lines that name the classes which may use an item, refused ones in the template's colours.
struct ClassLineAppender
{
    void add(int textId, std::string_view value, bool allowed) const;

    InfoLine refusal;
    const GameData* gameData = nullptr;
    std::vector<InfoLine>* lines = nullptr;
};

void appendClassLines(std::vector<InfoLine>& lines, const ItemDefinition& definition, const GameData& data,
                      const HeroProfile& hero);

} // namespace zq
