// The standard window frame.
#include "ui/WindowFrame.hpp"

#include "graphics/TextureCache.hpp"
#include "ui/UiDrawing.hpp"

namespace zq
{

// Looks up the frame's pictures once, then draws the background from them on request; the two
// close button pictures are only kept here for the owner to use.
WindowFrame::WindowFrame(TextureCache& textures)
    : upper(textures.get("Interface/Item_Back01.jpg", false)), lower(textures.get("Interface/Item_Back02.jpg", false)),
      divider(textures.get("Interface/Trading_line.jpg", false)), close(textures.get("Interface/exit_01.jpg", false)),
      closeHighlighted(textures.get("Interface/exit_02.jpg", false))
{
}

void WindowFrame::draw(UiCanvas& canvas, float x, float y, bool withDivider) const
{
    // 190 columns of 256-wide pictures; 177 rows of the lower one's 256, 10 of the divider's 16.
    drawImage(canvas, upper, x, y, 190.0f, 256.0f, 0.0f, 0.0f, 0.7421875f, 1.0f, 0xffffffff, 0);
    // Starts where the upper picture ends; 256 and 177 make the full height of 433.
    drawImage(canvas, lower, x, y + 256.0f, 190.0f, 177.0f, 0.0f, 0.0f, 0.7421875f, 0.69140625f, 0xffffffff, 0);
    if (withDivider)
    {
        // Comes last because it lies across the opaque upper picture, which would otherwise cover
        // it.
        drawImage(canvas, divider, x, y + 225.0f, 190.0f, 10.0f, 0.0f, 0.0f, 0.7421875f, 0.625f, 0xffffffff, 1);
    }
}

} // namespace zq
