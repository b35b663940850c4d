#include "windows/ListOverlay.hpp"

#include "app/core/Audio.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

float listOverlayHeight(std::size_t rows)
{
    return std::min(430.0f, 12.0f * static_cast<float>(rows) + 60.0f);
}

void drawListOverlayFrame(UiCanvas& canvas, float width, float height, std::string_view title)
{
    canvas.fillRect(5.0f, 5.0f, width, height, 0xcc000000);
    drawLabel(canvas, 10.0f, 10.0f, title, width - 10.0f, 1, {0xff1accff, 0, true});
    drawLabel(canvas, 10.0f, height - 10.0f, "Close", width - 10.0f, 1, {0xffffffff, 0xff0000ff, false});
}

void drawListOverlayEmpty(UiCanvas& canvas, float width, std::string_view text)
{
    // Centred while it fits; a large face wider than the panel (a small window) starts at the panel's edge
    // rather than off the screen.
    const float centred = std::floor((width - 10.0f - canvas.largeTextWidth(text)) / 2.0f) + 10.0f;
    canvas.drawLargeText(std::max(centred, 5.0f), 32.0f, text, 0xffffffff);
}

bool toggleListOverlay(bool& open, bool blocked, bool forceClose, Audio& audio)
{
    if (blocked)
    {
        return false;
    }
    if (forceClose)
    {
        open = false;
        return false;
    }
    open = !open;
    audio.play("Sound/iButtonClick.wav");
    return true;
}

} // namespace zq
