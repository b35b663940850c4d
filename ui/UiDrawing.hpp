// The drawing helpers every window, box and overlay uses on top of the canvas: images addressed by fractions
// of their power-of-two padded size, the close button, digit strips, the HUD orb fill and the text helpers.
// Positions are in the 640x480 interface space; colours are 0xAABBGGRR (bytes red, green, blue, alpha).
#pragma once

#include <cstdint>
#include <string_view>

namespace zq
{

class Texture;
class UiCanvas;

/// How a label is drawn: a box behind it only when the background's alpha byte is not 0.
struct TextStyle
{
    std::uint32_t color = 0xffffffff;
    std::uint32_t background = 0;
    bool bold = false;
};

/// The smallest power of two that is at least n (1 for n <= 1).
int paddedSize(int n);

/// The part of the texture at (u, v) measuring (du, dv), all fractions of its padded size (of the nominal size,
/// texels over scale), into the rectangle. du or dv 0 draws the whole texture. Blend: 0 opaque, 1 alpha with
/// the discard of pixels at alpha 0.25 or less, 2 added light; others pass on to the canvas.
void drawImage(UiCanvas& canvas, const Texture* texture, float x, float y, float w, float h, float u, float v, float du,
               float dv, std::uint32_t color, int blend);
/// A 24x24 close button from a 32x32 padded picture.
void drawCloseButton(UiCanvas& canvas, const Texture* texture, float x, float y, std::uint32_t color);
/// value in decimal with a strip of 16 digit cells (upper half): centred on x by the full cell width w while
/// each character, '-' included, advances by 0.7 w; only the digits are drawn.
void drawDigits(UiCanvas& canvas, const Texture* strip, float x, float y, int value, float w, float h,
                std::uint32_t color);
/// The filled part of a HUD orb (53x48 in a 64x64 picture) at (x, 432), emptied from the top.
void drawOrbFill(UiCanvas& canvas, const Texture* orb, float x, int value, int max);

/// (max - min(value, max)) / max; 1 when max is 0.
float emptyFraction(std::uint32_t value, std::uint32_t max);

float boldTextWidth(UiCanvas& canvas, std::string_view text);
/// Always the bold face, whatever the Font bold setting says.
void drawBoldText(UiCanvas& canvas, float x, float y, std::string_view text, std::uint32_t color,
                  std::uint32_t background);
/// The bold width when bold is set, else the text face's.
float measureText(UiCanvas& canvas, std::string_view text, bool bold);
/// The top at which one line of the regular face is centred on y: y - floor(line height / 2).
float centredTextTop(UiCanvas& canvas, float y);
/// A label at (x, y): a box of `width` (or the text's width when width is not above 0) when the style has a
/// background; align 1 with a width centres the text in it (offset rounded down).
void drawLabel(UiCanvas& canvas, float x, float y, std::string_view text, float width, int align,
               const TextStyle& style);
/// A filled band of `width` with the bold text centred in it.
void drawCenteredLabel(UiCanvas& canvas, float x, float y, float width, std::string_view text, std::uint32_t textColor,
                       std::uint32_t fillColor);
/// The title bar of a window whose frame starts at (x, y).
void drawWindowTitle(UiCanvas& canvas, float x, float y, std::string_view title);
/// White text on a 0xcc000000 backdrop inside a one-unit black frame; the two names draw the same.
void drawBoxedText(UiCanvas& canvas, float x, float y, std::string_view text);
void drawHoverText(UiCanvas& canvas, float x, float y, std::string_view text);

} // namespace zq
