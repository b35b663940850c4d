// The in-game settings panel: a column of buttons in five pages that edits the settings record in place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zq
{

class Audio;
class GameData;
class Texture;
class TextureCache;
class UiCanvas;
struct Settings;
struct UiMouse;

/// Neither saves nor applies anything: the application applies changed settings once per frame and writes
/// them at exit. Every draw and click builds the rows of the page afresh, so the window always shows the
/// current values. The three scene switches are owned by the scene and lent by pointer. Main thread only.
class OptionsWindow
{
public:
    struct Row
    {
        enum class Kind : std::int32_t
        {
            Title = 0,
            Link = 1,
            Close = 2,
            Back = 3,
            Language = 4,
            Switch = 5,
            Volume = 6,
            Music = 7,
            FullScreen = 8,
            Borderless = 9,
            VSync = 10,
            FrameRate = 11,
            Resolution = 12,
            FontFamily = 13,
            Bold = 14,
            Italic = 15,
            FontSize = 16,
            ResetFont = 17,
        };

        Kind kind = Kind::Title;
        float y = 0.0f;
        int textId = -1;   ///< game text of the label; -1: `label` alone
        std::string label; ///< the label, or what follows the game text (a switch's ": On")
        int value = 0;
        bool canDecrease = false;
        bool canIncrease = false;
        bool selected = false;
    };

    explicit OptionsWindow(TextureCache& textures);

    /// Shows the main page.
    void open();
    void draw(UiCanvas& canvas, const UiMouse& mouse, const GameData& gameData, const Settings& settings, Audio& audio,
              const bool* sceneSwitches, float refreshRate) const;
    /// Acts on this frame's click when shown; the click never reaches anything behind the open window.
    void handleClick(UiMouse& mouse, Settings& settings, Audio& audio, bool* sceneSwitches, float refreshRate);

    /// The rows of the current page for these settings.
    std::vector<Row> rows(const Settings& settings, const bool* sceneSwitches, float refreshRate) const;

    const Texture* button = nullptr;
    const Texture* arrow = nullptr;
    const Texture* arrowLit = nullptr;
    const Texture* arrowPressed = nullptr;
    bool visible = false;
    int page = 0;
    /// The font row's choices, filled the first time the font page opens.
    std::vector<std::string> fontFamilies;
    /// Where those choices come from: the installed families (tests give their own list).
    std::function<std::vector<std::string>()> listFontFamilies;
};

} // namespace zq
