// Server messages that carry the hero's values: the enter-world answer, levels, experience, life, mana, AG,
// the two speeds, the respawn, and the first server setting.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zq
{

/// The hero block of the enter-world answer, as the world scene needs it.
struct HeroInfo
{
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t map = 0;
    std::uint8_t direction = 0;
    std::uint32_t experience = 0;
    std::uint32_t nextExperience = 0;
    std::uint16_t freePoints = 0;
    std::uint16_t strength = 0;
    std::uint16_t dexterity = 0;
    std::uint16_t vitality = 0;
    std::uint16_t energy = 0;
    std::uint16_t life = 0;
    std::uint16_t maxLife = 0;
    std::uint16_t mana = 0;
    std::uint16_t maxMana = 0;
    std::uint16_t ag = 0;
    std::uint16_t maxAg = 0;
    std::uint32_t money = 0;
    std::uint8_t byte40 = 0; ///< kept by the world scene
    std::uint8_t byte41 = 0;

    friend bool operator==(const HeroInfo&, const HeroInfo&) = default;
};

/// Life, mana and AG with their maxima: six 32-bit values in the long C1 F3 E0 form and in C1 F3 E1.
struct HeroResources
{
    std::uint32_t life = 0;
    std::uint32_t maxLife = 0;
    std::uint32_t mana = 0;
    std::uint32_t maxMana = 0;
    std::uint32_t ag = 0;
    std::uint32_t maxAg = 0;

    friend bool operator==(const HeroResources&, const HeroResources&) = default;
};

/// The long C1 F3 E0 form: every hero value at once.
struct HeroValues
{
    std::uint32_t level = 0;
    std::uint32_t freePoints = 0;
    std::uint32_t experience = 0;
    std::uint32_t nextExperience = 0;
    std::uint32_t strength = 0;
    std::uint32_t dexterity = 0;
    std::uint32_t vitality = 0;
    std::uint32_t energy = 0;
    HeroResources resources;

    friend bool operator==(const HeroValues&, const HeroValues&) = default;
};

struct HeroSpeeds
{
    std::uint16_t attackSpeed = 0; ///< 0xFFFF when the server sent 65536 or more
    std::uint16_t magicSpeed = 0;

    friend bool operator==(const HeroSpeeds&, const HeroSpeeds&) = default;
};

struct HeroExtra
{
    std::uint32_t value1 = 0;
    std::uint32_t value2 = 0;

    friend bool operator==(const HeroExtra&, const HeroExtra&) = default;
};

/// C1 26 (life) or C1 27 (mana and AG).
struct ResourceUpdate
{
    bool manaAndAg = false;   ///< false: C1 26, life; true: C1 27, mana and AG
    bool maximum = false;     ///< byte 3 FE: the maxima; FF: the current values
    std::uint32_t first = 0;  ///< life, or mana
    std::uint32_t second = 0; ///< AG (C1 27 only)

    friend bool operator==(const ResourceUpdate&, const ResourceUpdate&) = default;
};

struct ExperienceRecord
{
    std::uint16_t id = 0;
    std::uint8_t flag = 0;    ///< top bit of the id's first byte
    std::uint16_t value2 = 0; ///< bytes 8-9
    std::uint16_t value1 = 0; ///< bytes 6-7
    std::uint32_t amount = 0;
    std::uint32_t experience = 0;
    std::uint32_t nextExperience = 0;

    friend bool operator==(const ExperienceRecord&, const ExperienceRecord&) = default;
};

struct RespawnRecord
{
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t map = 0;
    std::uint8_t direction = 0;
    std::uint32_t value = 0;
    std::uint32_t money = 0;
    std::uint32_t life = 0;
    std::uint32_t mana = 0;
    std::uint32_t ag = 0;

    friend bool operator==(const RespawnRecord&, const RespawnRecord&) = default;
};

/// The long C1 F3 05 form.
struct LevelUpRecord
{
    std::uint16_t level = 0;
    std::uint32_t freePoints = 0;
    std::uint32_t maxLife = 0;
    std::uint32_t maxMana = 0;
    std::uint32_t maxAg = 0;
    std::uint32_t experience = 0;
    std::uint32_t nextExperience = 0;

    friend bool operator==(const LevelUpRecord&, const LevelUpRecord&) = default;
};

/// Each parser gives no value when the frame is not its message or is too short for it; none reads past the
/// frame or throws. Offsets count from the head byte of a C1 frame; where a C2 form is taken, each of its
/// fields lies one byte further on and it needs one byte more.

/// C1 F3 03 (46+ bytes) or C2 F3 03 (47+ bytes): the block from byte 4 (5).
std::optional<HeroInfo> parseEnterWorld(std::span<const std::uint8_t> frame);
/// C1 F3 E0 (60+ bytes): fourteen values from byte 4.
std::optional<HeroValues> parseHeroStats(std::span<const std::uint8_t> frame);
/// C1 F3 E0 (8+ bytes) or C2 F3 E0 (9+ bytes): the level at 4 (5).
std::optional<std::uint32_t> parseHeroLevel(std::span<const std::uint8_t> frame);
/// C1 F3 E1 (36+ bytes) or C2 F3 E1 (37+ bytes): the speeds at 28 and 32 (29 and 33).
std::optional<HeroSpeeds> parseHeroSpeeds(std::span<const std::uint8_t> frame);
/// C1 F3 E1 (28+ bytes): six values from byte 4.
std::optional<HeroResources> parseHeroResources(std::span<const std::uint8_t> frame);
/// C1 F3 E1 (52+ bytes): the values at 44 and 48.
std::optional<HeroExtra> parseHeroExtra(std::span<const std::uint8_t> frame);
/// C1 26 (12+ bytes) or C1 27 (16+ bytes) with byte 3 FE or FF.
std::optional<ResourceUpdate> parseResourceUpdate(std::span<const std::uint8_t> frame);
/// C1 9C (24+ bytes).
std::optional<ExperienceRecord> parseExperience(std::span<const std::uint8_t> frame);
/// C1 F3 04 (36+ bytes).
std::optional<RespawnRecord> parseRespawn(std::span<const std::uint8_t> frame);
/// C1 F3 05 (48+ bytes).
std::optional<LevelUpRecord> parseLevelUp(std::span<const std::uint8_t> frame);
/// C1 F3 05 (6+ bytes): the level at 4.
std::optional<std::uint16_t> parseLevelUpShort(std::span<const std::uint8_t> frame);
/// C1 F3 07 (16+ bytes): the life at 8.
std::optional<std::uint32_t> parseLifeSet(std::span<const std::uint8_t> frame);
/// C1 DF (8+ bytes): the first server setting, at 4.
std::optional<std::uint32_t> parseServerSetting(std::span<const std::uint8_t> frame);

} // namespace zq
