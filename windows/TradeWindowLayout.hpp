// Where the trade window's boxes lie, as its drawing and its mouse handling share it.
#pragma once

namespace zq
{

/// The left edge of both boxes.
inline constexpr float kTradeLeft = 275.0f;
/// The top of the player's own box.
inline constexpr float kTradeOwnTop = 270.0f;

} // namespace zq
