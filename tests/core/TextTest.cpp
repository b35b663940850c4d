// Code-page conversion both ways, the forbidden-word and character-name tests, hex and ticket texts.
#include "core/Text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace
{

TEST(TextTest, codePageToUtf8)
{
    struct Case
    {
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"\x80", "\xE2\x82\xAC"}, // euro sign
        {"\x81", "\xEF\xBF\xBD"}, // undefined -> U+FFFD
        {"\x8D\x8F\x90\x9D", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xE9", "\xC3\xA9"},
        {"\xA0", "\xC2\xA0"},
        {"\x9F", "\xC5\xB8"}, // U+0178
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(zq::codePageToUtf8(c.bytes), c.utf8);
    }
}

TEST(TextTest, codePageToUtf8OfTextsLongerThanOneWordTakesEachByteAsAlone)
{
    // Texts of 9 to 24 bytes, whose ASCII runs are skimmed eight bytes at a time: one byte of this table at
    // every offset.
    struct HighByte
    {
        char byte;
        const char* utf8;
    };
    const HighByte highBytes[] = {
        {'\x80', "\xE2\x82\xAC"}, {'\x81', "\xEF\xBF\xBD"}, {'\x9F', "\xC5\xB8"},
        {'\xA0', "\xC2\xA0"},     {'\xE9', "\xC3\xA9"},     {'\xFF', "\xC3\xBF"},
    };
    const std::string ascii = "Lorem ipsum dolor sit\x7F~!";
    ASSERT_EQ(ascii.size(), 24u);
    for (std::size_t length = 9; length <= ascii.size(); ++length)
    {
        for (std::size_t at = 0; at < length; ++at)
        {
            for (const HighByte& high : highBytes)
            {
                std::string text = ascii.substr(0, length);
                text[at] = high.byte;
                const std::string expected = ascii.substr(0, at) + high.utf8 + ascii.substr(at + 1, length - at - 1);
                EXPECT_EQ(zq::codePageToUtf8(text), expected) << "length " << length << ", at " << at;
            }
        }
    }
}

TEST(TextTest, utf8ToCodePage)
{
    struct Case
    {
        std::string utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"\xE2\x82\xAC", "\x80"},
        {"\xC3\xA9", "\xE9"},
        {"\xC2\x80", "?"},     // U+0080 has no byte
        {"\xE4\xB8\xAD", "?"}, // U+4E2D
        {"\xC3", "?"},         // lone lead at the end
        {"\xC3"
         "A",
         "?A"}, // broken sequence: the offending byte is read afresh
        {"\xE2\x82"
         "A",
         "?A"},
        {"\x82", "?"},                        // stray continuation byte
        {"\xF0\x9F\x98\x80x", "?x"},          // four-byte character outside the code page
        {"\xC5\xB8\xE2\x84\xA2", "\x9F\x99"}, // U+0178, U+2122
        // 0xF0 to 0xFF all lead three continuation bytes; from 0xF5 up no character can come of it.
        {"\xF8\xBF\xBF\xBF"
         "x",
         "?x"},
        {"\xFF\xBF\xBF\xBF\xBF", "??"}, // the fifth byte is a stray continuation
        {"\xFC\x80"
         "A",
         "?A"},
        // Over-long forms spell with more bytes what a shorter form spells: none is taken, each is one '?'.
        {"\xC0\x80", "?"}, // NUL
        {"\xC1\xBF"
         "x",
         "?x"},                    // U+007F
        {"\xC2\xA0", "\xA0"},      // the smallest two-byte form
        {"\xE0\x81\x81", "?"},     // 'A': 0xE0 before a byte below 0xA0
        {"\xE0\x82\xAC", "?"},     // U+00AC
        {"\xE0\x85\x92", "?"},     // U+0152, a character of the code page
        {"\xF0\x82\x82\xAC", "?"}, // U+20AC: 0xF0 before a byte below 0x90
        {"\xF0\x80\x81\x81", "?"}, // 'A'
        {"\xF8\x80\x81\x81", "?"}, // 'A' from a lead that no UTF-8 has
        {"\xF8\x82\x82\xAC", "?"}, // U+20AC the same way
        {"\xF5\x80\x80\x80", "?"}, // past U+10FFFF
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(zq::utf8ToCodePage(c.utf8), c.bytes) << c.utf8;
    }
}

TEST(TextTest, everyDefinedByteSurvivesTheRoundTripAndFitsTheCodePage)
{
    const std::array<int, 5> undefined{0x81, 0x8D, 0x8F, 0x90, 0x9D};
    int defined = 0;
    for (int b = 0; b < 256; ++b)
    {
        const std::string one(1, static_cast<char>(b));
        const bool isUndefined = std::find(undefined.begin(), undefined.end(), b) != undefined.end();
        EXPECT_EQ(zq::utf8ToCodePage(zq::codePageToUtf8(one)) == one, !isUndefined) << b;
        defined += isUndefined ? 0 : 1;
    }
    EXPECT_EQ(defined, 251);

    struct Case
    {
        char32_t c;
        bool fits;
    };
    const Case cases[] = {{U'A', true},    {0x7F, true},    {0x80, false},   {0x9F, false},
                          {0xA0, true},    {0xFF, true},    {0x20AC, true},  {0x0178, true},
                          {0x0100, false}, {0xFFFD, false}, {0x1F600, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(zq::fitsCodePage(c.c), c.fits) << static_cast<unsigned>(c.c);
    }
}

class NameRulesTest : public ::testing::Test
{
protected:
    std::vector<std::string> mNameWords{"Admin"};
    std::vector<std::string> mGeneralWords{"rude"};
    zq::NameRules mRules{mNameWords, mGeneralWords, "[GM]", "[CM]", false};
};

TEST_F(NameRulesTest, forbiddenWordSteps)
{
    struct Case
    {
        std::string text;
        bool forbidden;
    };
    const Case cases[] = {
        {"Hello", false},    {"xxAdminxx", true}, // name words
        {"Ad min", true},                         // searched with the spaces removed
        {"rudeboy", true},                        // general words
        {"/rudeboy", false},                      // a command skips the general words...
        {"/Admin", true},                         // ...but not the name words
        {"a b", true},                            // a space is a built-in word
        {"a.b", true},       {"Korvent1", true},  {"KORVENT", true}, {"kORVENT", false}, // built-in words are exact
        {"x[GM]", true},                                                                 // text words
        {"x[CM]", true},     {"Adm", false}, // a word longer than the text never matches
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(zq::containsForbiddenWord(c.text, mRules), c.forbidden) << c.text;
    }
    const zq::NameRules empty{};
    EXPECT_TRUE(zq::containsForbiddenWord("Hello", empty)) << "empty text words forbid everything";
    EXPECT_EQ(zq::removeSpaces(" a \tb "), "a\tb");
}

TEST_F(NameRulesTest, characterNameResults)
{
    struct Case
    {
        std::string name;
        bool anyCharacters;
        int result;
    };
    const Case cases[] = {
        {"Hero", false, zq::kNameAccepted},
        {"Hero12", false, zq::kNameAccepted},
        {"Adm", false, zq::kNameTooShort}, // too short wins over forbidden
        {"AdminX", false, zq::kNameForbidden},
        {"He ro", false, zq::kNameForbidden}, // a space is a built-in word, not a bad character
        {"x.korvent", false, zq::kNameForbidden},
        {"He_ro", false, zq::kNameBadCharacter},
        {"H\xE9ro", false, zq::kNameBadCharacter},
        {"He_ro", true, zq::kNameAccepted},
        {"AdminX", true, zq::kNameForbidden},
        {"VeryLongNameWithoutLimit", false, zq::kNameAccepted},
    };
    for (const auto& c : cases)
    {
        mRules.anyCharactersInNames = c.anyCharacters;
        EXPECT_EQ(zq::checkCharacterName(c.name, mRules), c.result) << c.name;
    }
}

TEST(TextTest, hexAndLaunchTicketTexts)
{
    const std::array<std::uint8_t, 3> bytes{0x00, 0xAB, 0xFF};
    EXPECT_EQ(zq::toHex(bytes), "00abff");
    EXPECT_EQ(zq::toHex({}), "");
    EXPECT_EQ(zq::launchTicketText("", 0), " 0\n");
    EXPECT_EQ(zq::launchTicketText("0a1b", 1700000000), "0a1b 1700000000\n");
    EXPECT_EQ(zq::launchTicketText("t", -5), "t -5\n");
}

} // namespace
