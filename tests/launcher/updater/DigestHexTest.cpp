// Hexadecimal text of digests, the tolerant decoder and the strict manifest hash form.
#include "launcher/updater/DigestHex.hpp"

#include <gtest/gtest.h>

#include <array>

namespace
{

// Checks digest text in both directions: writing a digest as hex, decoding hex into an array of
// fixed size, and testing whether a text has the strict hash form. The decoder tolerates blanks at
// the ends and upper case, while the strict check refuses both.
TEST(DigestHexTest, writesLowerCaseHighDigitFirst)
{
    zq::Sha256Digest digest{};
    digest[0] = 0xAB;
    digest[1] = 0x0F;
    digest[31] = 0xF0;
    // Bytes 2 to 30 are 29 zero bytes, hence 58 zeros; 4 + 58 + 2 gives 64 digits.
    EXPECT_EQ(zq::digestHex(digest), "ab0f" + std::string(58, '0') + "f0");
}

TEST(DigestHexTest, decodeHexAcceptsSurroundingBlanksAndEitherCaseOnly)
{
    struct Case
    {
        const char* text;
        bool ok;
    };
    // The output holds three bytes, so exactly six digits must remain: five or seven fail.
    const Case cases[] = {
        {"00ff7A", true},  {" \t\r\n00FF7a\r\n", true}, {"00ff7", false}, {"00ff7a0", false},  {"00 ff7a", false},
        {"0x00ff", false}, {"00fg7a", false},           {"", false},      {"00ff7a\v", false}, // only space, tab, CR
                                                                                               // and LF are blanks
    };
    for (const Case& c : cases)
    {
        std::array<std::uint8_t, 3> out{};
        EXPECT_EQ(zq::decodeHex(c.text, out), c.ok) << '"' << c.text << '"';
        if (c.ok)
        {
            EXPECT_EQ(out, (std::array<std::uint8_t, 3>{0x00, 0xFF, 0x7A})) << c.text;
        }
    }
    std::array<std::uint8_t, 0> none{};
    // Zero bytes wanted and zero digits left is a match.
    EXPECT_TRUE(zq::decodeHex("  ", none));
}

TEST(DigestHexTest, isSha256HexWantsSixtyFourLowerCaseDigits)
{
    const std::string good(64, 'a');
    EXPECT_TRUE(zq::isSha256Hex(good));
    EXPECT_TRUE(zq::isSha256Hex("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(zq::isSha256Hex(std::string(63, 'a')));
    EXPECT_FALSE(zq::isSha256Hex(std::string(65, 'a')));
    EXPECT_FALSE(zq::isSha256Hex(std::string(63, 'a') + "A"));
    EXPECT_FALSE(zq::isSha256Hex(std::string(63, 'a') + "g"));
    // Still 64 characters long, so a length check alone would let it through.
    EXPECT_FALSE(zq::isSha256Hex(" " + std::string(63, 'a')));
}

} // namespace
