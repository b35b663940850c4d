// The small rules of the social chat commands: which command a line is, and who in reach is the partner.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zq
{

/// Equal bytes, ASCII letters compared without regard to case.
bool sameIgnoringAsciiCase(std::string_view a, std::string_view b);

/// What `socialCommandKind` finds.
enum SocialCommand : int
{
    NoSocialCommand = 0,
    TradeCommand = 1,
    GuildCommand = 2,
    PartyCommand = 3,
};

/// The game texts that name the commands besides the fixed words.
struct SocialCommandWords
{
    std::string_view trade1; ///< text 258
    std::string_view trade2; ///< text 259
    std::string_view guild;  ///< text 254
    std::string_view party;  ///< text 256
};

/// Trade when the first word (up to the first blank) is a trade word, else guild or party when the whole line
/// is one of their words; the fixed words ("/trade", "/guild", "/party", "/pt") ignore ASCII case, the game
/// texts are compared exactly. Missing (empty) game texts name nothing.
SocialCommand socialCommandKind(std::string_view line, const SocialCommandWords& words);

/// A character near the hero that a social command might ask.
struct SocialCandidate
{
    std::uint16_t id = 0;
    bool eligible = false; ///< a player (character kinds 0 and 3)
    int cellX = 0;
    int cellY = 0;
    int direction = 0; ///< 0..7
};

/// With a selected target only that one, when eligible and within one cell in x and y; without one the first
/// eligible candidate within one cell that faces the hero (its direction differs from the hero's by 4).
std::optional<std::uint16_t> findSocialPartner(std::span<const SocialCandidate> candidates, int heroX, int heroY,
                                               int heroDirection, std::optional<std::uint16_t> target);

} // namespace zq
