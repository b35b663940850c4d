// What the areas of the world share: the outcomes of blows (hits, deaths, the kill's reward, the level reached),
// the hero's values sent again, warps, the bag's free places, and the timed behaviour the world's tick runs.
#pragma once

#include "tools/testserver/GameWorld.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zq::testserver
{

/// The hero strikes a monster: those who see it see the hit, or its death and what it drops; the hero gets the
/// kill's experience (and the level it reaches). The monster turns on the hero.
void damageMonster(GameWorld& world, WorldPlayer& attacker, Monster& monster, std::int32_t damage);
/// The living monsters on or beside the cell stand where they are for a while: a hero walks at them, or swings
/// or casts at one, and a monster that stepped aside meanwhile would turn the player's click into a walk with no
/// blow.
void holdMonstersAt(GameWorld& world, std::uint8_t map, Cell cell);
/// A monster turns to a hero and strikes it with its kind's damage.
void strikeHero(GameWorld& world, Monster& monster, WorldPlayer& target);
/// A monster strikes a hero: the hero and those who see it see the hit, or the hero's death.
void damageHero(GameWorld& world, Monster& monster, WorldPlayer& target, std::int32_t damage);
/// One level more: its free points, the growth of the three maxima, and the experience the next one needs.
void gainLevel(HeroValues& values);
/// The hero gains experience: the kill's reward, then each level it reaches.
void giveExperience(GameWorld& world, WorldPlayer& player, std::uint32_t gained, std::uint16_t killed,
                    std::uint16_t damage);

/// Takes the hero to a map's arrival cell by the map's name (the move command); false for a name the world
/// does not know.
bool moveToMap(GameWorld& world, WorldPlayer& player, const std::string& name);
/// The warp answer, the hero on its new cell, and the map's weather when the map changed.
void warpHero(GameWorld& world, WorldPlayer& player, std::uint8_t map, Cell cell, std::uint8_t direction);
/// The weather of the map the player is on.
void sendWeather(GameWorld& world, WorldPlayer& player);

/// The item worn in an equipment slot, or none.
std::optional<ItemCode> worn(const HeroState& hero, int slot);
/// What the hero wears in the slots others see (0 right hand ... 8 the pet).
std::array<std::optional<ItemCode>, 9> equipmentOf(const HeroState& hero);
/// The character window's fighting values of the hero as it is equipped now.
HeroCombatValues combatOf(const HeroState& hero);
/// The bag slot (12 + row x 8 + column) where an item of the type fits first, row by row, leaving out the
/// cells of `ignoreSlot`; none when the bag has no room.
std::optional<int> bagPlace(const HeroState& hero, int type, std::optional<int> ignoreSlot = std::nullopt);
/// True when an item of the type fits with its top left cell on the bag slot.
bool fitsInBag(const HeroState& hero, int type, int slot, std::optional<int> ignoreSlot);
/// The same for a grid of 8 columns and `rows` rows whose slots start at `first` (the bag's at 12, the boxes'
/// at 0); items on slots below `first` are not in it.
bool fitsInGrid(const std::map<int, ItemCode>& items, int first, int rows, int type, int slot,
                std::optional<int> ignoreSlot);
/// The first slot of such a grid where an item of the type fits, row by row.
std::optional<int> gridPlace(const std::map<int, ItemCode>& items, int first, int rows, int type,
                             std::optional<int> ignoreSlot = std::nullopt);

// The timed behaviour, run by the world's tick in this order.
/// Monsters notice heroes, walk up, strike and roam; the dead leave view and come back.
void monstersStep(GameWorld& world);
/// Dead heroes come back in town; mana and AG return.
void heroesStep(GameWorld& world);
/// Items lying too long vanish.
void groundStep(GameWorld& world);

} // namespace zq::testserver
