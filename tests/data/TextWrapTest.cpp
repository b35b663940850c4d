// Cutting texts into lines of a fixed byte width.
#include "data/TextWrap.hpp"

#include <gtest/gtest.h>

namespace
{

TEST(TextWrapTest, linesBreakAtWidthOrAfterANearbySpace)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::size_t maxLines;
        std::size_t width;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"empty text", "", 3, 10, {""}},
        {"fits", "abcdefghi", 3, 10, {"abcdefghi"}},
        {"hard cut", "abcdefghijkl", 3, 10, {"abcdefghi", "jkl"}},
        {"space among the last bytes", "abcdef ghijkl", 3, 10, {"abcdef ", "ghijkl"}},
        {"last of two spaces", "ab cd ef ghij", 3, 10, {"ab cd ef ", "ghij"}},
        {"space too early", "ab cdefghijklmn", 3, 10, {"ab cdefgh", "ijklmn"}},
        {"line limit drops the rest", "aaaabbbbccccdddd", 2, 5, {"aaaa", "bbbb"}},
        {"no lines", "abc", 0, 10, {}},
        {"width 1 still moves on", "abc", 5, 1, {"a", "b", "c"}},
        {"window is at most 10 bytes",
         std::string("a ") + std::string(30, 'b'),
         2,
         30,
         {"a " + std::string(27, 'b'), "bbb"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::wrapTextByCharacters(c.text, c.maxLines, c.width), c.expected) << c.what;
    }
}

} // namespace
