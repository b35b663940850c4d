// The modal notice of the game role: one or two centred lines with OK, or a masked prompt with OK and Cancel.
#pragma once

#include "ui/TextField.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zq
{

class Audio;
class Input;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// Owned by value by the scenes. While shown it takes every click. Main thread only.
class MessageBox
{
public:
    enum Result : int
    {
        kNothing = 0,
        kOk = 1,
        kCancel = 2,
    };

    explicit MessageBox(TextureCache& textures);

    /// Shows the lines in plain mode; with enterConfirms, Return and keypad Enter act as OK.
    void show(std::vector<std::string> message, std::uint32_t textColor, bool withEnter = true);
    /// Shows the lines with an empty masked field of maxChars code points on a dark box, OK and Cancel; Return and
    /// keypad Enter act as OK, Escape as Cancel.
    void showPrompt(std::vector<std::string> message, std::size_t maxChars, std::uint32_t textColor);
    void draw(UiCanvas& canvas, const UiMouse& mouse, double time) const;
    /// A Result; OK and Cancel hide the box with the click sound. A shown box clears the click whatever it hit.
    int handleInput(UiMouse& mouse, const Input& input, Audio& audio);

    const Texture* background = nullptr;
    const Texture* ok = nullptr;
    const Texture* okHighlighted = nullptr;
    const Texture* cancel = nullptr;
    const Texture* cancelHighlighted = nullptr;
    std::vector<std::string> lines; ///< only the first two are drawn
    std::uint32_t color = 0xffffffff;
    bool visible = false;
    bool prompt = false;
    bool enterConfirms = true;
    TextField field{0, true};
};

} // namespace zq
