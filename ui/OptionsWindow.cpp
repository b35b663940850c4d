// The options window: its pages of rows, their drawing and their clicks.
#include "ui/OptionsWindow.hpp"

#include "core/Audio.hpp"
#include "core/FrameRate.hpp"
#include "core/Settings.hpp"
#include "data/GameData.hpp"
#include "data/TextIds.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "ui/UiStyle.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace zq
{

namespace
{

using Row = OptionsWindow::Row;

// Rows share one column from x 260 to 380. Row n starts at y 60 + 29n and is 22 tall, which leaves
// a gap of 7 where a click hits no row.
constexpr float kLeft = 260.0f;
constexpr float kWidth = 120.0f;
// Besides being the row height, this is the side of the square arrow areas at both ends of a
// stepper row.
constexpr float kHeight = 22.0f;
constexpr float kFirstRow = 60.0f;
constexpr float kRowStep = 29.0f;
using uistyle::kWhite;
constexpr std::uint32_t kTitleColor = 0xff6699cc;
constexpr std::uint32_t kSelectedColor = 0xff00ffff;
using uistyle::kClick;

// Codes go into the settings, names onto the row. Both arrays share the index from languageIndex,
// so they must keep the same order, and the limits 0 and 2 used below must follow their length.
constexpr std::array<std::string_view, 3> kLanguageCodes{"Eng", "Spn", "Por"};
constexpr std::array<std::string_view, 3> kLanguageNames{"English", "Spanish", "Portuguese"};

struct Resolution
{
    int width;
    int height;
};
// A resolution row carries its index into this table as its value, and the click handler reads the
// size back from here.
constexpr std::array<Resolution, 8> kResolutions{
    {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}}};

// Index into Settings::antilag of the performance switches 10..18 (texts 927..935).
constexpr std::array<int, 9> kAntilagOfSwitch{1, 2, 3, 4, 5, 6, 0, 8, 7};

// Both limits are inclusive: the size row drops its arrow on reaching one, and the click handler
// clamps to the same pair.
constexpr int kMinFontHeight = 8;
constexpr int kMaxFontHeight = 25;
constexpr int kResetFontHeight = 13;

const char* onOff(bool on)
{
    return on ? "On" : "Off";
}

// The frame-rate choices of the current vertical-sync state, and the index of the current one (0: none).
struct FrameRateChoices
{
    std::vector<std::int32_t> rates;
    // Counts from one: index i above 0 stands for rates[i - 1], while 0 stands for no chosen rate,
    // shown as Auto or Unlimited.
    int index = 0;
};

// Used both to label the frame-rate row and to carry out a step on it. The two agree because they
// pass the same settings and refresh rate, so a row's value still fits the list when its click is
// handled.
FrameRateChoices frameRateChoices(const Settings& settings, float refreshRate)
{
    FrameRateChoices choices;
    if (settings.vsync)
    {
        choices.rates = refreshDivisorRates(refreshRate);
        // Interval 1 becomes index 0, and interval 2 becomes index 1, the first entry of the list.
        choices.index = syncIntervalFor(settings.frameRate, refreshRate) - 1;
    }
    else
    {
        const auto& caps = frameCapChoices();
        choices.rates.assign(caps.begin(), caps.end());
        choices.index = nearestFrameCapIndex(settings.frameRate);
    }
    // The upper bound is the size itself, not size - 1, because index 0 takes no entry of the
    // list. With an empty list the result is 0, so a reader that checks for 0 first stays in
    // range.
    choices.index = std::clamp(choices.index, 0, static_cast<int>(choices.rates.size()));
    return choices;
}

// Maps a switch row's value to its flag: 0..2 are the lent scene switches, 10..18 go through
// kAntilagOfSwitch. Value 16, for example, looks up entry 6, which is 0, and so reads antilag[0].
// Values outside both ranges, and scene switches without a pointer, read as off.
bool switchValue(const Settings& settings, const bool* sceneSwitches, int value)
{
    if (value >= 0 && value <= 2)
    {
        return sceneSwitches != nullptr && sceneSwitches[value];
    }
    if (value >= 10 && value <= 18)
    {
        return settings.antilag[static_cast<std::size_t>(kAntilagOfSwitch[static_cast<std::size_t>(value - 10)])];
    }
    return false;
}

// For a row with a text id the label is a suffix, so a switch reads as its game text followed by
// ": On". A negative id must not reach the text lookup.
std::string rowText(const GameData& gameData, const Row& row)
{
    return row.textId >= 0 ? gameData.text(row.textId) + row.label : row.label;
}

// Takes the art from 0 to 0.83203125 of its width and over its full height, then stretches that
// part to the requested width and the common row height.
void drawButtonArt(UiCanvas& canvas, const Texture* art, float x, float y, float w, std::uint32_t color, int blend)
{
    drawImage(canvas, art, x, y, w, kHeight, 0.0f, 0.0f, 0.83203125f, 1.0f, color, blend);
}

// Hovering adds a second, tinted pass of the same art with blend mode 2 over the plain one, so it
// must come after the first and before the label.
void drawOptionsButton(UiCanvas& canvas, const UiMouse& mouse, const Texture* art, float x, float y, float w)
{
    drawButtonArt(canvas, art, x, y, w, kWhite, 0);
    if (mouse.inside(x, y, w, kHeight))
    {
        drawButtonArt(canvas, art, x, y, w, kTitleColor, 2);
    }
}

// The text is placed around the middle of the row: for a row at y 60 it is centred on y 71.
void drawRowLabel(UiCanvas& canvas, std::string_view text, float x, float y, float w, std::uint32_t color)
{
    drawLabel(canvas, x, centredTextTop(canvas, y + kHeight / 2.0f), text, w, 1, TextStyle{color, 0, false});
}

// Turns the mouse position into -1, 1 or 0 using the squares where draw puts the arrows, x 260 to
// 282 and 358 to 380. A direction without its flag yields 0, so an arrow that is not drawn cannot
// be clicked.
int stepOf(const Row& row, const UiMouse& mouse)
{
    if (row.canDecrease && mouse.inside(kLeft, row.y, kHeight, kHeight))
    {
        return -1;
    }
    if (row.canIncrease && mouse.inside(kLeft + kWidth - kHeight, row.y, kHeight, kHeight))
    {
        return 1;
    }
    return 0;
}

// The zone of the gauge under the mouse: 0..8, or -1. Zones are 7 units apart while the cells are drawn 8
// apart, so the ninth drawn cell takes no click; where two zones touch the lower one wins.
int volumeZone(const UiMouse& mouse, float rowY)
{
    // Coordinates are floored to whole units first, so the inclusive bounds below accept exactly
    // six heights, 9 to 14 under the top of the row.
    const float dy = std::floor(mouse.y) - rowY;
    const float dx = std::floor(mouse.x) - kLeft;
    if (dy < 9.0f || dy > 14.0f)
    {
        return -1;
    }
    for (int i = 0; i < 9; ++i)
    {
        // Zone i spans 41 + 7i to 48 + 7i, both ends included. An offset of 48 fits zones 0 and 1,
        // and the ascending loop returns 0. The last zone ends at offset 104.
        const auto low = static_cast<float>(41 + 7 * i);
        if (dx >= low && dx <= low + 7.0f)
        {
            return i;
        }
    }
    return -1;
}

} // namespace

// The window keeps plain pointers to the art, which must stay valid as long as it draws. The font
// source is merely stored here; it is called when the font page is first opened by its link.
OptionsWindow::OptionsWindow(TextureCache& textures)
    : button(textures.get("Interface/Message_box.jpg", false)), arrow(textures.get("Interface/back1.jpg", false)),
      arrowLit(textures.get("Interface/back2.jpg", false)), arrowPressed(textures.get("Interface/back3.jpg", false)),
      listFontFamilies(installedFontFamilies)
{
}

// Returns to the main page whichever page was showing last. The font list survives, so reopening
// does not gather the families again.
void OptionsWindow::open()
{
    visible = true;
    page = 0;
}

// The single source of layout for draw and handleClick. Since both take positions from here, a row
// is clicked where it is drawn, provided they get the same settings, switches and refresh rate.
std::vector<Row> OptionsWindow::rows(const Settings& settings, const bool* sceneSwitches, float refreshRate) const
{
    std::vector<Row> out;
    // Appends a row and returns a pointer to it so that the caller can set its flags. The next add
    // may reallocate the vector, so the pointer must be used before that.
    const auto add = [&out](Row::Kind kind, int textId, std::string label = {}, int value = 0)
    {
        Row row;
        row.kind = kind;
        // The position comes from the number of rows already present: the fourth row lands at 60 +
        // 3 * 29 = 147. Leaving out a row moves up those after it.
        row.y = kFirstRow + kRowStep * static_cast<float>(out.size());
        row.textId = textId;
        row.label = std::move(label);
        row.value = value;
        out.push_back(std::move(row));
        return &out.back();
    };
    const auto addSwitch = [&](int textId, int value)
    { add(Row::Kind::Switch, textId, std::string(": ") + onOff(switchValue(settings, sceneSwitches, value)), value); };

    switch (page)
    {
    case 0:
        add(Row::Kind::Title, kMenuOptions); // the menu item that opens it
        // A link's value is the page it opens, and must match a case of this switch.
        add(Row::Kind::Link, 919, {}, 1);
        add(Row::Kind::Link, 926, {}, 2);
        add(Row::Kind::Link, 920, {}, 3);
        add(Row::Kind::Link, 921, {}, 4);
        add(Row::Kind::Close, 388);
        break;
    case 1:
    {
        add(Row::Kind::Title, 919);
        // Indexes the three-entry name table directly, so it has to lie in 0..2.
        const int language = languageIndex(settings.language);
        Row* stepper = add(Row::Kind::Language, -1, std::string(kLanguageNames[static_cast<std::size_t>(language)]));
        stepper->canDecrease = language > 0;
        stepper->canIncrease = language < 2;
        addSwitch(936, 0);
        addSwitch(386, 1);
        addSwitch(387, 2);
        // Value 0 selects the sound volume and 1 the music volume, in drawing as well as in
        // clicks.
        add(Row::Kind::Volume, 922, {}, 0);
        add(Row::Kind::Volume, 923, {}, 1);
        add(Row::Kind::Music, -1);
        add(Row::Kind::Back, 925);
        break;
    }
    case 2:
        add(Row::Kind::Title, 926);
        for (int i = 0; i < 9; ++i)
        {
            // Text and value advance together: i = 7 gives text 934 and value 17, which the table
            // maps to antilag[8].
            addSwitch(927 + i, 10 + i);
        }
        add(Row::Kind::Back, 925);
        break;
    case 3:
    {
        add(Row::Kind::Title, 920);
        add(Row::Kind::FullScreen, -1, settings.window.fullscreen ? "FullScreen" : "Windowed");
        // Borderless is offered in windowed mode only. Going full screen removes the row and moves
        // VSync from y 147 to 118.
        if (!settings.window.fullscreen)
        {
            add(Row::Kind::Borderless, -1, std::string("Borderless: ") + onOff(settings.window.borderless));
        }
        add(Row::Kind::VSync, -1, std::string("VSync: ") + onOff(settings.vsync));
        const FrameRateChoices choices = frameRateChoices(settings, refreshRate);
        // Index 0 has to be handled before the list is read, as it would otherwise ask for entry
        // -1.
        std::string choice = choices.index == 0
                                 ? std::string(settings.vsync ? "Auto" : "Unlimited")
                                 : std::to_string(choices.rates[static_cast<std::size_t>(choices.index - 1)]) + " Hz";
        Row* rate = add(Row::Kind::FrameRate, -1, "Frame rate: " + choice, choices.index);
        rate->canDecrease = choices.index > 0;
        // Index may equal the list size, which stands for the last rate, so the comparison is with
        // the size itself.
        rate->canIncrease = choices.index < static_cast<int>(choices.rates.size());
        for (std::size_t i = 0; i < kResolutions.size(); ++i)
        {
            const Resolution& r = kResolutions[i];
            Row* row = add(Row::Kind::Resolution, -1, std::to_string(r.width) + " x " + std::to_string(r.height),
                           static_cast<int>(i));
            // Needs an exact match of both sizes, so a window size that is not in the table
            // highlights no row.
            row->selected = r.width == settings.window.width && r.height == settings.window.height;
        }
        add(Row::Kind::Back, 925);
        break;
    }
    // The font page is link target 4, but any page number outside 0..3 ends up here too.
    default:
    {
        add(Row::Kind::Title, 921);
        const auto found = std::find(fontFamilies.begin(), fontFamilies.end(), settings.fontName);
        // A font name missing from the list, or a list not yet filled, gives -1. Both arrows then
        // stay off and the row just shows the name.
        const int index = found == fontFamilies.end() ? -1 : static_cast<int>(found - fontFamilies.begin());
        Row* family = add(Row::Kind::FontFamily, -1, settings.fontName, index);
        family->canDecrease = index > 0;
        family->canIncrease = index >= 0 && index + 1 < static_cast<int>(fontFamilies.size());
        add(Row::Kind::Bold, -1, std::string("Bold: ") + onOff(settings.fontBold));
        add(Row::Kind::Italic, -1, std::string("Italic: ") + onOff(settings.fontItalic));
        Row* size = add(Row::Kind::FontSize, -1, std::to_string(settings.fontHeight));
        size->canDecrease = settings.fontHeight > kMinFontHeight;
        size->canIncrease = settings.fontHeight < kMaxFontHeight;
        add(Row::Kind::ResetFont, 924);
        add(Row::Kind::Back, 925);
        break;
    }
    }
    return out;
}

// Changes nothing in the window. The audio object is asked only whether music is on, as that state
// is not read from the settings.
void OptionsWindow::draw(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData, const Settings& settings,
                         Audio& audio, const bool* sceneSwitches, float refreshRate) const
{
    if (!visible)
    {
        return;
    }
    for (const Row& row : rows(settings, sceneSwitches, refreshRate))
    {
        const std::string text = rowText(gameData, row);
        switch (row.kind)
        {
        case Row::Kind::Title:
            drawButtonArt(canvas, button, kLeft, row.y, kWidth, kTitleColor, 0);
            drawRowLabel(canvas, text, kLeft, row.y, kWidth, kTitleColor);
            break;
        case Row::Kind::Language:
        case Row::Kind::FrameRate:
        case Row::Kind::FontFamily:
        case Row::Kind::FontSize:
        {
            drawButtonArt(canvas, button, kLeft, row.y, kWidth, kWhite, 0);
            drawRowLabel(canvas, text, kLeft, row.y, kWidth, kWhite);
            // Picks the art for an arrow whose square starts at x: plain when the mouse is
            // elsewhere, otherwise pressed or lit depending on whether the button is held.
            const auto arrowArt = [&](float x)
            {
                if (!mouse.inside(x, row.y, kHeight, kHeight))
                {
                    return arrow;
                }
                return mouse.held ? arrowPressed : arrowLit;
            };
            if (row.canDecrease)
            {
                UiRect source{};
                canvas.drawImage(arrowArt(kLeft), kLeft, row.y, kHeight, kHeight, kWhite, source, 1);
            }
            if (row.canIncrease)
            {
                const float x = kLeft + kWidth - kHeight;
                const Texture* art = arrowArt(x);
                // The same art mirrored: the source runs from the nominal width back to 0.
                const float w = art == nullptr ? 0.0f : static_cast<float>(art->width / std::max(art->scale, 1));
                // The nominal size is the texture size divided by its scale. A scale below 1
                // counts as 1, which avoids dividing by zero, and missing art gives a size of 0.
                const float h = art == nullptr ? 0.0f : static_cast<float>(art->height / std::max(art->scale, 1));
                UiRect source{w, 0.0f, -w, h};
                canvas.drawImage(art, x, row.y, kHeight, kHeight, kWhite, source, 1);
            }
            break;
        }
        case Row::Kind::Volume:
        {
            drawOptionsButton(canvas, mouse, button, kLeft, row.y, kWidth);
            // The label gets 40 units, from 260 to 300, and ends where the gauge frame begins.
            drawRowLabel(canvas, text + ":", kLeft, row.y, 40.0f, kWhite);
            canvas.fillRect(300.0f, row.y + 7.0f, 74.0f, 8.0f, 0xff333333);
            // The inner area of 72 by 6 leaves a border of 1 around it and holds nine cells of 8.
            canvas.fillRect(301.0f, row.y + 8.0f, 72.0f, 6.0f, 0xff000000);
            const int volume = row.value == 0 ? settings.soundVolume : settings.musicVolume;
            // Rounds 0..100 to a number of lit cells: 50 gives 500 / 100 = 5, 5 gives 95 / 100 = 0
            // and 6 gives 104 / 100 = 1.
            const int level = (volume * 9 + 50) / 100;
            for (int i = 0; i < 9; ++i)
            {
                canvas.fillRect(301.0f + 8.0f * static_cast<float>(i), row.y + 8.0f, 8.0f, 6.0f,
                                i < level ? kWhite : 0xff000000);
            }
            break;
        }
        case Row::Kind::Music:
            // This button is 60 wide and starts at 290, which keeps it centred on x 320 like the
            // wider rows. The click handler repeats these numbers, so change both together.
            drawOptionsButton(canvas, mouse, button, 290.0f, row.y, 60.0f);
            if (audio.musicEnabled())
            {
                canvas.fillRect(314.5f, row.y + 5.5f, 11.0f, 11.0f, 0xff0000ff);
            }
            else
            {
                // Music on shows a square, music off a triangle pointing right. The last corner is
                // given twice so that the four-cornered quad collapses into a triangle.
                const std::array<Vec2, 4> corners{Vec2{314.5f, row.y + 5.5f}, Vec2{325.5f, row.y + 11.0f},
                                                  Vec2{314.5f, row.y + 16.5f}, Vec2{314.5f, row.y + 16.5f}};
                canvas.drawQuad(nullptr, corners, {}, 0xff00ff00, 1, false);
            }
            break;
        case Row::Kind::Resolution:
            // The current resolution gets its own tint and no hover pass, as clicking it changes
            // nothing.
            if (row.selected)
            {
                drawButtonArt(canvas, button, kLeft, row.y, kWidth, kSelectedColor, 0);
            }
            else
            {
                drawOptionsButton(canvas, mouse, button, kLeft, row.y, kWidth);
            }
            drawRowLabel(canvas, text, kLeft, row.y, kWidth, kWhite);
            break;
        case Row::Kind::Link:
        case Row::Kind::Close:
        case Row::Kind::Back:
        case Row::Kind::Switch:
        case Row::Kind::FullScreen:
        case Row::Kind::Borderless:
        case Row::Kind::VSync:
        case Row::Kind::Bold:
        case Row::Kind::Italic:
        case Row::Kind::ResetFont:
            drawOptionsButton(canvas, mouse, button, kLeft, row.y, kWidth);
            drawRowLabel(canvas, text, kLeft, row.y, kWidth, kWhite);
            break;
        }
    }
}

// Walks the rows as they were when the click arrived and changes the settings, scene switches or
// audio state directly. The row list is a copy, so changing the page or a setting inside the loop
// does not disturb it; the new state shows when rows are next built.
void OptionsWindow::handleClick(UiMouse& mouse, Settings& settings, Audio& audio, bool* sceneSwitches,
                                float refreshRate)
{
    if (!visible || !mouse.clicked)
    {
        return;
    }
    // Marks the click as used and plays the sound. Clearing the flag is also what ends the loop
    // over the rows.
    const auto act = [&]
    {
        mouse.clicked = false;
        audio.play(kClick, 1.0f);
    };
    for (const Row& row : rows(settings, sceneSwitches, refreshRate))
    {
        // Stops after the row that took the click, so one click has at most one effect.
        if (!mouse.clicked)
        {
            break;
        }
        // Covers the full button. Steppers, volume gauges and the music button ignore it and test
        // their own smaller areas.
        const bool hit = mouse.inside(kLeft, row.y, kWidth, kHeight);
        switch (row.kind)
        {
        case Row::Kind::Link:
            if (hit)
            {
                act();
                page = row.value;
                // The list is filled once and then kept. The current font is added even if no
                // families are found, so the list is not empty afterwards and this branch does not
                // run again.
                if (page == 4 && fontFamilies.empty())
                {
                    std::vector<std::string> families =
                        listFontFamilies ? listFontFamilies() : std::vector<std::string>{};
                    // Removing the current font and putting it in front leaves it in the list
                    // exactly once: with B in use, A, B, C becomes B, A, C. The first entry is
                    // also the font that the reset row restores.
                    std::erase(families, settings.fontName);
                    families.insert(families.begin(), settings.fontName);
                    fontFamilies = std::move(families);
                }
            }
            break;
        case Row::Kind::Close:
            if (hit)
            {
                act();
                visible = false;
            }
            break;
        case Row::Kind::Back:
            if (hit)
            {
                act();
                page = 0;
            }
            break;
        case Row::Kind::Language:
        case Row::Kind::FrameRate:
        case Row::Kind::FontFamily:
        case Row::Kind::FontSize:
        {
            const int step = stepOf(row, mouse);
            if (step == 0)
            {
                break;
            }
            act();
            if (row.kind == Row::Kind::Language)
            {
                const int index = std::clamp(languageIndex(settings.language) + step, 0, 2);
                settings.language = std::string(kLanguageCodes[static_cast<std::size_t>(index)]);
            }
            else if (row.kind == Row::Kind::FrameRate)
            {
                // Settings are still unchanged at this point, so this is the list the row was
                // built from and row.value is a valid starting index.
                const FrameRateChoices choices = frameRateChoices(settings, refreshRate);
                const int index = std::clamp(row.value + step, 0, static_cast<int>(choices.rates.size()));
                // Index 0 is stored as rate 0. Stepping down from index 1 therefore clears the
                // chosen rate, and a step up from 0 stores the first entry.
                settings.frameRate = index == 0 ? 0 : choices.rates[static_cast<std::size_t>(index - 1)];
            }
            else if (row.kind == Row::Kind::FontFamily)
            {
                const int index = row.value + step;
                if (index >= 0 && index < static_cast<int>(fontFamilies.size()))
                {
                    settings.fontName = fontFamilies[static_cast<std::size_t>(index)];
                }
            }
            else
            {
                settings.fontHeight = std::clamp(settings.fontHeight + step, kMinFontHeight, kMaxFontHeight);
            }
            break;
        }
        case Row::Kind::Switch:
            if (hit)
            {
                act();
                if (row.value >= 0 && row.value <= 2)
                {
                    // Without scene switches the click is still used up and heard, but no flag
                    // changes.
                    if (sceneSwitches != nullptr)
                    {
                        sceneSwitches[row.value] = !sceneSwitches[row.value];
                    }
                }
                else if (row.value >= 10 && row.value <= 18)
                {
                    // The auto&& accepts a plain reference as well as a proxy object from the
                    // container's index operator, and in both cases the assignment below reaches
                    // the stored flag.
                    auto&& flag = settings.antilag[static_cast<std::size_t>(
                        kAntilagOfSwitch[static_cast<std::size_t>(row.value - 10)])];
                    flag = !flag;
                }
            }
            break;
        case Row::Kind::Volume:
        {
            const int zone = volumeZone(mouse, row.y);
            // A click on the button outside the gauge zones has no effect and makes no sound.
            if (zone >= 0)
            {
                // The division rounds to the nearest percent, and draw turns the result back into
                // the same number of cells: zone 5 stores 504 / 9 = 56, which lights (504 + 50) /
                // 100 = 5 cells. Zone 0 stores 0, and zone 8 stores 89.
                act();
                (row.value == 0 ? settings.soundVolume : settings.musicVolume) = (100 * zone + 4) / 9;
            }
            break;
        }
        case Row::Kind::Music:
            if (mouse.inside(290.0f, row.y, 60.0f, kHeight))
            {
                act();
                audio.setMusicEnabled(!audio.musicEnabled());
            }
            break;
        case Row::Kind::Resolution:
            if (hit)
            {
                // Clears the flag without act, so that clicking the resolution already in use is
                // swallowed silently.
                mouse.clicked = false;
                if (!row.selected)
                {
                    audio.play(kClick, 1.0f);
                    const Resolution& r = kResolutions[static_cast<std::size_t>(row.value)];
                    settings.window.width = r.width;
                    settings.window.height = r.height;
                }
            }
            break;
        case Row::Kind::FullScreen:
        case Row::Kind::Borderless:
        case Row::Kind::Bold:
        case Row::Kind::Italic:
            if (hit)
            {
                act();
                // Italic is the fallback of this chain, so another kind added to these case labels
                // needs its own condition or it would flip the italic flag.
                bool& flag = row.kind == Row::Kind::FullScreen   ? settings.window.fullscreen
                             : row.kind == Row::Kind::Borderless ? settings.window.borderless
                             : row.kind == Row::Kind::Bold       ? settings.fontBold
                                                                 : settings.fontItalic;
                flag = !flag;
            }
            break;
        case Row::Kind::VSync:
            if (hit)
            {
                act();
                settings.vsync = !settings.vsync;
                // The two sync states offer different lists of rates, so a rate picked from one is
                // not carried over to the other.
                settings.frameRate = 0;
            }
            break;
        case Row::Kind::ResetFont:
            if (hit)
            {
                act();
                settings.fontBold = false;
                settings.fontItalic = false;
                settings.fontHeight = kResetFontHeight;
                if (!fontFamilies.empty())
                {
                    // The front entry is the font that was in use when the list was filled, not a
                    // fixed default. The size, by contrast, returns to the constant 13.
                    settings.fontName = fontFamilies.front();
                }
            }
            break;
        // A title does nothing itself; a click on it is swallowed after the loop like one that
        // hits no row.
        case Row::Kind::Title:
            break;
        }
    }
    // While the window is open no click reaches anything behind it.
    mouse.clicked = false;
}

} // namespace zq
