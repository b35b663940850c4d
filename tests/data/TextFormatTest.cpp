// Placeholder filling for numbers and texts, thousands grouping and plain decimals.
#include "data/TextFormat.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

// Compares three kinds of display text with exact expected strings: formats filled with numbers,
// formats filled with strings, and grouped or plain decimals. Values are used up from left to
// right and surplus ones are ignored. The number formatter accepts only bare two-character
// placeholders and leaves unfilled ones standing, so "%d of %d" with 3 gives "3 of %d".
TEST(TextFormatTest, numberPlaceholders)
{
    struct Case
    {
        const char* format;
        std::vector<int> values;
        const char* expected;
    };
    const Case cases[] = {
        {"%d%%", {50}, "50%"},        {"100%", {}, "100%"},        {"%s", {7}, "7"},       {"%u/%u", {2}, "2/%u"},
        {"%d of %d", {3}, "3 of %d"}, {"%d", {-1}, "4294967295"},  {"%x %d", {5}, "%x 5"}, {"%5d", {5}, "%5d"},
        {"end %", {1}, "end %"},      {"%d %d", {1, 2, 3}, "1 2"}, {"", {1}, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::formatNumbers(c.format, c.values), c.expected) << c.format;
    }
    // Even "%d" prints the unsigned reading here, so the lowest int appears as 2 to the power 31
    // without a sign.
    EXPECT_EQ(zq::formatNumbers("%d-%u", {-2147483647 - 1, 0}), "2147483648-0");
    // The signed form differs in "%d" only.
    const int values[] = {-5, -5, -5};
    EXPECT_EQ(zq::formatNumbersSigned("%d %u %s %%", values), "-5 4294967291 4294967291 %");
}

// Unlike with numbers, a placeholder without a value vanishes, and one extends to its first
// letter, so "%5.1f" is replaced whole. With no letter following, as in "rate %5", the text stays.
TEST(TextFormatTest, textPlaceholders)
{
    struct Case
    {
        const char* format;
        std::vector<std::string_view> values;
        const char* expected;
    };
    const Case cases[] = {
        {"%s and %s", {"a"}, "a and "},
        {"%5.1f", {"x"}, "x"},
        {"50%", {}, "50%"},
        {"rate %5", {"x"}, "rate %5"},
        {"Level %d", {"12"}, "Level 12"},
        {"%%s", {"x"}, "%s"},
        {"% \xE9x!", {"y"}, "y!"}, // bytes that are not letters belong to the placeholder
        {"%s%s", {"a", "b", "c"}, "ab"},
        {"no %", {"x"}, "no %"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::formatStrings(c.format, c.values), c.expected) << c.format;
    }
}

TEST(TextFormatTest, thousandsAndDecimals)
{
    struct Case
    {
        std::int64_t value;
        const char* expected;
    };
    // The lowest value has no positive counterpart in 64 bits, so simply negating it before
    // grouping would overflow. In -999 and 100000 the sign and the leading digits must not gain a
    // stray comma.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {-1000000, "-1,000,000"},
        {-999, "-999"},
        {100000, "100,000"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {-std::numeric_limits<std::int64_t>::max(), "-9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::withThousands(c.value), c.expected) << c.value;
    }
    EXPECT_EQ(zq::toDecimal(0), "0");
    EXPECT_EQ(zq::toDecimal(4294967295u), "4294967295");
}

} // namespace
