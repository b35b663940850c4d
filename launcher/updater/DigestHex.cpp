// Hexadecimal encoding and decoding of digests, keys and signatures.
#include "launcher/updater/DigestHex.hpp"

namespace zq
{
namespace
{

// Turns bytes into hexadecimal text and back, high digit first in both directions. Decoding takes
// either letter case through hexValue, whose -1 marks a character that is no digit. isSha256Hex is
// stricter and accepts just the lower-case form digestHex writes, so texts that pass it can be
// compared with digestHex results as plain strings.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::string digestHex(const Sha256Digest& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest)
    {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

bool decodeHex(std::string_view text, std::span<std::uint8_t> out)
{
    while (!text.empty() && isBlank(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back()))
    {
        text.remove_suffix(1);
    }
    // Checked after trimming, so the loop below cannot read past the end of the text; a blank
    // between digits still counts as a character.
    if (text.size() != out.size() * 2)
    {
        return false;
    }
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
        {
            return false;
        }
        // For example, "a7" gives 10 * 16 + 7 = 167.
        out[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

bool isSha256Hex(std::string_view text)
{
    if (text.size() != 64)
    {
        return false;
    }
    for (const char c : text)
    {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
        {
            return false;
        }
    }
    return true;
}

} // namespace zq
