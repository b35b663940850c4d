// The kinds of the SocialBox that the world scene's party, guild and trade sides show.
#pragma once

#include <cstdint>

namespace zq
{

enum SocialBoxKind : std::int32_t
{
    PartyBox = 1,
    GuildBox = 2,
    TradeRequestBox = 3,
    MoneyBox = 4,
    RemovalBox = 5,
    ConfirmBox = 6,
    InfoBox = 7,
};

} // namespace zq
