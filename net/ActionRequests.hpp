// Requests that move the hero, turn it, make it act, attack, cast skills, pass gates and talk; direction codes.
#pragma once

#include "net/RequestFrame.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zq
{

/// Direction code 0-7 of a step by (dx, dy) between neighbouring map cells: 0 is (-1,-1), then clockwise
/// through 1 (0,-1), 2 (+1,-1), 3 (+1,0), 4 (+1,+1), 5 (0,+1), 6 (-1,+1), 7 (-1,0). No value for the same cell
/// or cells that are not neighbours.
std::optional<std::uint8_t> stepDirection(int dx, int dy);

/// Degrees a direction code faces: (code - 1) x 45, so code 1 is 0 degrees and code 0 is -45.
float directionToAngle(int code);

/// The direction code whose 45-degree sector, centred on `directionToAngle` of it, holds the heading; any
/// angle is taken modulo 360 (so -90 faces code 7 like 270 does). A heading that is not a number faces code 1.
std::uint8_t angleToDirection(float degrees);

/// A heading in degrees scaled to a byte: int(degrees / 360 x 256) cut to 8 bits, for any finite angle (0 for
/// one that is not).
std::uint8_t headingByte(float degrees);

/// Path cells beyond this many are not sent: the length nibble holds at most 13 steps.
inline constexpr std::size_t kMaxWalkCells = 14;
/// The area-skill frame's length byte limits its target list: 8 head and field bytes and 2 per target.
inline constexpr std::size_t kMaxAreaSkillTargets = (255 - 8) / 2;
/// The action number of the attack request's second frame.
inline constexpr std::uint8_t kAttackAction = 100;
/// The target of a skill cast at a cell when there is none.
inline constexpr std::uint16_t kNoSkillTarget = 0xFFFF;

/// Opcode 0x10, plain: the path cells as parallel x and y sequences, the hero's own cell first, and the clicked
/// cell. Only the shorter sequence's length counts and at most `kMaxWalkCells` cells go out. Bytes 3-4 are
/// the first cell; byte 5 holds the final direction in the high nibble and the step count in the low one;
/// the step directions follow two per byte, the earlier one high (code 0 for a step between cells that are
/// not neighbours). The hero ends facing the clicked cell when that is a neighbour of the last cell sent,
/// else it keeps the heading of its last step. An empty path is [0][0][0].
OutgoingPacket buildWalk(std::span<const std::uint8_t> xs, std::span<const std::uint8_t> ys, int targetX, int targetY);
/// Opcode 0x10, plain: standing on (x, y) facing `direction` (the one-cell walk).
OutgoingPacket buildPosition(std::uint8_t x, std::uint8_t y, std::uint8_t direction);
/// Opcode 0x11, plain: the hero's cell.
OutgoingPacket buildCell(std::uint8_t x, std::uint8_t y);
/// Opcode 0x15, plain, the second frame of an attack (after `buildPosition`): target, action 100, direction.
OutgoingPacket buildAttackHit(std::uint16_t target, std::uint8_t direction);
/// Opcode 0x18, plain: direction, then the action number.
OutgoingPacket buildAction(std::uint8_t direction, std::uint8_t action);
/// Opcode 0x19, enciphered: skill, target.
OutgoingPacket buildCastSkill(std::uint8_t skill, std::uint16_t target);
/// Opcode 0x1E, enciphered: skill, cell, heading byte, two extra bytes, target (`kNoSkillTarget` for none).
OutgoingPacket buildCastSkillAt(std::uint8_t skill, std::uint8_t x, std::uint8_t y, std::uint8_t heading,
                                std::uint8_t extra1, std::uint8_t extra2, std::uint16_t target);
/// Opcode 0x1D, enciphered: skill, centre cell, the caller's cast serial, the target count and the targets.
/// Only the first `kMaxAreaSkillTargets` targets are sent, so that the count and the length stay true.
OutgoingPacket buildCastAreaSkill(std::uint8_t skill, std::uint8_t x, std::uint8_t y, std::uint8_t serial,
                                  std::span<const std::uint16_t> targets);
/// Opcode 0x1C, enciphered: gate number, cell ((gate, 0, 0) for a gate, (0, x, y) for the teleport skill).
OutgoingPacket buildTeleport(std::uint8_t gate, std::uint8_t x, std::uint8_t y);
/// Opcode 0xB0, enciphered: the ally's index low byte first (unlike every other object index), then the cell.
OutgoingPacket buildTeleportAlly(std::uint16_t target, std::uint8_t x, std::uint8_t y);
/// Opcode 0x00, plain: the speaker's name (10 bytes), then the line (at most 59 bytes and a zero).
OutgoingPacket buildChat(std::string_view name, std::string_view text);
/// Opcode 0x02, plain: the addressee's name (10 bytes), then the line.
OutgoingPacket buildWhisper(std::string_view target, std::string_view text);

} // namespace zq
