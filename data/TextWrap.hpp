// Cutting a text into fixed-width lines by bytes, preferring to break after a space near the line's end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

/// Lines of at most width - 1 bytes (at least one byte). When a space lies among the last min(width / 2, 10)
/// bytes of a full line, the line ends after the last such space. Cutting stops at `maxLines` lines (the rest
/// of the text is dropped); otherwise the rest of the text is the last line. An empty text gives one empty
/// line, `maxLines` 0 gives none. Bytes are not converted, so a multi-byte character may be split.
std::vector<std::string> wrapTextByCharacters(std::string_view text, std::size_t maxLines, std::size_t width);

} // namespace zq
