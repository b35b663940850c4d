// Text at the boundary: Windows-1252 <-> UTF-8, the code-page character test, the forbidden-word and
// character-name tests, and the launcher's small text helpers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zq
{

/// What the forbidden-word test compares against; a view built by the caller for one test, owning nothing.
struct NameRules
{
    std::span<const std::string> nameWords;    ///< the game data's name-word list
    std::span<const std::string> generalWords; ///< the game data's general word list
    std::string_view firstTextWord;            ///< text 457 of the text table
    std::string_view secondTextWord;           ///< text 458 of the text table
    bool anyCharactersInNames = false;         ///< the client information's flag
};

/// Windows-1252 bytes to UTF-8; the five bytes the code page leaves undefined become U+FFFD.
std::string codePageToUtf8(std::string_view bytes);
/// UTF-8 to Windows-1252 bytes; broken sequences, over-long forms and characters outside the code page become '?'.
std::string utf8ToCodePage(std::string_view utf8);
/// True when the character has a byte in Windows-1252.
bool fitsCodePage(char32_t codePoint);

/// The text without its ' ' characters (other white space stays).
std::string removeSpaces(std::string_view text);
/// True when the text holds a forbidden word (case-sensitive byte search). An empty text word of the rules
/// forbids everything, so with empty game data every text is forbidden.
bool containsForbiddenWord(std::string_view text, const NameRules& rules);

/// Results of the new-character-name test.
inline constexpr int kNameAccepted = 0;
inline constexpr int kNameTooShort = 1;
inline constexpr int kNameForbidden = 2;
inline constexpr int kNameBadCharacter = 3;
/// Under 4 bytes, then forbidden words, then (unless any characters are allowed) letters and digits only;
/// gives one of the kName* results.
int checkCharacterName(std::string_view name, const NameRules& rules);

/// Two lower-case hexadecimal digits per byte, high half first.
std::string toHex(std::span<const std::uint8_t> bytes);
/// The launch-ticket file's text: the ticket, a space, the seconds in decimal and a line feed.
std::string launchTicketText(const std::string& ticket, std::int64_t seconds);

} // namespace zq
