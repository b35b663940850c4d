// The texts of the character window: the hero's values gathered into one record, turned into a
// `CharacterSheet` with the game's text table, and a cache that rebuilds the sheet only when the record or
// the table changed.
#pragma once

#include "data/ItemStats.hpp"
#include "windows/CharacterWindow.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zq
{

/// The first stat block: experience, next experience, free points and the four stats (a[0] to a[6]), two
/// values the window does not show, the two 16-bit values of text 199, the reset count and one more value.
struct CharacterStatsA
{
    std::array<std::uint32_t, 7> a{};
    std::array<std::uint32_t, 2> unread{};
    std::uint16_t a7 = 0;
    std::uint16_t a8 = 0;
    std::uint32_t resetCount = 0;
    std::uint32_t unreadLast = 0;

    friend bool operator==(const CharacterStatsA&, const CharacterStatsA&) = default;
};

/// The second stat block: life, maximum life, mana and maximum mana (b[0] to b[3]) shown, AG and its maximum not.
struct CharacterStatsB
{
    std::array<std::uint32_t, 4> b{};
    std::array<std::uint32_t, 2> unread{};

    friend bool operator==(const CharacterStatsB&, const CharacterStatsB&) = default;
};

/// The third stat block: seventeen values c[0] to c[16].
struct CharacterStatsC
{
    std::array<std::uint32_t, 17> c{};

    friend bool operator==(const CharacterStatsC&, const CharacterStatsC&) = default;
};

/// Everything the character window's texts are made of. The blocks are copies, not references, so that the
/// cache's stored record still tells an old value from a new one after the session's copy changed.
struct CharacterInfo
{
    std::string name; ///< UTF-8
    int heroClass = 0;
    int classStage = 0;
    std::string serverName; ///< UTF-8
    int level = 0;
    int heroValue = 0; ///< the second number of the level line
    bool resetsShown = false;
    std::optional<CharacterStatsA> statsA; ///< absent reads as all zeros
    std::optional<CharacterStatsB> statsB;
    std::optional<CharacterStatsC> statsC;
    /// The raw bytes of equipment slots 0 to 6: right hand, left hand, helm, armour, pants, gloves, boots.
    std::array<std::optional<ItemBytes>, 7> equipment{};

    friend bool operator==(const CharacterInfo&, const CharacterInfo&) = default;
};

/// Game text `id` of the table (empty outside it) with its placeholders filled from `values`: "%%" gives
/// "%", "%d" the next value as signed decimal, "%s" and "%u" the next value as unsigned decimal; a '%'
/// before any other character, or once the values are used up, stays as it is.
std::string formatGameText(std::span<const std::string> texts, int id, std::span<const int> values);

/// The highlight of the weapon line: a matched pair of weapons for the hero's class.
bool weaponPairHighlighted(const CharacterInfo& info);
/// The highlight of the first defence line: at least five pieces of one set at item level 10 or more.
bool setHighlighted(const CharacterInfo& info);

/// The whole sheet made anew from the record.
CharacterSheet buildCharacterInfoText(std::span<const std::string> texts, const CharacterInfo& info);

/// Keeps the last sheet with the table and the record it was made from.
class CharacterInfoTextCache
{
public:
    /// The stored sheet when it was made from the same table (same address and length) and an equal record;
    /// otherwise a new one, which is kept.
    const CharacterSheet& update(std::span<const std::string> texts, const CharacterInfo& info);

    /// How many times a sheet was made; for the tests of the cache.
    int builds() const { return buildCount; }

private:
    bool built = false;
    const std::string* tableData = nullptr;
    std::size_t tableSize = 0;
    CharacterInfo input;
    CharacterSheet output;
    int buildCount = 0;
};

} // namespace zq
