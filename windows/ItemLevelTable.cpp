// The item level table of the information panel: a row per item level and a column per stat, drawn.
#include "data/DataTables.hpp"
#include "data/GameData.hpp"
#include "data/TextFormat.hpp"
#include "data/TextIds.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "windows/InfoPanel.hpp"
#include "windows/WindowRanges.hpp"
#include "windows/WindowStyle.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zq
{

namespace
{

// Draws the information panel's table for one item type, working out each level's stats and
// requirements from the item's definition. prepareItemTable draws the box with its titles and
// class lines first, fills a LevelRow per level, and then lays headers and columns over the blank
// lines from left to right. Headers and columns share one x position through a pointer: a header
// draws at it without moving it, and a column draws at it and then advances it, so a header must
// come before its own column. Values are coloured by whether the hero meets that level's
// requirements.
constexpr std::uint32_t kRefused = 0xff1933ff;

/// The printf family's reading of a format with one int argument, cut to 31 characters.
std::string formatValue(const char* format, std::int32_t value)
{
    std::array<char, 32> buffer{};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int written = std::snprintf(buffer.data(), buffer.size(), format, value);
#pragma GCC diagnostic pop
    // A negative count is a formatting error, after which the buffer's content is not used.
    return written < 0 ? std::string{} : std::string(buffer.data());
}

} // namespace

// Adds 3 per level up to 9, then 4 for level 10 and 5 for each level after it. A base of 20 gives
// 47 at level 9, 51 at level 10 and 56 at level 11.
std::int32_t levelStat(std::int32_t base, std::int32_t level)
{
    std::int32_t value = base + 3 * std::min(level, 9);
    if (level >= 10)
    {
        value += 4 + 5 * (level - 10);
    }
    return value;
}

LevelRow levelRow(int itemType, const ItemDefinition& definition, int level)
{
    const auto& stats = definition.stats;
    // Requirements grow with the level through this sum. A strength requirement of 80 with drop
    // level 40 at level 5 gives a grade of 55, then 80 * 55 * 3 / 100 + 20 = 152. The
    // multiplication comes first so that the integer division cuts only once.
    const std::int32_t grade = 3 * level + definition.dropLevel;
    LevelRow row;
    row.level = level;
    if (stats[0] != 0)
    {
        row.stat1 = levelStat(stats[0], level);
    }
    if (stats[1] != 0)
    {
        row.stat2 = levelStat(stats[1], level);
    }
    if (stats[3] != 0)
    {
        // Types 192 to 223 gain one point per level here instead of following levelStat's curve.
        row.stat4 = between(itemType, 192, 223) ? stats[3] + level : levelStat(stats[3], level);
    }
    if (stats[2] != 0)
    {
        row.stat5 = 3 * level + stats[2];
    }
    if (definition.strengthRequirement != 0)
    {
        row.strengthRequired = definition.strengthRequirement * grade * 3 / 100 + 20;
    }
    if (definition.dexterityRequirement != 0)
    {
        row.dexterityRequired = definition.dexterityRequirement * grade * 3 / 100 + 20;
    }
    if (definition.energyRequirement != 0)
    {
        // Energy is weighted by 4 where strength and dexterity use 3. A requirement of 0 skips the
        // formula, so it does not pick up the fixed 20.
        row.energyRequired = definition.energyRequirement * grade * 4 / 100 + 20;
    }
    if (between(itemType, 160, 191))
    {
        // Built from stat1, so it must come after it. With stat1 at 51 and level 10 the result is
        // 25 + 20 = 45, the half being cut.
        row.stat3 = row.stat1 / 2 + 2 * level;
    }
    return row;
}

void ItemTableHeader::draw(int textId) const
{
    drawInfoLines(*canvas, {InfoLine(gameData->text(textId), kInfoTitleColour, false, 0)}, *x, 28.0f, 0.0f, true,
                  false);
}

// Takes a pointer to a LevelRow member, so one loop serves all the columns. The advance is the
// width of `widthTemplate`, not of the values, which keeps the columns in place whatever numbers
// they hold.
void ItemTableColumns::column(std::int32_t LevelRow::*value, const char* format, std::string_view widthTemplate) const
{
    std::vector<InfoLine> lines;
    for (int i = 0; i < *rowCount && i < static_cast<int>(rows.size()); ++i)
    {
        const LevelRow& row = rows[static_cast<std::size_t>(i)];
        // Each row is judged against its own three requirements, so the colour marks the whole
        // level as usable or not, whichever stat the column shows.
        const bool meets = hero.strength >= row.strengthRequired && hero.dexterity >= row.dexterityRequired &&
                           hero.energy >= row.energyRequired;
        lines.emplace_back(formatValue(format, row.*value), meets ? kWhite : kRefused, false, 0);
    }
    drawInfoLines(*canvas, lines, *x, 40.0f, 0.0f, true, false);
    *x += std::trunc(measureText(*canvas, widthTemplate, false));
}

void ItemTableColumns::levelColumn(const char* format, std::string_view widthTemplate) const
{
    column(&LevelRow::level, format, widthTemplate);
}
void ItemTableColumns::stat1Column(const char* format, std::string_view widthTemplate) const
{
    column(&LevelRow::stat1, format, widthTemplate);
}
void ItemTableColumns::stat2Column(const char* format, std::string_view widthTemplate) const
{
    column(&LevelRow::stat2, format, widthTemplate);
}
void ItemTableColumns::stat3Column(const char* format, std::string_view widthTemplate) const
{
    column(&LevelRow::stat3, format, widthTemplate);
}
void ItemTableColumns::stat4Column(const char* format, std::string_view widthTemplate) const
{
    column(&LevelRow::stat4, format, widthTemplate);
}
void ItemTableColumns::stat5Column(const char* format, std::string_view widthTemplate) const
{
    column(&LevelRow::stat5, format, widthTemplate);
}
void ItemTableColumns::strengthColumn(const char* format, std::string_view widthTemplate) const
{
    column(&LevelRow::strengthRequired, format, widthTemplate);
}
void ItemTableColumns::dexterityColumn(const char* format, std::string_view widthTemplate) const
{
    column(&LevelRow::dexterityRequired, format, widthTemplate);
}
void ItemTableColumns::energyColumn(const char* format, std::string_view widthTemplate) const
{
    column(&LevelRow::energyRequired, format, widthTemplate);
}

// `refusal` only supplies the colour and background of refused lines; its own text is not used.
void ClassLineAppender::add(int textId, std::string_view value, bool allowed) const
{
    std::string text = formatStrings(gameData->text(textId), {value});
    if (allowed)
    {
        lines->emplace_back(std::move(text), kWhite, false, 0);
    }
    else
    {
        lines->emplace_back(std::move(text), refusal.color, false, refusal.background);
    }
}

void appendClassLines(std::vector<InfoLine>& lines, const ItemDefinition& definition, const GameData& data,
                      const HeroProfile& hero)
{
    const auto& classes = definition.classRequirements;
    // A class byte of 0 means the class is not listed; otherwise the byte minus 1 is the lowest
    // stage that passes. A byte of 2 therefore refuses stage 0 and accepts stage 1.
    auto byteOf = [&](int i) { return static_cast<int>(classes[static_cast<std::size_t>(i)]); };
    const int listedCount = static_cast<int>(std::count_if(classes.begin(), classes.end(), [](auto c) { return c; }));
    if (listedCount == 0)
    {
        return;
    }
    const int heroClass = std::clamp(hero.heroClass, 0, 3);
    // Two kinds of refusal look different: a listed class whose stage is too low gets kRefused
    // text without a background, and a class that is not listed gets white text on a coloured one.
    const ClassLineAppender appender{byteOf(heroClass) != 0 ? InfoLine("", kRefused, false, 0)
                                                            : InfoLine("", kWhite, false, 0xff0000a0),
                                     &data, &lines};
    auto passes = [&](int i) { return heroClass == i && hero.classStage >= byteOf(i) - 1; };
    auto name = [&](int i) { return data.text(classNameText(i, byteOf(i) - 1)); };

    // Class 3 sees a single line about itself and never the list of other classes. This comes
    // before the test for four listed classes, so it gets its line in that case too.
    if (heroClass == 3)
    {
        lines.emplace_back("", kWhite, false, 0);
        if (byteOf(3) != 0 && hero.classStage >= byteOf(3) - 1)
        {
            appender.add(61, data.text(classNameText(3, 0)), true);
        }
        else
        {
            appender.add(60, data.text(classNameText(3, 0)), false);
        }
        return;
    }
    if (listedCount == 4)
    {
        return;
    }
    lines.emplace_back("", kWhite, false, 0);
    std::vector<int> listed;
    for (int i = 0; i < 4; ++i)
    {
        if (byteOf(i) != 0)
        {
            listed.push_back(i);
        }
    }
    if (listedCount == 1)
    {
        appender.add(61, name(listed[0]), passes(listed[0]));
    }
    else if (listedCount == 2)
    {
        // Both names share one verdict, so passing as either class shows both lines as allowed.
        const bool allowed = passes(listed[0]) || passes(listed[1]);
        appender.add(61, name(listed[0]), allowed);
        appender.add(61, name(listed[1]), allowed);
    }
    else
    {
        // With three classes listed it is shorter to name the one left out. The loop stops at the
        // first zero byte: 1, 1, 0, 1 gives index 2.
        int leading = 0;
        while (leading < 4 && byteOf(leading) != 0)
        {
            ++leading;
        }
        appender.add(60, data.text(classNameText(leading, 0)), false);
    }
}

void InfoPanel::prepareItemTable(UiCanvas& canvas, const GameData& data, const HeroProfile& hero) const
{
    const ItemDefinition* definition = data.item(itemType);
    // Only types up to 383 and 480 to 511 have a table; for others, or without a definition,
    // nothing is drawn.
    if (definition == nullptr || (itemType > 383 && !between(itemType, 480, 511)))
    {
        return;
    }
    float x = itemType >= 480               ? 50.0f
              : itemType >= 224             ? 29.0f
              : between(itemType, 160, 191) ? 8.0f
              : between(itemType, 192, 223) ? 17.0f
                                            : 20.0f;
    const bool wing = itemType >= 480;
    const int rowCount = wing ? 1 : 12;

    std::vector<InfoLine> box;
    box.emplace_back("", kWhite, false, 0);
    box.emplace_back(data.text(kTextItemLevels), kInfoTitleColour, true, 0);
    box.emplace_back(definition->name, kWhite, true, 0);
    box.emplace_back("", kWhite, false, 0);
    box.emplace_back(" ", kWhite, false, 0);
    box.emplace_back("", kWhite, false, 0);
    // This line and the eleven added below make twelve blank lines, one for each level row; a wing
    // needs just this one.
    box.emplace_back(std::string(51, ' '), kWhite, false, 0);
    if (!wing)
    {
        for (int i = 0; i < 11; ++i)
        {
            box.emplace_back(" ", kWhite, false, 0);
        }
    }
    appendClassLines(box, *definition, data, hero);
    box.emplace_back("", kWhite, false, 0);
    drawInfoLines(canvas, box, 1.0f, 1.0f, 64.375f, false, true);

    // The table keeps addresses of the locals `rowCount` and `x`, so it must not outlive this
    // call.
    ItemTableColumns columns{&rowCount, {}, hero, &canvas, &x};
    for (int level = 0; level < 12; ++level)
    {
        columns.rows[static_cast<std::size_t>(level)] = levelRow(itemType, *definition, level);
    }
    // At level 0 a stat equals its base value, so this row tells whether the item has the stat at
    // all and deserves a column.
    const LevelRow& first = columns.rows[0];
    const ItemTableHeader header{&canvas, &data, &x};

    header.draw(161);
    columns.levelColumn("+%d", "000000");
    if (first.stat1 > 0 && !wing)
    {
        columns.stat1Column("%3d", "00 ");
        header.draw(162);
        // "~" has no conversion, so the level passed to it is ignored and each row shows just the
        // sign between the two stat columns. Header 162 stands above it because stat1's column has
        // already moved x.
        columns.levelColumn("~", " 00");
    }
    if (first.stat2 > 0 && !wing)
    {
        columns.stat2Column("%3d", "00000");
    }
    if (between(itemType, 160, 191))
    {
        header.draw(163);
        columns.stat3Column("%2d%%", "00000");
    }
    if (first.stat4 > 0)
    {
        header.draw(164);
        columns.stat4Column("%3d", "000000");
    }
    if (first.stat5 > 0)
    {
        header.draw(165);
        columns.stat5Column("%3d%%", "000000");
    }
    // Wings show their energy requirement in place of strength and dexterity.
    if (!wing)
    {
        header.draw(166);
        columns.strengthColumn("%3d", "00000");
        header.draw(167);
        columns.dexterityColumn("%3d", "00000");
    }
    else
    {
        header.draw(168);
        columns.energyColumn("%3d", "00000");
    }
}

} // namespace zq
