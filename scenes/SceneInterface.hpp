// Interface values that more than one scene uses: the windows' text colour and the Escape menu's shared buttons.
#pragma once

#include "windows/WindowStyle.hpp"

namespace zq
{

/// The game texts of the Escape menu buttons; a clicked button reports its text.
inline constexpr int kMenuBack = 384;
inline constexpr int kMenuOptions = 385;

} // namespace zq
