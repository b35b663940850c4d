// INI reading rules, typed lookups and the writer's exact layout.
#include "core/IniFile.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using zq::IniFile;

// Checks the INI reader, the typed lookups and the writer, mostly by parsing short texts and
// comparing what comes out. The parse cases look at the result through text(), so reader and
// writer are tested together and a change to either can fail them. The lookup tests feed values
// through the parser as well, which means they see them already trimmed. The last two tests change
// a parsed file with set and remove, then compare the complete text to pin down the order of
// sections and keys.
struct ParseCase
{
    const char* what;
    std::string input;
    std::string normalised; // IniFile::text() after parsing
};

TEST(IniFileTest, parseRulesShowInTheRewrittenText)
{
    // With the byte-order mark in front, the first line does not start with '[' and has no '=', so
    // it is dropped; a=1 then counts as a key before any header and is lost too. An empty key is
    // kept inside a section, but not before the first one.
    const std::vector<ParseCase> cases{
        {"empty input", "", ""},
        {"writer layout: one empty line between sections, LF only, last line ends", "[A]\nk=v\n[B]\n[C]\nx=1\n",
         "[A]\nk=v\n\n[B]\n\n[C]\nx=1\n"},
        {"headers are case-insensitive and repeats continue the first section",
         "[Window]\nWidth=1\n[Other]\na=b\n[WINDOW]\nHeight=2\n[window]\nwidth=3\n",
         "[Window]\nWidth=3\nHeight=2\n\n[Other]\na=b\n"},
        {"keys before the first header are dropped", "lost=1\n=also\n[S]\nkept=2\n", "[S]\nkept=2\n"},
        {"CRLF reads like LF and a last line without LF counts", "[S]\r\na = 1 \r\nb=2", "[S]\na=1\nb=2\n"},
        {"byte-order mark hides the first header and its keys", "\xEF\xBB\xBF[S]\na=1\n[T]\nb=2\n", "[T]\nb=2\n"},
        {"comments only at line start; no trailing comments", "; c\n[S]\n  # c\na=1 ; not a comment\n",
         "[S]\na=1 ; not a comment\n"},
        {"header: text after ']' ignored, missing ']' tolerated, name trimmed", "[ S ] junk\na=1\n[T\nb=2\n",
         "[S]\na=1\n\n[T]\nb=2\n"},
        {"lines without '=' are dropped; the value keeps later '='", "[S]\nnoequals\nk = a=b \n", "[S]\nk=a=b\n"},
        {"empty key and empty value are entries", "[S]\n=x\ny=\n", "[S]\n=x\ny=\n"},
        {"a repeated key keeps its first place and takes the last value", "[S]\nA=1\nb=2\na=3\n", "[S]\nA=3\nb=2\n"},
        {"empty header name is a section", "[]\na=1\n", "[]\na=1\n"},
        {"blank and whitespace-only lines are skipped", "\n \t\n[S]\n\r\na=1\n", "[S]\na=1\n"},
    };
    for (const auto& c : cases)
    {
        const std::string text = IniFile::parse(c.input).text();
        EXPECT_EQ(text, c.normalised) << c.what;
        // Reading the writer's output again must change nothing, or a file would drift each time
        // it is loaded and saved.
        EXPECT_EQ(IniFile::parse(text).text(), text) << c.what << ": normal form is stable";
    }
}

TEST(IniFileTest, lookupsIgnoreAsciiCaseOnly)
{
    // The section name is the two UTF-8 bytes of a capital A with diaeresis. Its small form
    // differs only in the second byte, 0x84 against 0xA4, so the lookup with that form below must
    // fail.
    const IniFile ini = IniFile::parse("[Graphics]\nVSync=1\n[\xC3\x84]\nk=v\n");
    EXPECT_EQ(ini.find("graphics", "vsync"), "1");
    EXPECT_EQ(ini.find("GRAPHICS", "VSYNC"), "1");
    EXPECT_FALSE(ini.find("Graphics", "Missing"));
    EXPECT_FALSE(ini.find("Missing", "VSync"));
    EXPECT_EQ(ini.find("\xC3\x84", "K"), "v");
    EXPECT_FALSE(ini.find("\xC3\xA4", "k")) << "bytes above 127 are compared exactly";
    EXPECT_EQ(ini.getString("graphics", "vsync", "x"), "1");
    EXPECT_EQ(ini.getString("graphics", "none", "x"), "x");
}

TEST(IniFileTest, getBoolAcceptsTheFourWordsOfEachKindOnly)
{
    const std::vector<std::pair<std::string, int>> cases{
        // value, expected (-1 = the default)
        {"1", 1},   {"true", 1},   {"Yes", 1}, {"ON", 1}, {"0", 0},           {"FALSE", 0}, {"no", 0},
        {"off", 0}, {"maybe", -1}, {"", -1},   {"2", -1}, {"yes please", -1}, {"t", -1},
    };
    for (const auto& [value, expected] : cases)
    {
        const IniFile ini = IniFile::parse("[S]\nk=" + value + "\n");
        // Both defaults are needed to tell a recognised word from a fallback: "off" gives false
        // twice, while "maybe" has to follow the default.
        for (bool fallback : {false, true})
        {
            const bool want = expected < 0 ? fallback : expected == 1;
            EXPECT_EQ(ini.getBool("S", "k", fallback), want) << "'" << value << "' with default " << fallback;
        }
    }
    EXPECT_TRUE(IniFile{}.getBool("S", "k", true));
}

TEST(IniFileTest, getIntTakesOnlyAnOptionalMinusAndDigitsWithinInt32)
{
    // No case parses to 1280, so a result of 1280 can only be the default. Accepting the leading
    // digits of "1024px" would show up as 1024.
    constexpr int kDefault = 1280;
    const std::vector<std::pair<std::string, std::int32_t>> cases{
        {"1024", 1024},
        {"  1024  ", 1024}, // trimmed by the reader
        {"-5", -5},
        {"007", 7},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", kDefault},
        {"-2147483649", kDefault},
        {"99999999999999999999999", kDefault},
        {"1024px", kDefault},
        {"+1024", kDefault},
        {"10 24", kDefault},
        {"", kDefault},
        {"-", kDefault},
        {"0x10", kDefault},
        {"1e3", kDefault},
        {"12.5", kDefault},
    };
    for (const auto& [value, expected] : cases)
    {
        // The reader trims the spaces around the value but not those inside it, so "  1024  " is a
        // number here and "10 24" is not.
        const IniFile ini = IniFile::parse("[S]\nk=" + value + "\n");
        EXPECT_EQ(ini.getInt("S", "k", kDefault), expected) << "'" << value << "'";
    }
    EXPECT_EQ(IniFile{}.getInt("S", "k", kDefault), kDefault);
}

TEST(IniFileTest, setAppendsInOrderAndReplacesInPlace)
{
    IniFile ini = IniFile::parse("[B]\nx=1\ny=2\n");
    // Section A does not exist yet; setting its first key creates it after B.
    ini.setInt("A", "Neg", -42);
    ini.setBool("b", "X", true);  // existing key, other spelling: keeps its place and spelling
    ini.setBool("B", "z", false); // new key: end of its section
    // The line breaks are removed when the value is stored or written, which joins the four lines
    // into one. Written as they are, the third would read back as a header and the fourth as its
    // key.
    ini.set("A", "Text", "one\ntwo\n[Window]\nFullscreen=1");
    ini.setInt("A", "Zero", 0);
    EXPECT_EQ(ini.text(), "[B]\nx=1\ny=2\nz=0\n\n[A]\nNeg=-42\nText=onetwo[Window]Fullscreen=1\nZero=0\n");
    EXPECT_FALSE(IniFile::parse(ini.text()).find("Window", "Fullscreen")) << "a value cannot inject a section";
}

TEST(IniFileTest, removeDropsOneKeyAndKeepsTheRest)
{
    IniFile ini = IniFile::parse("[S]\na=1\nb=2\nc=3\n[T]\n");
    ini.remove("s", "B");
    // A missing key, a missing section and an empty section are all left alone, and no [Missing]
    // section appears in the text.
    ini.remove("S", "missing");
    ini.remove("Missing", "a");
    ini.remove("T", "a");
    EXPECT_EQ(ini.text(), "[S]\na=1\nc=3\n\n[T]\n");
    ini.set("S", "b", "4"); // appended again after removal, and later keys still found
    // Removing b moved c up from third to second place, so this must find c at its new position
    // and leave it ahead of the newly added b.
    ini.set("S", "c", "5");
    EXPECT_EQ(ini.text(), "[S]\na=1\nc=5\nb=4\n\n[T]\n");
}

} // namespace
