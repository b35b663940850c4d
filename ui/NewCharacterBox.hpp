// The character-creation dialog of the character-selection screen: class chooser, name field, Cancel and OK.
#pragma once

#include "graphics/UiCanvas.hpp"
#include "ui/TextField.hpp"

namespace zq
{

class Audio;
class GameData;
class Input;
class Texture;
class TextureCache;
struct UiMouse;

/// Only collects the choice: the scene checks the name and sends the request. The scene gives the box's top
/// edge on every call (it slides the box in); every other position is relative to it. Main thread only.
class NewCharacterBox
{
public:
    enum Result : int
    {
        kNothing = 0,
        kCancel = 1,
        kOk = 2,
    };

    NewCharacterBox(TextureCache& textures, const GameData& gameData);

    void draw(UiCanvas& canvas, const UiMouse& mouse, float y, int maxClass, bool showName, double time) const;
    /// A Result. Arrow clicks step the class within 0..maxClass (the error sound at a limit); Return, keypad
    /// Enter or the OK button give kOk even with an empty name. Clicks elsewhere are left to the scene.
    int handleInput(UiMouse& mouse, const Input& input, float y, int maxClass, Audio& audio);
    /// Where the scene shows the model of the selected class.
    static UiRect previewRect(float y);

    const GameData& gameData;
    const Texture* upperPanel = nullptr;
    const Texture* lowerPanel = nullptr;
    const Texture* leftPressed = nullptr;
    const Texture* rightPressed = nullptr;
    const Texture* cancelLit = nullptr;
    const Texture* okLit = nullptr;
    int selectedClass = 1;
    /// Up to 10 printable ASCII characters.
    TextField name;
};

} // namespace zq
