// Per-frame values the main loop hands to the current scene.
#pragma once

#include <cstdint>

namespace zq
{

struct FrameInfo
{
    std::uint32_t width = 0;      ///< drawable width in pixels
    std::uint32_t height = 0;     ///< drawable height in pixels
    float alpha = 0.0f;           ///< unsimulated time / step: interpolation factor between the last two states
    float step = 0.0f;            ///< fixed step length in seconds
    float mouseX = 0.0f;          ///< mouse position in pixels
    float mouseY = 0.0f;          ///< mouse position in pixels
    std::uint8_t leftHeld = 0;    ///< left button held
    std::uint8_t doubleClick = 0; ///< a left double click happened this frame
    std::uint8_t leftPressed = 0; ///< left button went down this frame
    double time = 0.0;            ///< clock in seconds when the record was built
};

} // namespace zq
