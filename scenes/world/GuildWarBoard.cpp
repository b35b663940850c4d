// The guild war board's rows and clock, and the text ids and class codes of the status events.
#include "scenes/world/GuildWarBoard.hpp"

namespace zq
{

// Answers questions from the war state without changing it, taking names either from the two sides
// sent or from the own guild and its opponent, and maps status event numbers to text ids and a
// class code.
bool GuildWarBoard::concerns(std::string_view guild, std::string_view own) const
{
    // Unset names are empty strings, so an empty guild would otherwise match an opponent or side
    // that was never filled.
    if (guild.empty())
    {
        return false;
    }
    if (involvesUs && (guild == own || guild == opponent))
    {
        return true;
    }
    return explicitSides && (guild == sideA || guild == sideB);
}

std::vector<WarBoardRow> GuildWarBoard::rows(std::string_view own) const
{
    if (explicitSides)
    {
        return {{sideA, scoreA, false}, {sideB, scoreB, true}};
    }
    if (active && !own.empty())
    {
        return {{std::string(own), scoreA, warType != 0}, {opponent, scoreB, warType == 0}};
    }
    return {};
}

std::optional<std::string> GuildWarBoard::timeText() const
{
    if (secondsLeft <= 0)
    {
        return std::nullopt;
    }
    return std::to_string(secondsLeft / 60) + ":" + std::to_string(secondsLeft % 60);
}

std::optional<int> warEndTextId(int result)
{
    if (result >= 0 && result <= 5)
    {
        return 527 + result;
    }
    if (result == 6)
    {
        return 480;
    }
    return std::nullopt;
}

std::optional<int> eventTextId(int a, int b)
{
    switch (a)
    {
    case 1:
        return b < 20 ? 650 + b : 810 + b;
    case 3:
        return 710 + b;
    case 6:
        return 449;
    default:
        return std::nullopt;
    }
}

std::uint8_t classCodeFromStatus(std::uint8_t b)
{
    // Bits 5 to 7 become bits 0 to 2 and bit 4 becomes bit 3: 0x30 gives (0x10 | 0x03) >> 1 = 9.
    return static_cast<std::uint8_t>(((b & 0x10) | (b >> 4)) >> 1);
}

} // namespace zq
