// The attribute bits of a map cell, shared by the world, its readers and the effects that change cells.
#pragma once

#include <cstdint>

namespace zq
{

inline constexpr std::uint8_t kCellSafeZone = 0x01;
inline constexpr std::uint8_t kCellOccupied = 0x02; // only in the owner's own copy of the grid
inline constexpr std::uint8_t kCellBlocked = 0x04;
inline constexpr std::uint8_t kCellNoGround = 0x08;   // no ground under it
inline constexpr std::uint8_t kCellSeeThrough = 0x20; // it never blocks sight

} // namespace zq
