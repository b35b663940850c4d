// Parser and lookup of the texture scale lists.
#include "graphics/TextureScale.hpp"

#include <optional>

namespace zq
{

namespace
{

// Reads a folder's list of texture scales into a table and answers lookups from it. File names are
// lower-cased both when stored and when looked up, so the two sides must keep using the same
// folding. A line whose scale word fails the check is dropped without stopping the parse.
constexpr std::int32_t kMaxScale = 16;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string lowerAsciiText(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// The length is checked first, so the sum cannot overflow. "08" gives 8, while "0", "17" and "+4"
// are refused.
std::optional<std::int32_t> parseScale(std::string_view word)
{
    if (word.empty() || word.size() > 2)
    {
        return std::nullopt;
    }
    std::int32_t value = 0;
    for (const char c : word)
    {
        if (c < '0' || c > '9')
        {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxScale)
    {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::int32_t TextureScaleTable::lookup(std::string_view fileName) const
{
    const auto found = scales.find(lowerAsciiText(fileName));
    return found != scales.end() ? found->second : defaultScale;
}

TextureScaleTable parseTextureScale(std::string_view text)
{
    TextureScaleTable table;
    while (!text.empty())
    {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a line feed the rest is the last line, and emptying text ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        std::string_view words[2];
        int count = 0;
        while (count < 2)
        {
            std::size_t start = 0;
            while (start < line.size() && isSpace(line[start]))
            {
                ++start;
            }
            std::size_t stop = start;
            while (stop < line.size() && !isSpace(line[stop]))
            {
                ++stop;
            }
            if (start == stop)
            {
                break;
            }
            words[count++] = line.substr(start, stop - start);
            line = line.substr(stop);
        }
        if (count == 0)
        {
            continue;
        }
        // The last word found is the scale: "tree.ozj 4" stores 4 for that file, "2" alone sets
        // the default, and "tree.ozj" alone is skipped.
        const auto scale = parseScale(words[count - 1]);
        if (!scale)
        {
            continue;
        }
        if (count == 1)
        {
            table.defaultScale = *scale;
        }
        else
        {
            table.scales[lowerAsciiText(words[0])] = *scale;
        }
    }
    return table;
}

} // namespace zq
