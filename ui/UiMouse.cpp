// The interface mouse: the inclusive hit test and the per-frame record.
#include "ui/UiMouse.hpp"

#include "core/FrameInfo.hpp"

#include <cmath>

namespace zq
{

// Converts the frame's mouse to interface units and tests it against rectangles. Both tests here
// floor the position first but differ at the far edges: with left 10 and width 5, column 15 passes
// inside and fails withinFloored, so touching rectangles can both pass inside.
bool UiMouse::inside(float left, float top, float width, float height) const
{
    const float column = std::floor(x);
    const float row = std::floor(y);
    return column >= left && column <= left + width && row >= top && row <= top + height;
}

bool UiMouse::withinFloored(float left, float top, float width, float height) const
{
    const float column = std::floor(x);
    const float row = std::floor(y);
    return column >= left && column < left + width && row >= top && row < top + height;
}

UiMouse UiMouse::fromFrame(const FrameInfo& frame, float scaleX, float scaleY)
{
    UiMouse mouse;
    // Divides by the scale unchecked, so neither scale may be 0.
    mouse.x = frame.mouseX / scaleX;
    mouse.y = frame.mouseY / scaleY;
    mouse.held = frame.leftHeld != 0;
    mouse.clicked = frame.leftPressed != 0;
    mouse.doubleClicked = frame.doubleClick != 0;
    return mouse;
}

} // namespace zq
