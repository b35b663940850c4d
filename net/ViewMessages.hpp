// Server messages about the characters around the hero: who comes into view and leaves it, walks, stands,
// acts, changes equipment, look or state effects, where the hero is warped to, the move window's list and
// the monster labels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zq
{

/// Which viewport message a character came with; the record layout and the id width follow from it.
inline constexpr int kViewportPlayer = 0;       ///< C2 12
inline constexpr int kViewportMonster = 1;      ///< C2 13: monster or non-player character
inline constexpr int kViewportSummon = 2;       ///< C2 1F: summoned monster with its owner's name
inline constexpr int kViewportPlayerShaped = 3; ///< C2 45: player-shaped character, second layout

/// One character entering view.
struct ViewportEntry
{
    int kind = kViewportPlayer;
    std::uint16_t id = 0;        ///< 15 bits for players, 14 bits for monsters and summons
    std::uint8_t created = 0;    ///< 1: the character has just appeared rather than come into view
    std::uint8_t secondFlag = 0; ///< monsters and summons: bit 6 of the id's first byte
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t targetX = 0;
    std::uint8_t targetY = 0;
    std::uint8_t direction = 0;          ///< 0..15
    std::uint8_t stateNibble = 0;        ///< low nibble of the direction byte
    int type = 0;                        ///< monster or character type; 0 for players
    std::array<std::uint8_t, 11> look{}; ///< players: class byte, then the ten appearance bytes
    std::uint16_t flags = 0;             ///< state-effect flags (players) or the monster record's 16-bit value
    std::string name;                    ///< character name, the summon's owner, empty for monsters

    friend bool operator==(const ViewportEntry&, const ViewportEntry&) = default;
};

struct WalkRecord
{
    std::uint16_t id = 0;
    std::uint8_t x = 0; ///< the cell walked to
    std::uint8_t y = 0;
    std::uint8_t direction = 0; ///< 0..15

    friend bool operator==(const WalkRecord&, const WalkRecord&) = default;
};

struct PositionRecord
{
    std::uint16_t id = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;

    friend bool operator==(const PositionRecord&, const PositionRecord&) = default;
};

struct ActionRecord
{
    std::uint16_t id = 0;
    std::uint8_t direction = 0;
    std::uint8_t action = 0;

    friend bool operator==(const ActionRecord&, const ActionRecord&) = default;
};

struct TeleportRecord
{
    std::uint8_t mapChange = 0; ///< nonzero when the warp changes the map
    std::uint8_t map = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t direction = 0;

    friend bool operator==(const TeleportRecord&, const TeleportRecord&) = default;
};

struct MoveListEntry
{
    int index = 0;
    std::string name;
    std::array<int, 5> values{}; ///< from signed 16-bit fields
    int amount = 0;
    bool flag = false; ///< the list's flag, repeated in every entry

    friend bool operator==(const MoveListEntry&, const MoveListEntry&) = default;
};

struct MoveList
{
    bool flag = false;
    std::vector<MoveListEntry> entries;
};

struct BuffRecord
{
    std::uint16_t id = 0;
    std::uint8_t add = 0; ///< 1 add, 0 remove
    std::uint16_t effect = 0;

    friend bool operator==(const BuffRecord&, const BuffRecord&) = default;
};

struct EquipmentChangeRecord
{
    std::uint16_t id = 0;
    std::array<std::uint8_t, 4> change{}; ///< the equipment-change record as sent

    friend bool operator==(const EquipmentChangeRecord&, const EquipmentChangeRecord&) = default;
};

struct AppearanceRecord
{
    std::uint16_t id = 0;
    std::array<std::uint8_t, 10> look{}; ///< the ten appearance bytes

    friend bool operator==(const AppearanceRecord&, const AppearanceRecord&) = default;
};

/// A label the world scene draws over a monster in view; kept by the session, not an event.
struct MonsterLabel
{
    std::uint16_t id = 0; ///< little-endian on the wire, unlike other object ids
    std::uint8_t value = 0;
    std::uint8_t style = 0;

    friend bool operator==(const MonsterLabel&, const MonsterLabel&) = default;
};

/// Each parser gives no value when the frame is not its message or is too short for it; list messages give
/// only the records that lie wholly inside the frame. None reads past the frame or throws. Offsets count from
/// the head byte.

/// C2 12, 13, 1F, 45 (5+ bytes): count at 4, records from 5.
std::optional<std::vector<ViewportEntry>> parseViewport(std::span<const std::uint8_t> frame);
/// C1 14 (4+ bytes): count at 3, ids from 4.
std::optional<std::vector<std::uint16_t>> parseOutOfView(std::span<const std::uint8_t> frame);
/// C1 10 (8+ bytes).
std::optional<WalkRecord> parseWalk(std::span<const std::uint8_t> frame);
/// C1 11 (7+ bytes).
std::optional<PositionRecord> parsePosition(std::span<const std::uint8_t> frame);
/// C1 18 (7+ bytes).
std::optional<ActionRecord> parseAction(std::span<const std::uint8_t> frame);
/// C1 1C (8+ bytes).
std::optional<TeleportRecord> parseTeleport(std::span<const std::uint8_t> frame);
/// C2 F3 E5 (7+ bytes): flag at 5, count at 6, 48-byte records from 7.
std::optional<MoveList> parseMoveList(std::span<const std::uint8_t> frame);
/// C1 07 (8+ bytes).
std::optional<BuffRecord> parseBuffChange(std::span<const std::uint8_t> frame);
/// C1 25 (9+ bytes).
std::optional<EquipmentChangeRecord> parseEquipmentChange(std::span<const std::uint8_t> frame);
/// C1 F3 13 (17+ bytes).
std::optional<AppearanceRecord> parseAppearanceChange(std::span<const std::uint8_t> frame);
/// C2 F3 E2 (6+ bytes): count at 5, 4-byte records from 6.
std::optional<std::vector<MonsterLabel>> parseMonsterLabels(std::span<const std::uint8_t> frame);

} // namespace zq
