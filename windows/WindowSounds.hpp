// The interface sounds the game windows play.
#pragma once

#include <string_view>

namespace zq
{

inline constexpr std::string_view kClickSound = "Sound/iButtonClick.wav";
inline constexpr std::string_view kWindowSound = "Sound/iCreateWindow.wav";
inline constexpr std::string_view kGetItemSound = "Sound/pGetItem.wav";

} // namespace zq
