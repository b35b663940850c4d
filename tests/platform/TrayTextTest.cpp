// Cutting the tray's texts: by code points, at the first NUL, and always to UTF-8 the bus accepts.
#include "platform/TrayText.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{

using zq::platform::cutTrayText;

struct Case
{
    const char* name;
    std::string text;
    std::size_t max;
    std::string expected;
};

class TrayTextTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(TrayTextTest, cutsByCodePointsAndReplacesWhatTheBusRefuses)
{
    EXPECT_EQ(cutTrayText(GetParam().text, GetParam().max), GetParam().expected);
}

const std::string kFffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(Texts, TrayTextTest,
                         ::testing::Values(Case{"shortTextUnchanged", "VO Vovivi", 63, "VO Vovivi"},
                                           Case{"asciiCutAtTheLimit", std::string(200, 'a'), 63, std::string(63, 'a')},
                                           // Two, three and four bytes a character: never cut inside one.
                                           Case{"twoByteCharacters", "\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},
                                           Case{"threeByteCharacters", "\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC"},
                                           Case{"fourByteCharacters", "\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80"},
                                           Case{"stopsAtTheFirstNul", std::string("ab\0cd", 5), 63, "ab"},
                                           Case{"zeroLimit", "abc", 0, ""},
                                           // Each byte that starts no valid sequence becomes one replacement character.
                                           Case{"strayContinuationByte", "a\x80z", 63, "a" + kFffd + "z"},
                                           Case{"truncatedSequenceAtTheEnd", "a\xE2\x82", 63, "a" + kFffd + kFffd},
                                           Case{"overlongSlash", "\xC0\xAF", 63, kFffd + kFffd},
                                           Case{"beyondUnicode", "\xF4\x90\x80\x80", 63, kFffd + kFffd + kFffd + kFffd},
                                           Case{"replacementCountsAsOneCodePoint", "\xFF\xFF\xFF", 2, kFffd + kFffd},
                                           // Encoded correctly, but refused inside a bus string.
                                           Case{"surrogate", "\xED\xA0\x80", 63, kFffd},
                                           Case{"nonCharacter", "x\xEF\xBF\xBE", 63, "x" + kFffd}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
