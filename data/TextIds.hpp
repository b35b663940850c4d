// The ids of the game texts that more than one folder shows, and the menu items, which are texts too: one name for
// each id, whoever shows it.
#pragma once

#include <array>
#include <string>

namespace zq
{

class GameData;

/// The chat line of a lost connection.
inline constexpr int kTextConnectionLost = 3;
/// The message box of a lost or failed connection: at the login, at the character selection and in the world.
inline constexpr int kTextConnectionLostBox = 402;

/// The class names: four classes from here, then the same four of the next class stage, and so on.
inline constexpr int kTextFirstClassName = 20;
/// The name of a class (0 to 3) at a class stage.
constexpr int classNameText(int heroClass, int stage)
{
    return kTextFirstClassName + heroClass + 4 * stage;
}

/// The map names: maps 0 to 9 in order from the first, map 10, maps 11 to 16 together, and from map 17 on the map
/// number plus kTextLaterMapNameOffset.
inline constexpr int kTextFirstMapName = 30;
inline constexpr int kTextMap10Name = 55;
inline constexpr int kTextMaps11To16Name = 56;
inline constexpr int kTextLaterMapNameOffset = 40;
/// The name of a map: its name in the client information's map list, else its game text as above; empty for a
/// negative number, which names no map.
std::string mapName(const GameData& data, int map);

/// The attack speed line (an item's sixth stat, item 435's first value, the character window's agility section).
inline constexpr int kTextAttackSpeed = 64;
/// The experience and the experience of the next level.
inline constexpr int kTextExperience = 201;
/// The share of damage that an item (wings among them) or the soul barrier takes away.
inline constexpr int kTextDamageReduction = 578;

/// The names of the items that a level renames, wherever an item is named (the item rules, tooltips, ground labels).
inline constexpr int kTextTownScroll = 100;
inline constexpr int kTextCastleScroll = 101;
inline constexpr int kTextSkillScroll = 102; ///< after the skill's name
inline constexpr int kTextFigure = 103;      ///< after the monster's name
/// The tickets of levels 1 to 7 in order; level 4 has none, its id naming item 457 at level 1.
inline constexpr int kTextFirstTicket = 105;
inline constexpr int kTextType457Level1 = kTextFirstTicket + 3;
inline constexpr int kTextGoldenTicket = kTextFirstTicket + 6; ///< the ticket of level 7
inline constexpr int kTextValourMark = 115;                    ///< followed by " +" and the mark's rank
inline constexpr int kTextRealmHorn = 810;
/// Item 435 at levels 0 to 2.
inline constexpr std::array<int, 3> kTextType435Levels{811, 812, 817};
/// The skill after a pet's level on its ground label, and the skill line of the ring blast's ring in its tooltip.
inline constexpr int kTextSkillWord = 179;

/// The title of the item level table.
inline constexpr int kTextItemLevels = 160;

/// The words for levels 0 to 3: the locked scroll's name begins with them, and an item-use result names its stat
/// (0 to 3) with them.
inline constexpr std::array<int, 4> kTextLevelWords{168, 169, 167, 166};

/// A refused character or guild name.
inline constexpr int kTextNameTooShort = 390;
inline constexpr int kTextNameLettersAndDigits = 391; ///< a character outside 0-9, A-Z and a-z
inline constexpr int kTextNameForbidden = 392;        ///< a forbidden word, followed by kTextNameChooseAnother
inline constexpr int kTextNameChooseAnother = 393;

/// The Escape menus' items; a clicked item reports its text id.
inline constexpr int kMenuQuit = 381;
inline constexpr int kMenuOtherServer = 382;
inline constexpr int kMenuOtherCharacter = 383;
inline constexpr int kMenuBack = 384;
inline constexpr int kMenuOptions = 385;

} // namespace zq
