// Drawing helpers several game windows share.
#pragma once

#include "data/ItemRules.hpp"
#include "ui/UiDrawing.hpp"
#include "windows/WindowStyle.hpp"

#include <cstdint>

namespace zq
{

class Texture;
class UiCanvas;

/// The colour as an opaque 0xAABBGGRR value.
inline std::uint32_t opaque(Rgb colour)
{
    return 0xff000000u | (static_cast<std::uint32_t>(colour.b) << 16) | (static_cast<std::uint32_t>(colour.g) << 8) |
           colour.r;
}

/// A 70x21 button of the item windows' message boxes (OK, Cancel).
inline void drawMessageButton(UiCanvas& canvas, const Texture* texture, float x, float y)
{
    drawImage(canvas, texture, x, y, 70.0f, 21.0f, 0.0f, 0.0f, 0.546875f, 0.65625f, kWhite, 1);
}

} // namespace zq
