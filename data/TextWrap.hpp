// Line breaking by bytes or by measured width, and the scroll-bar arithmetic of line lists.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

/// Lines of at most width - 1 bytes; a full line ends after a space among its last min(width / 2, 10)
/// bytes when there is one. Stops after `maxLines` lines (none when it is 0 or less); an empty text gives one
/// empty line. A width below 2 still takes one byte a line. Bytes are counted as they are (callers pass
/// Windows-1252 text so that a character is one byte).
std::vector<std::string> wrapTextByCharacters(std::string_view text, int maxLines, int width);

/// Greedy word wrap to `maxWidth` as `measure` reports it; words are runs of non-space bytes, a word wider
/// than the limit gets a line of its own. An empty or all-space text gives one empty line.
std::vector<std::string> wrapQuestText(std::string_view text, float maxWidth,
                                       const std::function<float(std::string_view)>& measure);

/// Top and length of a scroll-bar thumb.
struct ScrollThumb
{
    float top = 0.0f;
    float length = 0.0f;

    friend bool operator==(const ScrollThumb&, const ScrollThumb&) = default;
};

/// The offset limited to 0..max(total - max(visible, 1), 0).
int clampScroll(int offset, int total, int visible);
/// The offset for a thumb whose top is at `thumbTop`, rounded to the nearest line.
int scrollFromThumb(float thumbTop, int total, int visible, float trackTop, float trackBottom, float thumbLength);
/// The thumb for an offset: its length follows the visible share (at least `minThumb`, at most the track).
ScrollThumb scrollThumb(int offset, int total, int visible, float trackTop, float trackBottom, float minThumb);

} // namespace zq
