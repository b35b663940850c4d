// The server side of the world's messages for the loopback game server: the enter-world answer and the hero's
// values, characters in view and their movement, combat and skills, items, chat and notices, written from the
// byte layouts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zq::testserver
{

using Bytes = std::vector<std::uint8_t>;

/// What the enter-world answer tells about the hero.
struct WorldHero
{
    std::uint8_t x = 130;
    std::uint8_t y = 125;
    std::uint8_t map = 0;
    std::uint8_t direction = 3;
    std::uint32_t experience = 0;
    std::uint32_t nextExperience = 100;
    std::uint16_t freePoints = 0;
    std::array<std::uint16_t, 4> stats{20, 20, 25, 10}; ///< strength, dexterity, vitality, energy
    std::uint16_t life = 60;
    std::uint16_t maxLife = 60;
    std::uint16_t mana = 20;
    std::uint16_t maxMana = 20;
    std::uint16_t ag = 10;
    std::uint16_t maxAg = 10;
    std::uint32_t money = 0;
};

/// A player around the hero, as the viewport message carries it.
struct ViewPlayer
{
    std::uint16_t id = 0; ///< 15 bits
    bool created = false; ///< just appeared rather than came into view
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t targetX = 0;
    std::uint8_t targetY = 0;
    std::uint8_t direction = 0;          ///< 0..15
    std::array<std::uint8_t, 11> look{}; ///< class byte, then the ten appearance bytes
    std::uint16_t flags = 0;
    std::string name; ///< at most 10 bytes are sent
};

/// A monster or non-player character around the hero, as the viewport message carries it.
struct ViewMonster
{
    std::uint16_t id = 0; ///< 14 bits
    bool created = false;
    std::uint8_t type = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t targetX = 0;
    std::uint8_t targetY = 0;
    std::uint8_t direction = 0; ///< 0..15
};

/// C1 F3 03, 46 bytes.
Bytes enterWorldFrame(const WorldHero& hero);
/// C2 12 with one 32-byte record per player (at most 255).
Bytes playersInViewFrame(const std::vector<ViewPlayer>& players);
/// C2 13 with one 12-byte record per monster (at most 255).
Bytes monstersInViewFrame(const std::vector<ViewMonster>& monsters);
/// C1 00: the speaker's name in ten bytes, then at most 59 bytes of text and a zero byte.
Bytes chatFrame(const std::string& name, const std::string& text);
/// C1 02: a whisper, laid out as a chat line (the name is the sender's).
Bytes whisperFrame(const std::string& name, const std::string& text);
/// C1 0C 00: the whisper found nobody.
Bytes whisperFailedFrame();
/// C1 0D: a notice of a type (0 the centre of the screen, 1 the chat window) and its text.
Bytes noticeFrame(std::uint8_t type, const std::string& text);
/// C1 0F: the weather byte (0x10 + n: n x 6, 0 for clear).
Bytes weatherFrame(std::uint8_t weather);

/// The hero's values as the long F3 E0 message carries them.
struct HeroValues
{
    std::uint32_t level = 1;
    std::uint32_t freePoints = 0;
    std::uint32_t experience = 0;
    std::uint32_t nextExperience = 0;
    std::array<std::uint32_t, 4> stats{}; ///< strength, dexterity, vitality, energy
    std::uint32_t life = 0;
    std::uint32_t maxLife = 0;
    std::uint32_t mana = 0;
    std::uint32_t maxMana = 0;
    std::uint32_t ag = 0;
    std::uint32_t maxAg = 0;
};
/// C1 F3 E0, 60 bytes: every value of the hero.
Bytes heroValuesFrame(const HeroValues& values);
/// What the character window shows of the hero's fighting, after its resources.
struct HeroCombatValues
{
    std::uint32_t attackSpeed = 0;
    std::uint32_t magicSpeed = 0;
    std::uint32_t damageMin = 0;
    std::uint32_t damageMax = 0;
    std::uint32_t magicMin = 0; ///< what a skill's own damage is added to
    std::uint32_t magicMax = 0;
    std::uint32_t defence = 0;
};
/// C1 F3 E1, 72 bytes: life, mana and AG with their maxima, the attack and magic speeds, the damage and magic
/// ranges, and the defence at 64; the bonuses and the command stay 0.
Bytes heroSpeedsFrame(const HeroValues& values, const HeroCombatValues& combat);
/// C1 F3 05, 48 bytes: the level reached, with the free points, the three maxima and the experience.
Bytes levelUpFrame(const HeroValues& values);
/// C1 26 FF (life) or FE (maximum), 12 bytes.
Bytes lifeFrame(bool maximum, std::uint32_t value);
/// C1 27 FF (mana and AG) or FE (their maxima), 16 bytes.
Bytes manaFrame(bool maximum, std::uint32_t mana, std::uint32_t ag);
/// C1 F3 06, 44 bytes: an accepted stat point (its number 0-3) with the free points, the three maxima and the
/// four stats after it; a refused one is the 10-byte form with a zero result.
Bytes addStatFrame(std::optional<std::uint8_t> stat, const HeroValues& values);

/// C1 10: a character walked to a cell, facing a direction (0-7).
Bytes walkFrame(std::uint16_t id, std::uint8_t x, std::uint8_t y, std::uint8_t direction);
/// C1 11: a character stands on a cell.
Bytes positionFrame(std::uint16_t id, std::uint8_t x, std::uint8_t y);
/// C1 14: characters leaving view (at most 255).
Bytes outOfViewFrame(const std::vector<std::uint16_t>& ids);
/// C1 18: a character's action, facing a direction.
Bytes actionFrame(std::uint16_t id, std::uint8_t direction, std::uint8_t action);
/// C1 1C: the hero warped (to another map when `mapChange`).
Bytes warpFrame(bool mapChange, std::uint8_t map, std::uint8_t x, std::uint8_t y, std::uint8_t direction);
/// C1 25: a character's equipment changed (the four-byte change record).
Bytes equipmentChangeFrame(std::uint16_t id, const std::array<std::uint8_t, 4>& change);

/// What a hit tells: the target's remaining life and the damage; `hitFlag` makes the target flinch, and a
/// hit without it needs a non-zero `value12` (else it shows as a miss).
struct HitValues
{
    std::uint16_t target = 0;
    bool hitFlag = false;
    std::uint8_t damageFlags = 0; ///< high nibble
    std::uint16_t value12 = 0;
    std::uint32_t remainingLife = 0;
    std::uint32_t damage = 0;
};
/// C1 15, 16 bytes.
Bytes hitFrame(const HitValues& hit);
/// C1 17: a character died, and who killed it.
Bytes deathFrame(std::uint16_t id, std::uint16_t killer);
/// C1 9C, 24 bytes: a kill's reward: the killed monster (0x7FFF: none), the killing blow's damage, the
/// experience gained and the hero's experience after it.
Bytes experienceFrame(std::uint16_t killed, std::uint16_t damage, std::uint32_t gained, std::uint32_t experience,
                      std::uint32_t nextExperience);
/// C1 F3 04, 36 bytes: the hero lives again on a cell of a map.
Bytes respawnFrame(std::uint8_t x, std::uint8_t y, std::uint8_t map, std::uint8_t direction, std::uint32_t money,
                   std::uint32_t life, std::uint32_t mana, std::uint32_t ag);

/// One skill of the hero's skill list: its slot and number.
struct SkillSlot
{
    std::uint8_t slot = 0;
    std::uint8_t skill = 0;
};
/// C1 F3 11: the whole skill list.
Bytes skillListFrame(const std::vector<SkillSlot>& skills);
/// C1 F3 30, 19 bytes: the option block (hot keys, options, quick-use keys, chat view).
Bytes optionBlockFrame(const std::array<std::uint8_t, 15>& block);
/// C1 19: a skill cast on a target.
Bytes skillCastFrame(std::uint8_t skill, std::uint16_t caster, std::uint16_t target, bool success);
/// C1 1E: a skill cast at a cell, facing a heading byte (256 steps a turn).
Bytes areaSkillFrame(std::uint8_t skill, std::uint16_t caster, std::uint8_t x, std::uint8_t y, std::uint8_t heading);

using ItemCode = std::array<std::uint8_t, 4>; ///< an item's four packed bytes

/// One slot of the inventory message.
struct InventoryEntry
{
    std::uint8_t slot = 0;
    ItemCode item{};
};
/// C2 F3 10: the hero's inventory (equipment and bag).
Bytes inventoryFrame(const std::vector<InventoryEntry>& entries);
/// C1 24: a move answered: the box it went to (255: refused), the slot and the item.
Bytes itemMovedFrame(std::uint8_t destination, std::uint8_t slot, const ItemCode& item);
/// An item on the ground as the appear message carries it; money keeps its amount's low byte in `extra`.
struct GroundEntry
{
    std::uint16_t id = 0;
    bool dropped = false;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    ItemCode item{};
    std::uint8_t extra = 0;
};
/// C2 20: items on the ground coming into view.
Bytes groundItemsFrame(const std::vector<GroundEntry>& items);
/// C2 21: items gone from the ground.
Bytes groundItemsGoneFrame(const std::vector<std::uint16_t>& ids);
/// C1 22: a pick-up answered: the bag slot (255 nothing, 254 money with the new amount big-endian).
Bytes pickUpFrame(std::uint8_t position, const ItemCode& bytes);
/// C1 23: a drop answered.
Bytes dropAnswerFrame(bool ok, std::uint8_t slot);
/// C1 26 FD: an item use is done.
Bytes itemUseDoneFrame();
/// C1 28: an item left its slot (`used`: the answer to a use).
Bytes itemDeletedFrame(std::uint8_t slot, bool used);
/// C1 2A: an item's durability (a stack's count) changed (`used`: the answer to a use).
Bytes durabilityFrame(std::uint8_t slot, std::uint8_t durability, bool used);
/// C1 F3 14: the server puts an item into a slot (the answer to a stone used on an item, which the client takes
/// out of its hand).
Bytes itemPlacedFrame(std::uint8_t slot, const ItemCode& item);

} // namespace zq::testserver
