// The information panel: lines drawn about a centre, the help pages F1 steps through, and what a page shows.
#include "windows/InfoPanel.hpp"

#include "data/GameData.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "windows/WindowStyle.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

// Lays out stacks of text lines in a box and chooses which stack the information panel shows. The
// panel's state number drives it: the two help pages are built from consecutive text ids and
// passed to the line drawer, while the item table has its own method. Pages are built anew on each
// prepare call, so no text is kept between frames. The line drawer goes through the lines twice,
// first to size the box and then to draw, and both passes must use the same line heights.
InfoLine::InfoLine(std::string lineText, std::uint32_t lineColor, bool lineBold, std::uint32_t lineBackground)
    : text(std::move(lineText)), color(lineColor), bold(lineBold), background(lineBackground)
{
}

void drawInfoLines(UiCanvas& canvas, const std::vector<InfoLine>& lines, float centreX, float top, float halfWidth,
                   bool rightAlign, bool framed)
{
    const float lh = canvas.lineHeight();
    float maxWidth = 0.0f;
    float sum = 0.0f;
    for (const InfoLine& line : lines)
    {
        // Bold lines are measured as bold, so that the widest one still fits the box. An empty
        // line adds half a height.
        maxWidth = std::max(maxWidth, measureText(canvas, line.text, line.bold));
        sum += line.text.empty() ? lh / 2.0f : lh;
    }
    const float width = (halfWidth > 0.0f ? 2.0f * halfWidth : maxWidth) + 4.0f;
    // Cutting to whole units comes before the limit at 0, and a box that would pass the right edge
    // is moved left: one 200 wide then starts at 439.
    float left = std::max(0.0f, std::trunc(centreX - width / 2.0f));
    if (left + width > 640.0f)
    {
        left = std::trunc(640.0f - width - 1.0f);
    }

    if (framed)
    {
        // The factor 1.1 is the line spacing used below. With a line height of 10, two texts and
        // one gap sum to 25 and give 27.5, just what y advances by: 11 + 11 + 5.5.
        const float height = 1.1f * sum;
        constexpr std::uint32_t kBlack = 0xff000000;
        canvas.fillRect(left - 1.0f, top - 1.0f, width + 1.0f, 1.0f, kBlack);
        canvas.fillRect(left - 1.0f, top - 1.0f, 1.0f, height + 1.0f, kBlack);
        canvas.fillRect(left + width + 1.0f, top - 1.0f, 1.0f, height + 1.0f, kBlack);
        canvas.fillRect(left - 1.0f, top + height + 1.0f, width + 2.0f, 1.0f, kBlack);
        // Opaque: the chat's rows and the speech balloons stand at the top left too, and read through a
        // translucent box between the lines it holds.
        canvas.fillRect(left, top, width, height, kBlack);
    }

    float y = top;
    for (const InfoLine& line : lines)
    {
        if (line.text.empty())
        {
            y += 1.1f * lh / 2.0f;
            continue;
        }
        // A single blank skips the drawing but still advances a full line, unlike an empty text.
        if (line.text != " ")
        {
            const TextStyle style{line.color, line.background, line.bold};
            if (rightAlign)
            {
                const float textWidth = measureText(canvas, line.text, line.bold);
                // The text's own width is subtracted from the inner right edge, so each line ends
                // one unit inside the box whatever its length.
                drawLabel(canvas, left + 1.0f + (width - 2.0f) - textWidth, y, line.text, 0.0f, 0, style);
            }
            else
            {
                drawLabel(canvas, left + 1.0f, y, line.text, width - 2.0f, 1, style);
            }
        }
        y += 1.1f * lh;
    }
}

std::vector<InfoLine> helpPageLines(const GameData& data, int titleId, int firstId, int endId)
{
    std::vector<InfoLine> lines;
    lines.emplace_back("", kWhite, false, 0);
    lines.emplace_back(data.text(titleId), kInfoTitleColour, true, 0);
    lines.emplace_back("", kWhite, false, 0);
    // The first empty text ends the page at once, without the closing gap; a page that runs up to
    // endId gets one.
    for (int id = firstId; id < endId; ++id)
    {
        const std::string& text = data.text(id);
        if (text.empty())
        {
            return lines;
        }
        lines.emplace_back(text, kWhite, false, 0);
    }
    lines.emplace_back("", kWhite, false, 0);
    return lines;
}

void InfoPanel::cycle()
{
    // Any state other than 0 and 1 falls through to 0, which covers both the second page and the
    // item table.
    state = state == 1 ? 2 : state == 0 ? 1 : 0;
}

void InfoPanel::prepare(UiCanvas& canvas, const GameData& data, const HeroProfile& hero) const
{
    switch (state)
    {
    case 1:
        // A centre of 1 puts the left edge below 0 for any box this width formula gives, so the
        // limit moves it to the screen's edge. Text 140 is the next page's title, and the end id
        // excludes it.
        drawInfoLines(canvas, helpPageLines(data, 120, 121, 140), 1.0f, 1.0f, 0.0f, false, true);
        break;
    case 2:
        drawInfoLines(canvas, helpPageLines(data, 140, 141, 160), 1.0f, 1.0f, 0.0f, false, true);
        break;
    case 3:
        prepareItemTable(canvas, data, hero);
        break;
    default:
        break;
    }
}

} // namespace zq
