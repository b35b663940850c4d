// The frame the event timer and the move list share: its height, title and close bars, empty line and key.
#include "windows/ListOverlay.hpp"

#include "core/Audio.hpp"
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
    // Opaque: the chat's rows at the top left would read through a translucent box between its own rows.
    canvas.fillRect(5.0f, 5.0f, width, height, 0xff000000);
    drawLabel(canvas, 10.0f, 10.0f, title, width - 10.0f, 1, {0xff1accff, 0, true});
    drawLabel(canvas, 10.0f, height - 10.0f, "Close", width - 10.0f, 1, {0xffffffff, 0xff0000ff, false});
}

void drawListOverlayEmpty(UiCanvas& canvas, float width, float height, std::string_view text)
{
    // The large face while it fits between the panel's sides and above its "Close" bar; in a small window it
    // does not, and the bold face keeps the line inside the panel, just above the bar, clear of the column heads.
    constexpr float kTop = 32.0f;
    const float room = width - 10.0f;
    const bool large = canvas.largeTextWidth(text) <= room && kTop + canvas.largeLineHeight() <= height - 10.0f;
    const float textWidth = large ? canvas.largeTextWidth(text) : canvas.boldTextWidth(text);
    const float x = std::max(std::floor((room - textWidth) / 2.0f) + 10.0f, 5.0f);
    if (large)
    {
        canvas.drawLargeText(x, kTop, text, 0xffffffff);
    }
    else
    {
        canvas.drawBoldText(x, std::max(kTop, height - 10.0f - canvas.lineHeight()), text, 0xffffffff);
    }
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
