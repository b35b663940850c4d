// The number a type-3 server notice carries in its text.
#include "scenes/world/ChatNumbers.hpp"

#include <limits>

namespace zq
{

std::int64_t readNoticeNumber(std::string_view text)
{
    std::size_t at = 0;
    // The blanks strtoll skips: space, tab, new line, vertical tab, form feed, carriage return.
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
    {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    {
        negative = text[at] == '-';
        ++at;
    }
    // Accumulated toward the sign's side, so that the lowest value fits without overflow.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    {
        const int digit = text[at] - '0';
        if (negative)
        {
            if (value < (kMin + digit) / 10)
            {
                return kMin;
            }
            value = value * 10 - digit;
        }
        else
        {
            if (value > (kMax - digit) / 10)
            {
                return kMax;
            }
            value = value * 10 + digit;
        }
    }
    return value;
}

} // namespace zq
