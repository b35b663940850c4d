// What the demo servers keep of each hero across a restart, and the file they keep it in beside the characters
// file: the level with its experience and points, the bag and the equipment, the money, the vault, the quests and
// the place.
#pragma once

#include "tools/testserver/GameWorld.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zq::testserver
{

/// The heroes file, inside the servers' folder.
inline constexpr const char* kDemoHeroesFile = "heroes.txt";

/// A hero as the servers keep it. Life, mana and AG are not kept: a hero comes back with all three full.
struct KeptHero
{
    std::string name;
    HeroValues values;
    std::uint8_t map = 0;
    Cell cell;
    std::uint8_t direction = 0;
    std::uint32_t money = 0;
    std::map<int, ItemCode> items;
    std::array<std::uint8_t, 15> optionBlock{};
    Vault vault;
    std::array<std::uint8_t, kQuestStateBytes> questStates = HeroDealings().questStates;
    std::map<int, std::uint32_t> kills; ///< by quest, as HeroDealings keeps them
    /// The ticket held for the event's opening and the round it was entered in, so that a restart still gives
    /// it back as that round's event opens.
    std::optional<ItemCode> eventTicket;
    std::optional<std::uint32_t> eventRound;
};

/// The heroes of the account's characters that the world holds (a dead one where it comes back to life).
std::vector<KeptHero> keptHeroes(GameWorld& world, const std::vector<RoadCharacter>& characters);
/// Puts each kept hero whose character the account has into the world, as it was kept; entering with the character
/// then finds it. The others are left out.
void restoreHeroes(GameWorld& world, const std::vector<RoadCharacter>& characters, const std::vector<KeptHero>& heroes);
/// The world forgets the heroes (and their dealings with the NPCs) of characters that were deleted.
void forgetHeroes(GameWorld& world, const std::vector<std::string>& names);

/// The heroes file's text: a block of lines per hero, from "hero NAME" to "end".
std::string heroesText(const std::vector<KeptHero>& heroes);
/// Reads a heroes file. A missing file is an empty list. A malformed line, a block without its "end" (named on the
/// line where the "end" belongs), a hero listed twice and a file with no hero throw std::runtime_error naming the
/// file and the line with what mends it, and beside it that moving the file aside loses every hero. A block without
/// quests (a file of an older server) keeps every quest not begun.
std::vector<KeptHero> readHeroes(const std::filesystem::path& file);
/// Writes the heroes file's text in one step (`replaceFile`); with no hero to keep, removes the file instead, since
/// an empty file is refused as a damaged one.
void writeHeroes(const std::filesystem::path& file, const std::string& text);

/// Replaces a file's content in one step (a temporary file flushed to disk, then renamed over it), so that a crash or
/// a power cut leaves the old file or the new one whole; throws std::runtime_error on failure.
void replaceFile(const std::filesystem::path& file, const std::string& text);

} // namespace zq::testserver
