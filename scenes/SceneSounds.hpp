// The interface sounds that more than one scene plays: the windows' own, and the move over a button.
#pragma once

#include "windows/WindowSounds.hpp"

#include <string_view>

namespace zq
{

inline constexpr std::string_view kMoveSound = "Sound/iButtonMove.wav";

} // namespace zq
