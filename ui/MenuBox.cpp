// The menu box: buttons, highlight and click.
#include "ui/MenuBox.hpp"

#include "core/Constants.hpp"
#include "data/GameData.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiMouse.hpp"

#include <algorithm>
#include <utility>

namespace zq
{

namespace
{

constexpr float kMenuCentre = 320.0f;
constexpr float kMenuItemHeight = 22.0f;
// The backing the buttons stand on reaches this far past them on every side.
constexpr float kBackingMargin = 10.0f;
constexpr std::uint32_t kBackingColour = 0xff7f7f7f;

float buttonTop(std::size_t index)
{
    return 60.0f + 30.0f * static_cast<float>(index);
}

bool overButton(const UiMouse& mouse, float top, float width)
{
    const float left = kMenuCentre - width / 2.0f;
    return mouse.x >= left && mouse.x < left + width && mouse.y >= top && mouse.y < top + kMenuItemHeight;
}

} // namespace

MenuBox::MenuBox(TextureCache& textures, std::vector<int> textIds)
    : background(textures.get("Interface/Message_box.jpg", false)), items(std::move(textIds))
{
}

void MenuBox::draw(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData)
{
    if (!visible || items.empty())
    {
        return;
    }
    // The buttons widen, about the middle, to the widest label: the text's size is its own, not the window's, so a
    // label that fits at one window size may not at a smaller one.
    buttonWidth = kMinButtonWidth;
    for (const int id : items)
    {
        buttonWidth = std::max(buttonWidth, canvas.textWidth(gameData.text(id)) + 2.0f * constants::kMenuLabelMargin);
    }
    const float left = kMenuCentre - buttonWidth / 2.0f;
    // One backing under the whole column: what lies under the menu does not show between its buttons.
    const float backingTop = buttonTop(0) - kBackingMargin;
    const float backingBottom = buttonTop(items.size() - 1) + kMenuItemHeight + kBackingMargin;
    UiRect whole{0.0f, 0.0f, 213.0f, 64.0f};
    canvas.drawImage(background, left - kBackingMargin, backingTop, buttonWidth + 2.0f * kBackingMargin,
                     backingBottom - backingTop, kBackingColour, whole, 1);
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const float top = buttonTop(i);
        UiRect source{0.0f, 0.0f, 213.0f, 64.0f};
        canvas.drawImage(background, left, top, buttonWidth, kMenuItemHeight, 0xffffffff, source, 1);
        if (overButton(mouse, top, buttonWidth))
        {
            UiRect again{0.0f, 0.0f, 213.0f, 64.0f};
            canvas.drawImage(background, left, top, buttonWidth, kMenuItemHeight, 0xff6699cc, again, 2);
        }
        const std::string& label = gameData.text(items[i]);
        canvas.drawText(kMenuCentre - canvas.textWidth(label) / 2.0f, top + 5.0f, label, 0xffffffff);
    }
}

int MenuBox::clickedItem(UiMouse& mouse) const
{
    if (!mouse.clicked)
    {
        return -1;
    }
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (overButton(mouse, buttonTop(i), buttonWidth))
        {
            mouse.clicked = false;
            return items[i];
        }
    }
    return -1;
}

} // namespace zq
