// The character window: the hero's name, class, level and four stat sections in the right panel, with the
// "+" buttons that spend free stat points.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zq
{

class Audio;
class GameData;
class ServerSession;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// Every text the character window shows, ready-made by the world scene from the hero's values each frame.
struct CharacterSheet
{
    struct Line
    {
        std::string text;
        bool highlighted = false;
    };
    struct Stat
    {
        std::string label;
        std::vector<Line> lines;
    };

    std::string name; ///< UTF-8
    std::string classText;
    std::string subtitle; ///< alternates with the class line
    std::string levelText;
    std::optional<std::string> resetText;  ///< present when the server counts resets
    std::optional<std::string> pointsText; ///< present exactly when there are free points: shows the "+" buttons
    std::string infoLine1;
    std::string infoLine2;
    std::array<Stat, 4> stats; ///< in the order of the stat index the add-point request sends
};

/// The name colour of a status level: six colours for 0..5, entry 0 below, red above.
std::uint32_t rankColour(int statusLevel);

/// Owned by the world scene, which sets and clears `open`; it keeps nothing of the hero between frames.
class CharacterWindow
{
public:
    CharacterWindow(TextureCache& textures, const GameData& data);

    /// Draws nothing while closed. statusLevel colours the name; timeSeconds cross-fades the header lines.
    void prepare(UiCanvas& canvas, const UiMouse& mouse, const CharacterSheet& sheet, int statusLevel,
                 double timeSeconds) const;
    /// The "+" buttons and the close button. False while closed; otherwise whether the mouse is over the
    /// panel, clicked or not (the scene keeps the click from the world then).
    bool handleMouse(UiMouse& mouse, const CharacterSheet& sheet, ServerSession& session, Audio& audio);

    const GameData* gameData = nullptr;
    const Texture* background1 = nullptr;
    const Texture* background2 = nullptr;
    const Texture* levelBox = nullptr;
    const Texture* plusButton = nullptr;
    const Texture* plusButtonPressed = nullptr;
    const Texture* closeButton = nullptr;
    bool open = false;
};

} // namespace zq
