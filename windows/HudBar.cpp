// The HUD bar's pictures, buttons and values.
#include "windows/HudBar.hpp"

#include "core/Audio.hpp"
#include "data/GameData.hpp"
#include "data/TextFormat.hpp"
#include "data/TextIds.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/HudOverlays.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "windows/WindowStyle.hpp"

#include <string_view>

namespace zq
{

namespace
{

// Draws the strip along the bottom of the screen and turns clicks on its four buttons into ids.
// The constructor fills one texture array in the order of this path list, and both the Picture
// indices and the button table look pictures up by that order. A single table of button rectangles
// serves the click test, the hover hints and the pressed pictures, so the three agree. The flags
// for lit buttons, the large map and the side window are read when drawing and are not changed by
// it; click reports an id and leaves lighting the button to its caller.
constexpr std::array<std::string_view, HudBar::kTextureCount> kHudTexturePaths{
    "Interface/Menu01_new.jpg",     "Interface/Menu02.jpg",         "Interface/Menu03_new.jpg",
    "Interface/Menu04.tga",         "Interface/Menu_Red.jpg",       "Interface/Menu_Green.jpg",
    "Interface/Menu_Blue.jpg",      "Interface/Menu03_new_AG.jpg",  "Interface/Menu_Party.jpg",
    "Interface/Menu_Character.jpg", "Interface/Menu_Inventory.jpg", "Interface/Guild.jpg",
    "Interface/FontTest.tga",
};

// An unscoped enum, so that its values index the texture array directly. Each value must match the
// position of its path in the list; positions 8 to 11 are absent because the button table carries
// them.
enum Picture : std::size_t
{
    LeftBar = 0,
    MiddleBar = 1,
    RightBar = 2,
    SidePiece = 3,
    LifeOrb = 4,
    TintedLifeOrb = 5,
    ManaOrb = 6,
    AgGauge = 7,
    Digits = 12,
};

// The rectangle is both the area that reacts to the mouse and the place where the pressed picture
// is drawn. du and dv are the shares of the texture's width and height that are shown in it.
struct MenuButton
{
    int id;
    float x;
    float y;
    float w;
    float h;
    int hintText;
    float hintY;
    std::size_t picture;
    float du;
    float dv;
};

// The ids double as indices into lit, so they must stay within 1 to 4. Each hint stands 15 units
// above its button, as in 452 - 437 and 459 - 444.
constexpr std::array<MenuButton, 4> kButtons{{
    {1, 348.0f, 452.0f, 24.0f, 24.0f, 361, 437.0f, 8, 0.75f, 0.75f},
    {2, 379.0f, 452.0f, 24.0f, 24.0f, 362, 437.0f, 9, 0.75f, 0.75f},
    {3, 410.0f, 452.0f, 24.0f, 24.0f, 363, 437.0f, 10, 0.75f, 0.75f},
    {4, 582.0f, 459.0f, 52.0f, 18.0f, 364, 444.0f, 11, 0.8125f, 0.5625f},
}};

constexpr std::uint32_t kValueColour = 0xffbff2ff;

// The left and top edges count and the right and bottom ones do not: the first button takes x from
// 348 up to, but not including, 372.
bool onButton(const MenuButton& button, float x, float y)
{
    return button.x <= x && x < button.x + button.w && button.y <= y && y < button.y + button.h;
}

// The number helpers are handed signed values; amounts up to 2147483647 pass through unchanged.
int asInt(std::uint32_t value)
{
    return static_cast<int>(value);
}

} // namespace

// The array keeps plain pointers to what the cache returns, so those textures must stay alive as
// long as the bar draws.
HudBar::HudBar(TextureCache& textureCache)
{
    for (std::size_t i = 0; i < kHudTexturePaths.size(); ++i)
    {
        textures[i] = textureCache.get(kHudTexturePaths[i], false);
    }
}

// Id 0 is refused because click uses it for "no button"; ids outside 1 to 4 are ignored, which
// keeps the index inside lit.
void HudBar::setButtonLit(int id, bool on)
{
    if (id >= 1 && id < static_cast<int>(lit.size()))
    {
        lit[static_cast<std::size_t>(id)] = on;
    }
}

int HudBar::click(UiMouse& mouse, Audio& audio)
{
    if (!mouse.clicked)
    {
        return 0;
    }
    for (const MenuButton& button : kButtons)
    {
        if (onButton(button, mouse.x, mouse.y))
        {
            // Taking the click here keeps code that looks at the same mouse state later from
            // acting on it again.
            mouse.clicked = false;
            audio.play("Sound/iButtonClick.wav", 1.0f);
            audio.play("Sound/iCreateWindow.wav", 1.0f);
            return button.id;
        }
    }
    return 0;
}

void HudBar::prepareFrame(UiCanvas& canvas)
{
    // A lit button counts as an open window here, so one lit flag is enough to leave out the right
    // side piece.
    const bool covered = sideWindowOpen || lit[1] || lit[2] || lit[3] || lit[4];
    if (!largeMapShown)
    {
        drawImage(canvas, textures[SidePiece], 0.0f, 387.0f, 108.0f, 45.0f, 0.0f, 0.0f, 0.84375f, 0.703125f, kWhite, 1);
    }
    if (!covered)
    {
        // The same picture mirrored: sampling starts at 0.84375 and runs backwards by that width.
        // It ends at 532 + 108 = 640, the right edge of the screen.
        drawImage(canvas, textures[SidePiece], 532.0f, 387.0f, 108.0f, 45.0f, 0.84375f, 0.0f, -0.84375f, 0.703125f,
                  kWhite, 1);
    }
    // The three parts join without a gap, 256 + 128 + 256 = 640 units, and each shows the upper
    // three quarters of its texture.
    drawImage(canvas, textures[LeftBar], 0.0f, 432.0f, 256.0f, 48.0f, 0.0f, 0.0f, 1.0f, 0.75f, kWhite, 0);
    drawImage(canvas, textures[MiddleBar], 256.0f, 432.0f, 128.0f, 48.0f, 0.0f, 0.0f, 1.0f, 0.75f, kWhite, 0);
    drawImage(canvas, textures[RightBar], 384.0f, 432.0f, 256.0f, 48.0f, 0.0f, 0.0f, 1.0f, 0.75f, kWhite, 0);
}

void HudBar::prepareValues(UiCanvas& canvas, const GameData& data, const HudValues& values, Vec2 mouse)
{
    const float mx = mouse.x;
    const float my = mouse.y;

    if (!values.chatLineOpen)
    {
        const ExperienceFill fill =
            experienceBarFill(values.level, values.experience, values.nextExperience, values.experienceScale);
        // A full bar is 198 units wide and ends at 419, the limit the hover test below uses; a
        // fraction of 0.5 draws 99 units.
        canvas.fillRect(221.0f, 439.0f, fill.fraction * 198.0f, 4.0f, 0xff57cceb);
        drawDigits(canvas, textures[Digits], 425.0f, 434.0f, fill.segments, 9.0f, 10.0f, 0xff99cfe8);
        if (221.0f <= mx && mx <= 419.0f && 439.0f <= my && my <= 443.0f)
        {
            drawHoverText(
                canvas, 223.0f, 424.0f,
                formatNumbers(data.text(kTextExperience), {asInt(values.experience), asInt(values.nextExperience)}));
        }
    }

    // The tint changes just the orb's picture; the fill still follows life against its maximum.
    drawOrbFill(canvas, textures[values.lifeTinted ? TintedLifeOrb : LifeOrb], 97.0f, asInt(values.life),
                asInt(values.maxLife));
    if (97.0f <= mx && mx < 150.0f && 432.0f <= my && my < 480.0f)
    {
        drawHoverText(canvas, 103.0f, 419.0f,
                      formatNumbers(data.text(358), {asInt(values.life), asInt(values.maxLife)}));
    }
    drawOrbFill(canvas, textures[ManaOrb], 489.0f, asInt(values.mana), asInt(values.maxMana));
    if (489.0f <= mx && mx < 542.0f && 432.0f <= my && my < 480.0f)
    {
        drawHoverText(canvas, 495.0f, 419.0f,
                      formatNumbers(data.text(359), {asInt(values.mana), asInt(values.maxMana)}));
    }

    for (const MenuButton& button : kButtons)
    {
        if (onButton(button, mx, my))
        {
            drawHoverText(canvas, button.x, button.hintY, formatNumbers(data.text(button.hintText), {}));
        }
        // Tested apart from the hover, so a pressed button keeps its picture when the mouse is
        // elsewhere.
        if (lit[static_cast<std::size_t>(button.id)])
        {
            drawImage(canvas, textures[button.picture], button.x, button.y, button.w, button.h, 0.0f, 0.0f, button.du,
                      button.dv, kWhite, 0);
        }
    }

    drawDigits(canvas, textures[Digits], 24.0f, 462.0f, values.heroX, 8.0f, 9.0f, 0xff999999);
    drawDigits(canvas, textures[Digits], 48.0f, 462.0f, values.heroY, 8.0f, 9.0f, 0xff999999);
    drawDigits(canvas, textures[Digits], 100.0f, 467.0f, asInt(values.life), 9.0f, 10.0f, kValueColour);
    drawDigits(canvas, textures[Digits], 520.0f, 467.0f, asInt(values.mana), 9.0f, 10.0f, kValueColour);

    // The gauge empties from the top.
    const float empty = emptyFraction(values.ag, values.maxAg) * 36.0f;
    // An empty share of 0.25 gives 9 units: the picture then starts at y 447, is 27 high and is
    // sampled from 9/64 down. Position and sampling move together, so the remaining part stays in
    // place instead of being squeezed. A wholly empty gauge draws nothing.
    if (empty < 36.0f)
    {
        drawImage(canvas, textures[AgGauge], 551.0f, 438.0f + empty, 15.0f, 36.0f - empty, 0.0f, empty / 64.0f, 0.9375f,
                  (36.0f - empty) / 64.0f, kValueColour, 0);
    }
    drawDigits(canvas, textures[Digits], 571.0f, 467.0f, asInt(values.ag), 9.0f, 10.0f, kValueColour);
    if (551.0f <= mx && mx < 566.0f && 436.0f < my && my < 473.0f)
    {
        drawHoverText(canvas, 546.0f, 419.0f, formatNumbers(data.text(214), {asInt(values.ag), asInt(values.maxAg)}));
    }
}

} // namespace zq
