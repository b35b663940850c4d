// The accept box: an NPC service panel of eight lines that lets the player go on only after ticking its
// check box, then asks through a confirmation and the number pad for a seven-digit number.
#pragma once

#include "ui/NumberPad.hpp"
#include "ui/WindowFrame.hpp"

#include <string>

namespace zq
{

class Audio;
class GameData;
class Input;
class ServerSession;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

struct AcceptBoxResult
{
    int kind = 0;       ///< 0 nothing, 1 the box was closed, 2 a number was entered
    std::string number; ///< the typed digits, for kind 2
};

/// Owned by the world scene, which opens it on the NPC's answer and acts on the results. Main thread only.
class AcceptBox
{
public:
    AcceptBox(TextureCache& textures, const GameData& data);

    void open();
    void close();
    /// The panel on the right.
    void prepare(UiCanvas& canvas) const;
    /// The confirmation box and the number pad, over everything else.
    void prepareInput(UiCanvas& canvas, const UiMouse& mouse) const;
    /// The panel's own buttons while neither the confirmation nor the pad shows.
    AcceptBoxResult hitTest(UiMouse& mouse, bool& overPanel);
    /// The modal confirmation box and number pad.
    AcceptBoxResult handleInput(UiMouse& mouse, const Input& input, ServerSession& session, Audio& audio);
    /// True while the confirmation box or the pad shows: the scene then routes input to handleInput.
    bool modal() const { return isOpen && (confirming || numberPad.purpose != 0); }

    const GameData* gameData = nullptr;
    WindowFrame frame;
    const Texture* checkEmpty = nullptr;
    const Texture* checkTicked = nullptr;
    const Texture* button = nullptr;
    const Texture* confirmBody = nullptr;
    const Texture* confirmEdge = nullptr;
    const Texture* ok = nullptr;
    const Texture* okHighlighted = nullptr;
    const Texture* cancel = nullptr;
    const Texture* cancelHighlighted = nullptr;
    NumberPad numberPad;
    bool isOpen = false;
    bool ticked = false;
    bool confirming = false;
};

} // namespace zq
