// Notices and login messages.
#include "ui/chat/Notices.hpp"

#include "core/Constants.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/Utf8Bytes.hpp"
#include "ui/chat/ChatLog.hpp"
#include "ui/chat/ChatWindow.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace zq
{

namespace
{

constexpr float kNoticeSplitWidth = 399.0f;
constexpr std::uint32_t kNoticeColour = 0xffc8ff64;
constexpr std::uint32_t kHighlightColour = 0xff50c8ff;
constexpr std::uint32_t kHighlightFadedColour = 0x8050c8ff;
constexpr std::uint32_t kNoticeBackground = 0x80000000;
constexpr std::uint32_t kLoginTextColour = 0xffc8dce6;
constexpr int kLoginRows = 6;
constexpr float kLoginBottomRow = 65.0f;
constexpr float kNoticeRowHeight = 13.0f;
constexpr float kLoginWrapWidth = 180.0f;

using utf8bytes::isContinuation;

} // namespace

void NoticeBoard::add(std::string text, bool highlight)
{
    // An empty `textWidth` must be caught first, since calling an empty `std::function` throws;
    // the text then goes in whole, however long it is.
    if (!textWidth || textWidth(text) <= kNoticeSplitWidth)
    {
        push({std::move(text), highlight});
        idleTicks = 0;
        return;
    }
    // Two halves, each on its own row, while both fit a row; else the words on as many rows as they need (a single
    // word that fits a row stays whole).
    std::optional<std::pair<std::string, std::string>> halves = halvesAtBlank(text);
    if (halves && textWidth(halves->first) <= constants::kNoticeRowWidth &&
        textWidth(halves->second) <= constants::kNoticeRowWidth)
    {
        push({std::move(halves->first), highlight});
        push({std::move(halves->second), highlight});
    }
    else
    {
        // The rows are views, so each is copied into a string of its own before it is stored.
        for (const std::string_view row : rowsAtBlanks(text, constants::kNoticeRowWidth, ChatTextWidth{textWidth}))
        {
            push({std::string(row), highlight});
        }
    }
    idleTicks = 0;
}

// Leaves `idleTicks` alone: `add` and `tick` restart the count themselves. A long text pushed row
// by row can drop older notices, and beyond six rows its own first ones.
void NoticeBoard::push(Line line)
{
    lines.push_back(std::move(line));
    while (lines.size() > kMaxLines)
    {
        lines.pop_front();
    }
}

void NoticeBoard::tick()
{
    blink = (blink + 1) % 10;
    // The 300th tick without an `add` pushes a blank. A lone notice therefore goes after six
    // blanks, 1800 ticks, when the seventh line forces it out at the front.
    if (++idleTicks >= kIdleTicks)
    {
        idleTicks = 0;
        push({});
    }
}

void NoticeBoard::draw(UiCanvas& canvas, bool raised, float viewWidth, std::string_view standing) const
{
    const auto drawRow = [&](std::size_t row, std::string_view text, std::uint32_t colour)
    {
        // Centred over the middle of the screen, a side window would cover the middle of a line and leave its
        // first letters standing beside it.
        const float x = std::max(0.0f, std::floor(viewWidth * 0.5f) - std::floor(boldTextWidth(canvas, text) * 0.5f));
        // Row 0 stands at y 300 and row 5 at 365; raised, they stand at 20 and 85.
        const float y = 300.0f + kNoticeRowHeight * static_cast<float>(row) - (raised ? 280.0f : 0.0f);
        drawBoldText(canvas, x, y, text, colour, kNoticeBackground);
    };
    const std::size_t first = !standing.empty() && lines.size() >= kMaxLines ? lines.size() - kMaxLines + 1 : 0;
    for (std::size_t i = first; i < lines.size(); ++i)
    {
        const Line& line = lines[i];
        // A blank draws nothing but keeps its row, because the row comes from the index; the lines
        // around it don't close up.
        if (line.text.empty())
        {
            continue;
        }
        std::uint32_t colour = kNoticeColour;
        if (line.highlight)
        {
            colour = blink < 5 ? kHighlightColour : kHighlightFadedColour;
        }
        drawRow(i - first, line.text, colour);
    }
    if (!standing.empty())
    {
        drawRow(lines.size() - first, standing, kNoticeColour);
    }
}

void LoginMessageLog::append(Entry entry)
{
    entries.push_back(std::move(entry));
    while (entries.size() > kMaxEntries)
    {
        entries.pop_front();
    }
}

void LoginMessageLog::add(std::string name, std::string text, ChatKind kind)
{
    append({std::move(name), std::move(text), kind, false});
    idleTicks = 0;
}

void LoginMessageLog::tick()
{
    // True on the 150th idle tick. The filler goes through `append`, so the count is reset here,
    // not by `add`.
    if (++idleTicks > kIdleTicks - 1)
    {
        idleTicks = 0;
        append({{}, {}, ChatKind::Normal, true});
    }
}

// Walks from the newest entry back, filling rows from y 65 up to y 0 in steps of 13.
void LoginMessageLog::draw(UiCanvas& canvas)
{
    int row = 0;
    const auto rowTop = [](int r) { return kLoginBottomRow - kNoticeRowHeight * static_cast<float>(r); };
    for (auto entry = entries.rbegin(); entry != entries.rend() && row < kLoginRows; ++entry)
    {
        // Must come before the kind test: fillers carry `ChatKind::Normal`, and with `showNormal`
        // off they would be skipped without using a row, so old messages would no longer be moved
        // up and out.
        if (entry->filler)
        {
            ++row;
            continue;
        }
        if (entry->kind == ChatKind::Normal && !showNormal)
        {
            continue;
        }
        // `rest` and `head` are views into this buffer, so it must stay unchanged until both are
        // drawn.
        lineBuffer = entry->name.empty() ? entry->text : entry->name + ": " + entry->text;
        const ChatLineColours colours = chatLineColours(entry->kind, kLoginTextColour, false);
        std::string_view rest = lineBuffer;
        std::string_view head = rest;
        // The cheap byte count comes first, so texts under 20 bytes are never measured or wrapped.
        if (lineBuffer.size() >= 20 && canvas.textWidth(lineBuffer) > kLoginWrapWidth)
        {
            // Back from the end one code point at a time until the head fits, then back to the blank before the
            // word it ends in; the rest goes whole below it.
            std::size_t cut = lineBuffer.size();
            while (cut > 0)
            {
                // Stepping past continuation bytes stops the cut at the start of a code point; a
                // two-byte letter is dropped in one go, never halved.
                do
                {
                    --cut;
                } while (cut > 0 && isContinuation(lineBuffer[cut]));
                if (canvas.textWidth(std::string_view(lineBuffer).substr(0, cut)) <= kLoginWrapWidth)
                {
                    break;
                }
            }
            head = takeRowBackToBlank(rest, cut);
            if (!rest.empty())
            {
                // Rows fill upward, so the tail is drawn first and the head lands above it. The
                // tail isn't wrapped again, even if wider than 180.
                canvas.drawText(0.0f, rowTop(row), rest, colours.text, colours.background);
                ++row;
                // When the tail took the sixth row, there is no room for the head, and drawing
                // ends with the tail alone.
                if (row >= kLoginRows)
                {
                    break;
                }
            }
        }
        canvas.drawText(0.0f, rowTop(row), head, colours.text, colours.background);
        ++row;
    }
}

} // namespace zq
