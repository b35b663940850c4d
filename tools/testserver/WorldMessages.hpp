// The server side of the world's first messages for the loopback game server: the enter-world answer, a
// player coming into view and a chat line, written from the byte layouts.
#pragma once

#include <array>
#include <cstdint>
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

} // namespace zq::testserver
