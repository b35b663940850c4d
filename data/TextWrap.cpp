// Byte-counted and measured line breaking; scroll offsets and thumbs.
#include "data/TextWrap.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zq
{

// Builds the lines byte by byte and cuts only when another byte is waiting, so text that exactly
// fills a line adds no empty line after it.
std::vector<std::string> wrapTextByCharacters(std::string_view text, int maxLines, int width)
{
    if (maxLines <= 0)
    {
        return {};
    }
    // With width 8 the limit is 7 and the margin 4. "hello world" is cut at i = 7; the space at 5
    // is only 2 back, so the line shrinks to "hello " and reading resumes at 6 with "world".
    const std::size_t margin = static_cast<std::size_t>(std::clamp(width / 2, 0, 10));
    const std::size_t limit = static_cast<std::size_t>(std::max(width, 1)) - 1;
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    std::optional<std::size_t> lastSpace;
    std::size_t i = 0;
    while (i < text.size())
    {
        // A width below 2 leaves no room at all; cutting only a non-empty line keeps one byte per line
        // there instead of producing empty lines without end.
        if (i - start >= limit && i > start)
        {
            if (lastSpace && i - *lastSpace < margin)
            {
                line.resize(*lastSpace + 1 - start);
                i = *lastSpace + 1;
            }
            lines.push_back(std::move(line));
            // Text left over at this point is dropped.
            if (static_cast<long long>(lines.size()) >= maxLines)
            {
                return lines;
            }
            // The moved-from string has an unspecified content until it is cleared.
            line.clear();
            start = i;
            lastSpace.reset();
        }
        line += text[i];
        if (text[i] == ' ')
        {
            lastSpace = i;
        }
        ++i;
    }
    lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> wrapQuestText(std::string_view text, float maxWidth,
                                       const std::function<float(std::string_view)>& measure)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    while (i < text.size())
    {
        // Runs of spaces collapse to the single space added when words are joined.
        if (text[i] == ' ')
        {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ')
        {
            ++end;
        }
        const std::string_view word = text.substr(i, end - i);
        i = end;
        // The first word is taken unmeasured, which is how an overlong word gets its own line.
        if (line.empty())
        {
            line = word;
            continue;
        }
        std::string candidate = line + ' ';
        candidate += word;
        if (measure(candidate) <= maxWidth)
        {
            line = std::move(candidate);
        }
        else
        {
            lines.push_back(std::move(line));
            line = word;
        }
    }
    lines.push_back(std::move(line));
    return lines;
}

namespace
{

// Subtracts in long long so extreme totals cannot overflow. A total of 10 with 4 visible gives 6.
int maxOffsetOf(int total, int visible)
{
    return static_cast<int>(std::max<long long>(static_cast<long long>(total) - std::max(visible, 1), 0));
}

} // namespace

int clampScroll(int offset, int total, int visible)
{
    return std::clamp(offset, 0, maxOffsetOf(total, visible));
}

int scrollFromThumb(float thumbTop, int total, int visible, float trackTop, float trackBottom, float thumbLength)
{
    const float free = trackBottom - trackTop - thumbLength;
    // The negated test also catches NaN, and keeps a thumb that fills the track from causing a
    // division by zero.
    if (!(free > 0.0f))
    {
        return 0;
    }
    float fraction = (thumbTop - trackTop) / free;
    if (!(fraction >= 0.0f))
    {
        fraction = 0.0f; // also a thumb position that is not a number
    }
    fraction = std::min(fraction, 1.0f);
    const int maxOffset = maxOffsetOf(total, visible);
    // With a maximum offset of 20, a track of 0 to 100 and a thumb of 20, a thumb top of 30 gives
    // 30 / 80 * 20 = 7.5, rounded to 8.
    const long rounded = std::lround(static_cast<float>(maxOffset) * fraction);
    return static_cast<int>(std::clamp<long>(rounded, 0, maxOffset));
}

ScrollThumb scrollThumb(int offset, int total, int visible, float trackTop, float trackBottom, float minThumb)
{
    const float trackLength = std::max(trackBottom - trackTop, 0.0f);
    const float ratio = total > 0 ? std::min(static_cast<float>(visible) / static_cast<float>(total), 1.0f) : 1.0f;
    // The track cap comes last, so a track shorter than minThumb is simply filled.
    const float length = std::min(std::max(trackLength * ratio, minThumb), trackLength);
    const int maxOffset = maxOffsetOf(total, visible);
    const float fraction =
        maxOffset >= 1 ? static_cast<float>(clampScroll(offset, total, visible)) / static_cast<float>(maxOffset) : 0.0f;
    // The thumb travels over the track minus its own length, the same distance scrollFromThumb
    // divides by, so the two functions mirror each other.
    return {trackTop + (trackLength - length) * fraction, length};
}

} // namespace zq
