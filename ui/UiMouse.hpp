// The mouse as the interface sees it: a position in the 640x480 interface space and the frame's click.
#pragma once

namespace zq
{

struct FrameInfo;

/// Rebuilt by each scene every frame and handed by reference to its widgets, modal boxes first and the world
/// last. A widget that acts on the click sets `clicked` to false before it returns, so that nothing asked
/// later in the frame acts on it again; a shown modal box clears it whatever was hit. Widgets never change
/// `held`, `x` or `y`.
struct UiMouse
{
    float x = 0.0f; ///< interface units: pixels divided by the canvas's horizontal scale
    float y = 0.0f;
    bool held = false;          ///< the left button is down
    bool clicked = false;       ///< the left button went down in this frame
    bool doubleClicked = false; ///< a double click happened in this frame

    /// True when floor(x) lies in [left, left + width] and floor(y) in [top, top + height]: both edges count.
    bool inside(float left, float top, float width, float height) const;
    /// True when x lies in [left, left + width) and y in [top, top + height): the left and top edges count, the
    /// right and bottom ones do not.
    bool within(float left, float top, float width, float height) const
    {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
    /// within for floor(x) and floor(y).
    bool withinFloored(float left, float top, float width, float height) const;

    /// The frame's mouse in interface units, given the canvas's scale (pixels per unit, each above 0).
    static UiMouse fromFrame(const FrameInfo& frame, float scaleX, float scaleY);
};

} // namespace zq
