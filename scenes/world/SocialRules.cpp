// Social command words and the partner in reach.
#include "scenes/world/SocialRules.hpp"

#include <algorithm>
#include <cstdlib>

namespace zq
{

namespace
{

// Sorts a chat line into a social command and picks the character such a command is meant for.
// socialCommandKind tests trade, guild and party in that order against the game texts and the
// fixed words. findSocialPartner scans the candidates handed in, so their order decides between
// equals. Neither keeps any state.
bool isText(std::string_view line, std::string_view text)
{
    return !text.empty() && line == text;
}

bool withinOneCell(const SocialCandidate& candidate, int heroX, int heroY)
{
    return std::abs(candidate.cellX - heroX) <= 1 && std::abs(candidate.cellY - heroY) <= 1;
}

} // namespace

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
    // The size test must come first: std::equal reads as many bytes of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

SocialCommand socialCommandKind(std::string_view line, const SocialCommandWords& words)
{
    // Without a blank, find gives npos and substr keeps the whole line. "/trade Bob" is therefore
    // a trade, while "/party Bob" matches no fixed word below.
    const std::string_view first = line.substr(0, line.find(' '));
    if (isText(first, words.trade1) || isText(first, words.trade2) || sameIgnoringAsciiCase(first, "/trade"))
    {
        return TradeCommand;
    }
    if (isText(line, words.guild) || sameIgnoringAsciiCase(line, "/guild"))
    {
        return GuildCommand;
    }
    if (isText(line, words.party) || sameIgnoringAsciiCase(line, "/party") || sameIgnoringAsciiCase(line, "/pt"))
    {
        return PartyCommand;
    }
    return NoSocialCommand;
}

std::optional<std::uint16_t> findSocialPartner(std::span<const SocialCandidate> candidates, int heroX, int heroY,
                                               int heroDirection, std::optional<std::uint16_t> target)
{
    if (target)
    {
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const SocialCandidate& c) { return c.id == *target; });
        if (found != candidates.end() && found->eligible && withinOneCell(*found, heroX, heroY))
        {
            return found->id;
        }
        // An unsuitable selection ends the search; nobody else is asked in its place.
        return std::nullopt;
    }
    for (const SocialCandidate& candidate : candidates)
    {
        // Directions run 0 to 7, so a difference of 4 either way is opposite: 1 and 5, or 6 and 2.
        if (candidate.eligible && withinOneCell(candidate, heroX, heroY) &&
            std::abs(candidate.direction - heroDirection) == 4)
        {
            return candidate.id;
        }
    }
    return std::nullopt;
}

} // namespace zq
