// Texts for the tray's fixed-size fields: cut by code points, and always valid for the session bus.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zq::platform
{

/// Longest texts the tray shows, in code points (the fixed fields less their terminating zero).
inline constexpr std::size_t kTooltipMaxCodePoints = 127;
inline constexpr std::size_t kBalloonTitleMaxCodePoints = 63;
inline constexpr std::size_t kBalloonTextMaxCodePoints = 255;

/// `text` up to its first NUL and at most `maxCodePoints` code points, never cut inside a UTF-8 sequence.
/// Each byte that does not start a valid sequence, and each code point the bus refuses (UTF-16 surrogates,
/// non-characters), becomes U+FFFD, so the result is always valid UTF-8 the bus accepts.
std::string cutTrayText(std::string_view text, std::size_t maxCodePoints);

} // namespace zq::platform
