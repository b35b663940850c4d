// The text of the program's message boxes: wrapped at blanks so that a box, as wide as its widest line, stays inside a
// 640 x 480 screen.
#include "platform/SdlShim.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

TEST(MessageBoxTextTest, linesBreakAtBlanksWithinTheWidthAndKeepTheirOwnBreaks)
{
    const std::string refused = "Data/Local/ClientInfo.bmd names the client version \"1,02.05\", which is not of the "
                                "form 1.23.45 (a digit, a point, two digits, a point, two digits) that the login sends";
    const std::string cut(130, 'x');
    const std::string umlauts = "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4 end"; // six two-byte letters
    const struct
    {
        const char* what;
        std::string text;
        std::size_t columns;
        std::vector<std::string> lines;
    } cases[] = {
        {"a short line stays", "Short.", 60, {"Short."}},
        {"the refused client information",
         refused,
         60,
         {"Data/Local/ClientInfo.bmd names the client version",
          "\"1,02.05\", which is not of the form 1.23.45 (a digit, a",
          "point, two digits, a point, two digits) that the login sends"}},
        {"a word exactly as wide as a line", "abcde fghij", 5, {"abcde", "fghij"}},
        {"the text's own breaks stay", "one\ntwo three", 60, {"one", "two three"}},
        {"a word wider than a line is cut", cut, 60, {cut.substr(0, 60), cut.substr(60, 60), cut.substr(120)}},
        {"letters, not bytes, are counted", umlauts, 10, {umlauts}},
        {"an empty text", "", 60, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string wrapped = zq::platform::wrapMessageBoxText(c.text, c.columns);
        EXPECT_EQ(linesOf(wrapped), c.lines);
        EXPECT_TRUE(wrapped.empty() || wrapped.back() != '\n') << "no break added at the end";
    }
    for (const std::string& line : linesOf(zq::platform::wrapMessageBoxText(refused)))
    {
        EXPECT_LE(line.size(), zq::platform::kMessageBoxColumns);
    }
}

} // namespace
