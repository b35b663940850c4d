// The colours and the item cell size the game windows draw with.
#pragma once

#include <cstdint>

namespace zq
{

inline constexpr std::uint32_t kWhite = 0xffffffff;
/// The help lines of the party and guild windows.
inline constexpr std::uint32_t kHelpColour = 0xffe6e6e6;
/// The titles of the info pages.
inline constexpr std::uint32_t kInfoTitleColour = 0xffffb27f;
/// The side of one item cell of the bag and the boxes.
inline constexpr float kCell = 20.0f;

} // namespace zq
