// The event message box: the show operations with their one-place queue, the input step and the drawing.
#include "windows/EventMessageBox.hpp"

#include "core/Text.hpp"
#include "data/GameData.hpp"
#include "data/TextWrap.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/WindowStyle.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace zq
{

namespace
{

// Shows one modal box at a time and holds at most one more in waiting. Each show function builds a
// complete content, which show either opens or puts in the queue. While a box is open, handleMouse
// turns list pages and closes the box on OK or Enter, which brings up the queued one in the same
// call. Drawing only reads this state, and shares the OK button's area with the input through
// okHit. A box deferred while none is shown stays hidden until popQueued runs without defer or
// another box closes.
constexpr float kTextHeight = 140.0f;
constexpr float kTableHeight = 260.0f;
constexpr float kEntryHeight = 130.0f;

struct Area
{
    float left;
    float top;
    float width;
    float height;
};

// These are click areas only. The arrow pictures have their own coordinates in
// EventDialog::prepare, so moving an arrow means changing both places.
constexpr Area kLeftArrow{249.0f, 202.0f, 15.0f, 20.0f};
constexpr Area kRightArrow{377.0f, 202.0f, 15.0f, 20.0f};

// The interface's inside rule: floored mouse, both edges inside.
bool hits(const Area& area, float x, float y)
{
    UiMouse mouse;
    mouse.x = x;
    mouse.y = y;
    return mouse.inside(area.left, area.top, area.width, area.height);
}

std::string padded(int width, int value)
{
    // The width is a minimum: 7 in width 2 gets one leading blank, while 123 is kept whole. The
    // buffer holds up to 31 characters, enough for the widths of 2, 6 and 10 used here.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%*d", width, value);
    return buffer;
}

void drawCentred(UiCanvas& canvas, float y, const std::string& text, std::uint32_t colour)
{
    // Half the width is floored so that the text starts on a whole unit: a width of 101 starts at
    // x 270.
    canvas.drawText(320.0f - std::floor(canvas.textWidth(text) / 2.0f), y, text, colour);
}

void drawBoldCentred(UiCanvas& canvas, float y, const std::string& text, std::uint32_t colour)
{
    // The width must be measured with the bold function, matching how the text is drawn, or the
    // line would sit off centre.
    drawBoldText(canvas, 320.0f - std::floor(boldTextWidth(canvas, text) / 2.0f), y, text, colour, 0);
}

struct RowColours
{
    std::uint32_t rank;
    std::uint32_t value1;
    std::uint32_t value2;
    std::uint32_t value3;
};

constexpr RowColours kRankingColours{0xffffffff, 0xffffd2d2, 0xffd2ffd2, 0xffd2d2ff};
constexpr RowColours kOwnColours{0xff00e5e5, 0xff00bdbd, 0xff00e5bd, 0xff00bde5};

void drawTableLine(UiCanvas& canvas, float y, int rank, const EventTableRow& row, const RowColours& colours)
{
    canvas.drawText(219.0f, y, padded(2, rank), colours.rank);
    canvas.drawText(235.0f, y, codePageToUtf8(row.name), colours.rank);
    canvas.drawText(287.0f, y, padded(10, row.value1), colours.value1);
    canvas.drawText(345.0f, y, padded(6, row.value2), colours.value2);
    canvas.drawText(383.0f, y, padded(6, row.value3), colours.value3);
}

void drawTable(UiCanvas& canvas, const EventMessageBox& box, const GameData& gameData, std::string_view heroName)
{
    constexpr std::uint32_t kTitle = 0xff80ff80;
    constexpr std::uint32_t kHead = 0xffff8080;
    canvas.drawText(229.0f, 70.0f, gameData.text(647), kTitle);
    canvas.drawText(229.0f, 86.0f, replaceFirstPlaceholder(gameData.text(648), codePageToUtf8(heroName)), kTitle);
    canvas.drawText(219.0f, 110.0f, gameData.text(680), kHead);
    canvas.drawText(297.0f, 110.0f, gameData.text(682), kHead);
    canvas.drawText(345.0f, 110.0f, gameData.text(683), kHead);
    canvas.drawText(383.0f, 110.0f, gameData.text(684), kHead);

    const int n = box.rowCount();
    // Without rows only the headings are drawn; going on would print the empty default row 0 as
    // the hero's line.
    if (n == 0)
    {
        return;
    }
    // Rows 1..n-1 are the ranking; row 0, the hero, comes last under its own heading.
    for (int i = 0; i + 1 < n; ++i)
    {
        drawTableLine(canvas, 126.0f + 16.0f * static_cast<float>(i), i + 1, box.rows[static_cast<std::size_t>(i + 1)],
                      kRankingColours);
    }
    canvas.drawText(219.0f, 286.0f, gameData.text(685), kOwnColours.rank);
    // The hero's rank is passed in separately, as his place in the array says nothing about it.
    drawTableLine(canvas, 302.0f, box.ownRank, box.rows[0], kOwnColours);
}

void drawEntry(UiCanvas& canvas, const EventMessageBox& box, const GameData& gameData)
{
    constexpr std::uint32_t kTitle = 0xff80ff80;
    // In entry mode value is not a row count but the flag that picks the titles and decides
    // whether value3 is shown.
    const bool flag = box.value != 0;
    const EventTableRow& row = box.rows[0];
    drawCentred(canvas, 70.0f, gameData.text(flag ? 857 : 859), kTitle);
    drawCentred(canvas, 86.0f, gameData.text(flag ? 858 : 860), kTitle);
    drawBoldCentred(canvas, 106.0f, replaceFirstPlaceholder(gameData.text(861), std::to_string(row.value2)),
                    0xffd2ffd2);
    // The value1 line comes last: it moves down to 154 when the value3 line takes 130, and
    // otherwise fills that place itself.
    float next = 130.0f;
    if (flag)
    {
        drawBoldCentred(canvas, 130.0f, replaceFirstPlaceholder(gameData.text(862), std::to_string(row.value3)),
                        0xffd2d2ff);
        next = 154.0f;
    }
    drawBoldCentred(canvas, next, replaceFirstPlaceholder(gameData.text(863), std::to_string(row.value1)), 0xffffd2d2);
}

std::uint32_t arrowColour(bool enabled, const Area& area, const UiMouse& mouse)
{
    // Tested first, so a disabled arrow keeps its dark colour under the mouse.
    if (!enabled)
    {
        return 0xff333333;
    }
    if (hits(area, mouse.x, mouse.y))
    {
        return mouse.held ? 0xff7f7f7f : 0xffb2b2b2;
    }
    return kWhite;
}

} // namespace

std::vector<std::string> messageLines(std::string_view utf8Text)
{
    std::vector<std::string> lines = wrapTextByCharacters(utf8ToCodePage(utf8Text), 7, 38);
    for (std::string& line : lines)
    {
        line = codePageToUtf8(line);
    }
    return lines;
}

std::string replaceFirstPlaceholder(std::string text, std::string_view value)
{
    // The kind of placeholder decides, not its position: "%s: %d" with the value 5 becomes "%s:
    // 5". The return after one replacement means a placeholder inside the value is left alone.
    for (const std::string_view placeholder : {"%d", "%u", "%s"})
    {
        const std::size_t at = text.find(placeholder);
        if (at != std::string::npos)
        {
            text.replace(at, placeholder.size(), value);
            return text;
        }
    }
    return text;
}

void EventMessageBox::showText(std::string_view text, bool defer)
{
    EventBoxContent content;
    content.lines = messageLines(text);
    content.height = kTextHeight;
    show(kText, std::move(content), defer);
}

void EventMessageBox::showList(std::vector<std::string> newPages, bool defer)
{
    // An empty list would make front() undefined and lastPage -1, so one empty page stands in.
    if (newPages.empty())
    {
        newPages.emplace_back();
    }
    EventBoxContent content;
    // The first page's lines and the page count have to be taken before the pages are moved away
    // below. Three pages give lastPage 2.
    content.lines = messageLines(newPages.front());
    content.lastPage = static_cast<int>(newPages.size()) - 1;
    content.pages = std::move(newPages);
    content.height = kTextHeight;
    show(kList, std::move(content), defer);
}

void EventMessageBox::showTable(int rank, const std::vector<EventTableRow>& newRows, bool defer)
{
    EventBoxContent content;
    content.ownRank = rank;
    content.height = kTableHeight;
    const std::size_t n = std::min<std::size_t>(newRows.size(), kMaxRows);
    // The stored count travels in value, where rowCount reads it back. Of 13 rows passed in, 11
    // are copied and counted.
    content.value = static_cast<int>(n);
    std::copy_n(newRows.begin(), n, content.rows.begin());
    show(kTable, std::move(content), defer);
}

void EventMessageBox::showEntry(int flag, const EventTableRow& row, bool defer)
{
    EventBoxContent content;
    content.height = kEntryHeight;
    content.value = flag;
    content.rows[0] = row;
    show(kEntry, std::move(content), defer);
}

void EventMessageBox::show(int newMode, EventBoxContent content, bool defer)
{
    // A deferred box goes to the queue even when nothing is open. Mode and content are replaced
    // together, so the queue never mixes two boxes.
    if (mode != kClosed || defer)
    {
        queuedMode = newMode;
        queued = std::move(content);
        return;
    }
    open(newMode, std::move(content));
}

void EventMessageBox::open(int newMode, EventBoxContent content)
{
    mode = newMode;
    // Every field is overwritten, so nothing of the previous box remains: a text box opened after
    // a list has no pages and lastPage 0.
    lines = std::move(content.lines);
    height = content.height;
    pages = std::move(content.pages);
    pageIndex = content.pageIndex;
    lastPage = content.lastPage;
    value = content.value;
    ownRank = content.ownRank;
    rows = std::move(content.rows);
}

void EventMessageBox::popQueued(bool defer)
{
    if (mode == kClosed && queuedMode != kClosed && !defer)
    {
        // The queue is emptied as it is read; otherwise the next close would open the same box
        // again.
        const int next = std::exchange(queuedMode, kClosed);
        open(next, std::exchange(queued, {}));
    }
}

EventMessageBoxResult EventMessageBox::handleMouse(float mouseX, float mouseY, bool& clicked, bool enterPressed)
{
    EventMessageBoxResult result;
    if (mode == kClosed)
    {
        return result;
    }
    result.open = true;
    const bool ok = clicked && okHit(mouseX, mouseY);
    if (ok)
    {
        // Clearing the flag also keeps the same click from reaching the list arrows below.
        clicked = false;
    }
    if (mode == kList && clicked)
    {
        const bool left = hits(kLeftArrow, mouseX, mouseY);
        const bool right = hits(kRightArrow, mouseX, mouseY);
        if (left || right)
        {
            clicked = false;
            // The index stops at both ends instead of wrapping round: on the last page the right
            // arrow leaves it unchanged, but the click is still used up.
            pageIndex = left ? std::max(pageIndex - 1, 0) : std::min(pageIndex + 1, lastPage);
            // If the index lies outside the pages, the lines already shown are kept.
            if (pageIndex >= 0 && static_cast<std::size_t>(pageIndex) < pages.size())
            {
                lines = messageLines(pages[static_cast<std::size_t>(pageIndex)]);
            }
        }
    }
    if (ok || enterPressed)
    {
        result.closed = true;
        result.closedByButton = ok;
        // This must be read before mode is reset on the next line. A click on OK and Enter in the
        // same frame can set both this and closedByButton.
        result.closedByKeyInListOrEntry = enterPressed && (mode == kList || mode == kEntry);
        mode = kClosed;
        // popQueued opens a box only when mode is closed, so the reset has to come first.
        // Afterwards mode may already belong to the next box, while the result still describes the
        // one that closed.
        popQueued(false);
    }
    return result;
}

int EventMessageBox::rowCount() const
{
    // The limit keeps drawTable's indices within the 11 stored rows, even if the public value is
    // set to something else.
    return std::clamp(value, 0, kMaxRows);
}

bool EventMessageBox::okHit(float mouseX, float mouseY) const
{
    // The button follows the content height: its top is at 200 for text and lists, 320 for tables
    // and 190 for entries.
    return hits({284.0f, height + 60.0f, 70.0f, 21.0f}, mouseX, mouseY);
}

EventDialog::EventDialog(TextureCache& textures)
    : rowArt(textures.get("Interface/Message_box1.jpg", false)),
      edgeArt(textures.get("Interface/Message_box2.jpg", false)), okArt(textures.get("Interface/ok.jpg", false)),
      okHoverArt(textures.get("Interface/ok2.jpg", false)), arrowArt(textures.get("Interface/CursorSitDown.tga", false))
{
}

void EventDialog::prepare(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData,
                          std::string_view heroName) const
{
    if (box.mode == EventMessageBox::kClosed)
    {
        return;
    }
    constexpr float kDu = 0.83203125f;
    constexpr float kDv = 0.625f;
    // Each strip is 40 high, so the bottom edge lands at 225 for four strips and at 345 for seven,
    // below the OK button in either case.
    const int rowsOfArt = box.mode == EventMessageBox::kTable ? 7 : 4;
    drawImage(canvas, edgeArt, 213.0f, 60.0f, 213.0f, 5.0f, 0.0f, 0.0f, kDu, kDv, kWhite, 1);
    for (int i = 0; i < rowsOfArt; ++i)
    {
        drawImage(canvas, rowArt, 213.0f, 65.0f + 40.0f * static_cast<float>(i), 213.0f, 40.0f, 0.0f, 0.0f, kDu, kDv,
                  kWhite, 1);
    }
    drawImage(canvas, edgeArt, 213.0f, 65.0f + 40.0f * static_cast<float>(rowsOfArt), 213.0f, 5.0f, 0.0f, 0.0f, kDu,
              kDv, kWhite, 1);

    UiRect source{0.0f, 0.0f, 70.0f, 21.0f};
    // Using the same okHit as the input step means the hover picture appears exactly where a click
    // would count.
    canvas.drawImage(box.okHit(mouse.x, mouse.y) ? okHoverArt : okArt, 284.0f, box.height + 60.0f, 70.0f, 21.0f, kWhite,
                     source, 1);

    if (box.mode == EventMessageBox::kTable)
    {
        drawTable(canvas, box, gameData, heroName);
        return;
    }
    if (box.mode == EventMessageBox::kEntry)
    {
        drawEntry(canvas, box, gameData);
        return;
    }
    if (box.mode == EventMessageBox::kList)
    {
        // One picture serves both arrows, turned by 270 and 90 degrees. The enabled tests mirror
        // the limits in handleMouse, so an arrow is dark when it could not turn the page.
        canvas.drawRotatedImage(arrowArt, 253.0f, 210.0f, 25.0f, 16.0f, 270.0f,
                                arrowColour(box.pageIndex > 0, kLeftArrow, mouse));
        canvas.drawRotatedImage(arrowArt, 383.0f, 210.0f, 25.0f, 16.0f, 90.0f,
                                arrowColour(box.pageIndex < box.lastPage, kRightArrow, mouse));
    }
    const auto n = static_cast<float>(box.lines.size());
    for (std::size_t i = 0; i < box.lines.size(); ++i)
    {
        // Lines are 18 apart, and moving up 9 per line keeps the block centred. One line sits at
        // 130; seven run from 76 to 184, above the OK button at 200.
        drawCentred(canvas, 139.0f - 9.0f * n + 18.0f * static_cast<float>(i), box.lines[i], kWhite);
    }
}

} // namespace zq
