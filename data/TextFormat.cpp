// Placeholder substitution over bytes and thousands grouping.
#include "data/TextFormat.hpp"

namespace zq
{

namespace
{

// Fills placeholders in text and writes amounts, building each result in one pass from left to
// right. Number formats know only a fixed set of two-character placeholders and leave the rest
// alone, while string formats accept whatever stands between a percent sign and the next letter.
// Letters are tested by ASCII range, so the bytes of multi-byte characters never end a
// placeholder.
bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::string formatNumbers(std::string_view format, std::initializer_list<int> values)
{
    return formatNumbers(format, std::span<const int>(values.begin(), values.size()));
}

namespace
{

std::string fillNumbers(std::string_view format, std::span<const int> values, bool signedD)
{
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size())
    {
        if (format[i] == '%' && i + 1 < format.size())
        {
            const char kind = format[i + 1];
            if (kind == '%')
            {
                out += '%';
                i += 2;
                continue;
            }
            // Without a value left, the placeholder falls through and is copied: "%d/%d" with only
            // 3 gives "3/%d".
            if ((kind == 'd' || kind == 's' || kind == 'u') && next < values.size())
            {
                const int value = values[next++];
                // For -1, "%d" gives "-1" in signed mode and "4294967295" otherwise; "%u" and "%s"
                // are unsigned in both.
                out += signedD && kind == 'd' ? std::to_string(value) : toDecimal(static_cast<std::uint32_t>(value));
                i += 2;
                continue;
            }
        }
        // Only one character is copied, so for "%5d" the '%' goes out here and "5d" follows as
        // plain text, using up no value.
        out += format[i];
        ++i;
    }
    return out;
}

} // namespace

std::string formatNumbers(std::string_view format, std::span<const int> values)
{
    return fillNumbers(format, values, false);
}

std::string formatNumbersSigned(std::string_view format, std::span<const int> values)
{
    return fillNumbers(format, values, true);
}

std::string formatStrings(std::string_view format, std::initializer_list<std::string_view> values)
{
    return formatStrings(format, std::span<const std::string_view>(values.begin(), values.size()));
}

std::string formatStrings(std::string_view format, std::span<const std::string_view> values)
{
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size())
    {
        if (format[i] != '%' || i + 1 == format.size())
        {
            out += format[i];
            ++i;
            continue;
        }
        if (format[i + 1] == '%')
        {
            out += '%';
            i += 2;
            continue;
        }
        std::size_t end = i + 1;
        // Everything up to the letter belongs to the placeholder, even spaces or another '%': in
        // "100% sure" the part "% s" is replaced.
        while (end < format.size() && !isAsciiLetter(format[end]))
        {
            ++end;
        }
        if (end == format.size())
        {
            out.append(format.substr(i));
            return out;
        }
        if (next < values.size())
        {
            out.append(values[next++]);
        }
        // Moves past the letter even when no text was left, which is how surplus placeholders
        // vanish.
        i = end + 1;
    }
    return out;
}

std::string withThousands(std::int64_t value)
{
    // The magnitude in unsigned arithmetic, so that the most negative value has one too.
    const std::uint64_t magnitude =
        value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0)
    {
        out += '-';
    }
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // Counts the digits still to come: for 1234567 commas go before indexes 1 and 4, giving
        // 1,234,567. The test on i keeps 123456 from starting with a comma.
        if (i > 0 && (n - i) % 3 == 0)
        {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

std::string toDecimal(std::uint32_t value)
{
    return std::to_string(value);
}

} // namespace zq
