// Text at the boundary: Windows-1252 <-> UTF-8, the forbidden-word and name tests, hex and ticket texts.
#include "core/Text.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace zq
{

namespace
{

constexpr char32_t kReplacement = 0xFFFD;

// The smallest value a UTF-8 sequence with this many continuation bytes may carry.
constexpr std::array<char32_t, 4> kShortestOfLength{0, 0x80, 0x800, 0x10000};

// Windows-1252 row 0x80-0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr std::array<char32_t, 32> kRow80{0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The code-page byte of a character, or -1 when it has none.
int codePageByte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
    {
        return static_cast<int>(c);
    }
    if (c > 0xFF)
    {
        for (std::size_t i = 0; i < kRow80.size(); ++i)
        {
            if (kRow80[i] == c)
            {
                return static_cast<int>(0x80 + i);
            }
        }
    }
    return -1;
}

// codePageToUtf8 converts the bytes after an ASCII run in pieces of this many bytes, eight at a time.
constexpr std::size_t kPiece = 64;
constexpr std::size_t kStep = 8;

// Writes the UTF-8 form of one code-page byte to `out` and gives its length; the three bytes of the longest
// form are always written (`out` has room for them). Masks instead of tests: this runs for every byte of every
// text the data files hold.
[[gnu::always_inline]] inline std::size_t encodeCodePageByte(std::uint32_t byte, const char32_t* row, char* out)
{
    // 1 for bytes 0x80-0x9F (bits 7, 6, 5 are 1, 0, 0), which take their character from the row.
    const std::uint32_t inRow = (byte >> 7) & ~(byte >> 6) & ~(byte >> 5) & 1u;
    std::uint32_t c = byte ^ ((static_cast<std::uint32_t>(row[byte & 0x1Fu]) ^ byte) & (0u - inRow));
    // A row entry of 0 (an undefined byte) becomes the replacement character.
    c |= static_cast<std::uint32_t>(kReplacement) & (0u - (((c - 1u) >> 31) & inRow));
    const std::uint32_t twoOrMore = ((0x7Fu - c) >> 31) & 1u;
    const std::uint32_t three = ((0x7FFu - c) >> 31) & 1u;
    const std::uint32_t threeMask = 0u - three;
    const std::uint32_t twoMask = (0u - twoOrMore) & ~threeMask;
    const std::uint32_t oneMask = ~(threeMask | twoMask);
    const std::uint32_t last = 0x80u | (c & 0x3Fu);
    const std::uint32_t middle = 0x80u | ((c >> 6) & 0x3Fu);
    out[0] = static_cast<char>((c & oneMask) | ((0xC0u | (c >> 6)) & twoMask) | ((0xE0u | (c >> 12)) & threeMask));
    out[1] = static_cast<char>(last ^ ((last ^ middle) & threeMask));
    out[2] = static_cast<char>(last);
    return 1 + twoOrMore + three;
}

bool contains(std::string_view text, std::string_view word)
{
    return word.size() <= text.size() && text.find(word) != std::string_view::npos;
}

} // namespace

std::string codePageToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t size = bytes.size();
    const char32_t* row = kRow80.data();
    std::size_t i = 0;
    while (i < size)
    {
        // Game texts are mostly ASCII: find the end of the run eight bytes at a time and copy it in one piece.
        std::size_t end = i;
        for (std::uint64_t word = 0; end + sizeof word <= size; end += sizeof word)
        {
            std::memcpy(&word, in + end, sizeof word);
            if ((word & 0x8080808080808080ull) != 0)
            {
                break;
            }
        }
        out.append(bytes.data() + i, end - i);
        i = end;
        // Then a piece from there, eight bytes a step. The piece is padded with zero bytes to whole steps; each
        // gives one byte of output, which is left out.
        const std::size_t count = std::min(kPiece, size - i);
        std::array<std::uint8_t, kPiece> source{};
        std::memcpy(source.data(), in + i, count);
        std::array<char, 3 * kPiece> piece;
        std::size_t length = 0;
        const std::size_t padded = (count + kStep - 1) / kStep * kStep;
        for (std::size_t k = 0; k < padded; k += kStep)
        {
            length += encodeCodePageByte(source[k], row, piece.data() + length);
            length += encodeCodePageByte(source[k + 1], row, piece.data() + length);
            length += encodeCodePageByte(source[k + 2], row, piece.data() + length);
            length += encodeCodePageByte(source[k + 3], row, piece.data() + length);
            length += encodeCodePageByte(source[k + 4], row, piece.data() + length);
            length += encodeCodePageByte(source[k + 5], row, piece.data() + length);
            length += encodeCodePageByte(source[k + 6], row, piece.data() + length);
            length += encodeCodePageByte(source[k + 7], row, piece.data() + length);
        }
        out.append(piece.data(), length - (padded - count));
        i += count;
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
        if (lead < 0xC0)
        {
            out.push_back('?');
            ++i;
            continue;
        }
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
        // An over-long form (0xC0 0x80 for NUL, 0xE0 0x81 0x81 or 0xF8 0x80 0x81 0x81 for 'A') spells what a
        // shorter one spells and could slip a character past a check made on the text; a safe reader takes none.
        // Values past U+10FFFF, from the leads 0xF5 and up, have no byte of the code page anyway.
        if (c < kShortestOfLength[continuations])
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
    for (const auto word : kBuiltInWords)
    {
        if (contains(text, word))
        {
            return true;
        }
    }
    return rules.firstTextWord.empty() || contains(text, rules.firstTextWord) || rules.secondTextWord.empty() ||
           contains(text, rules.secondTextWord);
}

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
