// Server messages about combat and skills: hits, deaths, skill casts, the hero's skill list and hot-bar.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zq
{

struct HitRecord
{
    std::uint16_t targetId = 0;
    std::uint8_t flag = 0;        ///< top bit of the target id's first byte
    std::uint8_t damageFlags = 0; ///< high nibble of byte 5, kept in place
    std::uint32_t damage = 0;
    std::uint32_t remainingLife = 0;
    std::uint16_t value12 = 0; ///< low nibble of byte 5 as the high four bits, byte 6 as the low eight

    friend bool operator==(const HitRecord&, const HitRecord&) = default;
};

struct DeathRecord
{
    std::uint16_t id = 0;
    std::uint8_t byte5 = 0;
    std::uint16_t killerId = 0;

    friend bool operator==(const DeathRecord&, const DeathRecord&) = default;
};

/// One entry of the skill list, three bytes as sent.
struct SkillEntry
{
    std::uint8_t slot = 0; ///< 0..63; the skill window ignores 64 and above
    std::uint8_t skill = 0;
    std::uint8_t extra = 0;

    friend bool operator==(const SkillEntry&, const SkillEntry&) = default;
};

inline constexpr int kSkillListWhole = 0;
inline constexpr int kSkillListAdded = 1;
inline constexpr int kSkillListRemoved = 2;

/// The server's change to the hero's skill list: a whole list, entries added or entries removed.
struct SkillListUpdate
{
    int mode = kSkillListWhole;
    std::vector<SkillEntry> skills;
};

/// The hot-bar as sent: bytes 0-9 the ten skill numbers (255 empty), byte 10, bytes 11-13 the quick-use item
/// bytes, byte 14 a further hot-bar byte. Empty slots and byte 14 start at 0xFF.
struct SkillBarRecord
{
    std::array<std::uint8_t, 15> bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF};

    friend bool operator==(const SkillBarRecord&, const SkillBarRecord&) = default;
};

struct SkillCastRecord
{
    std::uint8_t skill = 0;
    std::uint16_t casterId = 0;
    std::uint16_t targetId = 0;
    std::uint8_t targetFlag = 0; ///< top bit of the target id's first byte

    friend bool operator==(const SkillCastRecord&, const SkillCastRecord&) = default;
};

struct AreaCastRecord
{
    std::uint8_t skill = 0;
    std::uint16_t casterId = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t byte8 = 0;

    friend bool operator==(const AreaCastRecord&, const AreaCastRecord&) = default;
};

/// Each parser gives no value when the frame is not its message or is too short for it; none reads past the
/// frame or throws. Offsets count from the head byte.

/// C1 15 (16+ bytes).
std::optional<HitRecord> parseHit(std::span<const std::uint8_t> frame);
/// C1 17 (8+ bytes).
std::optional<DeathRecord> parseDeath(std::span<const std::uint8_t> frame);
/// C1 F3 11 (5+ bytes): byte 4 is 254 (one entry added), 255 (one removed) or the count of a whole list;
/// 3-byte records from 5, as many as lie wholly inside the frame.
std::optional<SkillListUpdate> parseSkillList(std::span<const std::uint8_t> frame);
/// C1 F3 30 (19+ bytes): bytes 4-18.
std::optional<SkillBarRecord> parseSkillBar(std::span<const std::uint8_t> frame);
/// C1 19 (8+ bytes).
std::optional<SkillCastRecord> parseSkillCast(std::span<const std::uint8_t> frame);
/// C1 1E (9+ bytes).
std::optional<AreaCastRecord> parseAreaSkillCast(std::span<const std::uint8_t> frame);

} // namespace zq
