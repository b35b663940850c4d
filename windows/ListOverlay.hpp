// The frame the event timer and the move list share: a dark panel at (5, 5) whose height follows its rows, a
// title bar, a "Close" bar at the bottom and a line for an empty list; and the key that shows and hides it.
#pragma once

#include <cstddef>
#include <string_view>

namespace zq
{

class Audio;
class UiCanvas;

/// The panel's left edge (and its top), the top of its first row and the step between rows.
inline constexpr float kListOverlayLeft = 5.0f;
inline constexpr float kListOverlayRowTop = 40.0f;
inline constexpr float kListOverlayRowStep = 12.0f;

/// The panel's height for `rows` rows of 12 under a 40-high head, 430 at the most.
float listOverlayHeight(std::size_t rows);

/// The panel `width` wide and `height` high with its title and "Close" bars.
void drawListOverlayFrame(UiCanvas& canvas, float width, float height, std::string_view title);
/// The line under the column heads of a panel `width` by `height` that has no rows.
void drawListOverlayEmpty(UiCanvas& canvas, float width, float height, std::string_view text);

/// The key: shows or hides the panel with a click sound unless `blocked`; `forceClose` hides it without one.
/// False when nothing happened.
bool toggleListOverlay(bool& open, bool blocked, bool forceClose, Audio& audio);

} // namespace zq
