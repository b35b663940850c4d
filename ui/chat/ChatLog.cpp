// The chat log: adding with wrap and filter, history, ageing, page rows, scrolling, the view byte and the
// filter command; the wrap and halving helpers.
#include "ui/chat/ChatLog.hpp"

#include "ui/Utf8Bytes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zq
{

namespace
{

using utf8bytes::isContinuation;

// The byte position where code point `count` starts (the size when the text has fewer).
std::size_t codePointOffset(std::string_view text, std::int64_t count)
{
    if (count <= 0)
    {
        return 0;
    }
    std::int64_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Continuation bytes are passed without being counted, so a cut never falls inside a
        // character. In a text of one two-byte character and "!", code point 1 starts at byte 2.
        if (!isContinuation(text[i]))
        {
            if (seen == count)
            {
                return i;
            }
            ++seen;
        }
    }
    return text.size();
}

} // namespace

// Each code point has exactly one byte that is not a continuation byte, so counting those counts
// the characters of valid UTF-8.
std::size_t chatCodePoints(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(c); }));
}

// Hidden lines stay stored and come back when the view changes. scrollOffset counts shown lines
// only, so whatever walks the lines by that offset has to skip the hidden ones with this same
// test.
bool ChatLog::hidden(ChatKind kind) const
{
    return (kind == ChatKind::Normal && !showNormal) ||
           ((kind == ChatKind::Notice || kind == ChatKind::System) && framed);
}

// The newest line is at index 0 and the oldest is dropped from the back. An index therefore
// changes meaning with each stored line, while the serial stays with its line.
void ChatLog::store(ChatLine line)
{
    line.serial = nextSerial++;
    lines.push_front(std::move(line));
    while (lines.size() > kMaxLines)
    {
        lines.pop_back();
    }
}

bool ChatLog::add(std::string_view name, std::string_view text, ChatKind kind, const ChatTextWidth& width,
                  bool alertSound)
{
    bool alert = false;
    // A call with neither name nor text is the ageing step sent by tick. It stores no line, but
    // raises the lines already there when the log is unframed and not scrolled back.
    if (name.empty() && text.empty())
    {
        if (!framed && scrollOffset == 0)
        {
            for (ChatLine& line : lines)
            {
                ++line.lift;
            }
        }
    }
    else if (kind != ChatKind::Normal || (showNormal && (matchesFilter(name) || matchesFilter(text))))
    {
        // Only a Normal line can raise the alert, and only while a filter word is set: it got this
        // far by matching one in its name or its text. The other kinds pass without being matched.
        alert = kind == ChatKind::Normal && !filter[0].empty() && alertSound;
        ChatLine row;
        row.name.assign(name);
        row.kind = kind;
        // A short line is stored whole without being measured.
        if (chatCodePoints(name) + chatCodePoints(text) < 20)
        {
            row.text.assign(text);
            store(std::move(row));
        }
        else
        {
            // At most two pieces are kept as lines, and what is left after them is not stored
            // here. The history below still receives the full text.
            const std::vector<std::string> pieces = wrapChatText(text, kWrapWidth, 2, width);
            if (!pieces.empty() && !pieces[0].empty())
            {
                row.text = pieces[0];
                store(row);
            }
            if (pieces.size() > 1 && !pieces[1].empty())
            {
                // The second piece carries no name, and being stored last it counts as the newer
                // line.
                ChatLine second;
                second.text = pieces[1];
                second.kind = kind;
                store(std::move(second));
            }
        }

        // A view that is scrolled back moves one row further back for each shown message, as new
        // lines push the older ones away. A view at offset 0 stays there and follows the newest
        // line.
        if (scrollOffset != 0 && !hidden(kind))
        {
            ++scrollOffset;
        }
        const int shown = shownCount();
        // Keeps the page full when there are enough lines: with 10 shown, 6 visible and an offset
        // of 5, only 5 would remain, so the offset becomes 4.
        if (shown >= visibleLines && shown - scrollOffset < visibleLines)
        {
            scrollOffset = shown - visibleLines;
        }
    }
    // The history and the countdown are served on every call, also for a line the filter turned
    // away. Without the reset an ageing call would be followed by another on the very next tick.
    addToHistory(name, text, kind);
    ageCountdown = kAgeTicks;
    return alert;
}

void ChatLog::addToHistory(std::string_view name, std::string_view text, ChatKind kind)
{
    // Named player chat is left out. An ageing call has no name, so it passes and pushes in a
    // blank entry, which moves the older entries towards the front and out.
    if (!name.empty() &&
        (kind == ChatKind::Whisper || kind == ChatKind::Normal || kind == ChatKind::Party || kind == ChatKind::Guild))
    {
        return;
    }
    // The array keeps its size: the oldest entry, at the front, is overwritten and the newest goes
    // to the back, the reverse of the order in lines.
    std::move(history.begin() + 1, history.end(), history.begin());
    history.back() = HistoryEntry{std::string(name), std::string(text), kind};
}

void ChatLog::tick(const ChatTextWidth& width)
{
    // The value is tested before it is lowered. A countdown of 3 is seen as 3, 2, 1 and 0, so the
    // fourth tick ages the log and add starts the count again.
    if (ageCountdown-- <= 0)
    {
        add({}, {}, ChatKind::Whisper, width, false);
    }
}

int ChatLog::shownCount() const
{
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const ChatLine& line) { return !hidden(line.kind); }));
}

std::vector<ChatPageRow> ChatLog::visibleRows(bool compact) const
{
    std::vector<ChatPageRow> page;
    std::size_t at = 0;
    int passed = 0;
    // Skips as many shown lines as the offset says; hidden ones on the way are passed without
    // counting.
    while (at < lines.size() && passed < scrollOffset)
    {
        passed += hidden(lines[at].kind) ? 0 : 1;
        ++at;
    }
    // r counts the rows placed and at the lines looked at, so a hidden line uses up no slot.
    for (int r = 0; r < visibleLines && at < lines.size(); ++at)
    {
        const ChatLine& line = lines[at];
        int slot = r;
        if (framed && compact)
        {
            // Slot 0 stays free in the compact frame, so the page holds one row less than
            // visibleLines.
            slot = r + 1;
            if (slot >= visibleLines)
            {
                break;
            }
        }
        if (hidden(line.kind))
        {
            continue;
        }
        if (!framed && line.lift > 0 && scrollOffset == 0)
        {
            // With 6 visible lines, the third row (r 2) with a lift of 3 lands on slot 5, the last
            // one; a lift of 4 would put it outside. The search can end there, because older lines
            // have been lifted at least as often and would land further out still.
            slot = r + line.lift;
            if (slot > visibleLines - 1)
            {
                break;
            }
        }
        page.push_back({at, slot});
        ++r;
    }
    return page;
}

// Kept within 0 and the last full page; with fewer shown rows than a page the offset is 0 (never negative).
void ChatLog::clampScroll()
{
    // The order matters: with 4 shown and 6 visible the first step gives -2, and the second brings
    // it up to 0.
    scrollOffset = std::min(scrollOffset, shownCount() - visibleLines);
    scrollOffset = std::max(scrollOffset, 0);
}

// A positive n moves towards the newest line, a negative one back in time. With fewer stored lines
// than a page there is nothing to scroll.
void ChatLog::scroll(int n)
{
    if (lines.size() < static_cast<std::size_t>(std::max(visibleLines, 0)))
    {
        return;
    }
    if (!framed && scrollOffset == 0 && n == -6)
    {
        // One page back over lifted rows: each row uses its rise over the rows after it, plus its own slot.
        int s = 1;
        int total = 0;
        int highest = 0;
        bool settled = false;
        for (const ChatLine& line : lines)
        {
            // Lifts of 0, 0, 2, 2 add 1, 1, 3 and 1 slots: the fourth line fills the page of 6
            // exactly and the offset becomes 4. With 0, 0, 2, 3 the fourth line brings the total
            // to 7, so the offset is 3 and that line opens the next page.
            total += line.lift - highest + 1;
            highest = std::max(highest, line.lift);
            if (total == 6)
            {
                scrollOffset = s;
                settled = true;
                break;
            }
            if (total > 6)
            {
                scrollOffset = s - 1;
                settled = true;
                break;
            }
            ++s;
        }
        if (!settled)
        {
            // The lines ran out before filling six slots. s is now one more than their number, and
            // clampScroll brings it back to the last full page.
            scrollOffset = s;
        }
    }
    else
    {
        scrollOffset -= n;
    }
    clampScroll();
}

// The normal round is unframed 6, framed 3, framed 6, framed 30 and back to unframed 6. Other
// sizes, which setViewByte can set, join it: framed 9 to 27 go to 30, and anything above 30 goes
// to framed 6.
void ChatLog::cycleLines()
{
    if (visibleLines == 3)
    {
        visibleLines = 6;
    }
    else if (visibleLines == 30)
    {
        framed = false;
        visibleLines = 6;
    }
    else if (visibleLines >= 6 && visibleLines <= 27 && visibleLines % 3 == 0)
    {
        if (framed)
        {
            visibleLines = 30;
        }
        else
        {
            framed = true;
            visibleLines = 3;
        }
    }
    else if (visibleLines >= 31)
    {
        framed = true;
        visibleLines = 6;
    }
    // A larger page can leave the offset too far back: with 40 shown lines, an offset of 34 is
    // right for 6 rows, but has to become 10 for 30 rows.
    if (lines.size() >= static_cast<std::size_t>(std::max(visibleLines, 0)))
    {
        clampScroll();
    }
}

// Nothing is deleted or added. Hiding the Normal lines lowers the shown count, so the offset may
// lie past the last full page and is clamped again.
void ChatLog::toggleShowNormal()
{
    showNormal = !showNormal;
    if (lines.size() >= static_cast<std::size_t>(std::max(visibleLines, 0)))
    {
        clampScroll();
    }
}

// From 0.2 the steps are 0.4, 0.6 and 0.8; the next sum, about 1.0, starts over at 0.2. The limit
// of 0.9 lies midway between two steps, so small float errors do not matter.
void ChatLog::stepAlpha()
{
    alpha += 0.2f;
    if (alpha > 0.9f)
    {
        alpha = 0.2f;
    }
}

void ChatLog::setViewByte(std::uint8_t value)
{
    // 0xFF stands for the default view: 0x24 gives a frame of 6 lines and an alpha of 0.4. In
    // general the high half is the frame's height in threes and the low half the alpha in tenths.
    const std::uint8_t byte = value == 0xFF ? 0x24 : value;
    const int high = byte >> 4;
    const int low = byte & 0x0F;
    // An unframed view has no line count in the byte, so visibleLines keeps its present value.
    if (high == 0)
    {
        framed = false;
    }
    else
    {
        framed = true;
        visibleLines = 3 * high;
    }
    alpha = static_cast<float>(low) * 0.1f;
}

std::uint8_t ChatLog::viewByte() const
{
    // Rounded, not truncated: 0.7f times 10 lies just below 7, and truncating would lower the saved view by a
    // tenth on every save.
    const long tenths = std::lround(static_cast<double>(alpha) * 10.0);
    // The clamp keeps the alpha within its four bits, so that it cannot spill into the line count.
    // A frame of 30 lines at alpha 0.4 gives 0xA4.
    const int low = static_cast<int>(std::clamp<long>(tenths, 0, 15));
    const int high = framed ? visibleLines / 3 : 0;
    return static_cast<std::uint8_t>(((high << 4) | low) & 0xFF);
}

// The offset counts back from the newest line, so the thumb rests at the bottom for 0. With a
// track from 221 to 383, 20 shown lines, 5 visible and an offset of 10, the thumb is 40.5 high and
// its top is at 261.5.
ChatScrollBar ChatLog::scrollBar(int anchorY, int frameHeight) const
{
    ChatScrollBar bar;
    bar.trackTop = static_cast<float>(anchorY - frameHeight + 21);
    bar.trackBottom = static_cast<float>(anchorY - 17);
    const float length = bar.trackBottom - bar.trackTop;
    const int shown = shownCount();
    float thumb = length;
    float position = 0.0f;
    // With nothing shown the thumb fills the whole track, and the division by the count is
    // avoided.
    if (shown >= 1)
    {
        thumb = std::min(static_cast<float>(visibleLines) / static_cast<float>(shown), 1.0f) * length;
        position = static_cast<float>(scrollOffset) / static_cast<float>(shown);
    }
    bar.thumbHeight = std::max(thumb, 2.0f);
    // A thumb raised to the minimum height no longer matches its share of the track. Its travel is
    // shortened by that height, so that it does not pass the track's top.
    const float gap = bar.thumbHeight == 2.0f ? bar.thumbHeight : 0.0f;
    bar.thumbTop = bar.trackBottom - (length - gap) * position - bar.thumbHeight;
    return bar;
}

// The reverse of scrollBar, for a thumb whose top is at y. It sets nothing and does not clamp:
// with 4 shown and 6 visible, a y above the track gives -2.
int ChatLog::scrollForThumb(const ChatScrollBar& bar, float y) const
{
    const int shown = shownCount();
    if (y < bar.trackTop)
    {
        return shown - visibleLines;
    }
    if (y > bar.trackBottom - bar.thumbHeight)
    {
        return 0;
    }
    const float k = bar.thumbHeight <= 2.0f ? 1.0f : 0.0f;
    // The half pixel keeps the truncation below from losing a row to rounding. A thumb top of
    // 261.5 in a track from 221 to 383, with height 40.5, gives 81.5 / 162, and for 20 lines that
    // is row 10 again.
    const float share = (bar.trackBottom - y - bar.thumbHeight + 0.5f) / (bar.trackBottom - bar.trackTop - k);
    return static_cast<int>(static_cast<float>(shown) * share);
}

std::optional<int> ChatLog::setFilter(std::string_view command)
{
    if (chatCodePoints(command) > 255)
    {
        return std::nullopt;
    }
    // Read before the words change, because clearing a filter is answered differently from having
    // had none.
    const bool wasSet = !filter[0].empty();
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < command.size())
    {
        while (at < command.size() && command[at] == ' ')
        {
            ++at;
        }
        const std::size_t start = at;
        while (at < command.size() && command[at] != ' ')
        {
            ++at;
        }
        if (at > start)
        {
            tokens.push_back(command.substr(start, at - start));
        }
    }
    for (std::size_t i = 0; i < filter.size(); ++i)
    {
        // Token 0 is the command itself, so word i comes from token i + 1. The command alone
        // clears every word.
        if (i + 1 >= tokens.size())
        {
            filter[i].clear();
            continue;
        }
        std::size_t total = chatCodePoints(tokens[i + 1]);
        for (const std::string& word : filter)
        {
            total += chatCodePoints(word);
        }
        if (total <= 30)
        {
            filter[i].assign(tokens[i + 1]);
        }
        else if (i == 0)
        {
            // No word has been changed yet at this point, so the earlier filter stays in force.
            return std::nullopt;
        }
        else
        {
            filter[i].clear();
        }
    }
    if (!filter[0].empty())
    {
        return 755;
    }
    if (wasSet)
    {
        return 756;
    }
    return std::nullopt;
}

std::string ChatLog::filterList() const
{
    std::string list;
    for (const std::string& word : filter)
    {
        if (word.empty())
        {
            break;
        }
        if (!list.empty())
        {
            list += ", ";
        }
        list += word;
    }
    return list;
}

bool ChatLog::matchesFilter(std::string_view text) const
{
    // No filter lets everything through; add relies on this for its Normal lines.
    if (filter[0].empty())
    {
        return true;
    }
    for (const std::string& word : filter)
    {
        if (word.empty())
        {
            break;
        }
        // The words are compared byte for byte and anywhere in the text: "or" matches "sword", but
        // "Or" does not.
        if (text.find(word) != std::string_view::npos)
        {
            return true;
        }
    }
    return false;
}

std::vector<std::string> wrapChatText(std::string_view text, int maxWidth, int maxPieces, const ChatTextWidth& width)
{
    std::vector<std::string> pieces;
    std::string_view rest = text;
    const std::int64_t limit = maxWidth;
    while (static_cast<std::int64_t>(pieces.size()) < maxPieces)
    {
        const float whole = width(rest);
        // Written as a negation so that a width that is not a number ends the loop too, as does an
        // empty rest.
        if (!(whole > 0.0f))
        {
            break;
        }
        const double wholeUnits = std::floor(static_cast<double>(whole));
        if (wholeUnits <= static_cast<double>(limit))
        {
            pieces.emplace_back(rest);
            break;
        }
        const auto count = static_cast<std::int64_t>(chatCodePoints(rest));
        // The average width of a code point gives the first guess. The upper bound keeps the cast
        // within 64 bits, and the lower ones keep both divisions away from zero.
        const double perUnits = std::min(wholeUnits, 9.0e18) / static_cast<double>(std::max<std::int64_t>(count, 1));
        const std::int64_t per = std::max<std::int64_t>(1, static_cast<std::int64_t>(perUnits));
        // For 40 characters of 10 units each and a maxWidth of 200, k starts at 20 and step at 10.
        // The first measure is exactly 200, so the search ends at once with 20 characters.
        std::int64_t k = limit / per;
        std::int64_t step = static_cast<std::int64_t>(std::floor(static_cast<double>(k + 1) * 0.5));
        // Each pass halves the step until it is 1; after that k only grows, and past the whole text the width
        // is the whole width, which ends the search. The cap guards against a measure that is not steady.
        for (std::int64_t guard = 0; step != 0 && guard < 4096 + 2 * count; ++guard)
        {
            const float p = width(rest.substr(0, codePointOffset(rest, k)));
            step = static_cast<std::int64_t>(std::floor(static_cast<double>(step + 1) * 0.5));
            // Anything within 4 units of the limit is accepted, so a piece may come out up to 4
            // units wider than maxWidth.
            if (p > static_cast<float>(limit + 4))
            {
                k -= step;
                if (step == 1)
                {
                    // At step 1 the count has just gone back by one from a head that was too wide;
                    // going on would only swing between the two.
                    break;
                }
            }
            else if (p < static_cast<float>(limit - 4))
            {
                k += step;
            }
            else
            {
                break;
            }
        }
        // This also takes the piece off rest, so the next round starts at the following word. What
        // remains after maxPieces rounds is dropped.
        pieces.emplace_back(takeRowBackToBlank(rest, codePointOffset(rest, k)));
    }
    return pieces;
}

std::pair<std::string, std::string> splitInHalves(std::string_view text)
{
    const auto half = static_cast<std::int64_t>(chatCodePoints(text) / 2);
    std::size_t cut = 0;
    std::size_t at = 0;
    std::int64_t j = 0;
    while (at < text.size())
    {
        // In "hello world" half is 5. From code point 3 on a blank is accepted, and the one at 5
        // gives "hello" and " world": the blank stays with the second half.
        if (j >= half - 2 && text[at] == ' ')
        {
            cut = at;
            break;
        }
        // No blank near the middle, so the cut falls inside the word. A text too short to reach
        // this point, such as "abc", keeps cut at 0 and comes back whole as the second half.
        if (j == half + 2)
        {
            cut = at;
            break;
        }
        ++at;
        while (at < text.size() && isContinuation(text[at]))
        {
            ++at;
        }
        ++j;
    }
    return {std::string(text.substr(0, cut)), std::string(text.substr(cut))};
}

std::optional<std::pair<std::string, std::string>> halvesAtBlank(std::string_view text)
{
    std::pair<std::string, std::string> halves = splitInHalves(text);
    // A first half with text in it means the cut lay before the end, so the second half has a
    // front character to look at. The order of the two tests matters for an empty text.
    if (!halves.first.empty() && halves.second.front() == ' ')
    {
        return halves;
    }
    // splitInHalves cuts inside a word when no blank stands within two code points of the middle: the blank nearest
    // the middle instead.
    const auto middle = static_cast<std::int64_t>(chatCodePoints(text) / 2);
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    std::optional<std::size_t> best;
    std::int64_t bestDistance = 0;
    std::int64_t j = 0;
    for (std::size_t at = 0; at < text.size(); ++at)
    {
        if (isContinuation(text[at]))
        {
            continue;
        }
        const std::int64_t distance = std::abs(j - middle);
        // Only blanks between the first and last other character count, so both halves hold some
        // text. Of two equally near blanks the earlier wins. "internationalise it" has its middle
        // at 9 and is cut at its only blank, 16.
        if (text[at] == ' ' && first != std::string_view::npos && at > first && at < last &&
            (!best || distance < bestDistance))
        {
            best = at;
            bestDistance = distance;
        }
        ++j;
    }
    if (!best)
    {
        return std::nullopt;
    }
    return std::pair{std::string(text.substr(0, *best)), std::string(text.substr(*best))};
}

std::string_view headOfWidth(std::string_view text, float maxWidth, const ChatTextWidth& width)
{
    if (width(text) <= maxWidth)
    {
        return text;
    }
    // The longest head that fits, found by halving: at least one code point, never the whole text.
    std::int64_t fits = 1;
    std::int64_t tooWide = static_cast<std::int64_t>(chatCodePoints(text));
    while (tooWide - fits > 1)
    {
        const std::int64_t middle = fits + (tooWide - fits) / 2;
        if (width(text.substr(0, codePointOffset(text, middle))) <= maxWidth)
        {
            fits = middle;
        }
        else
        {
            tooWide = middle;
        }
    }
    return text.substr(0, codePointOffset(text, fits));
}

// Both ways of wrapping end their rows here. For "the quick fox" and an end of 7, the row is first
// "the qui", goes back to "the", and rest becomes "quick fox".
std::string_view takeRowBackToBlank(std::string_view& rest, std::size_t end)
{
    std::string_view row = rest.substr(0, end);
    if (row.size() < rest.size() && rest[row.size()] != ' ')
    {
        // The width runs out inside a word: the row ends at the blank before it, unless nothing but blanks
        // stands there (the word alone is wider than a row).
        const std::size_t blank = row.find_last_of(' ');
        const std::size_t wordEnd = blank == std::string_view::npos ? blank : row.find_last_not_of(' ', blank);
        if (wordEnd != std::string_view::npos)
        {
            row = row.substr(0, wordEnd + 1);
        }
    }
    // rest has to be shortened before the row loses its trailing blanks, since the row's length is
    // still what was taken from it.
    rest.remove_prefix(row.size());
    // The blanks between two rows belong to neither. When only blanks remain, npos is cut down to
    // the size and rest becomes empty; after an empty row, rest is left as it is.
    if (const std::size_t word = rest.find_first_not_of(' '); row.size() > 0 && word != 0)
    {
        rest.remove_prefix(std::min(word, rest.size()));
    }
    // A row of nothing but blanks keeps them.
    if (const std::size_t last = row.find_last_not_of(' '); last != std::string_view::npos)
    {
        row = row.substr(0, last + 1);
    }
    return row;
}

std::string_view takeRowAtBlank(std::string_view& rest, float maxWidth, const ChatTextWidth& width)
{
    return takeRowBackToBlank(rest, headOfWidth(rest, maxWidth, width).size());
}

// The loop ends because every row takes at least one character off rest. The rows are views into
// text, which has to outlive them.
std::vector<std::string_view> rowsAtBlanks(std::string_view text, float maxWidth, const ChatTextWidth& width)
{
    std::vector<std::string_view> rows;
    for (std::string_view rest = text; !rest.empty();)
    {
        rows.push_back(takeRowAtBlank(rest, maxWidth, width));
    }
    return rows;
}

std::string pinnedLineText(const ChatLog::HistoryEntry& entry)
{
    if (entry.name.empty())
    {
        return entry.text;
    }
    return entry.name + ": " + entry.text;
}

} // namespace zq
