// Sizes the game's messages share: the width of a name field and the most records a list message holds.
#pragma once

#include <cstddef>

namespace zq::testserver
{

inline constexpr std::size_t kNameWidth = 10;
inline constexpr std::size_t kMaxRecords = 255;

} // namespace zq::testserver
