// The menu box: buttons, highlight and click.
#include "ui/MenuBox.hpp"

#include "data/GameData.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiMouse.hpp"

#include <utility>

namespace zq
{

namespace
{

constexpr float kMenuItemLeft = 260.0f;
constexpr float kMenuItemWidth = 120.0f;
constexpr float kMenuItemHeight = 22.0f;
// The backing the buttons stand on reaches this far past them on every side.
constexpr float kBackingMargin = 10.0f;
constexpr std::uint32_t kBackingColour = 0xff7f7f7f;

float buttonTop(std::size_t index)
{
    return 60.0f + 30.0f * static_cast<float>(index);
}

bool overButton(const UiMouse& mouse, float top)
{
    return mouse.x >= kMenuItemLeft && mouse.x < kMenuItemLeft + kMenuItemWidth && mouse.y >= top &&
           mouse.y < top + kMenuItemHeight;
}

} // namespace

MenuBox::MenuBox(TextureCache& textures, std::vector<int> textIds)
    : background(textures.get("Interface/Message_box.jpg", false)), items(std::move(textIds))
{
}

void MenuBox::draw(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData) const
{
    if (!visible || items.empty())
    {
        return;
    }
    // One backing under the whole column: what lies under the menu does not show between its buttons.
    const float backingTop = buttonTop(0) - kBackingMargin;
    const float backingBottom = buttonTop(items.size() - 1) + kMenuItemHeight + kBackingMargin;
    UiRect whole{0.0f, 0.0f, 213.0f, 64.0f};
    canvas.drawImage(background, kMenuItemLeft - kBackingMargin, backingTop, kMenuItemWidth + 2.0f * kBackingMargin,
                     backingBottom - backingTop, kBackingColour, whole, 1);
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const float top = buttonTop(i);
        UiRect source{0.0f, 0.0f, 213.0f, 64.0f};
        canvas.drawImage(background, kMenuItemLeft, top, kMenuItemWidth, kMenuItemHeight, 0xffffffff, source, 1);
        if (overButton(mouse, top))
        {
            UiRect again{0.0f, 0.0f, 213.0f, 64.0f};
            canvas.drawImage(background, kMenuItemLeft, top, kMenuItemWidth, kMenuItemHeight, 0xff6699cc, again, 2);
        }
        const std::string& label = gameData.text(items[i]);
        canvas.drawText(320.0f - canvas.textWidth(label) / 2.0f, top + 5.0f, label, 0xffffffff);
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
        if (overButton(mouse, buttonTop(i)))
        {
            mouse.clicked = false;
            return items[i];
        }
    }
    return -1;
}

} // namespace zq
