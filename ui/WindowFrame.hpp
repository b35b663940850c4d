// The standard background of the game windows: two background pictures, a divider and the close button art.
#pragma once

namespace zq
{

class Texture;
class TextureCache;
class UiCanvas;

/// Owned by value by each window that shows the standard frame; the pointers belong to the texture cache.
struct WindowFrame
{
    explicit WindowFrame(TextureCache& textures);

    /// 190 x 433 units at (x, y) (x 450 for the right panel, 260 for the left), with the divider at y + 225
    /// when asked.
    void draw(UiCanvas& canvas, float x, float y, bool withDivider) const;

    const Texture* upper = nullptr;
    const Texture* lower = nullptr;
    const Texture* divider = nullptr;
    const Texture* close = nullptr;            ///< the close button, normal
    const Texture* closeHighlighted = nullptr; ///< the close button under the mouse
};

} // namespace zq
