// The character window: the sheet's name, class, level and stat sections, and the "+" buttons' requests.
#include "windows/CharacterWindow.hpp"

#include "core/Audio.hpp"
#include "data/GameData.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/WindowStyle.hpp"

#include <algorithm>
#include <cmath>

namespace zq
{

namespace
{

// Draws the character sheet in the right-hand panel and turns clicks on its stat buttons and close
// button into a server request or a closed window. The caller passes a ready-made sheet to both
// prepare and handleMouse, so a spent point shows only once a later sheet carries the new numbers.
// Drawing and click test share the button's left edge, its size and sectionTop, so moving a
// section moves both. The one member changed here is `open`, which the close button clears.
constexpr float kPlusLeft = 587.0f;
constexpr float kPlusSize = 21.0f;

// Gives 116, 176, 236 and 296 for sections 0 to 3.
float sectionTop(int i)
{
    return 116.0f + 60.0f * static_cast<float>(i);
}

/// The colour with its alpha byte replaced by a fraction 0..1.
std::uint32_t withAlpha(std::uint32_t rgb, double alpha)
{
    // The cross-fade passes alphas from 0 to 2, so the clamp is needed to keep the result within
    // one byte. Adding 0.5 makes the truncating cast round: an alpha of 0.5 gives 128.
    const auto byte = static_cast<std::uint32_t>(static_cast<int>(255.0 * std::clamp(alpha, 0.0, 1.0) + 0.5));
    return (rgb & 0x00ffffffu) | (byte << 24);
}

void playClick(Audio& audio)
{
    audio.play("Sound/iButtonClick.wav", 1.0f);
}

} // namespace

// Colours here are laid out as alpha, blue, green, red from the top byte down, so 0xff0000ff is
// opaque red.
std::uint32_t rankColour(int statusLevel)
{
    static constexpr std::array<std::uint32_t, 6> kColours{0xfff0ff96, 0xffff7864, 0xffffb48c,
                                                           0xffffdcc8, 0xff3c96ff, 0xff1e50ff};
    if (statusLevel > 5)
    {
        return 0xff0000ff;
    }
    // Levels above 5 have already returned and negative ones are raised to 0, which keeps the
    // index inside the six entries.
    return kColours[static_cast<std::size_t>(std::max(statusLevel, 0))];
}

CharacterWindow::CharacterWindow(TextureCache& textures, const GameData& data)
    : gameData(&data), background1(textures.get("Interface/Item_Back01.jpg", false)),
      background2(textures.get("Interface/Item_Back02.jpg", false)),
      levelBox(textures.get("Interface/Level_box.jpg", false)),
      plusButton(textures.get("Interface/level_01.jpg", false)),
      plusButtonPressed(textures.get("Interface/level_02.jpg", false)),
      closeButton(textures.get("Interface/exit_01.jpg", false))
{
}

void CharacterWindow::prepare(UiCanvas& canvas, const UiMouse& mouse, const CharacterSheet& sheet, int statusLevel,
                              double timeSeconds) const
{
    if (!open)
    {
        return;
    }
    auto top = [&](float y) { return centredTextTop(canvas, y); };

    drawImage(canvas, background1, 450.0f, 0.0f, 190.0f, 256.0f, 0.0f, 0.0f, 0.7421875f, 1.0f, kWhite, 0);
    // The two pieces stack to 256 + 177 = 433, the lower edge that handleMouse tests. The texture
    // fractions are 190/256 and 177/256.
    drawImage(canvas, background2, 450.0f, 256.0f, 190.0f, 177.0f, 0.0f, 0.0f, 0.7421875f, 0.69140625f, kWhite, 0);

    drawLabel(canvas, 485.0f, top(12.0f), sheet.name, 120.0f, 1, {rankColour(statusLevel), 0xff141414, true});

    // The class line and the subtitle cross-fade with a period of 2 pi seconds.
    const double s = std::sin(timeSeconds);
    // The two alphas add up to 2, so after clamping one line is always fully opaque while the
    // other fades. With s = 0.5 the class line has 0.5 and the subtitle 1.5, drawn as 1; at s = 0
    // both are opaque on the same spot.
    const double classAlpha = 1.0 - s;
    const double subtitleAlpha = 1.0 + s;
    drawLabel(canvas, 472.0f, top(22.0f), sheet.classText, 150.0f, 1,
              {withAlpha(kWhite, classAlpha), withAlpha(0x141414, classAlpha), true});
    drawLabel(canvas, 472.0f, top(22.0f), sheet.subtitle, 150.0f, 1,
              {withAlpha(kWhite, subtitleAlpha), withAlpha(0x141414, subtitleAlpha), true});

    const TextStyle levelStyle{0xffe6e6e6, 0, false};
    drawImage(canvas, levelBox, 463.0f, 56.0f, 75.0f, 21.0f, 0.0f, 0.0f, 0.5859375f, 0.65625f, kWhite, 1);
    drawLabel(canvas, 463.0f, top(66.0f), sheet.levelText, 75.0f, 1, levelStyle);
    if (sheet.resetText)
    {
        // Starting at the right end of the art with a negative width mirrors the level box.
        drawImage(canvas, levelBox, 552.0f, 56.0f, 75.0f, 21.0f, 0.5859375f, 0.0f, -0.5859375f, 0.65625f, kWhite, 1);
        drawLabel(canvas, 552.0f, top(66.0f), *sheet.resetText, 75.0f, 1, levelStyle);
    }
    if (sheet.pointsText)
    {
        drawLabel(canvas, 545.0f, top(49.0f), *sheet.pointsText, 80.0f, 1, {0xff000000, 0xffc86e1e, false});
    }

    drawLabel(canvas, 470.0f, top(85.0f), sheet.infoLine1, 0.0f, 0, {kWhite, 0x80000000, false});
    drawLabel(canvas, 470.0f, top(100.0f), sheet.infoLine2, 142.0f, 0, {0xffff9664, 0x80000000, false});

    for (int i = 0; i < 4; ++i)
    {
        const float y = sectionTop(i);
        const CharacterSheet::Stat& stat = sheet.stats[static_cast<std::size_t>(i)];
        drawImage(canvas, levelBox, 463.0f, y, 75.0f, 21.0f, 0.0f, 0.0f, 0.5859375f, 0.65625f, kWhite, 1);
        if (sheet.pointsText)
        {
            // The pressed art counts both edges, unlike the click test.
            const bool pressed = mouse.held && mouse.x >= kPlusLeft && mouse.x <= kPlusLeft + kPlusSize &&
                                 mouse.y >= y && mouse.y <= y + kPlusSize;
            drawImage(canvas, pressed ? plusButtonPressed : plusButton, kPlusLeft, y, kPlusSize, kPlusSize, 0.0f, 0.0f,
                      0.75f, 0.75f, kWhite, 1);
        }
        drawLabel(canvas, 463.0f, top(y + 10.0f), stat.label, 75.0f, 1, {0xff67bfdf, 0, false});
        // Lines sit 31 and 46 below the section's top. The loop sets no limit, and a third line
        // would land at 61, already past the next section's top at 60.
        float lineY = y + 31.0f;
        for (const CharacterSheet::Line& line : stat.lines)
        {
            drawLabel(canvas, 470.0f, top(lineY), line.text, 142.0f, 0,
                      {line.highlighted ? 0xffff9664 : kWhite, 0x80000000, false});
            lineY += 15.0f;
        }
    }

    drawCloseButton(canvas, closeButton, 475.0f, 395.0f, kWhite);
    if (mouse.x >= 475.0f && mouse.x < 499.0f && mouse.y >= 395.0f && mouse.y < 419.0f)
    {
        drawHoverText(canvas, 475.0f, 382.0f, gameData->text(222));
    }
}

// A handled click is cleared from the mouse, while a click elsewhere on the panel stays set and is
// reported only through the return value.
bool CharacterWindow::handleMouse(UiMouse& mouse, const CharacterSheet& sheet, ServerSession& session, Audio& audio)
{
    if (!open)
    {
        return false;
    }
    // Taken before the buttons are handled, so the frame that closes the window still returns true
    // and the closing click is kept from the world.
    const bool over = mouse.x >= 450.0f && mouse.x < 640.0f && mouse.y >= 0.0f && mouse.y < 433.0f;
    if (sheet.pointsText)
    {
        for (int i = 0; i < 4; ++i)
        {
            // The click rows start one unit above the art.
            const float y = sectionTop(i) - 1.0f;
            // For section 0 the row runs from 115 up to but not including 139. Rows are 60 apart,
            // so one click can match only one of them.
            if (mouse.clicked && mouse.x >= kPlusLeft && mouse.x < kPlusLeft + kPlusSize && mouse.y >= y &&
                mouse.y < y + 24.0f)
            {
                mouse.clicked = false;
                // The loop index doubles as the stat index of the request, so the sheet's stats
                // must keep the server's order.
                session.addStatPoint(static_cast<std::uint8_t>(i));
                playClick(audio);
            }
        }
    }
    // The same 24 by 24 square triggers the hover text in prepare; change both together.
    if (mouse.clicked && mouse.x >= 475.0f && mouse.x < 499.0f && mouse.y >= 395.0f && mouse.y < 419.0f)
    {
        mouse.clicked = false;
        open = false;
        playClick(audio);
        audio.play("Sound/iCreateWindow.wav", 1.0f);
    }
    return over;
}

} // namespace zq
