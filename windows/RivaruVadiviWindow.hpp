// The archer event NPC's window: registering event items (item 469, levels 0 and 1), exchanging the
// registered count for rewards, entering a code for the server to check and reading back a list of codes.
// The server opens, switches and closes it through the event messages; the player's choice comes back as an
// action for the world scene to send.
#pragma once

#include "ui/TextField.hpp"
#include "ui/WindowFrame.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class Audio;
class BodyRenderer;
class GameData;
class Input;
class InventoryWindow;
class ModelRenderer;
class Texture;
class TextureCache;
class UiCanvas;
struct EventNotice;
struct UiMouse;

/// The archer event's item, which the window counts in the bag and shows.
inline constexpr int kArcherEventItem = 469;
/// The window's mode whose field takes a typed code.
inline constexpr std::int32_t kArcherCodeEntry = 3;

/// What the event messages tell the window.
struct RivaruVadiviState
{
    /// Built every frame from the bag: how many items 469 of level 0 and 1 it holds, and whether any.
    struct Owned
    {
        std::int32_t count0 = 0;
        std::int32_t count1 = 0;
        bool has0 = false;
        bool has1 = false;
    };

    /// Applies one archer message; other messages change nothing.
    void apply(const EventNotice& notice);

    /// 0 closed, 1 level-0 items, 2 level-1 items (two pages), 3 code entry, 4 code list.
    std::int32_t mode = 0;
    std::int32_t count = 0;
    std::string text; ///< a code sent by the server, Windows-1252
    /// Exchange thresholds: 0..3 mode 1, 4..6 mode 2 page 1 (8..10 shown beside them), 7 mode 2 page 2.
    std::array<std::int32_t, 11> values{10, 100, 500, 1000, 50, 100, 150, 30, 86400, 86400, 86400};
    std::vector<std::string> lines; ///< the codes of mode 4, Windows-1252
    std::int32_t page = 1;
    std::int32_t pages = 1;
    std::int32_t resultText = -1; ///< text id of the checked code's result, -1 for none
};

/// Kinds: 0 none, 1 page turned, 2 show help, 3 register, 4 exchange, 5 send the server's code, 6 send the
/// typed code, 7 close.
struct RivaruVadiviAction
{
    std::int32_t kind = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::string text;

    friend bool operator==(const RivaruVadiviAction&, const RivaruVadiviAction&) = default;
};

/// One button of the window as both the drawing and the hit test see it.
struct RivaruVadiviButton
{
    float y = 0.0f;
    std::string label; ///< UTF-8, filled in
    bool enabled = false;
    RivaruVadiviAction action;
};

/// Owned by value by the world scene; the textures belong to the cache.
class RivaruVadiviWindow
{
public:
    explicit RivaruVadiviWindow(TextureCache& textures);

    /// Applies the message; a switch to code entry and a close also empty the code field.
    void onEvent(const EventNotice& notice);
    /// Closes the window and empties the code field.
    void clearInput();
    /// The buttons of the current mode and page, top to bottom (the help button first).
    std::vector<RivaruVadiviButton> buttons(const RivaruVadiviState::Owned& owned, const GameData& gameData) const;

    void prepare(UiCanvas& canvas, const UiMouse& mouse, const RivaruVadiviState::Owned& owned,
                 const GameData& gameData, double timeSeconds) const;
    void prepareItems(ModelRenderer& models, BodyRenderer& body, InventoryWindow& modelContext, const UiMouse& mouse,
                      float timeMs) const;
    void prepareOverlay(UiCanvas& canvas, const UiMouse& mouse, InventoryWindow& tooltipContext) const;
    /// The type of the item the window shows under the mouse (modes 1 and 2), as prepareItems shows it.
    std::optional<int> itemTypeAt(const UiMouse& mouse) const;
    /// consumed: the window is open and the mouse is over its panel. While open, a click on the panel or on the
    /// HUD (mouseOverHud) is used up.
    RivaruVadiviAction handleMouse(UiMouse& mouse, const Input& input, bool mouseOverHud,
                                   const RivaruVadiviState::Owned& owned, const GameData& gameData, Audio& audio,
                                   bool& consumed);

    WindowFrame frame;
    const Texture* buttonArt = nullptr;
    const Texture* levelBox = nullptr;
    const Texture* dividerArt = nullptr;
    const Texture* fieldArt = nullptr;
    const Texture* digitArt = nullptr;
    std::array<const Texture*, 3> arrowArt{}; ///< normal, hovered, pressed
    RivaruVadiviState state;
    TextField codeField;
};

/// The first 12 characters of a code (zero-padded) with " - " before characters 4 and 8, up to the first
/// zero byte.
std::string groupCode(std::string_view code);

} // namespace zq
