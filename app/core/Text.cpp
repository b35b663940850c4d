// Text at the boundary: Windows-1252 <-> UTF-8, the forbidden-word and name tests, hex and ticket texts.
#include "app/core/Text.hpp"

#include <array>

namespace zq
{

namespace
{

// Converts text between Windows-1252 and UTF-8, tests names against word lists, and formats small
// texts. Both directions share kRow80: codePageToUtf8 indexes it by byte, while codePageByte
// searches it backwards for utf8ToCodePage and fitsCodePage. What cannot be converted becomes
// U+FFFD on the way to UTF-8 and '?' on the way back. checkCharacterName builds on
// containsForbiddenWord, which looks at the text both with and without its spaces. No function
// keeps state.
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 row 0x80-0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr std::array<char32_t, 32> kRow80{0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The code-page byte of a character, or -1 when it has none.
int codePageByte(char32_t c)
{
    // Outside 0x80-0x9F the code page's bytes equal the code points, so these need no table.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
    {
        return static_cast<int>(c);
    }
    // The code points 0x80-0x9F themselves fall through to -1, because those byte values stand for
    // other characters. The table's 0 entries can't match either, as 0 has already returned above.
    if (c > 0xFF)
    {
        for (std::size_t i = 0; i < kRow80.size(); ++i)
        {
            if (kRow80[i] == c)
            {
                // The position in the row gives the byte: 0x2019 sits at index 18 and returns
                // 0x92.
                return static_cast<int>(0x80 + i);
            }
        }
    }
    return -1;
}

// Writes one to three bytes, which covers code points up to 0xFFFF. That is enough for its caller,
// whose largest value is kReplacement. 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out.push_back(static_cast<char>(c));
    }
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool contains(std::string_view text, std::string_view word)
{
    // An empty word is found in every text, so an empty entry in a word list forbids everything.
    return word.size() <= text.size() && text.find(word) != std::string_view::npos;
}

} // namespace

std::string codePageToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes)
    {
        // Through uint8_t, because a signed char would turn bytes from 0x80 up into huge code
        // points.
        const auto b = static_cast<std::uint8_t>(ch);
        char32_t c = b;
        if (b >= 0x80 && b <= 0x9F)
        {
            c = kRow80[b - 0x80u];
            if (c == 0)
            {
                c = kReplacement;
            }
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string utf8ToCodePage(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size())
    {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        if (lead < 0x80)
        {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // 0x80-0xBF can only continue a sequence, so one standing alone costs one '?' and the scan
        // moves on by a byte.
        if (lead < 0xC0)
        {
            out.push_back('?');
            ++i;
            continue;
        }
        // The lead byte tells how many bytes follow and holds the top bits of the character. E2 82
        // AC starts with c = 2 and two continuations, grows to 0x82 and then 0x20AC, and comes out
        // as the byte 0x80.
        std::size_t continuations = 3;
        char32_t c = lead & 0x07u;
        if (lead < 0xE0)
        {
            continuations = 1;
            c = lead & 0x1Fu;
        }
        else if (lead < 0xF0)
        {
            continuations = 2;
            c = lead & 0x0Fu;
        }
        std::size_t next = i + 1;
        bool complete = true;
        for (std::size_t k = 0; k < continuations; ++k, ++next)
        {
            // Tests the end of the text before reading the byte. In E2 82 41 the 41 is no
            // continuation, so the output is "?A" and the letter is not swallowed.
            if (next >= utf8.size() || (static_cast<std::uint8_t>(utf8[next]) & 0xC0u) != 0x80u)
            {
                complete = false;
                break;
            }
            c = (c << 6) | (static_cast<std::uint8_t>(utf8[next]) & 0x3Fu);
        }
        // An unfinished sequence is one '?'; the byte that broke it is examined afresh.
        i = next;
        if (!complete)
        {
            out.push_back('?');
            continue;
        }
        const int byte = codePageByte(c);
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

bool fitsCodePage(char32_t codePoint)
{
    return codePageByte(codePoint) >= 0;
}

std::string removeSpaces(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        if (c != ' ')
        {
            out.push_back(c);
        }
    }
    return out;
}

// Word lists are searched in the text without spaces, so spreading a word out does not hide it. A
// text starting with '/' skips generalWords only; the other tests still apply.
bool containsForbiddenWord(std::string_view text, const NameRules& rules)
{
    static constexpr std::array<std::string_view, 6> kBuiltInWords{" ",       ".",       "Korvent",
                                                                   "KorVent", "korvent", "KORVENT"};
    const std::string packed = removeSpaces(text);
    for (const auto& word : rules.nameWords)
    {
        if (contains(packed, word))
        {
            return true;
        }
    }
    if (text.empty() || text.front() != '/')
    {
        for (const auto& word : rules.generalWords)
        {
            if (contains(packed, word))
            {
                return true;
            }
        }
    }
    // Searched in the original text: the entry " " could never be found in packed.
    for (const auto word : kBuiltInWords)
    {
        if (contains(text, word))
        {
            return true;
        }
    }
    // Both words must be filled in: if either is empty, every text that gets this far counts as
    // forbidden.
    return rules.firstTextWord.empty() || contains(text, rules.firstTextWord) || rules.secondTextWord.empty() ||
           contains(text, rules.secondTextWord);
}

// The first failing test decides the result. "a.b" is too short, while "ab.cd" is forbidden rather
// than a bad character, since '.' is a built-in word. The length counts bytes, and
// anyCharactersInNames lifts only the last test.
int checkCharacterName(std::string_view name, const NameRules& rules)
{
    if (name.size() < 4)
    {
        return kNameTooShort;
    }
    if (containsForbiddenWord(name, rules))
    {
        return kNameForbidden;
    }
    if (rules.anyCharactersInNames)
    {
        return kNameAccepted;
    }
    for (const char c : name)
    {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alphanumeric)
        {
            return kNameBadCharacter;
        }
    }
    return kNameAccepted;
}

std::string toHex(std::span<const std::uint8_t> bytes)
{
    static constexpr std::string_view kDigits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes)
    {
        // High half first, with leading zeros kept: 0x0A gives "0a".
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

std::string launchTicketText(const std::string& ticket, std::int64_t seconds)
{
    return ticket + ' ' + std::to_string(seconds) + '\n';
}

} // namespace zq
