// Cutting a text into fixed-width lines by bytes.
#include "data/TextWrap.hpp"

#include <algorithm>

namespace zq
{

std::vector<std::string> wrapTextByCharacters(std::string_view text, std::size_t maxLines, std::size_t width)
{
    std::vector<std::string> lines;
    // A width below 2 would give empty lines forever; one byte per line is the least that makes progress.
    const std::size_t limit = width > 1 ? width - 1 : 1;
    const std::size_t window = std::min<std::size_t>(width / 2, 10);
    std::size_t pos = 0;
    while (lines.size() < maxLines)
    {
        if (text.size() - pos <= limit)
        {
            lines.emplace_back(text.substr(pos));
            break;
        }
        std::size_t length = limit;
        for (std::size_t k = limit; k > 0 && k + window > limit; --k)
        {
            if (text[pos + k - 1] == ' ')
            {
                length = k;
                break;
            }
        }
        lines.emplace_back(text.substr(pos, length));
        pos += length;
    }
    return lines;
}

} // namespace zq
