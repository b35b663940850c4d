// The guild war as the server reports it, the rows and clock the board at the top of the screen shows, and the
// small number rules of the status events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

/// One row of the war board: a guild name (code-page bytes), its score and whether it takes the second colour.
struct WarBoardRow
{
    std::string name;
    std::int32_t score = 0;
    bool flag = false;

    friend bool operator==(const WarBoardRow&, const WarBoardRow&) = default;
};

/// A plain member of the world scene; the scene's status events fill it. Main thread only.
struct GuildWarBoard
{
    bool active = false;     ///< a war runs (also read by the attack rule)
    bool involvesUs = false; ///< the announced war or request concerns the hero's side
    std::string opponent;    ///< code-page bytes
    std::uint8_t warType = 0;
    std::int32_t scoreA = 0;
    std::int32_t scoreB = 0;
    bool explicitSides = false; ///< both side names were sent
    std::string sideA;
    std::string sideB;
    std::int32_t secondsLeft = 0; ///< 0: no clock

    /// Whether the guild `guild` takes part in the war as the board knows it, seen from the own guild `own`;
    /// names compare byte for byte, and an empty guild never does.
    bool concerns(std::string_view guild, std::string_view own) const;
    /// The explicit sides when sent, else the own guild against the opponent while a war runs and the hero has
    /// a guild, else none.
    std::vector<WarBoardRow> rows(std::string_view own) const;
    /// "m:s" in decimal without padding while time is left (125 s gives "2:5"), else none.
    std::optional<std::string> timeText() const;
};

/// The notice text of a war end result: 527 to 532 for results 0 to 5, 480 for 6, none for others.
std::optional<int> warEndTextId(int result);
/// The game text of a status notice {a, b}: a = 1 gives 650 + b below 20 and 810 + b from 20 on, a = 3 gives
/// 710 + b, a = 6 gives 449; others none.
std::optional<int> eventTextId(int a, int b);
/// The class code a class change carries in its second byte: ((b & 0x10) | (b >> 4)) >> 1.
std::uint8_t classCodeFromStatus(std::uint8_t b);

} // namespace zq
