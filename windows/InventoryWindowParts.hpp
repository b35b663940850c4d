// What the inventory window's source files share.
#pragma once

#include "windows/WindowTexts.hpp"

namespace zq
{

/// The top of the bag's cells.
inline constexpr float kBagTop = 200.0f;

} // namespace zq
