// The colours and the sound that several interface sources share. Their names are common ones, hence their own
// namespace; included by the sources of ui/ only.
#pragma once

#include <cstdint>

namespace zq::uistyle
{

/// Draws an image in its own colours.
inline constexpr std::uint32_t kWhite = 0xffffffff;
/// The text of the chat lines and of the chat balloons.
inline constexpr std::uint32_t kTextColour = 0xffc8dce6;
inline constexpr const char* kClick = "Sound/iButtonClick.wav";

} // namespace zq::uistyle
