// Interface drawing helpers.
#include "ui/UiDrawing.hpp"

#include "graphics/Texture.hpp"
#include "graphics/UiCanvas.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace zq
{

namespace
{

// Places pictures, digits, the orb fill and labels on the canvas, keeping no state between calls.
// The picture helpers first reduce a texture to its nominal size; all but the digit strip then
// round that up to a power of two, because their source fractions refer to the padded size. The
// text helpers measure with the same face they draw with, so boxes and centring fit the text. A
// null texture draws nothing.
struct Nominal
{
    int width = 0;
    int height = 0;
};

Nominal nominalSize(const Texture& texture)
{
    // A scale below 1 counts as 1, which also prevents a division by zero. A 512-texel picture at
    // scale 2 is nominally 256 wide, so the same source fractions suit it and a plain 256 one.
    const int scale = std::max(texture.scale, 1);
    return {texture.width / scale, texture.height / scale};
}

} // namespace

int paddedSize(int n)
{
    int p = 1;
    // The second bound stops the doubling before it overflows int; a larger n gets 1 << 30. For n
    // = 190 the result is 256.
    while (p < n && p < (1 << 30))
    {
        p <<= 1;
    }
    return p;
}

void drawImage(UiCanvas& canvas, const Texture* texture, float x, float y, float w, float h, float u, float v, float du,
               float dv, std::uint32_t color, int blend)
{
    if (texture == nullptr)
    {
        return;
    }
    const Nominal nominal = nominalSize(*texture);
    const auto pw = static_cast<float>(paddedSize(nominal.width));
    const auto ph = static_cast<float>(paddedSize(nominal.height));
    // Fractions become nominal units here: a picture 190 wide is padded to 256, so a du of
    // 0.7421875 selects exactly its 190 columns.
    UiRect source{u * pw, v * ph, du * pw, dv * ph};
    canvas.drawImage(texture, x, y, w, h, color, source, blend);
}

void drawCloseButton(UiCanvas& canvas, const Texture* texture, float x, float y, std::uint32_t color)
{
    drawImage(canvas, texture, x, y, 24.0f, 24.0f, 0.0f, 0.0f, 0.75f, 0.75f, color, 1);
}

void drawDigits(UiCanvas& canvas, const Texture* strip, float x, float y, int value, float w, float h,
                std::uint32_t color)
{
    if (strip == nullptr)
    {
        return;
    }
    const std::string digits = std::to_string(value);
    const Nominal nominal = nominalSize(*strip);
    const float cell = static_cast<float>(nominal.width) / 16.0f;
    const float half = static_cast<float>(nominal.height) / 2.0f;
    // Half of the full cell widths is taken off, though characters advance by less. For 42 at x
    // 100 with w 10, the cells start at 90 and 97 and end at 107.
    float pen = x - static_cast<float>(digits.size()) * w / 2.0f;
    for (const char c : digits)
    {
        if (c >= '0' && c <= '9')
        {
            UiRect source{static_cast<float>(c - '0') * cell, 0.0f, cell, half};
            canvas.drawImage(strip, pen, y, w, h, color, source, 1);
        }
        // Advances for the undrawn '-' too, which leaves its place as a gap.
        pen += 0.7f * w;
    }
}

float emptyFraction(std::uint32_t value, std::uint32_t max)
{
    if (max == 0)
    {
        return 1.0f;
    }
    // The min keeps the unsigned subtraction from wrapping when value exceeds max; that case gives
    // 0. A value of 30 out of 120 gives 0.75.
    return static_cast<float>(max - std::min(value, max)) / static_cast<float>(max);
}

void drawOrbFill(UiCanvas& canvas, const Texture* orb, float x, int value, int max)
{
    const float empty = emptyFraction(static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(max)) * 48.0f;
    // An empty of 48 also covers a max of 0, for which emptyFraction returns 1.
    if (orb == nullptr || empty >= 48.0f)
    {
        return;
    }
    const Nominal nominal = nominalSize(*orb);
    const auto pw = static_cast<float>(paddedSize(nominal.width));
    const auto ph = static_cast<float>(paddedSize(nominal.height));
    // Source and target lose the same amount at the top, so the picture does not stretch and the
    // bottom stays at 480. At 25 of 100, empty is 36: 12 rows are drawn from y 468, read from
    // 36/64 of the padded height. 0.828125 is 53/64.
    UiRect source{0.0f, empty * ph / 64.0f, 0.828125f * pw, (48.0f - empty) * ph / 64.0f};
    canvas.drawImage(orb, x, 432.0f + empty, 53.0f, 48.0f - empty, 0xffffffff, source, 0);
}

float boldTextWidth(UiCanvas& canvas, std::string_view text)
{
    return canvas.boldTextWidth(text);
}

void drawBoldText(UiCanvas& canvas, float x, float y, std::string_view text, std::uint32_t color,
                  std::uint32_t background)
{
    canvas.drawBoldText(x, y, text, color, background);
}

float measureText(UiCanvas& canvas, std::string_view text, bool bold)
{
    return bold ? canvas.boldTextWidth(text) : canvas.textWidth(text);
}

float centredTextTop(UiCanvas& canvas, float y)
{
    return y - std::floor(canvas.lineHeight() / 2.0f);
}

void drawLabel(UiCanvas& canvas, float x, float y, std::string_view text, float width, int align,
               const TextStyle& style)
{
    const float textWidth = measureText(canvas, text, style.bold);
    if ((style.background >> 24) != 0)
    {
        canvas.fillRect(x, y, width > 0.0f ? width : textWidth, canvas.lineHeight(), style.background);
    }
    // A width of 120 and a text of 45 give an offset of 37. A text wider than the box gets a
    // negative offset and sticks out on both sides.
    const float left = align == 1 && width > 0.0f ? x + std::floor((width - textWidth) / 2.0f) : x;
    if (style.bold)
    {
        canvas.drawBoldText(left, y, text, style.color);
    }
    else
    {
        canvas.drawText(left, y, text, style.color);
    }
}

void drawCenteredLabel(UiCanvas& canvas, float x, float y, float width, std::string_view text, std::uint32_t textColor,
                       std::uint32_t fillColor)
{
    canvas.fillRect(x, y, width, canvas.lineHeight(), fillColor);
    canvas.drawBoldText(x + std::floor((width - canvas.boldTextWidth(text)) / 2.0f), y, text, textColor);
}

void drawWindowTitle(UiCanvas& canvas, float x, float y, std::string_view title)
{
    // The 120-unit band leaves 35 units on either side of a 190-unit window frame.
    drawCenteredLabel(canvas, x + 35.0f, y + 12.0f, 120.0f, title, 0xffdcdcdc, 0xff141414);
}

void drawBoxedText(UiCanvas& canvas, float x, float y, std::string_view text)
{
    const float w = canvas.textWidth(text);
    const float h = canvas.lineHeight();
    constexpr std::uint32_t kFrame = 0xff000000;
    // The four bars surround the backdrop without overlapping it, so the translucent fill does not
    // lie on the frame. For a 50 by 12 text at (100, 100) the frame spans x 98 to 152 and y 97 to
    // 113.
    canvas.fillRect(x - 2.0f, y - 3.0f, w + 4.0f, 1.0f, kFrame);
    canvas.fillRect(x - 2.0f, y - 3.0f, 1.0f, h + 4.0f, kFrame);
    canvas.fillRect(x + w + 1.0f, y - 3.0f, 1.0f, h + 4.0f, kFrame);
    canvas.fillRect(x - 2.0f, y + h, w + 4.0f, 1.0f, kFrame);
    canvas.fillRect(x - 1.0f, y - 2.0f, w + 2.0f, h + 2.0f, 0xcc000000);
    canvas.drawText(x, y, text, 0xffffffff);
}

void drawHoverText(UiCanvas& canvas, float x, float y, std::string_view text)
{
    drawBoxedText(canvas, x, y, text);
}

} // namespace zq
