// The game menu opened with Escape: a column of buttons labelled with game texts.
#pragma once

#include <vector>

namespace zq
{

class GameData;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// Owned by value by the scenes, which set `visible` and act on the text id of the clicked button.
class MenuBox
{
public:
    MenuBox(TextureCache& textures, std::vector<int> textIds);

    static constexpr float kMinButtonWidth = 120.0f;

    /// Button i is 22 high at y 60 + 30 i, centred on x 320, labelled with game text items[i]; the column stands on
    /// one backing 10 units wider on every side, which hides what lies under the menu. The buttons are 120 wide, or
    /// as wide as the widest label with its margins: drawing sets `buttonWidth`.
    void draw(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData);
    /// The text id of the button under this frame's click, which it then clears; -1 (click left alone) when no
    /// button is hit. The buttons are as wide as last drawn. It does not look at `visible`: the scenes ask only while
    /// the menu is shown, which they draw first.
    int clickedItem(UiMouse& mouse) const;

    const Texture* background = nullptr;
    std::vector<int> items;
    bool visible = false;
    float buttonWidth = kMinButtonWidth;
};

} // namespace zq
