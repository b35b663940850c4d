// Byte-counted and measured line breaking, and the scroll-bar arithmetic.
#include "data/TextWrap.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{

// Checks how text is split into lines, by byte count or by a measuring function, and how a scroll
// offset is turned into a thumb position and back. The byte splitter keeps the space it breaks
// after, so its lines join back into the original text unless the line limit cuts it off. The
// quest splitter works on whole words and drops surplus spaces. This helper supplies long regular
// input for the byte splitter.
std::string repeated(const std::string& word, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
    {
        text += word;
    }
    return text;
}

TEST(TextWrapTest, linesOfWidthMinusOneBytesBreakNearASpace)
{
    struct Case
    {
        const char* what;
        std::string text;
        int maxLines;
        int width;
        std::vector<std::string> expected;
    };
    // At width 10 a line holds 9 bytes and the margin is min(5, 10) = 5. In "abcde fghijk" the
    // space at 5 is 4 before byte 9, so the line ends after it; in "abcd efghijk" the distance is
    // 5 and the line is cut at 9 bytes.
    const Case cases[] = {
        {"hard cut", std::string(40, 'a'), 7, 38, {std::string(37, 'a'), "aaa"}},
        {"empty text", "", 7, 38, {""}},
        {"fits", "abcdefghi", 3, 10, {"abcdefghi"}},
        {"space near the end", "abcdef ghijkl", 3, 10, {"abcdef ", "ghijkl"}},
        // Fewer than min(width / 2, 10) positions must separate the space from the byte that did not fit.
        {"space one short", "abcd efghijk", 3, 10, {"abcd efgh", "ijk"}},
        {"space just close enough", "abcde fghijk", 3, 10, {"abcde ", "fghijk"}},
        {"margin at most 10", "a " + std::string(30, 'b'), 2, 30, {"a " + std::string(27, 'b'), "bbb"}},
        // Width 30: the byte at 29 does not fit; a space 9 back is close enough, one 10 back is not.
        {"space 9 back at width 30",
         std::string(20, 'a') + " " + std::string(20, 'b'),
         3,
         30,
         {std::string(20, 'a') + " ", std::string(20, 'b')}},
        {"space 10 back at width 30",
         std::string(19, 'a') + " " + std::string(20, 'b'),
         3,
         30,
         {std::string(19, 'a') + " " + std::string(9, 'b'), std::string(11, 'b')}},
        {"line limit drops the rest", std::string(100, 'x'), 1, 38, {std::string(37, 'x')}},
        {"two lines at most", "aaaabbbbccccdddd", 2, 5, {"aaaa", "bbbb"}},
        {"line feeds are letters", "ab\ncd\nef", 3, 5, {"ab\nc", "d\nef"}},
        {"width 1 still moves on", "abc", 5, 1, {"a", "b", "c"}},
        {"no lines asked", "abc", 0, 10, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::wrapTextByCharacters(c.text, c.maxLines, c.width), c.expected) << c.what;
    }

    // Four-letter words: a space always lies within the last 10 bytes, so every full line ends with one.
    const auto lines = zq::wrapTextByCharacters(repeated("word ", 40), 100, 38);
    // Guards the loop below, which checks for a closing space only on lines that have a successor.
    // Here seven words of 5 bytes fill 35 of the 37 allowed.
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_LE(lines[i].size(), 37u);
        // The last line ends where the text ends, not at a chosen break, so it is left out of this
        // check.
        if (i + 1 < lines.size())
        {
            EXPECT_EQ(lines[i].back(), ' ') << i;
        }
        joined += lines[i];
    }
    EXPECT_EQ(joined, repeated("word ", 40)); // nothing lost or doubled when a line is cut back
}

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
    // When several spaces lie close enough, the last one wins: in "ab cd ef ghij" the break comes
    // after the space at 8, not the one at 5. An empty text still yields one empty line, while a
    // limit of 0 yields none.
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

TEST(TextWrapTest, questTextWrapsWholeWordsByMeasure)
{
    // A fixed 5 units per byte makes widths easy to work out: "aa bb" measures 25, spaces
    // included.
    const auto measure = [](std::string_view text) { return static_cast<float>(text.size()) * 5.0f; };
    struct Case
    {
        const char* what;
        const char* text;
        float width;
        std::vector<std::string> expected;
    };
    // A line may fill the width exactly, so "aa bb" stays whole at 25. A word wider than the line
    // is never split but gets a line of its own, as "verylongword" does with 60 units against 20.
    const Case cases[] = {
        {"wide word", "extraordinarily", 20.0f, {"extraordinarily"}},
        {"double space", "one  two", 100.0f, {"one two"}},
        {"breaks", "aa bb cc dd", 25.0f, {"aa bb", "cc dd"}},
        {"exact fit", "aa bb", 25.0f, {"aa bb"}},
        {"wide word between", "a verylongword b", 20.0f, {"a", "verylongword", "b"}},
        {"empty", "", 50.0f, {""}},
        {"spaces only", "   ", 50.0f, {""}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::wrapQuestText(c.text, c.width, measure), c.expected) << c.what;
    }
}

TEST(TextWrapTest, scrollOffsetsAndThumbs)
{
    // The largest offset is total minus visible lines, here 40 - 25 = 15.
    EXPECT_EQ(zq::clampScroll(30, 40, 25), 15);
    EXPECT_EQ(zq::clampScroll(-3, 40, 25), 0);
    EXPECT_EQ(zq::clampScroll(5, 10, 25), 0);
    EXPECT_EQ(zq::clampScroll(5, 10, 0), 5); // at least one visible line
    EXPECT_EQ(zq::clampScroll(20, 10, 0), 9);
    // Subtracting 1 from the lowest int would overflow, so this pins the result at 0 for extreme
    // totals.
    EXPECT_EQ(zq::clampScroll(std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 1), 0);

    // The track is 345 - 71 = 274 long and half the lines are visible, so the thumb is 137 long.
    EXPECT_EQ(zq::scrollThumb(0, 50, 25, 71, 345, 10), (zq::ScrollThumb{71, 137}));
    // At the largest offset the thumb has moved through the whole free run: 71 + 137 = 208.
    EXPECT_EQ(zq::scrollThumb(25, 50, 25, 71, 345, 10), (zq::ScrollThumb{208, 137}));
    EXPECT_EQ(zq::scrollThumb(99, 50, 25, 71, 345, 10), (zq::ScrollThumb{208, 137}));
    // With no lines at all the thumb fills the track, and there is no division by the total of 0.
    EXPECT_EQ(zq::scrollThumb(0, 0, 25, 71, 345, 10), (zq::ScrollThumb{71, 274}));
    // The proportional length would be 0.1, so the minimum of 10 applies; on the next line the
    // track is only 5 long and limits even that minimum.
    EXPECT_EQ(zq::scrollThumb(0, 1000, 1, 0, 100, 10), (zq::ScrollThumb{0, 10}));
    EXPECT_EQ(zq::scrollThumb(0, 1000, 1, 0, 5, 10), (zq::ScrollThumb{0, 5}));
    // The track's end lies before its start, which gives length 0 at the start, not a negative
    // length.
    EXPECT_EQ(zq::scrollThumb(3, 10, 5, 100, 50, 10), (zq::ScrollThumb{100, 0}));

    // Track 71..345 with a thumb of 137: free run 137, 25 lines of offset.
    EXPECT_EQ(zq::scrollFromThumb(345 - 137, 50, 25, 71, 345, 137), 25);
    EXPECT_EQ(zq::scrollFromThumb(400, 50, 25, 71, 345, 137), 25);
    EXPECT_EQ(zq::scrollFromThumb(71, 50, 25, 71, 345, 137), 0);
    EXPECT_EQ(zq::scrollFromThumb(0, 50, 25, 71, 345, 137), 0);
    // Half of the free run is half of the 25 possible offsets.
    EXPECT_EQ(zq::scrollFromThumb(71 + 137 * 0.5f, 50, 25, 71, 345, 137), 13); // 12.5 rounds away from zero
    // The track of 129 is shorter than the thumb of 137, so dividing by the free run would give a
    // meaningless offset.
    EXPECT_EQ(zq::scrollFromThumb(100, 50, 25, 71, 200, 137), 0);              // no free run
    // NaN fails every ordered comparison, so range limits alone may let it through, and converting
    // it to int is undefined.
    EXPECT_EQ(zq::scrollFromThumb(std::numeric_limits<float>::quiet_NaN(), 50, 25, 71, 345, 137), 0);
}

} // namespace
